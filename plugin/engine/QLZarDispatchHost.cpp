// Handlers of the 86 host parameters: store the value, derive the engine and
// display fields, and keep the second knobs and assign knobs of the editor in
// step through guarded forwards.

#include "QLLib/foundation/QLSharedValue.h"
#include "plugin/engine/QLZarDispatch.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace zardispatch {

namespace {

// Modulation-range display with scale k of the quantised value q: the knob's offset and
// the range the modulation bar may take. The bar's current and shown offsets are the
// editor's own (its idle pass and its controls write them, on the UI thread), so that a
// learnt controller moving the setting on the audio thread never writes them beside it.
void rangeDisplay(float k, float q, float& knobOffset, float& modMax, float& modMin)
{
    // With k 76 and q 0.25 the knob sits at 19 and the bar may run from -19 to 57. The two limits
    // are always k apart, so the modulated position stays within 0..k.
    knobOffset = k * q;
    modMax = k - k * q;
    modMin = -(k * q);
}

// Ties one modulation amount to its assign knob. The guard belongs to the row, so that sending one
// amount cannot make another look already sent.
struct AmountSlot {
    float QLZarOvodiv::*value;
    float QLZarOvodiv::*guard;
    int partner;  // the assign knob in the editor
};

// The row is the trailing number minus 25: number 45 is row 20. Those numbers are only comments,
// so a row inserted or moved shifts the ones after it without any error. Partner ids follow no
// formula (302 is followed by 308) and have to be listed.
const AmountSlot kAmounts[61] = {
    {&QLZarOvodiv::cutoffEfAmt, &QLZarOvodiv::cutoffEfAmtSent, 300},  // 25
    {&QLZarOvodiv::cutoffLfoAmt, &QLZarOvodiv::cutoffLfoAmtSent, 301},  // 26
    {&QLZarOvodiv::cutoffSeqAmt, &QLZarOvodiv::cutoffSeqAmtSent, 302},  // 27
    {&QLZarOvodiv::cutoffWblAmt, &QLZarOvodiv::cutoffWblAmtSent, 308},  // 28
    {&QLZarOvodiv::resoEfAmt, &QLZarOvodiv::resoEfAmtSent, 315},  // 29
    {&QLZarOvodiv::resoLfoAmt, &QLZarOvodiv::resoLfoAmtSent, 316},  // 30
    {&QLZarOvodiv::resoSeqAmt, &QLZarOvodiv::resoSeqAmtSent, 317},  // 31
    {&QLZarOvodiv::resoWblAmt, &QLZarOvodiv::resoWblAmtSent, 323},  // 32
    {&QLZarOvodiv::odEfAmt, &QLZarOvodiv::odEfAmtSent, 328},  // 33
    {&QLZarOvodiv::odLfoAmt, &QLZarOvodiv::odLfoAmtSent, 329},  // 34
    {&QLZarOvodiv::odSeqAmt, &QLZarOvodiv::odSeqAmtSent, 330},  // 35
    {&QLZarOvodiv::odWblAmt, &QLZarOvodiv::odWblAmtSent, 336},  // 36
    {&QLZarOvodiv::mixEfAmt, &QLZarOvodiv::mixEfAmtSent, 348},  // 37
    {&QLZarOvodiv::mixLfoAmt, &QLZarOvodiv::mixLfoAmtSent, 349},  // 38
    {&QLZarOvodiv::mixSeqAmt, &QLZarOvodiv::mixSeqAmtSent, 350},  // 39
    {&QLZarOvodiv::mixWblAmt, &QLZarOvodiv::mixWblAmtSent, 356},  // 40
    {&QLZarOvodiv::volumeEfAmt, &QLZarOvodiv::volumeEfAmtSent, 425},  // 41
    {&QLZarOvodiv::volumeLfoAmt, &QLZarOvodiv::volumeLfoAmtSent, 426},  // 42
    {&QLZarOvodiv::volumeSeqAmt, &QLZarOvodiv::volumeSeqAmtSent, 427},  // 43
    {&QLZarOvodiv::volumeWblAmt, &QLZarOvodiv::volumeWblAmtSent, 433},  // 44
    {&QLZarOvodiv::efAttLfoAmt, &QLZarOvodiv::efAttLfoAmtSent, 134},  // 45
    {&QLZarOvodiv::efAttSeqAmt, &QLZarOvodiv::efAttSeqAmtSent, 135},  // 46
    {&QLZarOvodiv::efAttWblAmt, &QLZarOvodiv::efAttWblAmtSent, 141},  // 47
    {&QLZarOvodiv::efDecLfoAmt, &QLZarOvodiv::efDecLfoAmtSent, 124},  // 48
    {&QLZarOvodiv::efDecSeqAmt, &QLZarOvodiv::efDecSeqAmtSent, 125},  // 49
    {&QLZarOvodiv::efDecWblAmt, &QLZarOvodiv::efDecWblAmtSent, 131},  // 50
    {&QLZarOvodiv::efFreqLfoAmt, &QLZarOvodiv::efFreqLfoAmtSent, 115},  // 51
    {&QLZarOvodiv::efFreqSeqAmt, &QLZarOvodiv::efFreqSeqAmtSent, 116},  // 52
    {&QLZarOvodiv::efFreqWblAmt, &QLZarOvodiv::efFreqWblAmtSent, 122},  // 53
    {&QLZarOvodiv::efGainLfoAmt, &QLZarOvodiv::efGainLfoAmtSent, 143},  // 54
    {&QLZarOvodiv::efGainSeqAmt, &QLZarOvodiv::efGainSeqAmtSent, 144},  // 55
    {&QLZarOvodiv::efGainWblAmt, &QLZarOvodiv::efGainWblAmtSent, 150},  // 56
    {&QLZarOvodiv::lfoRateEfAmt, &QLZarOvodiv::lfoRateEfAmtSent, 152},  // 57
    {&QLZarOvodiv::lfoRateSeqAmt, &QLZarOvodiv::lfoRateSeqAmtSent, 153},  // 58
    {&QLZarOvodiv::lfoRateWblAmt, &QLZarOvodiv::lfoRateWblAmtSent, 159},  // 59
    {&QLZarOvodiv::lfoWaveEfAmt, &QLZarOvodiv::lfoWaveEfAmtSent, 168},  // 60
    {&QLZarOvodiv::lfoWaveSeqAmt, &QLZarOvodiv::lfoWaveSeqAmtSent, 169},  // 61
    {&QLZarOvodiv::lfoWaveWblAmt, &QLZarOvodiv::lfoWaveWblAmtSent, 175},  // 62
    {&QLZarOvodiv::lfoTrigEfAmt, &QLZarOvodiv::lfoTrigEfAmtSent, 181},  // 63
    {&QLZarOvodiv::lfoTrigSeqAmt, &QLZarOvodiv::lfoTrigSeqAmtSent, 182},  // 64
    {&QLZarOvodiv::lfoTrigWblAmt, &QLZarOvodiv::lfoTrigWblAmtSent, 188},  // 65
    {&QLZarOvodiv::seqTempoEfAmt, &QLZarOvodiv::seqTempoEfAmtSent, 194},  // 66
    {&QLZarOvodiv::seqTempoLfoAmt, &QLZarOvodiv::seqTempoLfoAmtSent, 195},  // 67
    {&QLZarOvodiv::seqTempoWblAmt, &QLZarOvodiv::seqTempoWblAmtSent, 201},  // 68
    {&QLZarOvodiv::seqRndEfAmt, &QLZarOvodiv::seqRndEfAmtSent, 203},  // 69
    {&QLZarOvodiv::seqRndLfoAmt, &QLZarOvodiv::seqRndLfoAmtSent, 204},  // 70
    {&QLZarOvodiv::seqRndWblAmt, &QLZarOvodiv::seqRndWblAmtSent, 210},  // 71
    {&QLZarOvodiv::wblKnobEfAmt, &QLZarOvodiv::wblKnobEfAmtSent, 257},  // 72
    {&QLZarOvodiv::wblKnobLfoAmt, &QLZarOvodiv::wblKnobLfoAmtSent, 258},  // 73
    {&QLZarOvodiv::wblKnobSeqAmt, &QLZarOvodiv::wblKnobSeqAmtSent, 264},  // 74
    {&QLZarOvodiv::wblRndEfAmt, &QLZarOvodiv::wblRndEfAmtSent, 243},  // 75
    {&QLZarOvodiv::wblRndLfoAmt, &QLZarOvodiv::wblRndLfoAmtSent, 244},  // 76
    {&QLZarOvodiv::wblRndSeqAmt, &QLZarOvodiv::wblRndSeqAmtSent, 250},  // 77
    {&QLZarOvodiv::vowelAEfAmt, &QLZarOvodiv::vowelAEfAmtSent, 390},  // 78
    {&QLZarOvodiv::vowelALfoAmt, &QLZarOvodiv::vowelALfoAmtSent, 391},  // 79
    {&QLZarOvodiv::vowelASeqAmt, &QLZarOvodiv::vowelASeqAmtSent, 392},  // 80
    {&QLZarOvodiv::vowelAWblAmt, &QLZarOvodiv::vowelAWblAmtSent, 398},  // 81
    {&QLZarOvodiv::vowelBEfAmt, &QLZarOvodiv::vowelBEfAmtSent, 400},  // 82
    {&QLZarOvodiv::vowelBLfoAmt, &QLZarOvodiv::vowelBLfoAmtSent, 401},  // 83
    {&QLZarOvodiv::vowelBSeqAmt, &QLZarOvodiv::vowelBSeqAmtSent, 402},  // 84
    {&QLZarOvodiv::vowelBWblAmt, &QLZarOvodiv::vowelBWblAmtSent, 408},  // 85
};

}  // namespace

