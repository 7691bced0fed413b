// The filter bank on its own records, without the plug-in object: a bank whose stages
// compute only the heard type must sound exactly like one that computes all 22 types on
// every stage, however the cutoff, the resonance, the set-up and the selection move.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "QLLib/foundation/QLSystemInfo.h"
#include "plugin/dsp/QLZarFilterBank.h"

namespace {

// The set-up values the filter types read at a rate (the plug-in's formulas).
void fillSetup(QLZarFilterState& s, QLSystemInfo& si, float sr)
{
    const bool oversample = sr < 88200.0f;
    const float osr = oversample ? 2.0f * sr : sr;
    si.sampleRate = sr;
    si.samplesPerMs = sr * 0.001f;
    si.controlTicksPerMs = sr / 16.0f * 0.001f;
    s.twentyOverRate = (2.0f / sr) * 10.0f;
    s.oversampleFactor = oversample ? 2.0f : 1.0f;
    s.oversampleOn = oversample ? 1.0f : 0.0f;
    s.oversampleFactorB = s.oversampleFactor;
    s.twentyOverOsr = (1.0f / osr) * 20.0f;
    s.invTwoOsr = 1.0f / (2.0f * osr);
    s.halfOverRate = 0.5f / sr;
    s.invOsr = 1.0f / osr;
    s.osrFifth = osr * 0.2f;
    s.lowCut27A = 27.0f / osr;
    s.lowCut27B = 1.0f - 2.0f * s.lowCut27A;
    s.lowCut112A = 112.0f / osr;
    s.lowCut112B = 1.0f - 2.0f * s.lowCut112A;
    s.noteFreq114 = si.noteFrequencies[150].frequency;
    s.noteFreq13 = si.noteFrequencies[49].frequency;
    s.tenOverRate = (2.0f / sr) * 5.0f;
    s.fortyOverRate = (2.0f / sr) * 20.0f;
}

struct Rig {
    QLSystemInfo si{16, nullptr, nullptr};
    QLZarFilterState state;
    QLZarFilterSelection selection;
    float line[4][4096] = {};
    QLZarFilterBank bank;

