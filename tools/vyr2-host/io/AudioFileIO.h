#pragma once
// Audio files of the stand-in host: WAV and AIFF read and written whole through
// libsndfile, held as one float buffer per channel (AudioFileReader and AudioFileWriter
// stream them a block at a time). Runs on the host's main thread, never on the audio
// path; every call may allocate and does file I/O.
#include <cstdint>
#include <string>
#include <vector>

namespace vyr2host {

enum class AudioFileType { Wav, Aiff };
enum class AudioSampleFormat { Int16, Int24, Float32 };

// Samples of a whole file, one vector per channel, all of the same length; integer
// samples are scaled to -1..1.
struct AudioBuffer {
    int sampleRate = 44100;
    std::vector<std::vector<float>> channels;

    int channelCount() const { return static_cast<int>(channels.size()); }
    int64_t frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
    // channelCount vectors of frameCount zeros.
    void resize(int channelCount, int64_t frameCount);
};

// What a read found besides the samples, so that an output can follow its input.
struct AudioFileInfo {
    AudioFileType type = AudioFileType::Wav;
    AudioSampleFormat format = AudioSampleFormat::Int24;
};

class AudioFileIO {
public:
    // Reads a WAV or AIFF file of linear integer (8, 16, 24, 32 bit) or floating-point
    // (32, 64 bit) samples. On failure returns false with "cannot read PATH: reason" in
    // *error; out is then empty.
    static bool read(const std::string& path, AudioBuffer& out, std::string* error,
                     AudioFileInfo* info = nullptr);

    // Writes the buffer as a file of the given type and sample format. The file appears
    // under its name only when it was written completely (written beside it, then
    // renamed), so a failed write leaves no partial file and keeps an older one.
    // Integer formats clip to -1..1 and write non-finite samples as silence; float files
    // carry no PEAK chunk, so equal samples give equal bytes.
    static bool write(const std::string& path, const AudioBuffer& in, AudioFileType type,
                      AudioSampleFormat format, std::string* error);

    // The file type that a name's extension asks for (".wav"; ".aif", ".aiff", ".aifc"),
    // case-insensitive; false for any other name.
    static bool typeForPath(const std::string& path, AudioFileType* type);

    static const char* formatName(AudioSampleFormat format);
};

}  // namespace vyr2host