void hostBypass(QLZarOvodiv& z, float v, int)
{
    z.bypass = v;
    z.bypassOn = switchState(v);
}

// Truncating before the multiplication keeps the offset on a frame boundary: 0.5 gives frame 64
// and offset 14720.
void hostCutoff(QLZarOvodiv& z, float v, int)
{
    z.cutoff = v;
    // frame offset into the 128-frame cutoff display, 230 per frame
    z.cutoffDisplayFrame = std::trunc(v * 128.0f) * 230.0f;
}

// This and the next three handlers only store the value; no display field is derived from it here.
void hostResonance(QLZarOvodiv& z, float v, int) { z.resonance = v; }
void hostOverdrive(QLZarOvodiv& z, float v, int) { z.overdrive = v; }
void hostMix(QLZarOvodiv& z, float v, int) { z.mixDryWet = v; }
void hostVolume(QLZarOvodiv& z, float v, int) { z.volume = v; }

// The display does not come from v: it takes the live field while vowelAShowGlided is zero and the
// glided value otherwise. The choice is made at the time of the call, so changing the flag alone
// does not update the display here.
void hostVowelA(QLZarOvodiv& z, float v, int)
{
    z.vowelA = v;
    z.vowelADisplay = (z.vowelAShowGlided == 0.0f) ? z.vowelADisplayLive : qlLoadShared(z.vowelAGlide);
}

