/*
 * Fills and empties a shared table of pictures under a reference count: the count's rise from 0 to
 * 1 resolves the folder and builds the bitmaps, its fall back to 0 deletes them, and every step
 * between only moves the count. Ids turn into slots by subtracting the first id, and that one
 * index also selects the file name and the size limit, so the tables must stay in the same order.
 * Lookups hand out pointers the table still owns, so a caller must hold a reference for as long as
 * it draws with one. The count and the table are plain statics without a lock.
 */
#include "plugin/editor/QLBitmapFactory.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "platform/vstgui/CBitmap.h"

// Owned by this class: entries are created in addRef and deleted in remRef, nowhere else here.
// Before the first load all are null, so a lookup made too early gets null rather than a stale
// pointer.
CBitmap* QLBitmapFactory::bitmaps[QLBitmapFactory::kCount] = {};
// Number of holders; the table is populated only while this is above zero.
int32_t QLBitmapFactory::references = 0;

namespace {

// Id 1000 is the window background; the others follow their names in case-insensitive
// alphabetical order. 1066 has no file.
const char* const kFileNames[QLBitmapFactory::kCount] = {
    "background.bmp", "About BG.png", "About BTN Settings.png", "Browser BTN Init.png",
    "Browser BTN Next.png", "Browser BTN Previous.png", "Browser BTN Randomize 02.png",
    "Browser BTN Save 02.png", "Browser DIV.png", "Browser ICO Folder.png", "Browser SCR BG.png",
    "Browser SCR.png", "BrowserBgFolder.bmp", "BrowserBgPreset.bmp", "BrowserBgSel.bmp",
    "BrowserScrBG.bmp", "BrowserScrBottom.bmp", "BrowserScrFBG.bmp", "BrowserScrPreset.bmp",
    "BrowserScrRepeat.bmp", "BrowserScrTop.bmp", "DSP FDR H.png", "DSP FDR V.png",
    "DSP Reflection.png", "DSP Wobble GRF Wave.png", "ENV BG.png", "ENV BTN Source.png",
    "ENV Curve Attack.png", "ENV Curve Freq Range.png", "ENV Curve Release.png", "FNT Blue 100.png",
    "FNT Green 100.png", "FNT Red 100.png", "FNT White 067.png", "FNT White 088.png",
    "FNT White 100.png", "LFO BG 2.png", "LFO BG.png", "LFO BTN Audio Trigger.png",
    "LFO BTN Trigger.png", "LFO Rate VAL.png", "LFO Sync MNU.png", "LFO TrigSens MTR.png",
    "LFO Wave.bmp", "LFOms.png", "Main BTN Drive.png", "Main BTN Vowel.png", "Main Filter Curve.png",
    "Main ICO Drive.png", "Main ICO Dry-Wet.png", "Main ICO Reso.png", "Main ICO Volume.png",
    "Main KNB Cutoff.png", "Main KNB Drive.bmp", "Main KNB Dry-Wet.bmp", "Main KNB Reso.bmp",
    "Main KNB Volume.bmp", "Main KNB Vowel L.png", "Main KNB Vowel R.png", "Main LBL Drive 1Bit.png",
    "Main LBL Drive Crush.png", "Main LBL Drive Diabolic.png", "Main LBL Drive Digitize.png",
    "Main LBL Drive Hyperbolic.png", "Main LBL Drive Parabolic.png", "Main LBL Drive Sine.png",
    nullptr, "Main MNU Filter BTN Next.png", "Main MNU Filter BTN Previous.png",
    "Main MNU Filter.png", "Main MTR.png", "Main TAB EnvFlw.png", "Main TAB Lfo.png",
    "Main TAB Sequencer.png", "Main TAB Wobble.png", "MNU Drive BG.png", "MNU Drive BTN 1Bit.png",
    "MNU Drive BTN Crush.png", "MNU Drive BTN Diabolic.png", "MNU Drive BTN Digitize.png",
    "MNU Drive BTN Hyperbolic.png", "MNU Drive BTN Parabolic.png", "MNU Drive BTN Pre-Post.png",
    "MNU Drive BTN Sine.png", "MNU Filter BTN BP 2Pole.png", "MNU Filter BTN BP 2PoleSat.png",
    "MNU Filter BTN BP 4Pole.png", "MNU Filter BTN BP DiodeMS.png", "MNU Filter BTN BP LadderMG.png",
    "MNU Filter BTN HP 2Pole.png", "MNU Filter BTN HP 4Pole.png", "MNU Filter BTN HP DiodeMS.png",
    "MNU Filter BTN LP 030.png", "MNU Filter BTN LP 2Pole.png", "MNU Filter BTN LP 4Pole.png",
    "MNU Filter BTN LP 4PoleSat.png", "MNU Filter BTN LP 8Pole.png", "MNU Filter BTN LP DiodeMS.png",
    "MNU Filter BTN LP LadderMG.png", "MNU Filter BTN Spcl BandReject.png",
    "MNU Filter BTN Spcl Comb.png", "MNU Filter BTN Spcl MidBoost.png",
    "MNU Filter BTN Spcl MidClear.png", "MNU Filter BTN Spcl Notch.png",
    "MNU Filter BTN Spcl Peak.png", "MNU Filter.png", "MNU Mod BG 3 S EF.png",
    "MNU Mod BG 3 S LFO.png", "MNU Mod BG 3 S WBL.png", "MNU Mod BG 3 STP.png",
    "MNU Mod BG 4 Sources Down.png", "MNU Mod BG 4 Sources Up.png", "MNU Mod BG Midi.png",
    "MNU Mod MidiForget.png", "MNU Mod MidiLearn.png", "MOD BG.png", "MOD BTN Next.png",
    "MOD BTN Previous.png", "MOD BTN Reset.png", "MOD KNB.png", "MOD.bmp", "noknob.png", "read.png",
    "SEQ BG.png", "SEQ BTN Dir Backward.png", "SEQ BTN Dir Bidirectional.png",
    "SEQ BTN Dir Forward.png", "SEQ BTN Dir Random.png", "SEQ BTN Glide.png", "SEQ Curve Glide.png",
    "SEQ Curve Normal.png", "SEQ Tempo VAL.png", "WBL BG.png", "WBL BTN Randomize.png",
    "WBL Curve Phase.png", "WBL KNB IND Mod Mask.png", "WBL KNB IND Mod.png", "WBL KNB.png",
    "WBL Rate VAL.png", "WBL Wave 01.png", "WBL Wave 02.png", "WBL Wave 03.png", "WBL Wave 04.png",
    "WBL Wave 05.png", "WBL Wave 06.png", "WBL Wave 07.png", "WBL Wave 08.png", "WBL Wave 09.png",
    "WBL Wave 10.png", "WBL Wave 11.png", "WBL Wave 12.png", "WBL Wave All.png",
};

// The size in pixels (width, then height with every frame of a strip) of each picture as
// the editor draws it: a file may hold no larger picture. The files come from a folder
// outside the bundle; 152 pictures of the kit's largest size would take gigabytes.
struct KnownSize {
    // Sixteen bits are enough for the tallest strip listed, 29670 rows, but the type stops at
    // 32767, so a longer strip needs a wider type.
    int16_t width;
    int16_t height;
};
// Indexed like kFileNames, so an insertion or removal must be made in both tables at the same
// position. Slot 66 has no name and holds {0, 0} purely to keep the later entries aligned; addRef
// skips it before reading its size.
const KnownSize kKnownSizes[QLBitmapFactory::kCount] = {
    {560, 560}, {330, 490}, {15, 48}, {16, 32}, {16, 32}, {16, 32}, {16, 32}, {16, 32}, {1, 1}, {14, 28}, {1, 1},
    {1, 1}, {149, 98}, {150, 266}, {1, 1}, {10, 266}, {10, 5}, {10, 98}, {1, 1}, {10, 1}, {10, 5}, {12, 10},
    {10, 33}, {320, 160}, {128, 65}, {320, 120}, {16, 32}, {80, 1976}, {159, 52}, {80, 1976}, {12, 1235},
    {12, 1235}, {12, 1235}, {12, 1235}, {12, 1235}, {12, 1235}, {235, 28}, {320, 120}, {16, 32}, {16, 32},
    {16, 420}, {80, 36}, {80, 160}, {768, 8320}, {16, 11}, {32, 64}, {32, 64}, {128, 396}, {32, 4128}, {32, 4128},
    {32, 4128}, {32, 4128}, {220, 29670}, {160, 20640}, {160, 20640}, {160, 20640}, {160, 20640}, {32, 3872},
    {32, 3872}, {68, 8772}, {68, 8772}, {68, 8772}, {68, 8772}, {68, 8772}, {68, 8772}, {68, 8772}, {0, 0},
    {11, 60}, {11, 60}, {64, 660}, {11, 3840}, {30, 44}, {30, 44}, {30, 44}, {30, 44}, {162, 218}, {112, 28},
    {112, 28}, {112, 28}, {112, 28}, {112, 28}, {112, 28}, {24, 48}, {112, 28}, {84, 28}, {84, 28}, {84, 28},
    {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28},
    {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28}, {84, 28}, {214, 266}, {162, 132}, {162, 132},
    {162, 132}, {162, 132}, {198, 132}, {198, 132}, {126, 80}, {24, 48}, {24, 48}, {320, 240}, {22, 40}, {22, 40},
    {24, 48}, {30, 3870}, {321, 67}, {8, 8}, {16, 1}, {320, 120}, {16, 32}, {16, 32}, {16, 32}, {16, 32}, {16, 11},
    {16, 16383}, {16, 16383}, {25, 180}, {320, 120}, {16, 32}, {160, 26}, {41, 5289}, {41, 5289}, {81, 10449},
    {15, 252}, {20, 320}, {20, 320}, {20, 320}, {20, 320}, {20, 320}, {20, 320}, {20, 320}, {20, 320}, {20, 320},
    {20, 320}, {20, 320}, {20, 320}, {24, 384},
};

}  // namespace

