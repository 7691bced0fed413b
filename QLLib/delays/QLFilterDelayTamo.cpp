#include "QLLib/delays/QLFilterDelayTamo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelaySetup.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/foundation/QLSyncList.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

// A Chamberlin stage stepped as band += f high; low += f band; high = x - (band d + low)
// decays while f d > 0 and f^2 + 2 f d < 4: a positive step with a positive damping, or
// a negative step with a negative one (f < sqrt(d^2 + 4) - d in size). Pairs inside either
// quadrant are left exactly as the coefficient grid gives them. A pair outside (the grid
// read far past its ends) keeps to a pair inside: a negative step with a positive damping
// becomes 0 (the stage holds), a damping of 0 or less with a positive step becomes
// kLeastDamping (a lossless stage would gather everything it hears without end), and a
// step too large for its damping stays just below the edge. A step of 0 holds as it is.
constexpr float kLeastDamping = 0.05f;  // about what the rows give just before they reach 0

void qlStableStage(float& f, float& d)
{
    if (f * d > 0.0f && f * f + 2.0f * f * d < 4.0f)
        return;
    if (f < 0.0f && d < 0.0f) {
        if (!(d > -1e18f))
            d = -1e18f;
        f = -4.0f / (std::sqrt(d * d + 4.0f) - d) * 0.99f;
        return;
    }
    if (f == 0.0f && d >= 0.0f && d < 1e18f)
        return;
    if (!(d > 0.0f))
        d = kLeastDamping;
    if (!(d < 1e18f))
        d = 1e18f;
    if (!(f >= 0.0f))
        f = 0.0f;
    // sqrt(d^2 + 4) - d, written so that a large d does not cancel it to 0.
    if (!(f * f + 2.0f * f * d < 4.0f))
        f = 4.0f / (std::sqrt(d * d + 4.0f) + d) * 0.99f;
}

// Whether two values have the same bits (a value that is no number matches only itself).
bool qlSameBits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// The names of the 16 bar divisions, for an effect without a sync list.
const char* const kDivisionNames[16] = {"4 bars", "3.33 bars", "2 bars", "1 bar", "1/2",  "1/3",  "1/4",  "1/6",
                                        "1/8",    "1/12",      "1/16",   "1/24",  "1/32", "1/48", "1/64", "1/128"};

// trunc(v x (count - 1) + 0.5) as one fused multiply-add, kept inside the list.
int stepOf(float v, float count)
{
    const float k = truncf(fmaf(v, count - 1.0f, 0.5f));
    if (!(k >= 0.0f))
        return 0;
    return k > count - 1.0f ? (int)(count - 1.0f) : (int)k;
}

// Integer part of (x - 0.5), clamped, and the weight of the next cell.
void lookup(float x, float& floorOut, float& index, float& weight)
{
    float f = truncf(x - 0.5f);
    if (!std::isfinite(f))
        f = 0.0f;
    floorOut = f;
    index = f < 0.0f ? 0.0f : f > 10.0f ? 10.0f : f;
    weight = f >= 10.0f ? 0.0f : x - f;
}

// Where the line is read for the write position w and the delay: the slot k, the next
// one k1 and the fraction f between them. A position still outside the line after its
// one wrap reads the first sample; one that rounds to the length or beyond reads one
// length earlier.
inline void linePosition(unsigned int w, float delay, unsigned int n, double lengthF, unsigned int& k,
                         unsigned int& k1, float& f)
{
    float r = (float)w - delay;
    if (r < 0.0f)
        r = (float)((double)r + lengthF);
    k = 0, k1 = 1;
    f = 0.0f;
    if (r >= 0.0f && r < 4294967296.0f) {
        k = (unsigned int)r;
        f = r - (float)k;
        if (k >= n) {
            k -= n;
            if (k >= n) {
                k = 0;
                if (f > 1.0f || f < 0.0f)
                    f = 0.0f;
            }
        }
        k1 = k + 1;
    }
    if (k1 >= n)
        k1 -= n;
}

}  // namespace