// Same scheme as hostVowelA, with its own flag, live field and glide.
void hostVowelB(QLZarOvodiv& z, float v, int)
{
    z.vowelB = v;
    z.vowelBDisplay = (z.vowelBShowGlided == 0.0f) ? z.vowelBDisplayLive : qlLoadShared(z.vowelBGlide);
}

// The engine field keeps the raw value, while the second knob and the display get the quantised
// one. ctlEfAttackMirror forwards to 8 in turn, so this handler can be entered again from inside
// its own forward.
void hostEfAttack(QLZarOvodiv& z, float v, int)
{
    const float q = q1000(v);
    z.efAttack = v;
    forward(z, 297, q, z.efAttackSent);
    // the display uses this call's quantisation, not what the nested calls left
    z.efAttackInverse = 1.0f - q;
    // Scale 76: a q of 0.5 puts the knob at 38 and lets the bar run from -38 to 38.
    rangeDisplay(76.0f, q, z.efAttackKnobOffset, z.efAttackModMax, z.efAttackModMin);
}

// Works like hostEfAttack except that the quantised value lives in a field, which a nested call
// may replace; the display then follows the field.
void hostEfRelease(QLZarOvodiv& z, float v, int)
{
    z.efRelease = v;
    // Must be set before the forward, which sends this field and may lead back here.
    z.efReleaseQuantized = q1000(v);
    forward(z, 298, z.efReleaseQuantized, z.efReleaseSent);
    // re-read: the nested calls may have quantised it once more
    const float q = z.efReleaseQuantized;
    z.efReleaseInverse = 1.0f - q;
    rangeDisplay(76.0f, q, z.efReleaseKnobOffset, z.efReleaseModMax, z.efReleaseModMin);
}

// Follows hostEfRelease, including the fresh read of the quantised field after the forward, but
// has no inverse field and uses a scale of 80: a q of 0.75 gives offset 60 and limits 20 and -60.
void hostEfFreqRange(QLZarOvodiv& z, float v, int)
{
    z.efFreqRange = v;
    z.efFreqRangeQuantized = q1000(v);
    forward(z, 299, z.efFreqRangeQuantized, z.efFreqRangeSent);
    const float q = z.efFreqRangeQuantized;
    rangeDisplay(80.0f, q, z.efFreqRangeKnobOffset, z.efFreqRangeModMax, z.efFreqRangeModMin);
}

void hostEfGain(QLZarOvodiv& z, float v, int) { z.efGain = v; }

void hostLfoRate(QLZarOvodiv& z, float v, int)
{
    z.lfoRate = v;
    // The square spreads out the low end: half way shows 25, not 50, and full shows 100.
    z.lfoRateDisplay = v * v * 100.0f;
}

void hostLfoWave(QLZarOvodiv& z, float v, int) { z.lfoWave = v; }
void hostLfoTrigSens(QLZarOvodiv& z, float v, int) { z.lfoTrigSens = v; }

// The switch state is set before the refresh, so the editor is asked to update only once the new
// state is there.
void hostLfoManTrig(QLZarOvodiv& z, float v, int)
{
    z.lfoManTrig = v;
    z.lfoManTrigOn = switchState(v);
    refreshEditor(z);
}