// Tries three sources in order: the environment variable, the directory of the loaded module, then
// a relative path. Nothing is cached, so each new first load resolves the folder again.
std::string QLBitmapFactory::resourceFolder()
{
    const char* setting = std::getenv("VYR2_RESOURCES");
    // A variable set to the empty string counts as unset. Otherwise its value is the whole folder
    // path, with no "resources" appended.
    if (setting && *setting)
        return setting;
    Dl_info info;
    // dladdr maps an address to the binary that contains it, so passing a function of this class
    // finds the plug-in's own module rather than the host's executable.
    if (dladdr(reinterpret_cast<void*>(&QLBitmapFactory::addRef), &info) && info.dli_fname) {
        const std::string module = info.dli_fname;
        const size_t slash = module.find_last_of('/');
        // "/a/b/plug.so" gives "/a/b/resources"; a bare "plug.so" has no slash and gives
        // "./resources".
        return (slash == std::string::npos ? std::string(".") : module.substr(0, slash)) + "/resources";
    }
    // Last resort when the module can't be identified: relative to the process's current
    // directory.
    return "resources";
}

void QLBitmapFactory::addRef()
{
    // The count rises before the test, so only the call that brings it to exactly 1 goes on to
    // load. Later holders share that result, and a picture that failed is not tried again until
    // the count has returned to 0.
    if (++references != 1)
        return;
    const std::string folder = resourceFolder();
    // Must come before the loop, because the descriptions built there carry bare file names
    // without a folder.
    CBitmap::setResourceFolder(folder);
    for (int k = 0; k < kCount; ++k) {
        if (!kFileNames[k]) {
            bitmaps[k] = nullptr;
            continue;
        }
        // A refused picture leaves its slot empty, as a missing one does, and is reported.
        std::string why;
        const KnownSize& size = kKnownSizes[k];
        // The slot receives an object whether or not the picture loaded, so a non-null pointer
        // from getBmp doesn't prove there is anything to draw. The two sizes are the limits for
        // this slot.
        bitmaps[k] = new CBitmap(CResourceDescription(kFileNames[k]), size.width, size.height, &why);
        // The reason string is fresh for each slot, so one failure is not reported again for the
        // next picture. A failure doesn't stop the loop; the remaining slots still load.
        if (!why.empty())
            std::fprintf(stderr, "VYR2: the picture \"%s\" in %s was not loaded: %s\n", kFileNames[k], folder.c_str(),
                         why.c_str());
    }
}

