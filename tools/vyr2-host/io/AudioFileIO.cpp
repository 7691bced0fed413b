#include "tools/vyr2-host/io/AudioFileIO.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vyr2host {

namespace {

// Frames moved between libsndfile and the channel buffers per call.
constexpr int64_t kBlockFrames = 4096;
// More channels than any file we expect to meet; a header asking for more is refused
// before anything is allocated for it.
constexpr int kMaxChannels = 256;

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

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

bool acceptedContainer(int major)
{
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 ||
           major == SF_FORMAT_AIFF;
}

// Linear integer and floating-point samples; compressed encodings are refused.
bool acceptedEncoding(int sub, AudioSampleFormat* follow)
{
    switch (sub) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16: *follow = AudioSampleFormat::Int16; return true;
    case SF_FORMAT_PCM_24: *follow = AudioSampleFormat::Int24; return true;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: *follow = AudioSampleFormat::Float32; return true;
    default: return false;
    }
}

}  // namespace

void AudioBuffer::resize(int channelCount, int64_t frameCount)
{
    channels.assign(static_cast<size_t>(std::max(channelCount, 0)),
                    std::vector<float>(static_cast<size_t>(std::max<int64_t>(frameCount, 0)), 0.0f));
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
    SF_INFO sfinfo;
    std::memset(&sfinfo, 0, sizeof sfinfo);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sfinfo);
    if (!file) {
        setError(error, "cannot read audio file '" + path + "': " + sf_strerror(nullptr));
        return false;
    }
    const int major = sfinfo.format & SF_FORMAT_TYPEMASK;
    const int sub = sfinfo.format & SF_FORMAT_SUBMASK;
    AudioSampleFormat follow = AudioSampleFormat::Int24;
    std::string problem;
    if (!acceptedContainer(major))
        problem = "not a WAV or AIFF file";
    else if (!acceptedEncoding(sub, &follow))
        problem = "unsupported sample encoding (only linear integer and floating-point samples)";
    else if (sfinfo.channels < 1 || sfinfo.channels > kMaxChannels)
        problem = "unsupported channel count " + std::to_string(sfinfo.channels);
    else if (sfinfo.samplerate <= 0)
        problem = "invalid sample rate";
    if (!problem.empty()) {
        sf_close(file);
        setError(error, "cannot read audio file '" + path + "': " + problem);
        return false;
    }

    const int channelCount = sfinfo.channels;
    out.sampleRate = sfinfo.samplerate;
    out.channels.assign(static_cast<size_t>(channelCount), std::vector<float>());
    // The header's frame count only sizes the first reservation; the data read decides.
    const int64_t expect = std::min<int64_t>(std::max<int64_t>(sfinfo.frames, 0), (int64_t(1) << 24));
    for (auto& ch : out.channels)
        ch.reserve(static_cast<size_t>(expect));

    std::vector<float> block(static_cast<size_t>(kBlockFrames * channelCount));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, block.data(), kBlockFrames);
        if (got <= 0)
            break;
        for (int c = 0; c < channelCount; ++c) {
            std::vector<float>& ch = out.channels[static_cast<size_t>(c)];
            for (sf_count_t i = 0; i < got; ++i)
                ch.push_back(block[static_cast<size_t>(i * channelCount + c)]);
        }
    }
    const int status = sf_error(file);
    std::string readProblem = status ? sf_strerror(file) : "";
    sf_close(file);
    if (status) {
        out.channels.clear();
        setError(error, "cannot read audio file '" + path + "': " + readProblem);
        return false;
    }
    if (info) {
        info->type = major == SF_FORMAT_AIFF ? AudioFileType::Aiff : AudioFileType::Wav;
        info->format = follow;
    }
    return true;
}

bool AudioFileIO::write(const std::string& path, const AudioBuffer& in, AudioFileType type,
                        AudioSampleFormat format, std::string* error)
{
    const std::string what = "cannot write audio file '" + path + "': ";
    const int channelCount = in.channelCount();
    if (channelCount < 1 || channelCount > kMaxChannels) {
        setError(error, what + "unsupported channel count " + std::to_string(channelCount));
        return false;
    }
    if (in.sampleRate <= 0) {
        setError(error, what + "invalid sample rate");
        return false;
    }
    const int64_t frames = in.frames();
    for (const auto& ch : in.channels)
        if (static_cast<int64_t>(ch.size()) != frames) {
            setError(error, what + "channels of different lengths");
            return false;
        }

    SF_INFO sfinfo;
    std::memset(&sfinfo, 0, sizeof sfinfo);
    sfinfo.samplerate = in.sampleRate;
    sfinfo.channels = channelCount;
    const int major = type == AudioFileType::Wav ? SF_FORMAT_WAV : SF_FORMAT_AIFF;
    const int sub = format == AudioSampleFormat::Int16   ? SF_FORMAT_PCM_16
                    : format == AudioSampleFormat::Int24 ? SF_FORMAT_PCM_24
                                                         : SF_FORMAT_FLOAT;
    sfinfo.format = major | sub;
    if (!sf_format_check(&sfinfo)) {
        setError(error, what + "unsupported format");
        return false;
    }

    // Written beside the destination under a unique name, renamed over it when complete.
    std::string tmp = path + ".partXXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        setError(error, what + std::strerror(errno));
        return false;
    }
    // mkstemp makes the file private; give it the permissions a new file normally gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &sfinfo, SF_TRUE);
    if (!file) {
        const std::string why = sf_strerror(nullptr);
        unlink(tmp.c_str());
        setError(error, what + why);
        return false;
    }

    const bool integer = format != AudioSampleFormat::Float32;
    // Full scale must saturate, not wrap, when floats become integers.
    if (integer)
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    std::vector<float> block(static_cast<size_t>(kBlockFrames * channelCount));
    bool ok = true;
    for (int64_t pos = 0; ok && pos < frames; pos += kBlockFrames) {
        const int64_t n = std::min(kBlockFrames, frames - pos);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channelCount; ++c) {
                float v = in.channels[static_cast<size_t>(c)][static_cast<size_t>(pos + i)];
                if (integer) {
                    // Integer samples have no room for NaN or infinity: clip, and let
                    // a NaN become silence rather than whatever the conversion makes of it.
                    if (std::isnan(v))
                        v = 0.0f;
                    v = std::min(1.0f, std::max(-1.0f, v));
                }
                block[static_cast<size_t>(i * channelCount + c)] = v;
            }
        ok = sf_writef_float(file, block.data(), n) == n;
    }
    std::string why = ok ? "" : sf_strerror(file);
    if (sf_close(file) != 0 && ok) {
        ok = false;
        why = "error while closing the file";
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        unlink(tmp.c_str());
        setError(error, what + why);
        return false;
    }
    return true;
}

}  // namespace vyr2host