QLFilterDelayTamo::QLFilterDelayTamo(int idIn, QLSystemInfo& info, QLPowerSyncList* syncList)
    : QLEffect(idIn, 4, info, syncList)
{
    setEffectName("filterdelay");
    clockCounter = (unsigned int)info.controlPeriodInt;
    lineL.create(info.memoryManager, 641457, 1, 1);
    lineR.create(info.memoryManager, 641457, 1, 1);
    for (float* word : {&lastDelayedL, &lastDelayedR, &highL, &highR, &bandL, &lowL, &bandR, &lowR})
        registerBlock(word, 4);
    for (int i = 0; i < kFilterTableEntries; ++i) {
        frequencyTable[i] = _ftable88table[(size_t)i];
        dampingTable[i] = _ftable222table[(size_t)i];
    }
    toneSelectorL.setSources(&lowOutL, &highL, &highL);
    mixSelectorL.setSources(&inputL, &wetL, &wetL);
    toneSelectorR.setSources(&lowOutR, &highR, &highR);
    mixSelectorR.setSources(&inputR, &wetR, &wetR);
    update(false);
    const char* names[] = {"Size", "Feedback", "Tone", "Resonance"};
    const float start[] = {0.4799f, 0.6898f, 0.37f, 0.8398f};
    qlNameAndApply(*this, names, start, 4, false);
}

QLFilterDelayTamo::~QLFilterDelayTamo()
{
    for (float* word : {&lastDelayedL, &lastDelayedR, &highL, &highR, &bandL, &lowL, &bandR, &lowR})
        unregisterBlock(word);
    lineR.release();
    lineL.release();
}

const QLSyncList* QLFilterDelayTamo::selectedList() const
{
    if (!powerSyncList)
        return nullptr;
    const int mode = (int)syncMode;
    if (mode < 0 || mode > 3)
        return nullptr;
    return powerSyncList->lists[mode];
}

void QLFilterDelayTamo::applySize(float v)
{
    if (!tempoUsable())
        return;
    const float spb = systemInfo->samplesPerBeat;
    if (!powerSyncList) {
        targetDelay = (spb * 4.0f) * (1.0f / divisions[stepOf(v, 16.0f)]);
        return;
    }
    // A list that is missing or empty changes nothing.
    const QLSyncList* list = selectedList();
    if (!list || list->count <= 0 || !list->entries)
        return;
    targetDelay = (float)((double)spb * list->entries[stepOf(v, list->countF)].value);
}

__attribute__((always_inline)) inline void QLFilterDelayTamo::stabiliseStages(bool fastMove)
{
    float f = frequencyCoeff, d = damping;
    // A pair inside the region stays as it is (qlStableStage's own first test).
    if (!(f * d > 0.0f && f * f + 2.0f * f * d < 4.0f))
        qlStableStage(f, d);
    // The frequency moves at once and its damping at the next tick, so a move runs the new
    // frequency with the last tick's damping until then. A lone move keeps that law. Moves
    // that follow each other faster than the ticks (a value flipped on every short call)
    // would keep the stages on such mixed pairs, and a mixed pair close to the edge rings
    // near the Nyquist frequency at several times the level of any pair the grid gives:
    // where the mixed pair stands less than half as far from the edge as the pair of the
    // next tick, the stages keep the pair they run until that tick. A sweep at a player's
    // pace, whose damping lags its frequency by a small step, never comes near that.
    if (fastMove) {
        float tickF = frequencyCoeff, tickD = gridDampingValue;
        if (!(tickF * tickD > 0.0f && tickF * tickF + 2.0f * tickF * tickD < 4.0f))
            qlStableStage(tickF, tickD);
        if (qlStageEdgeMargin(f, d) < 0.5f * qlStageEdgeMargin(tickF, tickD))
            return;
    }
    stageFrequency = f;
    stageDamping = d;
    stagesChosenFrom[0] = frequencyCoeff;
    stagesChosenFrom[1] = damping;
}

