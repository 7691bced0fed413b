// The direct filter's band-pass in bench_limits_replay beyond its named rows (BandPassLimits.cpp):
// the rows of the resonance alone against both references, the account's constants and
// its floor played, the search's plan, and what its switches leave through silence.
#pragma once

#include "tests/QLLib/filters/DirectBandPassLaw.h"

namespace bandpasslimits {

// One row of the resonance alone (Cutoff held) against the law as the filter runs it (the
// double-precision recursion where the pair runs in double precision) and against the filter
// without guards in single precision, as 397a4e5 runs it.
void sayAgainstLaw(const char* section, const char* label, const bandlaw::Row& row);
// The 409 rows of ResonanceMovesAlonePlayTheLawBitForBit, counted.
void resonanceAloneRows(const char* section);
// The account's floor and payment time, and the floor's bound played over seeded switches.
void account(const char* section);
// The draws the 30-minute searches from seeds 91702 and 91701 found past their plans, each
// played again and judged as the search judged it.
void searches(const char* section);
// The searched draws through silence and the switches on every 1-frame call.
void silence(const char* section);

}  // namespace bandpasslimits
