// The classic filter's and the analog filter's figures of bench_limits_replay that play beyond
// limits_replay.cpp's own rows (ClassicAnalogLimits.cpp): the classic filter's offset held from
// one impulse, and the analog filter's bits against its loop without the bound.
#pragma once

namespace classicanaloglimits {

// One impulse of 1 in a first call of 9 frames at f 1 and resonance 1, then f 0 from the next
// clock on through silence: the level held in the second and tenth second, with the guards
// and without.
void impulseThenZero(const char* section);
// The rows of RatesUpTo48kHzKeepTheirBitsHeldAndSwept: how many keep the bits of the loop
// without its bound, and the loudest of them.
void analogBits(const char* section);

}  // namespace classicanaloglimits
