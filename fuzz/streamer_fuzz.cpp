// The block streamer: the input as a file (WAV or AIFF by its first bytes), opened, then
// read whole as floats and as 16-bit samples and request by request, into buffers of
// exactly the sizes the streamer reports.
#include <vector>

#include "QLLib/sampler/QLAudiofile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = vyr2fuzz::scratch("in.wav");
    vyr2fuzz::writeBytes(path, data, size);
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    QLAudiofile f(44100);
    if (f.openafread(name.data()) != 1)
        return 0;
    const int n = f.getnumsamples();
    if (n < 0 || n > (1 << 24))
        std::abort();
    std::vector<float> l((size_t)n), r((size_t)n);
    std::vector<short> sl((size_t)n), sr((size_t)n);
    f.readfloat(l.data(), r.data());
    QLAudiofile g(44100);
    if (g.openafread(name.data()) == 1) {
        g.readshort(sl.data(), sr.data());
        g.close();
    }
    QLAudiofile h(44100);
    if (h.openafread(name.data()) == 1)
        for (int step : {1, 7, 300, 5000}) {
            std::vector<float> a((size_t)step), b((size_t)step);
            if (!h.readfloat(a.data(), b.data(), step))
                break;
        }
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    vyr2fuzz::sandbox();
    std::vector<float> l(400), r(400);
    for (int i = 0; i < 400; ++i)
        l[i] = r[i] = (float)(i % 40) / 40.0f - 0.5f;
    bool ok = true;
    for (const char* name : {"seed.wav", "seed.aiff"}) {
        std::string path = vyr2fuzz::scratch(name);
        std::vector<char> text(path.begin(), path.end());
        text.push_back(0);
        QLAudiofile w(48000);
        ok = ok && w.openafwrite(text.data()) == 1 && w.writefloat(l.data(), r.data(), 400) == 1;
        w.close();
        ok = ok && vyr2fuzz::writeSeed(dir, name[5] == 'w' ? "seed-wav" : "seed-aiff", vyr2fuzz::readBytes(path));
    }
    return ok ? 1 : 0;
}
