#pragma once
// An audio file written a block at a time, as a WAV or AIFF file of 16-bit or 24-bit
// integer or 32-bit float samples through libsndfile. The 32-bit sizes of WAV and AIFF
// headers hold 4 GiB: a WAV file expected to outgrow them is written as an RF64 file
// (libsndfile's RF64 writer adds a PEAK chunk to float files, whose time stamp is set to
// zero so that equal samples still give equal bytes); a write beyond the limit of a plain
// WAV or AIFF file fails with a message instead of wrapping the header's sizes (maxFrames
// tells the limit before a render starts). It is written into a temporary file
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

    // expectedFrames: the frames the caller means to write, as far as it knows; a WAV file
    // expected beyond maxFrames is written as RF64.
    bool open(const std::string& path, AudioFileType type, AudioSampleFormat format, int channelCount,
              int sampleRate, std::string* error, int64_t expectedFrames = 0);
    // Appends `frames` frames from channels[0 .. channelCount-1]; they reach the file when
    // a block is full, the last ones at commit.
    bool write(const float* const* channels, int64_t frames, std::string* error);
    // Completes the file and renames it into place.
    bool commit(std::string* error);
    // Completes the file and hands its temporary file over (*temporary): the caller puts
    // it in place (FileAccess) or removes it.
    bool finish(std::string* temporary, std::string* error);
    // The most frames a plain WAV or AIFF file of this format can hold (4 GiB of header
    // sizes, less room for the header).
    static int64_t maxFrames(AudioSampleFormat format, int channelCount);
    // True when the file is written as RF64.
    bool isRF64() const { return rf64_; }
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
    bool rf64_ = false;
    bool float_ = false;
    int64_t maxFrames_ = -1;  // frames the file may still take, -1 without a limit
    std::string limitMessage_;
    // Sets the time stamp of an RF64 file's PEAK chunk to zero.
    void clearPeakTimeStamp();
    // Frames gathered for the next call to libsndfile: filled_ of them.
    MappedBlock interleaved_;
    int64_t filled_ = 0;
    // Frames per call to libsndfile.
    int64_t blockFrames() const;
    // Hands the gathered frames to libsndfile.
    bool flush(std::string* error);
};

}  // namespace vyr2host
