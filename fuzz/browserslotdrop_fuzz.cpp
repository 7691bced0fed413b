// A preset dropped on a program slot of the preset browser: the input is the preset
// file the dragged preset's description names, read into the slot under the mouse;
// then the result is filled into the slots from the same file.
#include "fuzz/BrowserFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    browserfuzz::Browser& b = browserfuzz::browser();
    if (!vyr2fuzz::writeBytes(b.presetPath, data, size))
        std::abort();
    b.frame.setMouseLocation(CPoint(300, 20 + 14 * 3 + 5));
    b.view->resultList->draggedPreset = 0;
    b.view->prgChangeList->notify(b.view->resultList, "drop");
    b.view->resultList->draggedPreset = -1;
    b.press(12);
    for (const QLMidiPrgSlot& s : b.storage.midiPrgList.slots)
        if (s.words.size > s.words.heldWords)
            std::abort();
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    bool ok = vyr2fuzz::writeSeed(dir, "seed-described", browserfuzz::presetImage(true, {1, 2, 3, 4}));
    ok &= vyr2fuzz::writeSeed(dir, "seed-plain", browserfuzz::presetImage(false, {7, 8}));
    return ok ? 1 : 0;
}
