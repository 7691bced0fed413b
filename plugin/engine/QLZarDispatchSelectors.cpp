// Filter, vowel, drive and routing selectors: turn values into the integer
// selections the audio callback reads per sample, and start a 1 ms cross-fade
// from the last output whenever a selection that is heard changes. The filter
// list, filter grid, drive menu and drive pre/post area forward into them.

#include "plugin/engine/QLZarDispatch.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace zardispatch {

namespace {

// Freezes the current signal pair and counts the fade's samples. The pair is the audio
// thread's, stored once per sample; the held pair and the count are read by it per sample.
void startFade(QLZarOvodiv& z, float& heldL, float& heldR, const float& nowL, const float& nowR, int& count)
{
    heldL = nowL;
    heldR = nowR;
    count = truncClamp(z.systemInfo.samplesPerMs - 1.0f, 0, 1 << 30);
}

// A two-way routing switch with its fade.
int routingSwitch(QLZarOvodiv& z, float v, float& value, int& selection, float& heldL,
                  float& heldR, const float& nowL, const float& nowR, int& count)
{
    value = v;
    const int b = selector(2, v);
    if (b != selection)
        startFade(z, heldL, heldR, nowL, nowR, count);
    selection = b;
    refreshEditor(z);
    return b;
}

// Entry i of the editor's filter list selects this filter type.
constexpr int kFilterListEntries = 28;

struct TapRefs {
    float& value;
    int& on;
    float* (&taps)[2];
    float*& select;
};

TapRefs tapRefs(QLZarOvodiv& z, int id)
{
    switch (id) {
    case 385: return {z.outSwitchC1Value, z.outSwitchC1, z.outTapsC1, z.outSelect1};
    case 383: return {z.outSwitchC3Value, z.outSwitchC3, z.outTapsC3, z.outSelect3};
    case 386: return {z.outSwitchC6Value, z.outSwitchC6, z.outTapsC6, z.outSelect6};
    case 384: return {z.outSwitchC9Value, z.outSwitchC9, z.outTapsC9, z.outSelect9};
    case 387: return {z.outSwitchC12Value, z.outSwitchC12, z.outTapsC12, z.outSelect12};
    case 382: return {z.outSwitchC14Value, z.outSwitchC14, z.outTapsC14, z.outSelect14};
    case 376: return {z.outSwitchD1Value, z.outSwitchD1, z.outTapsD1, z.vowelOutSelect1};
    case 374: return {z.outSwitchD3Value, z.outSwitchD3, z.outTapsD3, z.vowelOutSelect3};
    case 377: return {z.outSwitchD6Value, z.outSwitchD6, z.outTapsD6, z.vowelOutSelect6};
    case 375: return {z.outSwitchD9Value, z.outSwitchD9, z.outTapsD9, z.vowelOutSelect9};
    case 378: return {z.outSwitchD12Value, z.outSwitchD12, z.outTapsD12, z.vowelOutSelect12};
    default:  return {z.outSwitchD14Value, z.outSwitchD14, z.outTapsD14, z.vowelOutSelect14};
    }
}

}  // namespace

void selNormalFilterType(QLZarOvodiv& z, float v, int)
{
    z.normalFilterTypeValue = v;
    const int t = selector(22, v);
    if (t != z.normalFilterType)
        startFade(z, z.normalTypeFadeHeldL, z.normalTypeFadeHeldR, z.normalFilterOutL,
                  z.normalFilterOutR, z.normalTypeFadeCount);
    z.normalFilterType = t;
    refreshEditor(z);
}

void selVowelFilterType(QLZarOvodiv& z, float v, int)
{
    z.vowelFilterTypeValue = v;
    const int t = selector(22, v);
    if (t != z.vowelFilterType)
        startFade(z, z.vowelTypeFadeHeldL, z.vowelTypeFadeHeldR, z.vowelFilterOutL,
                  z.vowelFilterOutR, z.vowelTypeFadeCount);
    z.vowelFilterType = t;
    refreshEditor(z);
}

void selVowelMode(QLZarOvodiv& z, float v, int)
{
    z.vowelMode = v;
    const int mode = selector(2, v);
    z.vowelModeStep = (float)mode;
    if (mode != z.vowelModeIndex) {
        startFade(z, z.vowelModeFadeHeldL, z.vowelModeFadeHeldR, z.filterOutL, z.filterOutR,
                  z.vowelModeFadeCount);
        // A type fade waits while its bank is not heard (a type chosen there, one cut short
        // by a change of mode): its held value is stale by now, and the change of mode
        // fades between the banks.
        (mode == 0 ? z.normalTypeFadeCount : z.vowelTypeFadeCount) = 0;
    }
    z.vowelModeIndex = mode;
    refreshEditor(z);
    z.vowelModeShown = z.vowelModeStep;
}

