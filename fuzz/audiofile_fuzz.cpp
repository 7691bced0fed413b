// The whole-file WAV and AIFF readers. The input is written to a file and opened with
// both readers; whatever they accept is read into buffers of exactly the frame count
// they report (so a store past them shows up under the address checker), twice, and
// the two reads must agree.
#include <cstring>
#include <vector>

#include "QLLib/sampler/QLAudioFileAIFF.h"
#include "QLLib/sampler/QLAudioFileWAV.h"
#include "fuzz/FuzzSupport.h"

namespace {

template <typename Reader>
void readAll(const std::string& path)
{
    Reader r;
    const unsigned frames = r.openFile(path.c_str());
    if (frames == 0 || frames > (1u << 24))
        return;
    std::vector<float> a(frames), b(frames), c(frames), d(frames);
    float* first[2] = {a.data(), b.data()};
    float* second[2] = {c.data(), d.data()};
    const int ok1 = r.getData(first);
    const int ok2 = r.getData(second);
    if (ok1 != ok2 || (ok1 && (std::memcmp(a.data(), c.data(), 4 * a.size()) != 0 ||
                               std::memcmp(b.data(), d.data(), 4 * b.size()) != 0)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string wav = vyr2fuzz::scratch("in.wav"), aiff = vyr2fuzz::scratch("in.aiff");
    vyr2fuzz::writeBytes(wav, data, size);
    vyr2fuzz::writeBytes(aiff, data, size);
    readAll<QLAudioFileWAV>(wav);
    readAll<QLAudioFileAIFF>(aiff);
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    vyr2fuzz::sandbox();
    std::vector<float> l(300), r(300);
    for (int i = 0; i < 300; ++i) {
        l[i] = (float)(i % 50) / 50.0f - 0.5f;
        r[i] = -l[i];
    }
    float* ch[2] = {l.data(), r.data()};
    bool ok = true;
    for (int kind = 0; kind < 2; ++kind) {
        const std::string path = vyr2fuzz::scratch(kind ? "seed.aiff" : "seed.wav");
        QLAudioFileBase* w = kind ? (QLAudioFileBase*)new QLAudioFileAIFF() : new QLAudioFileWAV();
        ok = ok && w->writeFile(path.c_str(), 300, 44100, 0) && w->setData(ch, 300, true);
        delete w;
        ok = ok && vyr2fuzz::writeSeed(dir, kind ? "seed-aiff16" : "seed-wav16", vyr2fuzz::readBytes(path));
    }
    return ok ? 1 : 0;
}