void QLFilterDelayTamo::evaluateGrid()
{
    const float lastFrequency = frequencyCoeff, lastDamping = gridDampingValue;
    cell00 = columnIndex + rowOffset;
    cell01 = cell00 + 1.0f;
    cell10 = cell00 + 11.0f;
    cell11 = cell00 + 12.0f;
    cell10Clamped = cell10 < 0.0f ? 0.0f : cell10 > 120.0f ? 120.0f : cell10;
    cell11Clamped = cell11 < 0.0f ? 0.0f : cell11 > 120.0f ? 120.0f : cell11;
    weight00 = columnWeightComplement * rowWeightComplement;
    weight01 = columnWeight * rowWeightComplement;
    weight10 = columnWeightComplement * rowWeight;
    weight11 = columnWeight * rowWeight;
    // Each corner's entry is found once for both tables.
    const int c00 = cellIndex(cell00), c01 = cellIndex(cell01), c10 = cellIndex(cell10Clamped),
              c11 = cellIndex(cell11Clamped);
    frequencyCoeff = (weight00 * frequencyTable[c00].value + weight01 * frequencyTable[c01].value) +
                     (weight10 * frequencyTable[c10].value + weight11 * frequencyTable[c11].value);
    dampingLowerSum = weight00 * dampingTable[c00].value + weight01 * dampingTable[c01].value;
    // What the next tick completes the damping to depends on the grid alone, so it is
    // worked out here rather than at every tick.
    gridDampingValue = dampingLowerSum + (dampingTable[c11].value * weight11 + dampingTable[c10].value * weight10);
    // A value sent again as it was moves nothing, and moves between the same two blocks
    // count as one.
    const bool moved = !(frequencyCoeff == lastFrequency && gridDampingValue == lastDamping);
    // A mixed pair by the edge rings at several times the level of the pairs the grid
    // gives: a lone move may run one, moves that follow each other run out of the credit
    // their stays earn (flips once a period kept the stages there for half of every period
    // and rang at 6 to 12 times the held level).
    if (moved && framesSinceGridMove > 0) {
        // std::fmin with a cap that is a number, without the call.
        const double credit = edgeCredit + (double)framesSinceGridMove * qlswitch::kFilterDelayEdgeShare;
        edgeCredit = credit < qlswitch::kFilterDelayEdgeCap ? credit : qlswitch::kFilterDelayEdgeCap;
        const double ask = (double)(systemInfo->controlPeriodInt - clockCounter);
        gridMovedFast = framesSinceGridMove < systemInfo->controlPeriodInt || edgeCredit < ask;
        if (!gridMovedFast)
            edgeCredit -= ask;
        framesSinceGridMove = 0;
    }
    stabiliseStages(gridMovedFast);
}

void QLFilterDelayTamo::setParameter(unsigned int index, float v)
{
    const float given = v;
    // "Tone" cubes its value, so its reach is the cube root of the others'.
    v = qlHostValue(v, getDefaultValue((int)index), index == 2 ? 1e10f : kQLValueReach);
    if (!storeValue(index, qlStoredValue(given, v)))
        return;
    switch (index) {
    case 0:
        sizeParam = v;
        applySize(v);
        break;
    case 1:
        // The delayed sample returns unsaturated: a gain past 0.99 (a value past 1.1) would
        // ring up without end.
        feedbackGain = qlLimitGain(v * 0.9f);
        break;
    case 2:
        toneCurve = (v * (v * v)) * 0.8f;
        columnPosition = ((toneCurve + 0.01f) * srScale) * 10.0f;
        lookup(columnPosition, columnFloor, columnIndex, columnWeight);
        columnWeightComplement = 1.0f - columnWeight;
        evaluateGrid();
        toneSelectorL.setPosition(toneCurve, 0.000001);
        toneSelectorR.setPosition(toneCurve, 0.000001);
        break;
    case 3:
        rowPosition = (v * 0.8f) * 10.0f;
        lookup(rowPosition, rowFloor, rowIndex, rowWeight);
        rowOffset = truncf(rowIndex * 11.0f);
        rowWeightComplement = 1.0f - rowWeight;
        evaluateGrid();
        break;
    default:
        break;
    }
}

