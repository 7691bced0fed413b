#pragma once
// The library's process-wide objects that exist from the moment the bundle is
// loaded until it is unloaded, shared by every plug-in instance. They are
// built in one fixed order by a single initialisation (never by cross-file
// static initialisation) and released in the reverse order (members are
// destroyed in reverse declaration order).
#include <string>
#include <vector>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLChordNames.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "platform/vstgui/CFontDesc.h"

class QLZoneHandler;
class QLZoneHandlerInterface;

class QLLibStatics {
public:
    // The one instance, built on first use; the bundle touches it at load.
    static QLLibStatics& get();

    // First group: the text globals and the clipboards of tables, button and list lines.
    std::string version{"0.0.0.0"};
    std::string applicationName{"undefined"};
    QLCopyHelper tableDimensionalCopyHelper{QLCopyHelper::kByDimensionalCopy};
    QLCopyHelper tableCopyHelper{QLCopyHelper::kByCopyGroup};
    QLCopyHelper btnlineDimensionalCopyHelper{QLCopyHelper::kByDimensionalCopy};
    QLCopyHelper btnlinetableCopyHelper{QLCopyHelper::kByCopyGroup};
    QLCopyHelper listlineDimensionalCopyHelper{QLCopyHelper::kByDimensionalCopy};
    QLCopyHelper listlinetableCopyHelper{QLCopyHelper::kByCopyGroup};

    // Second group, in its construction order.
    QLChordNameTable chordNames;
    QLScaleNameTable scaleNames;
    std::vector<QLZoneHandlerInterface*> zoneHandlerContainerInstanceList;
    QLCopyHelper zoneHandlerDimensionalCopyHelper{QLCopyHelper::kByDimensionalCopy};
    std::vector<QLZoneHandler*> zoneHandlerInstanceList;
    DefSyncListCreator defList;
    struct SlopeTableLifetime {
        SlopeTableLifetime();
        ~SlopeTableLifetime();
    } slopeTable;
    QLCopyHelper datamatrixDimensionalCopyHelper{QLCopyHelper::kByDimensionalCopy};
    QLCopyHelper datamatrixCopyHelper{QLCopyHelper::kByCopyGroup};
    QLCopyHelper glidetableDimensionalCopyHelper{QLCopyHelper::kByDimensionalCopy};
    QLCopyHelper glidetabletableCopyHelper{QLCopyHelper::kByCopyGroup};
    CFontDesc myFont{"Arial", 0, 0};

    // Fills the pure-square wavetable and its step table (library initialisation).
    static void fillPureSquareWave();

private:
    QLLibStatics();
    ~QLLibStatics();
    QLLibStatics(const QLLibStatics&) = delete;
    QLLibStatics& operator=(const QLLibStatics&) = delete;
};

// The exported default font description; nothing in the library reads it.
extern CFontDesc& gMyFont;