    explicit Rig(float sr)
    {
        fillSetup(state, si, sr);
        // The comb's lines: borrowed blocks, enough for the delays of the cutoff range here.
        for (int k = 0; k < 4; ++k) {
            state.combLinesA[k].data = line[k];
            state.combLinesA[k].capacity = state.combLinesA[k].size = 4096;
        }
        state.combLengthA = 4096;
        // The oversampled types play their decimated outputs.
        QLZarFilterState& s = state;
        s.outSelect1 = s.outDecimatedC1.lane;
        s.outSelect3 = s.outDecimatedC3.lane;
        s.outSelect6 = s.outDecimatedC6.lane;
        s.outSelect9 = s.outDecimatedC9.lane;
        s.outSelect12 = s.outDecimatedC12.lane;
        s.outSelect14 = s.outDecimatedC14.lane;
        s.vowelOutSelect1 = s.outDecimatedD1.lane;
        s.vowelOutSelect3 = s.outDecimatedD3.lane;
        s.vowelOutSelect6 = s.outDecimatedD6.lane;
        s.vowelOutSelect9 = s.outDecimatedD9.lane;
        s.vowelOutSelect12 = s.outDecimatedD12.lane;
        s.vowelOutSelect14 = s.outDecimatedD14.lane;
        bank.attach(&state, &selection, &si);
    }
    ~Rig()
    {
        for (QLRegisteredBuffer& b : state.combLinesA)
            b.data = nullptr;
    }
};

uint32_t next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// Runs one control period of bank (0 normal, 1 vowel) and type on both rigs with the same
// random input (the right channel rightGain times the left) and counts the samples whose
// outputs differ in any bit.
int differingPeriod(Rig& a, Rig& b, int bank, int type, float rightGain, uint32_t& seed)
{
    int differing = 0;
    for (int i = 0; i < 16; ++i) {
        const float x = (float)(next(seed) % 2001) * 0.001f - 1.0f;
        a.state.filterInL = b.state.filterInL = x;
        a.state.filterInR = b.state.filterInR = rightGain * x;
        a.bank.processSample<false>(bank, type);
        b.bank.processSample<false>(bank, type);
        differing += std::memcmp(&a.state.filterOutL, &b.state.filterOutL, sizeof(float)) != 0 ||
                     std::memcmp(&a.state.filterOutR, &b.state.filterOutR, sizeof(float)) != 0;
    }
    return differing;
}

TEST(ZarFilterBank, StagesOfTheHeardTypeSoundLikeStagesOfAllTypes)
{
    std::unique_ptr<Rig> all(new Rig(44100.0f));
    std::unique_ptr<Rig> heard(new Rig(44100.0f));
    uint32_t seed = 4711u;
    int type = 1;
    int differing = 0;
    for (int tick = 0; tick < 6000; ++tick) {
        const uint32_t r = next(seed);
        const int what = (int)(r % 100);
        if (what < 30 || tick == 0) {
            const float pos = (float)(next(seed) % 1000) * 0.001f;
            all->state.cutoffPos = heard->state.cutoffPos = pos;
            all->bank.cutoffStage();
            heard->bank.cutoffStage(type);
        }
        if ((what >= 30 && what < 45) || tick == 0) {
            const float reso = (float)(next(seed) % 1000) * 0.001f;
            all->state.resoSmooth = heard->state.resoSmooth = reso;
            all->bank.resonanceStage();
            heard->bank.resonanceStage(type);
        }
        if (what >= 45 && what < 50) {
            // A rate change re-runs the set-up but no stage.
            const float sr = (next(seed) & 1) ? 96000.0f : 44100.0f;
            fillSetup(all->state, all->si, sr);
            fillSetup(heard->state, heard->si, sr);
        }
        if (what >= 50 && what < 56)
            type = (int)(next(seed) % 22);
        all->bank.normalTick(type);
        heard->bank.normalTick(type);
        heard->bank.prepareNormal(type);
        differing += differingPeriod(*all, *heard, 0, type, -0.5f, seed);
    }
    EXPECT_EQ(differing, 0);
}

TEST(ZarFilterBank, VowelRowsOfTheSelectedTypeSoundLikeRowsOfAllTypes)
{
    // One bank takes every vowel type's rows at each resonance stage, the other only the
    // selected type's when it takes its coefficients; types change while the resonance moves.
    std::unique_ptr<Rig> all(new Rig(44100.0f));
    std::unique_ptr<Rig> heard(new Rig(44100.0f));
    // Ten formant pairs of the vowel tables (any spread of formants will do here).
    float f1[10], f2[10];
    for (int i = 0; i < 10; ++i) {
        f1[i] = 300.0f + 60.0f * (float)i;
        f2[i] = 900.0f + 170.0f * (float)i;
    }
    for (Rig* r : {all.get(), heard.get()}) {
        for (int i = 0; i < 10; ++i) {
            r->state.vowelTableA1[i] = r->state.vowelTableB1[i] = &f1[i];
            r->state.vowelTableA2[i] = r->state.vowelTableB2[i] = &f2[i];
        }
        r->state.vowelAPos = 0.25f;
        r->state.vowelBPos = 0.75f;
        r->state.cutoffPos = 0.4f;
    }
    uint32_t seed = 815u;
    int type = 15;
    int differing = 0;
    for (int tick = 0; tick < 4000; ++tick) {
        const uint32_t r = next(seed);
        const int what = (int)(r % 100);
        if (what < 40 || tick == 0) {
            const float reso = (float)(next(seed) % 1000) * 0.001f;
            all->state.resoSmooth = heard->state.resoSmooth = reso;
            all->bank.resonanceStage();
            heard->bank.resonanceStage(QLZarFilterBank::kNoType);
        }
        if (what >= 40 && what < 50)
            type = (int)(next(seed) % 22);
        if (what >= 50 && what < 52) {
            all->bank.clearType(1, type);
            heard->bank.clearType(1, type);
        }
        all->bank.vowelTick(type);
        heard->bank.vowelTick(type);
        differing += differingPeriod(*all, *heard, 1, type, 0.5f, seed);
    }
    EXPECT_EQ(differing, 0);
}

TEST(ZarFilterBank, LpTwentyFourSVowelLanesFollowEveryInput)
{
    // A vowel "Lp 24S" that keeps its lanes while nothing they come from moves must hold
    // exactly the lanes of a fresh one, whichever of the formants, the rate and the
    // resonance scale moves (or none does), and after a normal-bank load.
    std::unique_ptr<Rig> rig(new Rig(44100.0f));
    QLZarType15 kept;
    QLZarVowelCoeffs v;
    v.d7ResoScale = 0.5f;
    float f1 = 400.0f, f2 = 1200.0f;
    uint32_t seed = 99u;
    int differing = 0;
    for (int tick = 0; tick < 400; ++tick) {
        switch (next(seed) % 6) {
        case 0: f1 = 200.0f + (float)(next(seed) % 800); break;
        case 1: f2 = 800.0f + (float)(next(seed) % 2000); break;
        case 2: v.d7ResoScale = (float)(next(seed) % 1000) * 0.00095f; break;
        case 3: fillSetup(rig->state, rig->si, (next(seed) & 1) ? 96000.0f : 44100.0f); break;
        case 4: kept.loadNormal(rig->bank.normal, rig->bank.env); break;
        default: break;
        }
        kept.tickVowel(v, f1, f2, rig->bank.env);
        QLZarType15 fresh;
        fresh.tickVowel(v, f1, f2, rig->bank.env);
        differing += std::memcmp(&kept.g, &fresh.g, sizeof(QLLane)) != 0 ||
                     std::memcmp(&kept.g4, &fresh.g4, sizeof(QLLane)) != 0 ||
                     std::memcmp(&kept.c, &fresh.c, sizeof(QLLane)) != 0 ||
                     std::memcmp(&kept.b, &fresh.b, sizeof(QLLane)) != 0 || kept.stereoLanes != fresh.stereoLanes;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