void QLFilterDelayTamo::internalclock()
{
    applySize(sizeParam);
    qlRampTo(targetDelay, currentDelay, delayStep, systemInfo->invControlPeriod, 1e-7f);
    damping = gridDampingValue;
    // With the grid as it stood when the stages' pair was last chosen, the tick would only
    // choose that pair again.
    if (!(qlSameBits(frequencyCoeff, stagesChosenFrom[0]) && qlSameBits(damping, stagesChosenFrom[1])))
        stabiliseStages();
}

__attribute__((noinline, cold)) void QLFilterDelayTamo::spendOnFirstSample(
    QLStageAllowance* const (&allowance)[2], const QLStageEnergyForm& after, const double (&band)[2],
    const double (&low)[2], float f, float oldQ, float newQ, const double (&scale)[2])
{
    if (!after.stable)
        return;
    for (int k = 0; k < 2; ++k) {
        // The states the first sample leaves without input (what the input adds is the same
        // whichever damping formed `high`), read by the new pair, against those its own
        // damping would leave: what that sample throws in is spent, past what is left too.
        const double s = scale[k], b0 = s * band[k], l0 = s * low[k];
        const double b = b0 - (double)f * ((double)oldQ * b0 + l0), l = l0 + (double)f * b;
        const double bn = b0 - (double)f * ((double)newQ * b0 + l0), ln = l0 + (double)f * bn;
        const double thrown = after(b, l), is = after(bn, ln);
        if (thrown > is)
            allowance[k]->nats -= std::log(thrown / is);
    }
}

void QLFilterDelayTamo::keepStageEnergy(int frame)
{
    // Every change of the pair between two samples is one switch, whether a move between
    // calls, the tick, or both together. The stages keep their band and low states across
    // it, and the new pair may read more energy in them than the old one did: switches
    // close together (a value flipped on the frame after each tick, say) could then pump
    // the stages without bound although every pair is stable. So a switch may raise what
    // the states hold (read by the pair that runs next against the pair that ran) only by
    // what the stages earned by their own decay: a quarter of what the pairs they ran took
    // out, frame by frame, less what the switches since spent, and never more than the most
    // one move asks, which only one switch may spend. A move after a stay keeps its law (its
    // own switch and the tick's that completes it ask less than the stay earned), while moves
    // in quick succession, at any distance from the tick, the calls or each other, give back
    // a quarter of what the stages lost between them at most, so that they fall on balance.
    // Frames are counted as run, wherever the calls and ticks fall.
    const QLStageEnergyForm next(stageFrequency, stageDamping);
    int frames = framesOnRunPair;
    qlswitch::countFrames(frames, frame);
    QLStageAllowance* const allowance[2] = {&allowanceL, &allowanceR};
    double scale[2];
    const double band[2] = {(double)bandL, (double)bandR}, low[2] = {(double)lowL, (double)lowR};
    spendOnSwitch(allowance, runForm, next, runDecay, band, low, frames, scale);
    // The frequency and the damping moved together to a pair whose frequency, with the
    // damping that formed `high`, does not settle.
    const float crossF = stageFrequency, crossQ = runDamping;
    if (__builtin_expect(!(crossF * crossQ > 0.0f && crossF * crossF + 2.0f * crossF * crossQ < 4.0f), 0) &&
        stageDamping != crossQ && stageFrequency != runFrequency)
        spendOnFirstSample(allowance, next, band, low, crossF, crossQ, stageDamping, scale);
    if (!(scale[0] == 1.0 && scale[1] == 1.0)) {
        for (int k = 0; k < 2; ++k) {
            if (scale[k] == 1.0)
                continue;
            // high holds the input still to come in, formed with the damping that ran: it
            // keeps that input while the states shrink.
            float& b = k == 0 ? bandL : bandR;
            float& l = k == 0 ? lowL : lowR;
            float& h = k == 0 ? highL : highR;
            const float scaledBand = (float)(b * scale[k]), scaledLow = (float)(l * scale[k]);
            h = (float)((double)h + ((double)b - scaledBand) * runDamping + ((double)l - scaledLow));
            b = scaledBand;
            l = scaledLow;
        }
    }
    runFrequency = stageFrequency;
    runDamping = stageDamping;
    runForm = next;
    runDecay.set(next, stageFrequency, stageDamping);
    framesOnRunPair = -frame;
}

