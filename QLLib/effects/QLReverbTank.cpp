/*
 * Holds the reverb's delay lines and runs them: a mono input feeds eight parallel damped combs per
 * side, their sum passes four all-pass stages in series, and a direct and a cross gain mix the two
 * sides. createTank must come first, and its result gates the processing through the ready flag;
 * destroyTank takes the same registry. Parameter changes pass through stabiliseLoop, which bounds
 * the comb loop's gain. After each block handOut checks output and state, and empties the tank if
 * a value is not finite.
 */
#include "QLLib/effects/QLReverbTank.h"

#include <new>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLMemoryManager.h"

// Lengths in frames. Each right line, all-passes included, is 23 frames longer than its left
// partner, which makes the two sides differ although they get the same input.
const int32_t combsLsize[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int32_t combsRsize[8] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
const int QLReverbTank::kAllpassL[4] = {556, 441, 341, 225};
const int QLReverbTank::kAllpassR[4] = {579, 464, 364, 248};

namespace {

// Only ever lowers ok, so one flag can collect the outcome of many calls.
float* newLine(int length, QLMemoryManager* registry, bool& ok)
{
    float* line = QLAlocAlignedQLFloat(length);
    if (!line) {
        ok = false;
        return nullptr;
    }
    if (registry) {
        try {
            registry->entries.push_back(QLMemoryManager::QLMemoryEntry{line, length * 4});
        } catch (...) {
            // The registry did not take the line, so it is freed here; otherwise nothing would own
            // it.
            QLDeAlocAligned(line);
            ok = false;
            return nullptr;
        }
    }
    return line;
}

void freeLine(float*& line, QLMemoryManager* registry)
{
    if (!line)
        return;
    // The entry leaves the registry before the memory is freed, so the registry holds no dangling
    // pointer.
    if (registry && !registry->entries.empty())
        registry->removeResetMemory(line);
    QLDeAlocAligned(line);
    line = nullptr;
}

inline float flushed(float v)
{
    // Exponent bits of 0 mean zero or a denormal: 1e-39 becomes 0, while 1e-37 passes. Infinities
    // and NaN pass as well.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (bits & 0x7f800000u) == 0 ? 0.0f : v;
}

}  // namespace

// Carries on after a failure, leaving null pointers for what is missing. The caller still has to
// call destroyTank to release the rest.
bool QLReverbTank::createTank(QLSystemInfo& info, QLMemoryManager* registry)
{
    bool ok = true;
    for (int k = 0; k < 8; ++k) {
        combR[k] = newLine(combsRsize[k], registry, ok);
        combL[k] = newLine(combsLsize[k], registry, ok);
    }
    for (int k = 0; k < 4; ++k) {
        allpassL[k] = newLine(kAllpassL[k], registry, ok);
        allpassR[k] = newLine(kAllpassR[k], registry, ok);
    }
    try {
        filterL = new QLSvfStage(info, QLSvfStage::kHigh, (double)0.89f);
        filterR = new QLSvfStage(info, QLSvfStage::kHigh, (double)0.89f);
    } catch (...) {
        ok = false;
    }
    ready = ok;
    return ok;
}

void QLReverbTank::destroyTank(QLMemoryManager* registry)
{
    delete filterL;
    delete filterR;
    filterL = filterR = nullptr;
    for (int k = 0; k < 8; ++k) {
        freeLine(combR[k], registry);
        freeLine(combL[k], registry);
    }
    for (int k = 0; k < 4; ++k) {
        freeLine(allpassL[k], registry);
        freeLine(allpassR[k], registry);
    }
    ready = false;
}

// Skips null lines, so it also works after a failed createTank. The filter states are not touched
// here.
void QLReverbTank::muteTank()
{
    for (int k = 0; k < 8; ++k) {
        if (combL[k])
            std::memset(combL[k], 0, (size_t)combsLsize[k] * sizeof(float));
        if (combR[k])
            std::memset(combR[k], 0, (size_t)combsRsize[k] * sizeof(float));
        combStoreL[k] = combStoreR[k] = 0.0f;
        combIndexL[k] = combIndexR[k] = 0;
    }
    for (int k = 0; k < 4; ++k) {
        if (allpassL[k])
            std::memset(allpassL[k], 0, (size_t)kAllpassL[k] * sizeof(float));
        if (allpassR[k])
            std::memset(allpassR[k], 0, (size_t)kAllpassR[k] * sizeof(float));
        allpassIndexL[k] = allpassIndexR[k] = 0;
    }
}

void QLReverbTank::tankFrameSingle(float x, float& mixL, float& mixR)
{
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 8; ++k) {
        float* lines[2] = {combL[k], combR[k]};
        int* index[2] = {&combIndexL[k], &combIndexR[k]};
        float* store[2] = {&combStoreL[k], &combStoreR[k]};
        const int32_t len[2] = {combsLsize[k], combsRsize[k]};
        float* sums[2] = {&sumL, &sumR};
        for (int c = 0; c < 2; ++c) {
            // The oldest sample of the line, written one full line length ago; it goes to the sum
            // undamped, while the damped store feeds the loop.
            const float y = flushed(lines[c][*index[c]]);
            *store[c] = flushed(y * undamp + *store[c] * damp);
            lines[c][*index[c]] = *store[c] * feedback + x;
            if (++*index[c] >= len[c])
                *index[c] = 0;
            *sums[c] = *sums[c] + y;
        }
    }
    float aL = sumL, aR = sumR;
    for (int k = 0; k < 4; ++k) {
        float* lines[2] = {allpassL[k], allpassR[k]};
        int* index[2] = {&allpassIndexL[k], &allpassIndexR[k]};
        const int len[2] = {kAllpassL[k], kAllpassR[k]};
        float* a[2] = {&aL, &aR};
        for (int c = 0; c < 2; ++c) {
            const float b = flushed(lines[c][*index[c]]);
            // A single 1 entering an empty stage comes out as -1 at once, as 1 after one line
            // length and as 0.5 after two.
            lines[c][*index[c]] = b * 0.5f + *a[c];
            if (++*index[c] >= len[c])
                *index[c] = 0;
            *a[c] = b - *a[c];
        }
    }
    // A crossGain of 0 keeps the sides apart; equal gains make both outputs the same.
    mixL = aL * directGain + aR * crossGain;
    mixR = aR * directGain + aL * crossGain;
}

