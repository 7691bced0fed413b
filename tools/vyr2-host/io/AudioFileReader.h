#pragma once
// An audio file read a block at a time: WAV (also WAVEX and RF64) and AIFF of linear integer
// (8, 16, 24, 32 bit) or floating-point (32, 64 bit) samples, through libsndfile, delivered
// as one float buffer per channel with integer samples scaled to -1..1. The file is read a
// block ahead (512 KB, in one call however few frames a read asks for), and that block is
// all the memory it holds, whatever the file's length. Main thread only; does file I/O.
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vyr2-host/io/AudioFileIO.h"
#include "tools/vyr2-host/io/MappedBlock.h"

namespace vyr2host {

class AudioFileReader {
public:
    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Opens the file and checks its container and sample encoding. False with
    // "cannot read PATH: reason" in *error.
    bool open(const std::string& path, std::string* error);

    int channelCount() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // The frame count the header gives; the data decide where the file ends.
    int64_t framesInHeader() const { return framesInHeader_; }
    // What the output of a render of this file follows.
    const AudioFileInfo& info() const { return info_; }

    // Reads up to `frames` frames into channels[0 .. channelCount()-1]. Answers the frames
    // read, fewer only at the end of the data; -1 with a message on a read error.
    int64_t read(float* const* channels, int64_t frames, std::string* error);

    void close();

private:
    std::string path_;
    SNDFILE* file_ = nullptr;
    int fd_ = -1;
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t framesInHeader_ = 0;
    AudioFileInfo info_;
    // The block read ahead: frames [bufferedAt_, bufferedFrames_) are still to be delivered.
    MappedBlock interleaved_;
    int64_t bufferedAt_ = 0;
    int64_t bufferedFrames_ = 0;
    bool ended_ = false;  // the last block read was the data's end
    // Frames per call to libsndfile.
    int64_t blockFrames() const;
};

}  // namespace vyr2host