void QLFilterDelayTamo::clearBrokenStates(bool stages)
{
    if (!stages && statesFinite())
        return;
    if (!qlAllFinite(currentDelay, delayStep))
        currentDelay = targetDelay, delayStep = 0.0f;
    if (!qlAllFinite(lastDelayedL, lastDelayedR)) {
        lastDelayedL = lastDelayedR = 0.0f;
        lineL.clear();
        lineR.clear();
    }
    if (stages || !qlAllFinite(bandL, lowL, highL, bandOutL, lowOutL))
        bandL = lowL = highL = bandOutL = lowOutL = 0.0f;
    if (stages || !qlAllFinite(bandR, lowR, highR, bandOutR, lowOutR))
        bandR = lowR = highR = bandOutR = lowOutR = 0.0f;
}

void QLFilterDelayTamo::update(bool keep)
{
    const float needed = systemInfo->sampleRateRatio * 641456.0f;
    if (needed > (float)lineL.getCapacity()) {
        const unsigned int n = qlTruncUnsigned(needed + 1.0f);
        lineL.setSize(n);
        if (!keep)
            lineL.clear();
        lineR.setSize(n);
        if (!keep)
            lineR.clear();
    }
    lineLength = qlTruncUnsigned(needed);
    lineLengthF = (double)lineLength;
    srScale = systemInfo->sampleRate * (1.0f / 44100.0f);
}

void QLFilterDelayTamo::setdrywet(float value)
{
    // Any position is safe: the cross-fade keeps positions past its sources to them, and
    // one that is no number reads the dry input, as the effect starts.
    mixSelectorL.setPosition(value, 0.000001);
    mixSelectorR.setPosition(value, 0.000001);
}

void QLFilterDelayTamo::getParameterValueString(unsigned int index, float value, char* text)
{
    if (index == 0) {
        if (!powerSyncList) {
            std::strcpy(text, kDivisionNames[stepOf(value, 16.0f)]);
            return;
        }
        const QLSyncList* list = selectedList();
        if (list && list->count > 0 && list->entries)
            std::strcpy(text, list->entries[stepOf(value, list->countF)].name);
    } else if (index <= 4) {
        std::snprintf(text, kQLEffectTextSize, "%3.2f %%", (double)(value * 100.0f));
    }
}

void QLFilterDelayTamo::fillParamMenu(unsigned int index, std::vector<std::string>& menu) const
{
    if (index != 0)
        return;
    if (!powerSyncList) {
        menu.insert(menu.end(), kDivisionNames, kDivisionNames + 16);
        return;
    }
    const QLSyncList* list = selectedList();
    if (!list || !list->entries)
        return;
    menu.reserve(menu.size() + (size_t)(list->count > 0 ? list->count : 0));
    for (int i = 0; i < list->count; ++i)
        menu.push_back(list->entries[i].name);
}

