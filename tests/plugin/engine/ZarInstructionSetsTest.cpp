// The audio callback's two builds give the same output: the renders of ZarRenderSet.h
// made here (the loader picks the AVX2 build on a processor with AVX2 and FMA) and by
// zar_render_baseline (the baseline build alone, in a process of its own) agree bit for
// bit over the filter types of both banks, the drive types and both routings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/plugin/engine/ZarRenderSet.h"
#include "tests/support/TestSupport.h"

#ifdef VYR2_BASELINE_RENDER
namespace {

TEST(ZarInstructionSets, BaselineBuildRendersTheSameBits)
{
    testsupport::TempDir temp;
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        std::printf("note: this processor has no AVX2 and FMA; both renders come from the baseline build\n");
    const std::string file = temp.file("baseline.f32");
    std::string out;
    ASSERT_EQ(testsupport::runCommand({VYR2_BASELINE_RENDER, file}, &out), 0) << out;
    const std::vector<unsigned char> bytes = testsupport::readFile(file);
    const std::vector<float> here = zarrender::renderAll();
    ASSERT_EQ(bytes.size(), here.size() * sizeof(float));

    const size_t perRate = here.size() / 2;
    const size_t perSetting = perRate / zarrender::settings().size();
    for (size_t i = 0; i < here.size(); ++i) {
        if (std::memcmp(&bytes[i * sizeof(float)], &here[i], sizeof(float)) == 0)
            continue;
        float baseline;
        std::memcpy(&baseline, &bytes[i * sizeof(float)], sizeof(float));
        const zarrender::Setting s = zarrender::settings()[(i % perRate) / perSetting];
        FAIL() << (i < perRate ? "44.1" : "96") << " kHz, bank " << s.bank << ", type " << s.type << ", drive "
               << s.drive << (s.drivePost ? " after" : " before") << " the filter, frame "
               << (i % perSetting) / 2 << ": baseline " << baseline << ", here " << here[i];
    }
    float peak = 0.0f;
    for (float v : here)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f) << "the renders are silence";
}

}  // namespace
#endif
