// The energy form of a Chamberlin stage: for every stable pair of coefficients it falls
// from every sample to the next with no input (by f q times the states' squared size, as
// its equation says), the undamped stage keeps it exactly, and a switch of coefficients
// scales the states so that the new pair reads no more than the old one held, keeping the
// input still to come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "QLLib/effects/QLSwitchEnergy.h"

namespace {

// One sample of a stage with no input, in double: band += f * high; low += f * band;
// high = -(band * q + low).
void tick(double& band, double& low, double f, double q)
{
    const double high = -(band * q + low);
    band += f * high;
    low += f * band;
}

// One channel switched by the form the library runs (the 3-state filter's, two channels at
// once, with its cap), the other channel a copy of it, which must come out the same.
void stageSwitch(double& band, double& low, QLStageEarnings& earned, double oldF, double oldQ, double newF,
                 double newQ, int frames)
{
    double otherBand = band, otherLow = low;
    QLStageEarnings other = earned;
    qlStageSwitchPair(band, low, earned, otherBand, otherLow, other, QLStageSwitchRun(oldF, oldQ, newF, newQ, frames),
                      qlswitch::kThreeStateCreditCap);
    ASSERT_EQ(otherBand, band);
    ASSERT_EQ(otherLow, low);
    ASSERT_EQ(other.credit, earned.credit);
}

TEST(QLStageEnergy, FallsEverySampleByItsDissipationAndTheUndampedStageKeepsIt)
{
    int pairs = 0;
    for (double f = 0.0; f < 2.0; f += 0.0625)
        for (double q = 0.0; q <= 2.0; q += 0.0625) {
            const QLStageEnergyForm e(f, q);
            const bool stable = f * q < 2.0 && f * f + 2.0 * f * q < 4.0;
            ASSERT_EQ(e.stable, stable) << f << " " << q;
            if (!stable)
                continue;
            ++pairs;
            for (double angle = 0.0; angle < 6.3; angle += 0.7) {
                double band = std::cos(angle), low = std::sin(angle);
                // The band just after a high computed with this q, as the stage holds it.
                const double before = e(band, low);
                const double size = band * band + low * low;
                tick(band, low, f, q);
                const double after = e(band, low);
                ASSERT_NEAR(after, before - f * q * size, 1e-9 * before) << f << " " << q << " " << angle;
            }
        }
    EXPECT_GT(pairs, 500);
    // Outside the stable range, and for a pair that is not a number, no form.
    const double outside[][2] = {{-0.1, 1.0}, {1.0, -0.1}, {1.9, 1.1}, {1.0, 2.0}, {NAN, 1.0}};
    for (const auto& fq : outside)
        EXPECT_FALSE(QLStageEnergyForm(fq[0], fq[1]).stable) << fq[0] << " " << fq[1];
}

TEST(QLStageEnergy, ASwitchScalesDownToTheOldEnergyAndKeepsThePendingInput)
{
    // From a low, well damped pair to a high, nearly undamped one, and back.
    const float pairs[2][2] = {{0.05f, 1.6f}, {1.3f, 0.05f}};
    for (int from = 0; from < 2; ++from) {
        const float oldF = pairs[from][0], oldQ = pairs[from][1], newF = pairs[1 - from][0], newQ = pairs[1 - from][1];
        const float input = 0.25f;
        float band = 0.6f, low = -0.3f;
        float high = input - (band * oldQ + low);
        const QLStageEnergyForm before(oldF, oldQ), after(newF, newQ);
        const double held = before(band, low);
        const double read = after(band, low);
        qlKeepStageEnergy(band, low, high, before, after, oldQ, newQ);
        const double now = after(band, low);
        EXPECT_LE(now, held * (1.0 + 1e-6)) << from;
        if (read <= held) {
            EXPECT_NEAR(now, read, 1e-6 * read) << from << ": scaled where it read no more";
        } else {
            EXPECT_NEAR(now, held, 1e-6 * held) << from << ": scaled further than the old energy";
        }
        // The high now carries the same input with the new damping.
        EXPECT_NEAR(high, input - (band * newQ + low), 1e-6f) << from;
    }
    // Nothing changes where nothing was switched.
    float band = 0.6f, low = -0.3f, high = 0.1f;
    const QLStageEnergyForm same(0.5f, 0.7f);
    qlKeepStageEnergy(band, low, high, same, same, 0.7f, 0.7f);
    EXPECT_EQ(band, 0.6f);
    EXPECT_EQ(low, -0.3f);
    EXPECT_EQ(high, 0.1f);
}

// The form switches are read by falls from every sample to the next with no input, for
// every stable pair. Switches at any timing between random stable pairs, with no input,
// pump an unguarded stage up by orders of magnitude; guarded from a start that has earned
// nothing, they never leave the states reading more than they started with. A switch
// after the stage has rung down by a few decibels since the last is left as it is.
TEST(QLStageEnergy, NoTimingOfSwitchesRaisesTheReadingAndASwitchAfterAStayPasses)
{
    for (double f = 0.0078125; f < 1.9; f += 0.0625)
        for (double q = 0.0; q <= 1.0; q += 0.0625) {
            const QLStageSwitchForm e(f, q);
            if (!e.stable)
                continue;
            for (double angle = 0.0; angle < 6.3; angle += 0.3) {
                double band = std::cos(angle), low = std::sin(angle);
                const double before = e(band, low);
                tick(band, low, f, q);
                ASSERT_LE(e(band, low), before * (1.0 + 1e-12)) << f << " " << q << " " << angle;
            }
        }
    unsigned seed = 12345u;
    auto draw = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (double)(seed >> 8) / 16777216.0;
    };
    // Odd runs: Cutoff and Resonance ramped together in quarter steps, one step a frame
    // (the stage's pairs at 0, 0.25, ... 1, then down again); even runs: random pairs.
    const double ramp[] = {0.0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25};
    double pumped = 0.0;
    for (int run = 0; run < 50; ++run) {
        double f = 0.5, q = 0.5, band = 1.0, low = 0.0, freeBand = 1.0, freeLow = 0.0;
        QLStageEarnings earned;
        earned.credit = 0.0;
        const double start = QLStageSwitchForm(f, q)(band, low);
        for (int s = 0; s < 2000; ++s) {
            const int frames = run % 2 ? 1 : 1 + (int)(draw() * 40.0);
            for (int k = 0; k < frames; ++k) {
                tick(band, low, f, q);
                tick(freeBand, freeLow, f, q);
            }
            const double v = ramp[(s + run) % 8], c = run % 2 ? 0.98 * v + 0.008 : 0.98 * draw() + 0.008;
            const double nq = run % 2 ? std::max(0.01, std::min(0.99, 1.0 - v)) : 0.01 + 0.98 * draw();
            stageSwitch(band, low, earned, f, q, c * c, nq, frames);
            f = c * c, q = nq;
            ASSERT_LE(QLStageSwitchForm(f, q)(band, low), start * (1.0 + 1e-9)) << run << " " << s;
            pumped = std::max(pumped, QLStageSwitchForm(f, q)(freeBand, freeLow) / start);
        }
    }
    EXPECT_GT(pumped, 1e6);
    // Resonance 1 (q 0.01): the cutoff jumps low after the stage has rung down at a high
    // cutoff, an onset rings it, and a quarter of a second later (at 22.05 kHz) the cutoff
    // jumps high again, the new pair reading up to half as much again in the states. Both
    // switches are a player's jumps and pass untouched, whatever the onset's phase.
    const double low = 0.106 * 0.106, high = 0.89 * 0.89, q = 0.01;
    for (double angle = 0.0; angle < 3.2; angle += 0.2) {
        QLStageEarnings earned;
        double band = 1e-9, lowState = 0.0;
        for (int k = 0; k < 5512; ++k)
            tick(band, lowState, high, q);
        double b = band, l = lowState;
        stageSwitch(band, lowState, earned, high, q, low, q, 5512);
        EXPECT_EQ(band, b);
        EXPECT_EQ(lowState, l);
        band += std::cos(angle);
        lowState += std::sin(angle);
        for (int k = 0; k < 5512; ++k)
            tick(band, lowState, low, q);
        b = band, l = lowState;
        stageSwitch(band, lowState, earned, low, q, high, q, 5512);
        EXPECT_EQ(band, b) << angle;
        EXPECT_EQ(lowState, l) << angle;
    }
}