float QLFilterDelayTamo::getNumSteps(unsigned int index) const
{
    if (index != 0)
        return 0.0f;
    if (!powerSyncList)
        return 16.0f;
    const QLSyncList* list = selectedList();
    return list ? list->countF : 0.0f;
}

void QLFilterDelayTamo::blockprocess(float* left, float* right, int frames)
{
    float* dl = lineL.getData();
    float* dr = lineR.getData();
    const unsigned int n = lineLength;
    if (frames <= 0 || !dl || !dr || n < 2) {
        // Without its lines the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    const unsigned int period = (unsigned int)systemInfo->controlPeriodInt;
    qlswitch::countFrames(framesSinceGridMove, frames);
    // The states' sum less itself is 0 only where every state is finite (an infinity or a
    // value that is no number leaves no number); a sum that overflows only sends the states
    // to the exact test.
    const float states = ((currentDelay + delayStep) + (lastDelayedL + lastDelayedR)) +
                         (((bandL + lowL) + (highL + bandR)) + (lowR + highR));
    if (!(states - states == 0.0f) && !statesFinite())
        clearBrokenStates();
    qlEffectTakeInput(left, right, frames);
    const unsigned int cap = lineL.getCapacity() < lineR.getCapacity() ? lineL.getCapacity() : lineR.getCapacity();
    const unsigned int written = writePos < cap ? writePos : 0;
    // A move between calls switches before the first frame, unless that frame's tick
    // switches again: the two are then one switch, kept there.
    if (clockCounter + 1 < period && stagesSwitched())
        keepStageEnergy(0);
    // The lanes take longer to set up: a call of a few frames runs the channels one after
    // the other.
    writePos = channelsInLanes && frames >= kLanesFrom ? runInLanes(left, right, frames, dl, dr, written)
                                                       : runThroughSources(left, right, frames, dl, dr, written);
    qlswitch::countFrames(framesOnRunPair, frames);
    // The lines feed back unsaturated: an input near the float limit can overflow what is
    // written. Only the slots this block wrote are checked, with the block handed out.
    if (qlBlockAndRingPairFinite(left, right, dl, dr, written, n, frames) && std::isfinite(lastDelayedL))
        return;
    if (!qlRingPairFinite(dl, dr, written, n, frames))
        lastDelayedL = NAN;
    if (!qlEffectHandOut(left, right, frames) || !std::isfinite(lastDelayedL))
        clearBrokenStates(true);
}

unsigned int QLFilterDelayTamo::runInLanes(float* left, float* right, int frames, float* dl, float* dr, unsigned int w)
{
    const unsigned int n = lineLength, period = (unsigned int)systemInfo->controlPeriodInt;
    const CrossfadeSelector &toneL = toneSelectorL, &toneR = toneSelectorR;
    const CrossfadeSelector &mixL = mixSelectorL, &mixR = mixSelectorR;
    // The glide, the loop and the stages run in locals (a store to the lines or the block
    // could otherwise be any member, to be read again every frame), stored where the tick,
    // which reads and moves them, looks. The two channels run as the two lanes of one
    // vector, each lane the very operations of its channel. Each cross-fade reads two of
    // its sources, picked bit for bit by masks: the stage's low or high output for the
    // tone, the input or the wet signal for the mix; without masks where they read the low
    // output into the high one and the input into the wet signal (the usual case).
    typedef float Pair __attribute__((vector_size(16)));  // left, right, two unused lanes
    typedef int Mask __attribute__((vector_size(16)));
    const bool plain = toneL.from == &lowOutL && toneL.to == &highL &&
                       toneR.from == &lowOutR && toneR.to == &highR && mixL.from == &inputL && mixL.to == &wetL &&
                       mixR.from == &inputR && mixR.to == &wetR;
    bool known = plain;
    Mask toneFromHigh = {}, toneToHigh = {}, mixFromWet = {}, mixToWet = {};
    if (!plain) {
        const auto either = [](const float* p, const float* a, const float* b) { return p == a || p == b; };
        known = either(toneL.from, &lowOutL, &highL) && either(toneL.to, &lowOutL, &highL) &&
                either(toneR.from, &lowOutR, &highR) && either(toneR.to, &lowOutR, &highR) &&
                either(mixL.from, &inputL, &wetL) && either(mixL.to, &inputL, &wetL) &&
                either(mixR.from, &inputR, &wetR) && either(mixR.to, &inputR, &wetR);
        toneFromHigh = Mask{-(toneL.from == &highL), -(toneR.from == &highR), 0, 0};
        toneToHigh = Mask{-(toneL.to == &highL), -(toneR.to == &highR), 0, 0};
        mixFromWet = Mask{-(mixL.from == &wetL), -(mixR.from == &wetR), 0, 0};
        mixToWet = Mask{-(mixL.to == &wetL), -(mixR.to == &wetR), 0, 0};
    }
    if (!known)
        return runThroughSources(left, right, frames, dl, dr, w);
    // a where the mask is clear, b where it is set: the bits of one or the other.
    const auto pick = [](Pair a, Pair b, Mask m) { return (Pair)(((Mask)a & ~m) | ((Mask)b & m)); };
    const Pair toneFraction = {toneL.fraction, toneR.fraction, 0.0f, 0.0f};
    const Pair mixFraction = {mixL.fraction, mixR.fraction, 0.0f, 0.0f};
    const Pair tiny = {1e-18f, 1e-18f, 1e-18f, 1e-18f};
    float delayNow = currentDelay, delayStepNow = delayStep;
    Pair last = {lastDelayedL, lastDelayedR, 0.0f, 0.0f};
    Pair band = {bandL, bandR, 0.0f, 0.0f}, low = {lowL, lowR, 0.0f, 0.0f}, high = {highL, highR, 0.0f, 0.0f};
    Pair bandOut = {bandOutL, bandOutR, 0.0f, 0.0f}, lowOut = {lowOutL, lowOutR, 0.0f, 0.0f};
    Pair in = {inputL, inputR, 0.0f, 0.0f}, wet = {wetL, wetR, 0.0f, 0.0f};
    Pair frequency = {stageFrequency, stageFrequency, 0.0f, 0.0f}, damp = {stageDamping, stageDamping, 0.0f, 0.0f};
    const Pair gain = {feedbackGain, feedbackGain, 0.0f, 0.0f};
    const double lengthF = lineLengthF;
    unsigned int counter = clockCounter;
    // The usual sources, or sources picked by masks.
    auto run = [&](auto plainTag) {
        constexpr bool kPlain = decltype(plainTag)::value;
        for (int i = 0; i < frames; ++i) {
            if (++counter >= period) {
                currentDelay = delayNow, delayStep = delayStepNow;
                bandL = band[0], lowL = low[0], highL = high[0], bandR = band[1], lowR = low[1], highR = high[1];
                clockCounter = counter = 0;
                internalclock();
                if (stagesSwitched())
                    keepStageEnergy(i);
                delayNow = currentDelay, delayStepNow = delayStep;
                band = Pair{bandL, bandR, 0.0f, 0.0f};
                low = Pair{lowL, lowR, 0.0f, 0.0f};
                high = Pair{highL, highR, 0.0f, 0.0f};
                frequency = Pair{stageFrequency, stageFrequency, 0.0f, 0.0f};
                damp = Pair{stageDamping, stageDamping, 0.0f, 0.0f};
            }
            in = Pair{left[i], right[i], 0.0f, 0.0f};
            delayNow += delayStepNow;
            unsigned int k, k1;
            float f;
            linePosition(w, delayNow, n, lengthF, k, k1, f);
            // Each line is written before it is read, as a delay of less than a frame reads
            // what it has just been given.
            const Pair fed = gain * last + in;
            dl[w] = fed[0];
            dr[w] = fed[1];
            const Pair at = {dl[k], dr[k], 0.0f, 0.0f}, next = {dl[k1], dr[k1], 0.0f, 0.0f};
            last = at + (next - at) * Pair{f, f, 0.0f, 0.0f};
            if (++w >= n)
                w = 0;

            band += frequency * high;
            bandOut = band;
            band += tiny;
            low += frequency * band;
            lowOut = low;
            low += tiny;
            high = last - (band * damp + low);

            if constexpr (kPlain) {
                wet = lowOut + (high - lowOut) * toneFraction;
                const Pair out = in + (wet - in) * mixFraction;
                left[i] = out[0];
                right[i] = out[1];
            } else {
                const Pair toneFrom = pick(lowOut, high, toneFromHigh), toneTo = pick(lowOut, high, toneToHigh);
                wet = toneFrom + (toneTo - toneFrom) * toneFraction;
                const Pair mixFrom = pick(in, wet, mixFromWet), mixTo = pick(in, wet, mixToWet);
                const Pair out = mixFrom + (mixTo - mixFrom) * mixFraction;
                left[i] = out[0];
                right[i] = out[1];
            }
        }
    };
    if (plain)
        run(std::true_type{});
    else
        run(std::false_type{});
    clockCounter = counter;
    currentDelay = delayNow, delayStep = delayStepNow;
    lastDelayedL = last[0], lastDelayedR = last[1];
    bandL = band[0], lowL = low[0], highL = high[0], bandR = band[1], lowR = low[1], highR = high[1];
    bandOutL = bandOut[0], bandOutR = bandOut[1], lowOutL = lowOut[0], lowOutR = lowOut[1];
    inputL = in[0], inputR = in[1], wetL = wet[0], wetR = wet[1];
    return w;
}

// The block as the channels run one after the other, every state in its member, the
// cross-fades read through their sources.
__attribute__((always_inline)) inline unsigned int QLFilterDelayTamo::runThroughSources(float* left, float* right,
                                                                                        int frames, float* dl,
                                                                                        float* dr, unsigned int w)
{
    const unsigned int n = lineLength, period = (unsigned int)systemInfo->controlPeriodInt;
    const CrossfadeSelector toneL = toneSelectorL, toneR = toneSelectorR;
    const CrossfadeSelector mixL = mixSelectorL, mixR = mixSelectorR;
    for (int i = 0; i < frames; ++i) {
        if (++clockCounter >= period) {
            clockCounter = 0;
            internalclock();
            if (stagesSwitched())
                keepStageEnergy(i);
        }
        inputL = left[i];
        inputR = right[i];
        currentDelay += delayStep;
        unsigned int k, k1;
        float f;
        linePosition(w, currentDelay, n, lineLengthF, k, k1, f);
        dl[w] = feedbackGain * lastDelayedL + inputL;
        lastDelayedL = dl[k] + (dl[k1] - dl[k]) * f;
        dr[w] = feedbackGain * lastDelayedR + inputR;
        lastDelayedR = dr[k] + (dr[k1] - dr[k]) * f;
        if (++w >= n)
            w = 0;

        bandL += stageFrequency * highL;
        bandOutL = bandL;
        bandL += 1e-18f;
        lowL += stageFrequency * bandL;
        lowOutL = lowL;
        lowL += 1e-18f;
        highL = lastDelayedL - (bandL * stageDamping + lowL);
        bandR += stageFrequency * highR;
        bandOutR = bandR;
        bandR += 1e-18f;
        lowR += stageFrequency * bandR;
        lowOutR = lowR;
        lowR += 1e-18f;
        highR = lastDelayedR - (bandR * stageDamping + lowR);

        wetL = toneL.value();
        left[i] = mixL.value();
        wetR = toneR.value();
        right[i] = mixR.value();
    }
    return w;
}
