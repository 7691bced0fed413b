#include "tools/vyr2-host/io/AudioFileReader.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/vyr2-host/io/FileAccess.h"

namespace vyr2host {

namespace {

// Samples read ahead from libsndfile per call (512 KB): few and large reads, whatever the
// channel count and however many frames each read asks for. A system call costs far more
// than copying a few kilobytes, and reads of 128 KB left a fifth of the host's time besides
// the plug-in in the calls' own overhead.
constexpr int64_t kBlockSamples = 131072;
// More channels than any file we expect to meet; a header asking for more is refused
// before anything is allocated for it.
constexpr int kMaxChannels = 256;

bool acceptedContainer(int major)
{
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 ||
           major == SF_FORMAT_AIFF;
}

// Linear integer and floating-point samples; compressed encodings are refused. An output
// follows its input's format where the writer has it, else the nearest one that loses
// nothing (8-bit as 16-bit, 32-bit integer and 64-bit float as 32-bit float).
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

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

int64_t AudioFileReader::blockFrames() const
{
    return std::max<int64_t>(1, kBlockSamples / std::max(channels_, 1));
}

AudioFileReader::~AudioFileReader() { close(); }

void AudioFileReader::close()
{
    if (file_)
        sf_close(file_);
    file_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    interleaved_.release();
    bufferedAt_ = 0;
    bufferedFrames_ = 0;
    ended_ = false;
}

bool AudioFileReader::open(const std::string& path, std::string* error)
{
    close();
    path_ = path;
    // Opened here rather than by libsndfile, so that a failure carries the system's reason.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return fail(error, FileAccess::readError(path, errno));
    struct stat st;
    const int why = fstat(fd_, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (why) {
        close();
        return fail(error, FileAccess::readError(path, why));
    }
    SF_INFO sfinfo;
    std::memset(&sfinfo, 0, sizeof sfinfo);
    file_ = sf_open_fd(fd_, SFM_READ, &sfinfo, SF_FALSE);
    if (!file_) {
        const std::string why = sf_strerror(nullptr);
        close();
        return fail(error, "cannot read " + path + ": " + why);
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
        close();
        return fail(error, "cannot read " + path + ": " + problem);
    }
    channels_ = sfinfo.channels;
    sampleRate_ = sfinfo.samplerate;
    framesInHeader_ = std::max<int64_t>(sfinfo.frames, 0);
    info_.type = major == SF_FORMAT_AIFF ? AudioFileType::Aiff : AudioFileType::Wav;
    info_.format = follow;
    interleaved_.allocate(static_cast<size_t>(blockFrames() * channels_));
    return true;
}

int64_t AudioFileReader::read(float* const* channels, int64_t frames, std::string* error)
{
    if (!file_) {
        fail(error, "cannot read " + path_ + ": not open");
        return -1;
    }
    int64_t done = 0;
    while (done < frames) {
        if (bufferedAt_ == bufferedFrames_) {
            if (ended_)
                break;
            const int64_t want = blockFrames();
            const sf_count_t got = sf_readf_float(file_, interleaved_.data(), want);
            if (got < 0 || sf_error(file_)) {
                fail(error, "cannot read " + path_ + ": " + sf_strerror(file_));
                return -1;
            }
            bufferedAt_ = 0;
            bufferedFrames_ = got;
            ended_ = got < want;
            if (got == 0)
                break;
        }
        const int64_t got = std::min(frames - done, bufferedFrames_ - bufferedAt_);
        const float* packed = interleaved_.data() + bufferedAt_ * channels_;
        if (channels_ == 2) {
            // Stereo, the common case, in one pass.
            float* left = channels[0] + done;
            float* right = channels[1] + done;
            int64_t i = 0;
#ifdef __SSE2__
            for (; i + 4 <= got; i += 4) {
                const __m128 a = _mm_loadu_ps(packed + 2 * i);      // L0 R0 L1 R1
                const __m128 b = _mm_loadu_ps(packed + 2 * i + 4);  // L2 R2 L3 R3
                _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
                _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            }
#endif
            for (; i < got; ++i) {
                left[i] = packed[2 * i];
                right[i] = packed[2 * i + 1];
            }
        } else {
            for (int c = 0; c < channels_; ++c) {
                float* out = channels[c] + done;
                const float* in = packed + c;
                for (int64_t i = 0; i < got; ++i)
                    out[i] = in[i * channels_];
            }
        }
        bufferedAt_ += got;
        done += got;
    }
    return done;
}

}  // namespace vyr2host
