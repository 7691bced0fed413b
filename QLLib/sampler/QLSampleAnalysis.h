#pragma once
// Sample analysis of the sampler: searches for the lag at which a buffer best repeats
// itself (smallest sum of absolute differences against its opening window), peaks and
// integrals, the period marks that grains start on, and a linear sample-rate converter.
//
// Every sum of absolute differences is added in single precision in ascending order;
// the searches compute several lags side by side (one lane per lag), never one sum in
// parts, so the results equal the plain serial loops. No state, nothing shared: any
// thread. doYinAnalyse allocates its working frame; the others allocate nothing.
#include <cstdint>

// Every lag minLag .. length - 1 whose sample lies within 0.1 of buffer[0]; sums[L]
// receives its sum (0 for skipped lags). The best lag, -1 when none.
int getRepeatposition(const float* buffer, float* sums, int minLag, int length);
// Coarse pass over every second lag and offset, stopping a lag once its sum passes
// 200, then the full sums of the six lags around the coarse winner.
int getRepeatpositionFast(const float* buffer, float* sums, int minLag, int length);
// Like getRepeatposition without sums, skipping lags whose sample lies more than 0.05
// below buffer[0]; 0 when none.
unsigned int getRepeatPositionSSE(const float* buffer, unsigned int minLag, unsigned int length);
float compareBuffer(const float* buffer, unsigned int length);
float getMaxPeak(const float* buffer, int length);
// length / blockSize sums of magnitudes, one per whole block.
void getBlockedIntegral(const float* input, int length, float* output, int blockSize);
// Sum of magnitudes in four lanes, then the rest one by one.
float getIntegralAlignedBuffer(const float* buffer, unsigned int length);

// Period marks for count samples (marks needs count entries): mark i is the start of
// the pitch period, or of the unpitched stretch, that holds sample i. Modes: 1 and 3
// skip quiet frames, 2 and 3 spread the period starts evenly over the marks; others
// as 0. A rate whose analysis frame would hold fewer than 4 samples analyses nothing
// (every mark 0).
void doYinAnalyse(const float* samples, int* marks, unsigned int count, float sampleRate, int mode);

// Linear interpolation to the new rate, the input treated as a loop; always 1.
int samplerateconverter(float fromRate, float toRate, const float* input, float* output, int count);
int getconvertsize(float fromRate, float toRate, int count);

// The analysis window W for a rate (trunc(608 x rate / 44100)); 0 for rates it
// cannot use (below 146 Hz, beyond the int range, not finite).
int analysisWindowFor(float sampleRate);
