// The calling contract searched from a fuzzer's bytes: the first byte picks a class (the
// filters and the delays, each with its search's plan, the guitar effects and echo reverbs,
// the spring reverb, and the basic effects, each with its search's plan),
// the rest is read as the
// numbers of one draw of CallSearch.h (rate, call lengths, clocking, lead, the values'
// schedules). The verdict is the search's: a draw that runs past its held level, grows or
// hands out a sample that is no number aborts. Runs are kept to two seconds of audio, so
// that each input takes a bounded time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "fuzz/FuzzSupport.h"
#include "tests/QLLib/delays/DelaySubjects.h"
#include "tests/QLLib/effects/CallSearch.h"
#include "tests/QLLib/effects/EffectSubjects.h"
#include "tests/QLLib/filters/FilterSubjects.h"
#include "tests/QLLib/guitar/GuitarFamily.h"

namespace {

using namespace fxtest::search;

// Whether VYR2_CALLSEARCH_SKIP (names separated by commas) leaves the class out: a check
// of the target while some classes are known to pump and others mend them.
bool skipped(const std::string& name)
{
    const char* v = std::getenv("VYR2_CALLSEARCH_SKIP");
    if (v == nullptr)
        return false;
    const std::string list = "," + std::string(v) + ",";
    return list.find("," + name + ",") != std::string::npos;
}

// A class and the plan its search test judges it with.
struct Searched {
    fxtest::Subject subject;
    fxtest::CallPatternPlan plan;
};

// The classes, each with its search's plan (the guitar family's amps and wah whose search
// tests give them bounds of their own are left to those tests).
const std::vector<Searched>& subjects()
{
    static const std::vector<Searched> all = [] {
        std::vector<Searched> v;
        for (const fxtest::Subject& s : flttest::filterSubjects())
            v.push_back({s, flttest::searchPlan(s)});
        for (const fxtest::Subject& s : delaytest::callSubjects())
            v.push_back({s, delaytest::searchPlanFor(s)});
        for (const fxtest::Subject& s : guitartest::guitarSubjects())
            if (s.name != "QLMetalAmp" && s.name != "QLCryBaby" && s.name != "QLModelAmpA")
                v.push_back({s, {}});
        v.push_back({{"QLSpringTime", -1000, [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); }, {}, true},
                     {}});
        for (const fxtest::Subject& s : fxtest::effects::subjects())
            if (!s.plan.onPeriod && s.name.rfind("Delay", 0) != 0)
                v.push_back({s, fxtest::effects::effectsSearchPlan(s)});
        v.erase(std::remove_if(v.begin(), v.end(), [](const Searched& s) { return skipped(s.subject.name); }), v.end());
        return v;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Searched& c = subjects()[data[0] % subjects().size()];
    const fxtest::Subject& s = c.subject;
    ByteDice dice(data + 1, size - 1);
    Draw w = shortestCalls(drawOf(dice, fxtest::indicesOf(s)), c.plan);
    w.frames = std::min(w.frames, 2 * 44100);
    w.stay = std::min(w.stay, w.frames * 4 / 5);
    const Verdict v = verdictOf(s, w, c.plan);
    if (!v.passes) {
        std::fprintf(stderr, "%s: %s %s\n    %s\n", s.name.c_str(), describeDraw(w).c_str(), v.why.c_str(),
                     literal(w).c_str());
        std::abort();
    }
    return 0;
}

// A few draws on classes that keep to the contract: a filter, a delay, an echo-free
// guitar effect and the spring reverb.
extern "C" int VYR2FuzzSeeds(const char* dir)
{
    const char* names[] = {"AnalogFilter", "Chorus", "QLSpringTime", "Flanger0"};
    bool ok = true;
    for (const char* name : names)
        for (uint32_t k = 0; k < 2; ++k) {
            std::vector<uint8_t> bytes;
            for (size_t i = 0; i < subjects().size(); ++i)
                if (subjects()[i].subject.name == name)
                    bytes.push_back((uint8_t)i);
            if (bytes.empty())
                continue;
            SeededDice d(0x5eedu + k);
            for (int i = 0; i < 48; ++i)
                bytes.push_back((uint8_t)d.next());
            ok = vyr2fuzz::writeSeed(dir, ("seed-" + std::string(name) + "-" + std::to_string(k)).c_str(), bytes) && ok;
        }
    return ok ? 1 : 0;
}
