#pragma once
// The editor's bitmaps: one process-wide table of 152 slots (ids 1000..1151), loaded from
// their files when the first editor opens and deleted when the last one closes, so that
// every instance of the plug-in draws from one copy.
//
// Files are looked up by name in the folder "resources" beside the module that holds this
// code (the plug-in bundle), or in the folder the environment variable VYR2_RESOURCES
// names. A missing file gives an empty (0 x 0) bitmap in its slot.
//
// UI thread only (editor open, close and drawing).
#include <cstdint>
#include <string>

class CBitmap;

class QLBitmapFactory {
public:
    static constexpr int kFirstId = 1000;
    static constexpr int kLastId = 1151;
    static constexpr int kCount = kLastId - kFirstId + 1;

    QLBitmapFactory() = delete;

    // Counts one more holder; the first one loads every slot in id order.
    static void addRef();
    // Counts one holder less; the last one deletes every bitmap and empties every slot.
    static void remRef();
    // The bitmap of id, null outside 1000..1151 or while not loaded.
    static CBitmap* getBmp(int id);
    // The file name of id, null where there is none (1066, or outside the table).
    static const char* fileName(int id);
    // Where the files are looked up.
    static std::string resourceFolder();

    static CBitmap* bitmaps[kCount];
    static int32_t references;
};
