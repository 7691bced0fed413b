// The grain and slice samplers' chunks ('smpp', 'sdcm'): the first input byte picks the
// sampler, the rest is read as chunk words. Stored paths are looked for below the
// sandbox's content folder only; a sampler that loaded something must then play it.
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/sampler/QLAudioFileWAV.h"
#include "QLLib/sampler/QLSamplerPlus.h"
#include "QLLib/sampler/QLSamplerPlusData.h"
#include "QLLib/sampler/QLSliceSampler.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/SamplerFuzz.h"

namespace {

QLSystemInfo& info()
{
    static QLSystemInfo* s = new QLSystemInfo(16, nullptr, nullptr);
    return *s;
}

// A sample in the sandbox's content folder that stored paths can name.
void prepareContent()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string content = vyr2fuzz::sandbox() + "/files/content";
    mkdir(content.c_str(), 0700);
    mkdir((content + "/Samples").c_str(), 0700);
    setkeyvalue("contentpath", content.c_str());
    std::vector<float> x(4000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float)(i % 100) / 100.0f - 0.5f;
    float* ch[2] = {x.data(), x.data()};
    QLAudioFileWAV w;
    if (w.writeFile((content + "/Samples/a.wav").c_str(), 4000, 44100, 0))
        w.setData(ch, 4000, true);
    info().controlPeriodInt = 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepareContent();
    if (size == 0)
        return 0;
    QLChunk* c = samplerfuzz::chunkOf(vyr2fuzz::words(data + 1, size - 1));
    float l[16], r[16];
    if (data[0] & 1) {
        QLSliceSampler s(info());
        s.read(*c, false);
        for (unsigned k = 0; k < 16; ++k)
            s.trigger(k, 0.0f, 0.1f, 0.1f, 1.0f, 0.5f, k & 1);
        s.process();
    } else {
        QLSamplerPlusData d;
        d.init(1);
        d.analysisMode = 4;
        d.read(*c, false);
        QLSamplerPlus v;
        v.init(0, &info(), &d);
        v.setPitch(1.0);
        v.process(l, r, 16);
    }
    delete c;
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    prepareContent();
    QLSamplerPlusData d;
    d.path = vyr2fuzz::sandbox() + "/files/content/Samples/a.wav";
    bool ok = vyr2fuzz::writeSeed(dir, "seed-smpp", samplerfuzz::seedOf(0, d));
    QLSliceSampler s(info());
    for (int slot = 0; slot < 16; ++slot)
        for (int k = 0; k < 17; ++k)
            s.slices[slot][k] = (uint32_t)(200 * k + slot);
    s.path = "a.wav";
    ok = ok && vyr2fuzz::writeSeed(dir, "seed-sdcm", samplerfuzz::seedOf(1, s));
    return ok ? 1 : 0;
}
