// bench_limits_replay's section on the direct filter's mode changes (ModeLimits.cpp).
#pragma once

namespace modelimits {
// `modes`: a mode coming back rings out what it held, steps by how far the input moved while it
// was away, and takes a cutoff moved while away; the comb's glide over the first call back.
void modes();
}  // namespace modelimits
