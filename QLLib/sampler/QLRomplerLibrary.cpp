/*
 * Keeps a catalogue of instrument files and lets several users share one loaded instrument.
 * scanLibrary fills entries from the preference folder; exchange then swaps a user's instrument
 * for another by name, loading it on first use and counting its users, while removeRef only gives
 * one up. Both find functions return pointers into entries, so a pointer must not be held across a
 * scan, which rebuilds the vector.
 */
#include "QLLib/sampler/QLRomplerLibrary.h"

#include <cstring>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/sampler/QLRompler.h"

namespace {

// Longer than two characters and ending in the last two letters of ".qlr".
bool isInstrumentFile(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 2 && name[n - 2] == 'l' && name[n - 1] == 'r';
}

}  // namespace

QLRomplerLibrary::QLRomplerLibrary(const char* key) : preferenceKey(key ? key : "") {}

void QLRomplerLibrary::scanLibrary(bool force)
{
    std::vector<RompleNamePath> kept;
    // Entries in use are copied before entries is cleared: their instrument pointers and counts
    // are what removeRef and exchange need to find a borrowed instrument after a rescan.
    for (const RompleNamePath& e : entries)
        if (e.refCount != 0)
            kept.push_back(e);
    char value[512] = {};
    getkeyvalue(preferenceKey.c_str(), value);
    std::string folder = value;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!force && folder == scannedFolder)
        return;
    entries.clear();
    libraryFolder = folder;

    QLFileio listing;
    int count = 0;
    std::vector<char> dir(folder.begin(), folder.end());
    dir.push_back(0);
    char** names = listing.scanfolder(dir.data(), &count);
    for (int i = 0; names && i < count; ++i) {
        if (listing.isDirectory && listing.isDirectory[i]) {
            std::string sub = folder + names[i];
            if (sub.empty() || sub.back() != '/')
                sub += '/';
            std::vector<std::string> files;
            int n = 0;
            // A second QLFileio does the inner scan, so the isDirectory table of listing, which
            // the outer loop is still reading, stays untouched.
            QLFileio inner;
            std::vector<char> subText(sub.begin(), sub.end());
            subText.push_back(0);
            inner.scandir(subText.data(), &n, &files);
            for (const std::string& f : files)
                if (isInstrumentFile(f.c_str()))
                    entries.push_back({getFileNameWithoutExtension(f), names[i], nullptr, 0});
        } else if (isInstrumentFile(names[i])) {
            entries.push_back({getFileNameWithoutExtension(names[i]), "none", nullptr, 0});
        }
    }
    scannedFolder = folder;
    entries.insert(entries.end(), kept.begin(), kept.end());
}

QLRomplerLibrary::RompleNamePath* QLRomplerLibrary::findRomplByInstance(QLRompler* instrument)
{
    for (RompleNamePath& e : entries)
        if (e.instrument == instrument)
            return &e;
    return nullptr;
}

QLRomplerLibrary::RompleNamePath* QLRomplerLibrary::findRomplByName(const char* name)
{
    if (!name)
        return nullptr;
    for (RompleNamePath& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

void QLRomplerLibrary::removeRef(QLRompler* instrument)
{
    // Entries not yet loaded hold a null instrument, so searching for null would match the first
    // of them; exchange guards its own search in the same way.
    if (!instrument)
        return;
    RompleNamePath* e = findRomplByInstance(instrument);
    if (!e)
        return;
    if (--e->refCount <= 0) {
        e->refCount = 0;
        delete e->instrument;
        e->instrument = nullptr;
    }
}

void QLRomplerLibrary::cleanup()
{
    for (QLRompler* r : garbage)
        delete r;
    garbage.clear();
}

QLRompler* QLRomplerLibrary::exchange(QLRompler* current, const char* name, bool deleteNow)
{
    RompleNamePath* old = current ? findRomplByInstance(current) : nullptr;
    RompleNamePath* wanted = findRomplByName(name);
    // This also holds when both are null: with an unknown name and a current that no entry holds,
    // current comes back and no count changes.
    if (wanted == old)
        return current;
    if (old && --old->refCount <= 0) {
        old->refCount = 0;
        if (deleteNow)
            delete old->instrument;
        else
            garbage.push_back(old->instrument);
        old->instrument = nullptr;
    }
    if (!wanted)
        return nullptr;
    if (wanted->instrument) {
        ++wanted->refCount;
        return wanted->instrument;
    }
    // With libraryFolder "/lib/", path "Bass" and name "Deep" the file loaded is
    // "/lib/Bass/Deep.qlr"; path "none" leaves the sub-folder out.
    wanted->instrument = new QLRompler();
    std::string path = libraryFolder;
    if (wanted->path != "none")
        path += wanted->path;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += wanted->name + ".qlr";
    wanted->instrument->loadQLRom(path.c_str());
    // loadQLRom returns no result, so the entry keeps its instrument with a count of 1 even if the
    // file could not be read.
    wanted->refCount = 1;
    return wanted->instrument;
}
