// The end of an instance: parameters kept in the preferences are written back, then
// the bank manager, the time-info record and the delay lines (unregistered while their
// registry still exists) are released. The members follow in reverse declaration order
// (the step buttons and step table leave the time base's list before it goes), and the
// effect base deletes the editor object last.
#include <cstdio>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/presets/QLChunkBankManager.h"
#include "plugin/engine/QLZarOvodiv.h"

QLZarOvodiv::~QLZarOvodiv()
{
    // A program-change worker still applying a program works on this object; then the
    // worker thread itself ends.
    stopProgramWorker();

    for (QLParameterObject* p : parameterLists[1]) {
        if (!p->preferenceStored)
            continue;
        if (p->preferenceText) {
            const char* name = p->owner ? p->owner->getPresetNamePtr() : nullptr;
            if (name)
                setkeyvalue(p->name.c_str(), name);
        } else if (p->value) {
            char text[64];
            std::snprintf(text, sizeof(text), "%f", *p->value);
            setkeyvalue(p->name.c_str(), text);
        }
    }

    delete bankManager;
    bankManager = nullptr;

    if (!hostExtensions)
        QLLIB::deinit();

    delete timeInfo;
    timeInfo = nullptr;

    for (int i = kCombLines - 1; i >= 0; --i)
        combLinesB[i].release();
    for (int i = kCombLines - 1; i >= 0; --i)
        combLinesA[i].release();

    stepButtons.deInit();
}
