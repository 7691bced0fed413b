/*
 * Packs per-channel floats into an interleaved block and passes each full block to libsndfile,
 * which encodes it and writes through callbacks into a temporary file. The order is open(), then
 * write() as often as needed, then commit() to put the file under its final name, or finish() to
 * hand the temporary to the caller. The callbacks keep the first system error in ioErrno_, which
 * later steps prefer over libsndfile's own text. A writer that is destroyed or reopened before it
 * finishes discards its temporary.
 */
#include "tools/vyr2-host/io/AudioFileWriter.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/vyr2-host/io/FileAccess.h"

namespace vyr2host {

namespace {

// Samples gathered for each call to libsndfile (512 KB): few and large writes, whatever
// the channel count and however few frames each write brings (see the reader).
constexpr int64_t kBlockSamples = 131072;
constexpr int kMaxChannels = 256;

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

// Rounds down to whole frames. Stereo 24-bit has 6 bytes per frame, so (4294967295 - 4096) / 6
// gives 715827199 frames.
int64_t AudioFileWriter::maxFrames(AudioSampleFormat format, int channelCount)
{
    const int64_t bytesPerFrame = int64_t(std::max(channelCount, 1)) * (format == AudioSampleFormat::Int16   ? 2
                                                                        : format == AudioSampleFormat::Int24 ? 3
                                                                                                             : 4);
    // The RIFF/FORM and data sizes are 32-bit, and the header takes a few dozen bytes of them.
    constexpr int64_t kHeaderRoom = 4096;
    return (int64_t(0xffffffffu) - kHeaderRoom) / bytesPerFrame;
}

// Depends on channels_, which open() must set before it sizes the buffer: 2 channels give 65536
// frames, 3 give 43690.
int64_t AudioFileWriter::blockFrames() const
{
    return std::max<int64_t>(1, kBlockSamples / std::max(channels_, 1));
}

// libsndfile writes through these, so that a failing write leaves its errno with us.
sf_count_t AudioFileWriter::ioLength(void* self)
{
    struct stat st;
    return fstat(static_cast<AudioFileWriter*>(self)->fd_, &st) == 0 ? st.st_size : -1;
}

sf_count_t AudioFileWriter::ioSeek(sf_count_t offset, int whence, void* self)
{
    return lseek(static_cast<AudioFileWriter*>(self)->fd_, offset, whence);
}

sf_count_t AudioFileWriter::ioTell(void* self) { return lseek(static_cast<AudioFileWriter*>(self)->fd_, 0, SEEK_CUR); }

// Repeats after partial reads and interrupted calls; a short count means the end of the file or an
// error.
sf_count_t AudioFileWriter::ioRead(void* data, sf_count_t count, void* self)
{
    AudioFileWriter* w = static_cast<AudioFileWriter*>(self);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(w->fd_, static_cast<char*>(data) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// A single write may take only part of the data, so the loop continues until all is out. The short
// count on failure tells libsndfile that something went wrong, and ioErrno_ tells us what.
sf_count_t AudioFileWriter::ioWrite(const void* data, sf_count_t count, void* self)
{
    AudioFileWriter* w = static_cast<AudioFileWriter*>(self);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(w->fd_, static_cast<const char*>(data) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Only the first error is kept, since later ones may just follow from it. A write that
            // takes nothing sets no errno, so it is reported as a full disk.
            if (!w->ioErrno_)
                w->ioErrno_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

AudioFileWriter::~AudioFileWriter() { discard(); }

std::string AudioFileWriter::failure() const
{
    if (ioErrno_)
        return FileAccess::writeError(path_, ioErrno_);
    return "cannot write " + path_ + ": " + sf_strerror(file_);
}

void AudioFileWriter::closeFile()
{
    // libsndfile goes first: closing may still write the header through the callbacks, which need
    // fd_ open.
    if (file_)
        sf_close(file_);
    file_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    interleaved_.release();
    filled_ = 0;
}

void AudioFileWriter::discard()
{
    closeFile();
    FileAccess::discard(temporary_);
    temporary_.clear();
}

bool AudioFileWriter::open(const std::string& path, AudioFileType type, AudioSampleFormat format,
                           int channelCount, int sampleRate, std::string* error, int64_t expectedFrames)
{
    discard();
    path_ = path;
    ioErrno_ = 0;
    // These checks and the format check come before the temporary is created, so a refused request
    // creates no file.
    if (channelCount < 1 || channelCount > kMaxChannels)
        return fail(error, "cannot write " + path + ": unsupported channel count " + std::to_string(channelCount));
    if (sampleRate <= 0)
        return fail(error, "cannot write " + path + ": invalid sample rate");
    SF_INFO sfinfo;
    std::memset(&sfinfo, 0, sizeof sfinfo);
    sfinfo.samplerate = sampleRate;
    sfinfo.channels = channelCount;
    maxFrames_ = maxFrames(format, channelCount);
    // Plain WAV whenever it can hold the file: libsndfile's RF64 writer, even when it falls
    // back to WAV, writes another header than its WAV writer does.
    rf64_ = type == AudioFileType::Wav && expectedFrames > maxFrames_;
    // A negative limit switches off the frame count check in write().
    if (rf64_)
        maxFrames_ = -1;
    const int major = rf64_ ? SF_FORMAT_RF64 : type == AudioFileType::Wav ? SF_FORMAT_WAV : SF_FORMAT_AIFF;
    const int sub = format == AudioSampleFormat::Int16   ? SF_FORMAT_PCM_16
                    : format == AudioSampleFormat::Int24 ? SF_FORMAT_PCM_24
                                                         : SF_FORMAT_FLOAT;
    sfinfo.format = major | sub;
    if (!sf_format_check(&sfinfo))
        return fail(error, "cannot write " + path + ": unsupported format");

    fd_ = FileAccess::createTemporary(path, &temporary_, error);
    if (fd_ < 0)
        return false;
    SF_VIRTUAL_IO io = {ioLength, ioSeek, ioRead, ioWrite, ioTell};
    // The callbacks get this object as their argument and use its fd_, so the descriptor must be
    // set by now and the writer must stay at its address while the file is open.
    file_ = sf_open_virtual(&io, SFM_WRITE, &sfinfo, this);
    if (!file_) {
        const std::string why = ioErrno_ ? FileAccess::writeError(path, ioErrno_)
                                         : "cannot write " + path + ": " + sf_strerror(nullptr);
        discard();
        return fail(error, why);
    }
    // Built here because write() counts maxFrames_ down, and the message has to name the full
    // limit.
    limitMessage_ = "cannot write " + path + ": " + (type == AudioFileType::Wav ? "a WAV" : "an AIFF") +
                    " file holds at most " + std::to_string(maxFrames_) + " frames of this format (4 GiB)" +
                    (type == AudioFileType::Wav ? ", and the input promised fewer" : "; write a WAV file instead");
    float_ = format == AudioSampleFormat::Float32;
    channels_ = channelCount;
    integer_ = format != AudioSampleFormat::Float32;
    // Full scale must saturate, not wrap, when floats become integers.
    if (integer_)
        sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    else
        sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    interleaved_.allocate(static_cast<size_t>(blockFrames() * channels_));
    filled_ = 0;
    return true;
}

bool AudioFileWriter::write(const float* const* channels, int64_t frames, std::string* error)
{
    if (!file_)
        return fail(error, "cannot write " + path_ + ": not open");
    if (maxFrames_ >= 0) {
        // maxFrames_ is the room still left. A call that exceeds it is refused whole, before any
        // of its samples are packed.
        if (frames > maxFrames_)
            return fail(error, limitMessage_);
        maxFrames_ -= frames;
    }
    const int64_t block = blockFrames();
    for (int64_t pos = 0; pos < frames;) {
        // Takes what fits in the block or what is left, whichever is less. With 60000 of 65536
        // frames filled, a call with 10000 frames packs 5536, flushes, then packs 4464.
        const int64_t n = std::min(block - filled_, frames - pos);
        float* packed = interleaved_.data() + filled_ * channels_;
        if (channels_ == 2) {
            // Stereo, the common case, in one pass.
            const float* left = channels[0] + pos;
            const float* right = channels[1] + pos;
            int64_t i = 0;
#ifdef __SSE2__
            // Four frames per round with unaligned access, as a block may be filled from any
            // frame; the plain loop below takes the last one to three.
            for (; i + 4 <= n; i += 4) {
                const __m128 l = _mm_loadu_ps(left + i);
                const __m128 r = _mm_loadu_ps(right + i);
                _mm_storeu_ps(packed + 2 * i, _mm_unpacklo_ps(l, r));      // L0 R0 L1 R1
                _mm_storeu_ps(packed + 2 * i + 4, _mm_unpackhi_ps(l, r));  // L2 R2 L3 R3
            }
#endif
            for (; i < n; ++i) {
                packed[2 * i] = left[i];
                packed[2 * i + 1] = right[i];
            }
        } else {
            for (int c = 0; c < channels_; ++c) {
                const float* in = channels[c] + pos;
                float* out = packed + c;
                for (int64_t i = 0; i < n; ++i)
                    out[i * channels_] = in[i];
            }
        }
        if (integer_) {
            // Integer samples have no room for NaN or infinity: clip, and let a NaN become
            // silence rather than whatever the conversion makes of it.
            for (int64_t i = 0; i < n * channels_; ++i) {
                float v = packed[i];
                // Must come before the clamp: std::max(-1.0f, NaN) returns -1, so a NaN would come
                // out as full negative scale. Infinities end at 1 or -1.
                if (std::isnan(v))
                    v = 0.0f;
                packed[i] = std::min(1.0f, std::max(-1.0f, v));
            }
        }
        filled_ += n;
        pos += n;
        if (filled_ == block && !flush(error))
            return false;
    }
    return true;
}

bool AudioFileWriter::flush(std::string* error)
{
    const int64_t n = filled_;
    // Emptied before the write, so a block that failed is not sent again by a later flush.
    filled_ = 0;
    if (n > 0 && sf_writef_float(file_, interleaved_.data(), n) != n)
        return fail(error, failure());
    return true;
}

// Sets the time stamp in a PEAK chunk to zero so that equal samples give equal bytes. Looks only
// at the first 1024 bytes, and changes nothing if "data" comes before any PEAK chunk.
void AudioFileWriter::clearPeakTimeStamp()
{
    uint8_t header[1024];
    const ssize_t n = ::pread(fd_, header, sizeof header, 0);
    auto word = [&](ssize_t at) {
        return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
               uint32_t(header[at + 3]) << 24;
    };
    // The chunks after "RF64", its size and "WAVE", up to the audio.
    for (ssize_t at = 12; at + 8 <= n;) {
        const uint32_t size = word(at + 4);
        if (std::memcmp(header + at, "data", 4) == 0)
            return;
        if (std::memcmp(header + at, "PEAK", 4) == 0) {
            // Its version word, then the time stamp.
            static const uint8_t zero[4] = {0, 0, 0, 0};
            if (at + 16 <= n && ::pwrite(fd_, zero, 4, at + 12) != 4 && !ioErrno_)
                ioErrno_ = errno ? errno : EIO;
            return;
        }
        // Chunks start at even offsets, so an odd size has a pad byte. A 28-byte chunk at 12 puts
        // the next one at 12 + 8 + 28 = 48.
        at += 8 + ssize_t(size) + ssize_t(size & 1);
    }
}

bool AudioFileWriter::commit(std::string* error)
{
    std::string temporary;
    return finish(&temporary, error) && FileAccess::commit(temporary, path_, error);
}

// On success the caller owns the temporary file and must rename or remove it; on failure it is
// discarded here.
bool AudioFileWriter::finish(std::string* temporary, std::string* error)
{
    if (!file_)
        return fail(error, "cannot write " + path_ + ": not open");
    // The last block is usually only partly filled, so it has not been written yet.
    if (!flush(error)) {
        discard();
        return false;
    }
    // Closing writes the final header; the descriptor's own close can still report a
    // failed write on some file systems.
    const int status = sf_close(file_);
    file_ = nullptr;
    // Only after sf_close, which writes the final header, and while fd_ is still open.
    if (rf64_ && float_ && status == 0 && !ioErrno_)
        clearPeakTimeStamp();
    std::string why;
    // ioErrno_ counts even when sf_close reports success, as it may come from an earlier write or
    // from the time stamp.
    if (status != 0 || ioErrno_)
        why = ioErrno_ ? FileAccess::writeError(path_, ioErrno_) : "cannot write " + path_ + ": " + sf_error_number(status);
    if (::close(fd_) != 0 && why.empty())
        why = FileAccess::writeError(path_, errno);
    // Cleared before discard(), which would otherwise close the same descriptor number again.
    fd_ = -1;
    if (!why.empty()) {
        discard();
        return fail(error, why);
    }
    *temporary = temporary_;
    // Forgetting the name keeps the destructor from discarding a file that now belongs to the
    // caller.
    temporary_.clear();
    return true;
}

}  // namespace vyr2host
