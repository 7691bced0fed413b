// The preset browser's program-list load: the input is the chosen ".qlmp" file, loaded
// through the view's load button into the database's 128 slots, then saved again.
#include "fuzz/BrowserFuzz.h"

// Drives the view's buttons with file selector answers queued just before each press: first the
// input to load, then a separate file to save to. After the load, a slot whose size exceeds the
// words it holds aborts the run. One browser serves all inputs of the process, so its state is not
// rebuilt between them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    browserfuzz::Browser& b = browserfuzz::browser();
    static const std::string path = vyr2fuzz::scratch("input.qlmp");
    static const std::string back = vyr2fuzz::scratch("back.qlmp");
    if (!vyr2fuzz::writeBytes(path, data, size))
        std::abort();
    CNewFileSelector::clearAnswers();
    CNewFileSelector::pushAnswer(path);
    b.press(9);
    for (const QLMidiPrgSlot& s : b.storage.midiPrgList.slots)
        if (s.words.size > s.words.heldWords)
            std::abort();
    CNewFileSelector::pushAnswer(back);
    b.press(10);
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    browserfuzz::Browser& b = browserfuzz::browser();
    const std::string list = vyr2fuzz::scratch("seed.qlmp");
    bool ok = true;
    CNewFileSelector::pushAnswer(list);
    b.press(10);
    ok &= vyr2fuzz::writeSeed(dir, "seed-empty", vyr2fuzz::readBytes(list));
    ok &= vyr2fuzz::writeBytes(b.presetPath, browserfuzz::presetImage(true, {1, 2, 3}).data(),
                               browserfuzz::presetImage(true, {1, 2, 3}).size());
    // The fill reads the preset file that the database's only description names, so that file has
    // to be written first.
    b.press(12);
    CNewFileSelector::pushAnswer(list);
    b.press(10);
    ok &= vyr2fuzz::writeSeed(dir, "seed-filled", vyr2fuzz::readBytes(list));
    return ok ? 1 : 0;
}
