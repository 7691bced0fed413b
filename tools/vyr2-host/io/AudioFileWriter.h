#pragma once
// An audio file written a block at a time, as a WAV or AIFF file of 16-bit or 24-bit
// integer or 32-bit float samples through libsndfile. It is written into a temporary file
// beside its name (FileAccess) and appears under the name only at commit, so a failed or
// abandoned write leaves nothing and keeps an older file. Integer formats clip to -1..1 and
// write non-finite samples as silence. Float files carry no PEAK chunk (it holds a time
// stamp), so the same samples always give the same bytes. Frames are gathered into a block
// (512 KB) that goes to the file in one call when it is full, so a failed write can be
// reported by a later write or by commit. Main thread only; does file I/O.
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vyr2-host/io/AudioFileIO.h"
#include "tools/vyr2-host/io/MappedBlock.h"

namespace vyr2host {

class AudioFileWriter {
public:
    AudioFileWriter() = default;
    // Discards a file that was not committed.
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    bool open(const std::string& path, AudioFileType type, AudioSampleFormat format, int channelCount,
              int sampleRate, std::string* error);
    // Appends `frames` frames from channels[0 .. channelCount-1]; they reach the file when
    // a block is full, the last ones at commit.
    bool write(const float* const* channels, int64_t frames, std::string* error);
    // Completes the file and renames it into place.
    bool commit(std::string* error);
    // Removes the temporary file.
    void discard();

    const std::string& temporaryPath() const { return temporary_; }

private:
    static sf_count_t ioLength(void* self);
    static sf_count_t ioSeek(sf_count_t offset, int whence, void* self);
    static sf_count_t ioRead(void* data, sf_count_t count, void* self);
    static sf_count_t ioWrite(const void* data, sf_count_t count, void* self);
    static sf_count_t ioTell(void* self);
    // The message for a failed libsndfile call: the system's reason where a write failed.
    std::string failure() const;
    void closeFile();

    std::string path_;
    std::string temporary_;
    SNDFILE* file_ = nullptr;
    int fd_ = -1;
    int ioErrno_ = 0;
    int channels_ = 0;
    bool integer_ = false;
    // Frames gathered for the next call to libsndfile: filled_ of them.
    MappedBlock interleaved_;
    int64_t filled_ = 0;
    // Frames per call to libsndfile.
    int64_t blockFrames() const;
    // Hands the gathered frames to libsndfile.
    bool flush(std::string* error);
};

}  // namespace vyr2host