// The filter's input as the audio reads it. With the drive after the filter, a filter fed
// from the drive would take its own output back through the drive (most drive types fall
// silent in that loop): it takes the dry input then, whatever order a host sets the
// switches in, and goes back to the drive when the drive moves before it. The parameter
// keeps the value the host set.
void applyFilterInput(QLZarOvodiv& z)
{
    const float v = z.drivePost == 1 ? 1.0f : z.filterInputSourceValue;
    const float keep = z.filterInputSourceValue;
    routingSwitch(z, v, z.filterInputSourceValue, z.filterInputSource, z.filterInHeldL,
                  z.filterInHeldR, z.filterInL, z.filterInR, z.filterInFadeCount);
    z.filterInputSourceValue = keep;
}

void selDrivePost(QLZarOvodiv& z, float v, int)
{
    z.drivePostStep = (float)selector(2, v);
    routingSwitch(z, v, z.drivePostValue, z.drivePost, z.driveInHeldL, z.driveInHeldR,
                  z.driveInL, z.driveInR, z.driveInFadeCount);
    if (z.drivePostStep > 0.0f) {
        z.drivePostShift1 = 24.0f;
        z.drivePostShift2 = 0.0f;
    } else {
        z.drivePostShift1 = 0.0f;
        z.drivePostShift2 = 24.0f;
    }
    applyFilterInput(z);
}

void selFilterInput(QLZarOvodiv& z, float v, int)
{
    z.filterInputSourceValue = v;
    applyFilterInput(z);
}

void selOutputSource(QLZarOvodiv& z, float v, int)
{
    routingSwitch(z, v, z.outputSourceValue, z.outputSource, z.outputFadeHeldL,
                  z.outputFadeHeldR, z.processedL, z.processedR, z.outputFadeCount);
}

void selDriveType(QLZarOvodiv& z, float v, int)
{
    z.driveType = v;
    const int t = selector(7, v);
    z.driveTypeStep = (float)t;
    z.driveTypeIndex = t;
    refreshEditor(z);
}

void selOutputTap(QLZarOvodiv& z, float v, int arg)
{
    TapRefs r = tapRefs(z, arg);
    r.value = v;
    const int b = selector(2, v);
    r.on = b;
    // before the taps are wired the selection stays on silence
    if (r.taps[b])
        r.select = r.taps[b];
    refreshEditor(z);
}

void selFilterList(QLZarOvodiv& z, float v, int)
{
    z.filterList = v;
    float pos = 22.0f * v;
    if (pos > 21.0f)
        pos = 21.0f;
    const int t = truncClamp(pos, 0, 21);
    z.filterListPos = (float)t;
    z.filterListIndex = t;
    const float x = (float)t * 0.04761905f;  // 1/21
    if (x == z.filterListSent)
        return;
    z.filterListSent = x;
    z.setParameter(373, x);
    z.filterListSent = x;
    z.setParameter(381, x);
}

void selFilterGrid(QLZarOvodiv& z, float v, int)
{
    z.filterGridValue = v;
    z.filterGridRow = v;
    // two rows of 14 cells; a position outside the grid picks the nearest cell
    const int column = truncClamp(14.0f * z.filterGridX, 0, 13);
    const int row = truncClamp(v + 0.5f, 0, 1);
    const int cell = row * 14 + column;
    static_assert(2 * 14 == kFilterListEntries, "grid covers the filter list");

    if (z.filterGridPressed != z.filterGridPressedLast) {
        z.filterGridPressedLast = z.filterGridPressed;
        // each new press sends a slightly different value so that it passes the guards
        if (z.filterGridPressedLast > 0.0f)
            z.filterGridNudge = (z.filterGridNudge == 0.001f) ? 0.00098f : 0.001f;
    }
    float x = z.filterListValue[cell] + z.filterGridNudge;
    if (x > z.constOne)
        x = z.constOne;
    if (x != z.filterGridSent) {
        z.filterGridSent = x;
        z.setParameter(442, x);
    }
}

void selDriveMenu(QLZarOvodiv& z, float v, int)
{
    z.driveMenuValue = v;
    if (z.driveMenuSent != z.driveMenuChoice) {
        z.driveMenuSent = z.driveMenuChoice;
        z.setParameter(314, z.driveMenuChoice);
    }
}

void selMouseArea(QLZarOvodiv& z, float v, int)
{
    z.mouseAreaRaw = v;
    z.mouseAreaValue = v;
    const float a = (v > 0.5f) ? z.constOne : 0.0f;
    if (a == z.mouseAreaSent)
        return;
    // the three routing switches always agree: drive after the filter, filter
    // fed from the dry input and output from the drive stage, or the reverse
    z.mouseAreaSent = a;
    z.setParameter(363, a);
    z.mouseAreaSent = a;
    z.setParameter(364, a);
    z.mouseAreaSent = a;
    z.setParameter(362, a);
}

}  // namespace zardispatch
