/*
 * Builds the shared objects once and publishes some of them under global names. get constructs the
 * single instance on its first call, and the load-time initialiser at the end makes sure that
 * happens even if nobody asks. The global references below are bound to members of that instance.
 */
#include "QLLib/foundation/QLLibStatics.h"

#include "QLLib/foundation/QLSlopeTable.h"
#include "QLLib/foundation/QLWaveTables.h"

QLLibStatics& QLLibStatics::get()
{
    // Construction happens once even with concurrent first calls, but a member's constructor must
    // not call get, since re-entering this initialisation is undefined.
    static QLLibStatics statics;
    return statics;
}

QLLibStatics::QLLibStatics() = default;
QLLibStatics::~QLLibStatics() = default;

QLLibStatics::SlopeTableLifetime::SlopeTableLifetime() { initSlopeTable(); }
QLLibStatics::SlopeTableLifetime::~SlopeTableLifetime() { deInitSlopeTable(); }

void QLLibStatics::fillPureSquareWave() { initPureSquareTable(); }

// These references are bound during this file's own initialisation, so static initialisers in
// other files should go through get instead.
QLCopyHelper& s_tableDimensionalCopyHelper = QLLibStatics::get().tableDimensionalCopyHelper;
QLCopyHelper& s_tableCopyHelper = QLLibStatics::get().tableCopyHelper;
QLCopyHelper& s_btnlineDimensionalCopyHelper = QLLibStatics::get().btnlineDimensionalCopyHelper;
QLCopyHelper& s_btnlinetableCopyHelper = QLLibStatics::get().btnlinetableCopyHelper;
QLCopyHelper& s_listlineDimensionalCopyHelper = QLLibStatics::get().listlineDimensionalCopyHelper;
QLCopyHelper& s_listlinetableCopyHelper = QLLibStatics::get().listlinetableCopyHelper;
QLCopyHelper& s_QLZoneHandlerDimensionalCopyHelper = QLLibStatics::get().zoneHandlerDimensionalCopyHelper;
QLCopyHelper& s_datamatrixDimensionalCopyHelper = QLLibStatics::get().datamatrixDimensionalCopyHelper;
QLCopyHelper& s_datamatrixCopyHelper = QLLibStatics::get().datamatrixCopyHelper;
QLCopyHelper& s_glidetableDimensionalCopyHelper = QLLibStatics::get().glidetableDimensionalCopyHelper;
QLCopyHelper& s_glidetabletableCopyHelper = QLLibStatics::get().glidetabletableCopyHelper;
QLChordNameTable& s_chord = QLLibStatics::get().chordNames;
QLScaleNameTable& s_scale = QLLibStatics::get().scaleNames;
CFontDesc& gMyFont = QLLibStatics::get().myFont;

namespace {
// Build everything when the library is loaded, before any instance exists.
const bool builtAtLoad = (QLLibStatics::get(), true);
}  // namespace