// Keeps the raw value and the switch state, but asks for no refresh, unlike the manual trigger
// above.
void hostLfoTrigOnOff(QLZarOvodiv& z, float v, int)
{
    z.lfoTrigOnOff = v;
    z.lfoTrigOn = switchState(v);
}

void hostSeqRandom(QLZarOvodiv& z, float v, int)
{
    z.seqRandom = v;
    z.seqRandomOn = switchState(v);
    refreshEditor(z);
}

void hostSeqTempo(QLZarOvodiv& z, float v, int)
{
    z.seqTempo = v;
    // Left as a fraction: 0.5 gives 9.5, with no rounding to a whole position.
    z.seqTempoDisplay = 19.0f * v;
    // The tempo is not quantised first, so v itself is the q here: 0.5 gives offset 65 and limits
    // 65 and -65.
    rangeDisplay(130.0f, v, z.seqTempoKnobOffset, z.seqTempoModMax, z.seqTempoModMin);
}

// No choice is decoded here: the value is stored twice and passed on raw to 296, the same id to
// which applyGroup sends seqDir.
void hostSeqDirection(QLZarOvodiv& z, float v, int)
{
    z.seqDirectionRaw = v;
    z.seqDirectionAreaValue = v;
    forward(z, 296, v, z.seqDirectionSent);
}

// Only fields are written here, none of them forwarded. The quantised value is scaled by 12,
// capped at wobbleSlotMax and brought back by 1/11. With a cap of 11, a q of 0.5 shows about
// 0.545, and a q of 1 is cut from 12 to 11 and shows 1.
void hostWobbleKnob(QLZarOvodiv& z, float v, int)
{
    z.wobbleKnob = v;
    const float q = q100(v);
    z.wobbleKnobQuantized = q;
    float p = 12.0f * q;
    if (p > z.wobbleSlotMax)
        p = z.wobbleSlotMax;
    // The ring around the label is the editor's to draw: it follows at its next pass.
    z.wobbleKnobShown = p * 0.09090909f;
}

// Quantise, forward, then read the field again, as a nested call may have replaced it. Both
// offsets run backwards: a q of 0.25 gives 60 and 48, and a q of 1 gives 0 for both.
void hostWblPhase(QLZarOvodiv& z, float v, int)
{
    z.wblPhase = v;
    z.wblPhaseQuantized = q100(v);
    forward(z, 274, z.wblPhaseQuantized, z.wblPhaseSent);
    const float q = z.wblPhaseQuantized;
    z.wblPhaseKnobOffset = (1.0f - q) * 80.0f;
    z.wblPhaseStepOffset = (1.0f - q) * 64.0f;
}

void hostWblRandom(QLZarOvodiv& z, float v, int)
{
    z.wblRandom = v;
    z.wblRandomOn = switchState(v);
    refreshEditor(z);
}

// Turns one value into a wave number and sends it to twelve ids. A value of 0.4 gives k 6, display
// 7 and x 0.4, which ctlWobbleWave turns back into index 6.
void hostWblSetAll(QLZarOvodiv& z, float v, int)
{
    z.wblSetAll = v;
    // below 0 would send a negative wave to every slot; treat it as wave 0
    const float k = (float)truncClamp(16.0f * v, 0, 16);
    float x;
    // k reaches 16 only when v is 1 or more. That end shares its display of 16 and its x of 1 with
    // k 15, so the top of the range adds no seventeenth wave.
    if (k < 16.0f) {
        z.wblSetAllDisplay = k + 1.0f;
        x = k * 0.06666667f;
    } else {
        z.wblSetAllDisplay = 16.0f;
        x = 1.0f;
    }
    // Compares the wave, not the raw value: moving from 0.40 to 0.42 stays on k 6 and sends
    // nothing, so slots changed one by one since then keep their waves.
    if (x == z.wblSetAllSent)
        return;
    for (int id = 219; id <= 230; ++id) {
        // Set before each send, so that a nested call arriving at the same x stops at the test
        // above. Repeating it in the loop restores the guard if an earlier send changed it.
        z.wblSetAllSent = x;
        z.setParameter(id, x);
    }
}

void hostEfSource(QLZarOvodiv& z, float v, int)
{
    z.efSource = v;
    z.efSourceOn = switchState(v);
}

// One handler for all 61 amounts, with arg as the row, 0..60, not the parameter number.
void hostAmount(QLZarOvodiv& z, float v, int arg)
{
    const AmountSlot& a = kAmounts[arg];
    // Stored before the forward, so that whatever the assign knob's handler triggers already finds
    // the new amount. The value goes on unquantised, unlike the envelope times above.
    z.*a.value = v;
    forward(z, a.partner, v, z.*a.guard);
}

}  // namespace zardispatch