// An onset into a stage at rest pays for the switches that follow it, once: rocked between
// the quarter steps of the cutoff at Resonance 1 on every frame or two with no input after
// it, the states never read more than what the onset brought in and that same amount
// again, at any phase of the onset, and they do come near that: the switches draw on what
// the onset brought (without it they stay at what it brought; drawing on it without taking
// it out passes twice).
TEST(QLStageEnergy, WhatAnOnsetBroughtInPaysForTheSwitchesAfterItOnce)
{
    const double q = 0.01;
    unsigned seed = 777u;
    auto step = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        const double c = 0.98 * 0.25 * (double)((seed >> 16) % 5u) + 0.008;
        return c * c;
    };
    double highest = 0.0;
    for (double angle = 0.0; angle < 3.2; angle += 0.4) {
        QLStageEarnings earned;
        double band = 0.0, low = 0.0, f = 0.25;
        // The first switch finds the stage at rest; from then on nothing is earned but what
        // the onset brings and the stage's decay.
        stageSwitch(band, low, earned, 0.5, q, f, q, 100);
        earned.credit = 0.0;
        band = std::cos(angle);
        low = std::sin(angle);
        const double brought = QLStageSwitchForm(f, q)(band, low);
        for (int s = 0; s < 4000; ++s) {
            const int frames = 1 + s % 2;
            for (int k = 0; k < frames; ++k)
                tick(band, low, f, q);
            const double next = step();
            stageSwitch(band, low, earned, f, q, next, q, frames);
            f = next;
            const double reads = QLStageSwitchForm(f, q)(band, low) / brought;
            highest = std::max(highest, reads);
            ASSERT_LE(reads, 2.0 * (1.0 + 1e-9)) << angle << " " << s;
        }
    }
    EXPECT_GT(highest, 1.8);
}

}  // namespace