void QLReverbTank::processFrame(float* left, float* right, float wetGain)
{
    // A sample that is no number enters as silence (and is handed out as such).
    qlEffectTakeInput(left, right, 1);
    if (!ready)
        return;
    float mixL, mixR;
    // No small offset is added to the input as in the block paths, since tankFrameSingle flushes
    // denormals itself.
    tankFrameSingle((*left + *right) * inputGain, mixL, mixR);
    const float hpL = (float)filterL->step((double)mixL);
    const float hpR = (float)filterR->step((double)mixR);
    *left = hpL * wetGain + *left;
    *right = hpR * wetGain + *right;
    handOut(left, right, 1);
}

// Steps each index before zeroing, so the entry an index starts on is cleared last, after a full
// turn. The lines are not checked for null: callers must test linesReady() first.
void QLReverbTank::clearFrame()
{
    for (int k = 0; k < 8; ++k) {
        if (++combIndexL[k] >= combsLsize[k])
            combIndexL[k] = 0;
        combL[k][combIndexL[k]] = 0.0f;
        if (++combIndexR[k] >= combsRsize[k])
            combIndexR[k] = 0;
        combR[k][combIndexR[k]] = 0.0f;
    }
    for (int k = 0; k < 4; ++k) {
        if (++allpassIndexL[k] >= kAllpassL[k])
            allpassIndexL[k] = 0;
        allpassL[k][allpassIndexL[k]] = 0.0f;
        if (++allpassIndexR[k] >= kAllpassR[k])
            allpassIndexR[k] = 0;
        allpassR[k][allpassIndexR[k]] = 0.0f;
    }
}

// Returns true when the caller should run its clock step now.
bool QLReverbTank::tankParameter(unsigned int index, float v)
{
    switch (index) {
    case 0:
        // Values 0 to 1 give a feedback of 0.7 to 0.98; 0.5 gives 0.84.
        sizeFeedback = qlEffectValue(v, 0.5f) * 0.28f + 0.7f;
        stabiliseLoop();
        return false;
    case 1:
        wetLevel = 3.0f * qlEffectValue(v, 0.5f);
        return true;
    case 2:
        dampLaw = 0.4f * qlEffectValue(v, 0.5f);
        stabiliseLoop();
        return true;
    case 3:
        width = qlEffectValue(v, 1.0f);
        return true;
    case 4: {
        // A fourth power above 1 keeps the previous tuning.
        const float c = v * (v * (v * v));
        // 0.5 tunes both filters to 0.0625. NaN fails the comparison and also keeps the previous
        // tuning.
        if (c <= 1.0f && filterL && filterR) {
            filterL->frequency = (double)c;
            filterR->frequency = (double)c;
        }
        return false;
    }
    default:
        return false;
    }
}

// Unlike handOut, this drops the tuning along with the states.
void QLReverbTank::clearStages()
{
    for (QLSvfStage* s : {filterL, filterR}) {
        if (s) {
            s->clearStates();
            s->frequency = 0.0;
        }
    }
}

void QLReverbTank::stabiliseLoop()
{
    // The comb's damping is a one-pole low-pass: its pole stays inside the unit circle.
    const float kPoleEdge = 0.9999f;
    damp = dampLaw < kPoleEdge ? (dampLaw > -kPoleEdge ? dampLaw : -kPoleEdge) : kPoleEdge;
    // Its largest gain, (1 - damp) / (1 - |damp|): 1 (at 0 Hz) for a damping from 0 up,
    // more at the top for a negative one. The loop's gain, feedback times that, keeps to 1.
    const float peak = (1.0f - damp) / (1.0f - std::fabs(damp));
    // Starts from the Size value each time, so a feedback lowered for one damping recovers with
    // the next. Damping 0.2 has a peak of 1 and leaves 0.84 alone; -0.5 has a peak of 3 and limits
    // it to 1/3.
    feedback = sizeFeedback;
    if (std::fabs(feedback) * peak > 1.0f)
        feedback = std::copysign(1.0f / peak, feedback);
}

bool QLReverbTank::tankFinite() const
{
    // The stores stand in for the comb lines: a value that is not finite enters its store as soon
    // as it is read.
    if (!qlEffectPairFinite(combStoreL, combStoreR, 8))
        return false;
    return (!filterL || filterL->finite()) && (!filterR || filterR->finite());
}

void QLReverbTank::handOut(float* left, float* right, int n)
{
    if (qlEffectHandOut(left, right, n) && tankFinite())
        return;
    // Such a value would circulate in the combs for good, so the whole tail is dropped. The
    // filters lose their states but keep their frequency.
    muteTank();
    if (filterL)
        filterL->clearStates();
    if (filterR)
        filterR->clearStates();
}
