#pragma once
// QLRomplerLibrary: the shared catalogue of instrument files (".qlr") in a library
// folder (named by a preference) and its direct sub-folders. The first user of an
// instrument loads it; later users share it through a reference count; the last user
// releases it at once or parks it on `garbage` until cleanup().
//
// The library owns the loaded instruments and those on `garbage`; users borrow them.
// Its destructor deletes none of them: users release theirs, the owner calls cleanup().
// One thread at a time (the user-interface thread): no locks, plain counts.
#include <string>
#include <vector>

class QLRompler;

class QLRomplerLibrary {
public:
    struct RompleNamePath {
        std::string name;  // file name without extension
        std::string path;  // sub-folder name, or "none" for the library folder itself
        QLRompler* instrument = nullptr;
        int refCount = 0;
    };

    explicit QLRomplerLibrary(const char* key);
    virtual ~QLRomplerLibrary() = default;

    // Rebuilds the catalogue unless the folder is unchanged and force is false.
    // Entries in use are kept, after the fresh ones.
    void scanLibrary(bool force);
    // Gives up current and returns the instrument named name (loading it for its
    // first user); null for an unknown name, or current itself when no entry holds it.
    QLRompler* exchange(QLRompler* current, const char* name, bool deleteNow);
    RompleNamePath* findRomplByInstance(QLRompler* instrument);
    RompleNamePath* findRomplByName(const char* name);
    void removeRef(QLRompler* instrument);
    void cleanup();

    std::string preferenceKey;
    std::string libraryFolder;
    std::vector<RompleNamePath> entries;
    std::vector<QLRompler*> garbage;
    std::string scannedFolder;
};
