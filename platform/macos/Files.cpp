/*
 * Keeps an in-memory catalog of volumes and folders and fills file specifications. Volumes are
 * added first, then folders beneath a known parent, and a path can be resolved by asking
 * catalogFolderInfo for parent after parent until fsRtParID comes back. The catalog functions
 * share one table and hold its lock for the whole call.
 */
#include "platform/macos/Files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

struct Folder {
    std::string name;
    int32_t parent;
};

struct Catalog {
    std::mutex lock;
    std::map<int16_t, std::string> volumes;
    // Keyed by volume and folder id together, so an id looked up with the wrong volume is not
    // found. Root folders have no entry here; they exist through their volume.
    std::map<std::pair<int16_t, int32_t>, Folder> folders;
    int16_t nextVolume = -1;
    int32_t nextFolder = fsRtDirID + 1;
};

Catalog& catalog()
{
    static Catalog c;
    return c;
}

}  // namespace

void FSMakeSpec(int16_t vRefNum, int32_t parID, const std::string& name, FSSpec* spec)
{
    spec->vRefNum = vRefNum;
    spec->parID = parID;
    // One of the 64 bytes is the length, leaving 63 for text. "Docs" is stored as 4 followed by
    // its four characters, with no terminator, and the bytes after them are left as they were.
    const size_t n = std::min<size_t>(name.size(), sizeof spec->name - 1);
    spec->name[0] = (unsigned char)n;
    std::memcpy(spec->name + 1, name.data(), n);
}

namespace macos {

int16_t catalogAddVolume(const std::string& name)
{
    Catalog& c = catalog();
    std::lock_guard<std::mutex> hold(c.lock);
    const int16_t ref = c.nextVolume--;
    c.volumes[ref] = name;
    return ref;
}

int32_t catalogAddFolder(int16_t vRefNum, int32_t parentDirID, const std::string& name)
{
    Catalog& c = catalog();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.volumes.count(vRefNum))
        return 0;
    if (parentDirID != fsRtDirID && !c.folders.count({vRefNum, parentDirID}))
        return 0;
    // Names are not compared, so adding the same name twice gives two folders with different ids.
    const int32_t id = c.nextFolder++;
    c.folders[{vRefNum, id}] = Folder{name, parentDirID};
    return id;
}

OSErr catalogFolderInfo(int16_t vRefNum, int32_t dirID, std::string* name, int32_t* parentDirID)
{
    Catalog& c = catalog();
    std::lock_guard<std::mutex> hold(c.lock);
    auto vol = c.volumes.find(vRefNum);
    if (vol == c.volumes.end())
        return nsvErr;
    // The root has to be answered before the folder lookup, which would not find it. The parent
    // pointer is written unconditionally on success and must not be null; on an error neither
    // output is touched.
    if (dirID == fsRtDirID) {
        if (name)
            *name = vol->second;
        *parentDirID = fsRtParID;
        return noErr;
    }
    auto f = c.folders.find({vRefNum, dirID});
    if (f == c.folders.end())
        return dirNFErr;
    if (name)
        *name = f->second.name;
    *parentDirID = f->second.parent;
    return noErr;
}

OSErr catalogSetParent(int16_t vRefNum, int32_t dirID, int32_t parentDirID)
{
    Catalog& c = catalog();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.volumes.count(vRefNum))
        return nsvErr;
    auto f = c.folders.find({vRefNum, dirID});
    if (f == c.folders.end())
        return dirNFErr;
    // Loops become possible here, so code that climbs from parent to parent needs its own stopping
    // rule.
    f->second.parent = parentDirID;
    return noErr;
}

void catalogClear()
{
    Catalog& c = catalog();
    std::lock_guard<std::mutex> hold(c.lock);
    // The id counters carry on, so references from before the clear do not come to name new
    // entries.
    c.volumes.clear();
    c.folders.clear();
}

}  // namespace macos