void QLBitmapFactory::remRef()
{
    // Releasing more than was taken would free another editor's bitmaps under it.
    if (references <= 0)
        return;
    // The comparison uses the count before the decrement: from 2 it becomes 1 and returns, from 1
    // it becomes 0 and falls through to the deletion.
    if (references-- != 1)
        return;
    // Taken by reference so that the null assignment reaches the table itself and not a copy of
    // the pointer.
    for (CBitmap*& bitmap : bitmaps) {
        // Deleting the null slot of id 1066 does nothing, so it needs no special case. Pointers
        // obtained earlier from getBmp dangle from here on.
        delete bitmap;
        bitmap = nullptr;
    }
}

CBitmap* QLBitmapFactory::getBmp(int id)
{
    // Tested before the subtraction is used, since an id outside the range would index beyond the
    // array. Valid ids map to 0 through 151, for example 1066 to slot 66.
    if (id < kFirstId || id > kLastId)
        return nullptr;
    return bitmaps[id - kFirstId];
}

// Reads only the constant name table, so it works without any holder, and the returned string
// stays valid after the bitmaps are deleted.
const char* QLBitmapFactory::fileName(int id)
{
    if (id < kFirstId || id > kLastId)
        return nullptr;
    return kFileNames[id - kFirstId];
}
