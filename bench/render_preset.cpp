// Writes the preset of the heaviest setting for bench/render.sh: vowel bank, "Lp 24S"
// (type 15), the Diabolic drive, full resonance and drive, the wet signal only. The host
// program's parameters do not reach the bank, type and drive selectors; a preset does.
//
//   bench_render_preset OUT.vyr
//
// The preset is read back into a fresh instance, which must select what was asked.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ZarBenchHost.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

float choice(int i, int n) { return ((float)i + 0.5f) / (float)n; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.vyr\n", argv[0]);
        return 2;
    }
    zarbench::privatePreferences();
    std::unique_ptr<QLZarOvodiv> fx(new QLZarOvodiv(zarbench::benchHost, false));
    fx->setSampleRate(44100.0f);
    fx->setParameter(380, choice(1, 2));   // Vowel_Mode: vowel bank
    fx->setParameter(314, choice(2, 7));   // DRIVES: Diabolic
    fx->setParameter(1, 0.5f);             // Cutoff
    fx->setParameter(2, 1.0f);             // Resonance
    fx->setParameter(3, 1.0f);             // Overdrive
    fx->setParameter(4, 1.0f);             // Mix_Dry_Wet
    // The filter list is what a preset keeps of the type: position 15 selects type 15.
    fx->setParameter(442, choice(15, 22));
    std::string path = argv[1];
    if (!fx->save(&path[0], 0, nullptr, nullptr, nullptr))
        return 1;

    std::unique_ptr<QLZarOvodiv> check(new QLZarOvodiv(zarbench::benchHost, false));
    check->setSampleRate(44100.0f);
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return 1;
    check->setChunk(bytes.data(), (VstInt32)bytes.size(), true);
    if (check->vowelModeIndex != 1 || check->vowelFilterType != 15 || check->driveTypeIndex != 2) {
        std::fprintf(stderr, "the preset selects bank %d, type %d, drive %d\n", check->vowelModeIndex,
                     check->vowelFilterType, check->driveTypeIndex);
        return 1;
    }
    return 0;
}
