#pragma once
// QLAudioFileWAV: RIFF/WAVE files. Reads 8- to 64-bit integer and 32- and 64-bit float
// samples, mono or stereo; writes 16-bit stereo. Numbers are little-endian.
//
// The header reader walks the chunks by their sizes up to "data" (a "fmt " chunk must
// come first); a data size beyond the file, or of 2^31 bytes and more, is clamped to
// the bytes the file holds. Not for the audio thread: file I/O.
#include "QLLib/sampler/QLAudioFileBase.h"

class QLAudioFileWAV : public QLAudioFileBase {
public:
    QLAudioFileWAV();
    ~QLAudioFileWAV() override = default;

    unsigned int openFile(const char* path) override;
    int writeFile(const char* path, unsigned int frames, unsigned int rate, unsigned int third) override;
    int writeHeader(unsigned int frames, unsigned int rate, unsigned int third) override;
    // The frame count when the file is accepted and a format was chosen, else 0.
    unsigned int readHeader();
};
