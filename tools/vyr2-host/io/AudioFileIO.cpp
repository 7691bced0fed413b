/*
 * Moves whole audio files between disk and memory, held as one float vector per channel. Reading
 * pulls fixed blocks from an AudioFileReader and appends them until a short block marks the end of
 * the data; writing hands the samples to an AudioFileWriter in one call and then commits the file.
 * Both streaming objects live only as long as the call that made them, so calls share no state.
 * The type for an output is worked out separately, from the extension of a file name.
 */
#include "tools/vyr2-host/io/AudioFileIO.h"

#include <algorithm>
#include <cctype>

#include "tools/vyr2-host/io/AudioFileReader.h"
#include "tools/vyr2-host/io/AudioFileWriter.h"

namespace vyr2host {

namespace {

// Frames moved between libsndfile and the channel buffers per call.
constexpr int64_t kBlockFrames = 4096;

// A dot counts only after the last slash, so a dotted directory gives no extension: "Mix.WAV"
// yields "wav", while "/takes.v2/mix" yields an empty string.
std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

void AudioBuffer::resize(int channelCount, int64_t frameCount)
{
    // Each channel filled in place: no zeroed model copied into every channel (for long
    // buffers its pages alone cost as much again).
    channels.resize(static_cast<size_t>(std::max(channelCount, 0)));
    for (auto& ch : channels)
        ch.assign(static_cast<size_t>(std::max<int64_t>(frameCount, 0)), 0.0f);
}

const char* AudioFileIO::formatName(AudioSampleFormat format)
{
    switch (format) {
    case AudioSampleFormat::Int16: return "16-bit integer";
    case AudioSampleFormat::Int24: return "24-bit integer";
    case AudioSampleFormat::Float32: return "32-bit float";
    }
    return "?";
}

bool AudioFileIO::typeForPath(const std::string& path, AudioFileType* type)
{
    const std::string ext = lowerExtension(path);
    AudioFileType t;
    if (ext == "wav")
        t = AudioFileType::Wav;
    else if (ext == "aif" || ext == "aiff" || ext == "aifc")
        t = AudioFileType::Aiff;
    else
        return false;
    if (type)
        *type = t;
    return true;
}

bool AudioFileIO::read(const std::string& path, AudioBuffer& out, std::string* error, AudioFileInfo* info)
{
    out.channels.clear();
    AudioFileReader reader;
    if (!reader.open(path, error))
        return false;
    const int channelCount = reader.channelCount();
    out.sampleRate = reader.sampleRate();
    out.channels.assign(static_cast<size_t>(channelCount), std::vector<float>());
    // The header's frame count only sizes the first reservation; the data read decides.
    const int64_t expect = std::min<int64_t>(reader.framesInHeader(), (int64_t(1) << 24));
    // The reservation stops at 2^24 frames (64 MiB of floats per channel), so a header that claims
    // too much cannot demand huge memory; longer files grow as they are read.
    for (auto& ch : out.channels)
        ch.reserve(static_cast<size_t>(expect));
    AudioBuffer block;
    block.resize(channelCount, kBlockFrames);
    std::vector<float*> pointers;
    for (auto& ch : block.channels)
        pointers.push_back(ch.data());
    for (;;) {
        const int64_t got = reader.read(pointers.data(), kBlockFrames, error);
        if (got < 0) {
            out.channels.clear();
            return false;
        }
        for (int c = 0; c < channelCount; ++c)
            out.channels[size_t(c)].insert(out.channels[size_t(c)].end(), pointers[size_t(c)], pointers[size_t(c)] + got);
        // A file of 8192 frames takes three reads: 4096, 4096 and 0.
        if (got < kBlockFrames)
            break;
    }
    if (info)
        *info = reader.info();
    return true;
}

bool AudioFileIO::write(const std::string& path, const AudioBuffer& in, AudioFileType type,
                        AudioSampleFormat format, std::string* error)
{
    const int64_t frames = in.frames();
    // The writer takes one frame count for all channels, so a shorter channel would be read past
    // its end.
    for (const auto& ch : in.channels)
        if (static_cast<int64_t>(ch.size()) != frames) {
            if (error)
                *error = "cannot write " + path + ": channels of different lengths";
            return false;
        }
    AudioFileWriter writer;
    if (!writer.open(path, type, format, in.channelCount(), in.sampleRate, error, frames))
        return false;
    std::vector<const float*> pointers;
    for (const auto& ch : in.channels)
        pointers.push_back(ch.data());
    // The commit runs only after write() took the samples; when write() fails, the writer's
    // destructor discards the unfinished temporary file.
    return writer.write(pointers.data(), frames, error) && writer.commit(error);
}

}  // namespace vyr2host
