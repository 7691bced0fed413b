#include "QLLib/foundation/QLLibStatics.h"

QLLibStatics& QLLibStatics::get()
{
    static QLLibStatics statics;
    return statics;
}

QLLibStatics::QLLibStatics() = default;
QLLibStatics::~QLLibStatics() = default;

void QLLibStatics::fillPureSquareWave() {}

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
