#include "QLLib/foundation/QLLibStatics.h"

QLLibStatics& QLLibStatics::get()
{
    static QLLibStatics statics;
    return statics;
}

QLLibStatics::QLLibStatics() = default;
QLLibStatics::~QLLibStatics() = default;

void QLLibStatics::fillPureSquareWave() {}

namespace {
// Build everything when the library is loaded, before any instance exists.
const bool builtAtLoad = (QLLibStatics::get(), true);
}  // namespace
