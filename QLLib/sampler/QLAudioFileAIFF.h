#pragma once
// QLAudioFileAIFF: AIFF and AIFC files (AIFC with a COMM of 18 bytes, or "fl32"/"fl64").
// Reads 8- to 64-bit integer and 32- and 64-bit float samples, mono or stereo;
// writes 16-bit stereo AIFF. Numbers are big-endian; the rate is an 80-bit extended
// number. The sample data is the last (channels x frames x bits / 8) bytes of the
// SSND chunk; a file with no channels or an SSND chunk too short for them is refused.
// Not for the audio thread: file I/O.
#include "QLLib/sampler/QLAudioFileBase.h"

class QLAudioFileAIFF : public QLAudioFileBase {
public:
    QLAudioFileAIFF();
    ~QLAudioFileAIFF() override = default;

    unsigned int openFile(const char* path) override;
    int writeFile(const char* path, unsigned int frames, unsigned int rate, unsigned int third) override;
    int writeHeader(unsigned int frames, unsigned int rate, unsigned int third) override;
    unsigned int readHeader();

    // Writes the leading bytes of a 10-byte extended rate; the rest stays as it is.
    static void encodeSamplerate(unsigned int rate, unsigned char* out);
    // Whole hertz; 0 for negative values, values below 2 and from 2^30.
    static unsigned int decodeSamplerate(const unsigned char* in);
};
