/*
 * Collects preset descriptions into one growing array and indexes them by tag and author. Records
 * arrive through addDescription, either from a scan of the preset folders or from the database
 * file, and buildTagLists then runs over the whole array. The tag, author and name lists hold
 * positions in that array, so reordering it would break them all. Editing takes a separate path:
 * updatePreset rewrites one preset file and leaves the arrays alone.
 */
#include "QLLib/presets/QLPresetStorage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/foundation/QLStreamChunk.h"

QLPresetStorage* g__storage = nullptr;

namespace {

const char* const kDatabaseName = "db.ql";

void showInvalidFormat() { QLMSGBOX("\t This is no valid %s format!", QLLIB::getApplicationName()); }

void appendSeparator(std::string& s)
{
    if (!s.empty() && s.back() != '/')
        s += '/';
}

// The preset root; false when none is set (nothing is scanned or written then).
bool presetRoot(std::string& root)
{
    char text[512];
    // An empty value counts as no root, because paths built on it would be relative to the working
    // directory.
    if (!getkeyvalue("presetpath0", text) || !text[0])
        return false;
    root = text;
    return true;
}

void upperCase(std::string& s)
{
    for (char& ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            ch = static_cast<char>(c - ('a' - 'A'));
    }
}

// One name that stays where it is put.
bool isSingleName(const std::string& s)
{
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
           s.find('\\') == std::string::npos && s.find('\0') == std::string::npos;
}

// Entries as the folder listing sees them: links are not followed.
bool isRealFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Visits every file of every sub-folder of root, both in listing order.
template <typename Visit>
void scanPresetFolders(const std::string& root, Visit visit)
{
    std::string rootPath = root;
    appendSeparator(rootPath);
    QLFileio rootList;
    int folders = 0;
    // The listing call gets a writable, zero-terminated copy of the path instead of the string's
    // own buffer.
    std::vector<char> rootBuffer(rootPath.begin(), rootPath.end());
    rootBuffer.push_back(0);
    char** folderNames = rootList.scanfolder(rootBuffer.data(), &folders);
    for (int i = 0; folderNames && i < rootList.count; ++i) {
        // Without directory flags no entry is entered as a folder; in the inner loop the same lack
        // makes every entry count as a file.
        if (!rootList.isDirectory || !rootList.isDirectory[i])
            continue;
        std::string folder = folderNames[i];
        std::string folderPath = rootPath + folder + "/";
        QLFileio folderList;
        int files = 0;
        std::vector<char> folderBuffer(folderPath.begin(), folderPath.end());
        folderBuffer.push_back(0);
        char** fileNames = folderList.scanfolder(folderBuffer.data(), &files);
        for (int j = 0; fileNames && j < folderList.count; ++j) {
            if (folderList.isDirectory && folderList.isDirectory[j])
                continue;
            std::string file = fileNames[j];
            visit(folder, file, folderPath + file);
        }
    }
}

// The name comparison of the name sort; it reaches the records through g__storage.
bool nameBefore(unsigned a, unsigned b)
{
    // The comparison is bytewise and exact. It ignores ASCII case only because readDirect stores
    // its names upper-cased.
    return g__storage->descriptions[a].name < g__storage->descriptions[b].name;
}

}  // namespace

// The cast address is just a marker for "no preset": no description lies there, so compare the
// pointer with the storage before using it.
QLPresetStorage::QLPresetStorage() : currentDescription(reinterpret_cast<QLPresetDescription*>(this)) {}

QLPresetStorage::~QLPresetStorage()
{
    // Another storage may have run readDirect since; its pointer must survive this destructor.
    if (g__storage == this)
        g__storage = nullptr;
    delete[] descriptions;
    delete[] tags;
    delete[] authors;
}

// Capacity starts at 128 and doubles, so the 129th record moves all of them into an array of 256.
// Pointers and references into descriptions are invalid after such a move, and d must therefore
// not refer to an element of the array.
void QLPresetStorage::addDescription(const QLPresetDescription& d)
{
    if (descriptionCount == descriptionCapacity) {
        unsigned capacity = descriptionCapacity ? descriptionCapacity * 2u : 128u;
        QLPresetDescription* grown = new QLPresetDescription[capacity];
        for (unsigned i = 0; i < descriptionCount; ++i)
            grown[i] = descriptions[i];
        delete[] descriptions;
        descriptions = grown;
        descriptionCapacity = capacity;
    }
    descriptions[descriptionCount] = d;
    descriptions[descriptionCount].index = static_cast<int>(descriptionCount);
    ++descriptionCount;
}

// Nothing is cleared first: records and list entries are added to whatever the storage already
// holds.
void QLPresetStorage::readDirect()
{
    std::string root;
    if (presetRoot(root)) {
        scanPresetFolders(root, [this](const std::string& folder, const std::string& file, const std::string& path) {
            QLStreamChunk chunk;
            chunk.openRead(path.c_str());
            if (!chunk.file.isOpen())
                return;
            QLPresetDescription d;
            // Reading starts right behind the file header, where the description lies if the
            // format id announces one. Plain chunk files get placeholder texts, and other files
            // are passed over silently.
            if (chunk.formatId == QLChunk::kChunkFileWithDescriptionId) {
                d.getFromChunk(chunk);
            } else if (chunk.formatId == QLChunk::kChunkFileId) {
                d.author = "NOAUTHOR";
                d.tag1 = d.tag2 = d.tag3 = d.tag4 = "UNTAGGED";
                d.rating = 0;
            } else {
                return;
            }
            // Where the file lies wins over what its description says.
            d.folder = folder;
            d.fileName = getFileNameWithoutExtension(file);
            // Only the display name is upper-cased; fileName keeps its case because paths are
            // built from it.
            std::string upper = file;
            upperCase(upper);
            d.name = getFileNameWithoutExtension(upper);
            addDescription(d);
        });
    }
    buildTagLists();

    // Must be set before the sort, since nameBefore finds the descriptions through this pointer.
    g__storage = this;
    for (unsigned i = 0; i < descriptionCount; ++i)
        sortedByName.push_back(i);
    std::sort(sortedByName.begin(), sortedByName.end(), nameBefore);
}

void QLPresetStorage::createDatabaseFile()
{
    std::string root;
    if (!presetRoot(root))
        return;
    std::string dbPath = root;
    appendSeparator(dbPath);
    // The database lies directly in the root, and the scan visits only files inside sub-folders,
    // so it never lists itself.
    dbPath += kDatabaseName;
    QLStreamChunk db;
    db.openWrite(dbPath.c_str());
    if (!db.file.isOpen())
        return;
    db.addInt(1);

    static const char* const kMoods[4] = {"Grob", "Nice", "Komisch", "Fett"};
    scanPresetFolders(root, [&db](const std::string& folder, const std::string& file, const std::string& path) {
        QLStreamChunk chunk;
        chunk.openRead(path.c_str());
        if (!chunk.file.isOpen())
            return;
        QLPresetDescription d;
        if (chunk.formatId == QLChunk::kChunkFileWithDescriptionId) {
            d.getFromChunk(chunk);
            // The name keeps its extension here, because readDatabaseFile looks for the preset
            // file under exactly this name.
            d.name = file;
        } else if (chunk.formatId == QLChunk::kChunkFileId) {
            d.name = file;
            d.author = "Quarnelight";
            d.tag1 = folder;
            d.tag2.clear();
            // Truncation turns 0.5 into 1 (1.65) and 0.95 into 3 (3.135). The clamp keeps the
            // index inside the four entries whatever the random value is.
            int pick = static_cast<int>(3.3 * QLLIB::getRandValue(0));
            d.tag3 = kMoods[pick < 0 ? 0 : (pick > 3 ? 3 : pick)];
            d.rating = 0;
        } else {
            showInvalidFormat();
            return;
        }
        // Field order is the file format: readDatabaseFile reads the same sequence back, so change
        // both together.
        db.addInt(static_cast<int>(kRecordMarker));
        db.addString(d.name.c_str());
        db.addString(folder.c_str());
        db.addString(d.author.c_str());
        db.addString(d.tag1.c_str());
        db.addString(d.tag2.c_str());
        db.addString(d.tag3.c_str());
        db.addString(d.tag4.c_str());
        db.addInt(d.rating);
    });

    db.addInt(static_cast<int>(kEndMarker));
    db.close();
}

void QLPresetStorage::readDatabaseFile()
{
    std::string root;
    if (presetRoot(root)) {
        std::string rootPath = root;
        appendSeparator(rootPath);
        std::string dbPath = rootPath + kDatabaseName;
        QLStreamChunk db;
        db.openRead(dbPath.c_str());
        bool go = db.file.isOpen();
        if (go && db.formatId != QLChunk::kChunkFileId) {
            if (db.formatId != QLChunk::kChunkFileWithDescriptionId)
                showInvalidFormat();
            go = false;
        }
        if (go) {
            db.getInt();  // the word 1
            // A file that ends before its end marker simply ends the list; a record
            // cut short by the end of the file is dropped.
            while (db.file.remaining() >= 4 && !db.failed) {
                // Any word other than the end marker starts a record; the record marker itself is
                // not checked.
                if (static_cast<uint32_t>(db.getInt()) == kEndMarker)
                    break;
                QLPresetDescription d;
                db.getString(d.name);
                db.getString(d.folder);
                db.getString(d.author);
                db.getString(d.tag1);
                db.getString(d.tag2);
                db.getString(d.tag3);
                db.getString(d.tag4);
                db.getInt(d.rating);
                if (db.failed)
                    break;
                // The folder must be one existing folder below the root.
                if (!isSingleName(d.folder) || !isRealFolder(rootPath + d.folder))
                    continue;
                // The file stores no file name; the listed name finds the preset
                // file again when it is still there.
                if (isSingleName(d.name) && isRegularFile(rootPath + d.folder + "/" + d.name))
                    d.fileName = getFileNameWithoutExtension(d.name);
                addDescription(d);
            }
        }
    }
    // Runs even when no file could be read. sortedByName and g__storage are left as they are,
    // unlike in readDirect.
    buildTagLists();
}

// Keeps everything behind the old description and replaces only the header and the description.
// The whole old file has to be in memory before the same path is opened for writing.
void QLPresetStorage::updatePreset(QLPresetDescription* description)
{
    if (!description)
        return;
    std::string root;
    if (!presetRoot(root))
        return;
    // Only an existing preset file directly inside a folder of the root (or the
    // root itself) is rewritten.
    std::string path = root;
    appendSeparator(path);
    if (!description->folder.empty()) {
        if (!isSingleName(description->folder) || !isRealFolder(path + description->folder))
            return;
        path += description->folder;
        appendSeparator(path);
    }
    std::string file = description->fileName;
    // With the extension "abc", "pad" becomes "pad.abc" while "pad.abc" stays as it is.
    if (!extension.empty() && !(file.size() >= extension.size() &&
                                file.compare(file.size() - extension.size(), extension.size(), extension) == 0)) {
        file += '.';
        file += extension;
    }
    // Both forms are tested because the extension can hide a bad name: an empty fileName would
    // turn into ".abc", which passes on its own.
    if (!isSingleName(description->fileName) || !isSingleName(file))
        return;
    path += file;
    if (!isRegularFile(path))
        return;

    int length = QLFileio::getFileSizeInBytes(path.c_str());
    if (length <= 0)
        return;
    // Rounds up to whole words: 10 bytes need 3 words, and the zeroed block leaves the 2 spare
    // bytes at 0.
    uint32_t words = static_cast<uint32_t>((static_cast<uint64_t>(length) + 3u) / 4u);
    uint32_t* block = new (std::nothrow) uint32_t[words]();
    if (!block)
        return;
    if (!QLFileio::readfrompath(path.c_str(), block, length)) {
        // Freed by hand because the block is not yet attached to the chunk; the returns after
        // attach leave it to old.
        delete[] block;
        return;
    }
    QLChunk old;
    old.attach(block, words);
    old.countOnly = 0;
    old.readHeader();
    if (old.formatId == QLChunk::kChunkFileWithDescriptionId) {
        // The result is thrown away. Parsing is the way to move the position past the old
        // description, whose length depends on its version and strings.
        QLPresetDescription scratch;
        scratch.getFromChunk(old);
    } else if (old.formatId != QLChunk::kChunkFileId) {
        showInvalidFormat();
        return;
    }
    // The rest of the old file up to its size word, never past the bytes read.
    uint64_t endByte = std::min<uint64_t>(static_cast<uint64_t>(old.size) * 4u, static_cast<uint64_t>(length));
    // Positions and sizes count words, the copy counts bytes. With position 20, size word 100 and
    // a file of 390 bytes, the copy runs from byte 80 to 390, thus 310 bytes.
    uint64_t startByte = static_cast<uint64_t>(old.position) * 4u;
    // The comparison comes first because an unsigned difference would wrap to a huge count when
    // the description reaches past the end.
    uint64_t restBytes = endByte > startByte ? endByte - startByte : 0u;

    QLStreamChunk out;
    out.openWrite(path.c_str());
    if (!out.file.isOpen())
        return;
    // Back to the start, so that the header announcing a description is the first thing in the
    // file.
    out.file.rewind();
    out.writeHeader(true);
    description->addToChunk(out);
    if (restBytes)
        out.writeBytes(reinterpret_cast<const unsigned char*>(old.data) + startByte, static_cast<unsigned>(restBytes));
    out.close();
}

// Tags match only when their bytes are equal, and null is treated as the empty tag. The result is
// 0 both when the preset joins an existing record and when it was already listed there.
int QLPresetStorage::addTagToList(unsigned preset, const char* tag, bool sort)
{
    const char* text = tag ? tag : "";
    for (unsigned i = 0; i < tagCount; ++i) {
        if (tags[i].text == text) {
            std::vector<unsigned>& list = tags[i].presets;
            if (std::find(list.begin(), list.end(), preset) != list.end())
                return 0;
            list.push_back(preset);
            if (sort)
                std::sort(list.begin(), list.end());
            return 0;
        }
    }
    // The array always has exactly tagCount elements, so each new tag reallocates it and
    // invalidates pointers to the records. Moving hands the index lists over without copying them.
    QLTagRecord* grown = new QLTagRecord[tagCount + 1u];
    for (unsigned i = 0; i < tagCount; ++i)
        grown[i] = std::move(tags[i]);
    grown[tagCount].text = text;
    grown[tagCount].presets.assign(1, preset);
    grown[tagCount].extra = 0;
    delete[] tags;
    tags = grown;
    ++tagCount;
    return 1;
}

// Does not look for duplicates as addTagToList does: a preset has one author, and buildTagLists
// passes each preset once per run.
void QLPresetStorage::addAuthor(unsigned preset, const std::string& author)
{
    for (unsigned i = 0; i < authorCount; ++i) {
        if (authors[i].text == author) {
            authors[i].presets.push_back(preset);
            return;
        }
    }
    if (authorCount >= authorCapacity) {
        // Grows in steps of nine: 9 records, then 18, then 27.
        unsigned capacity = authorCount + 9u;
        QLTagRecord* grown = new QLTagRecord[capacity];
        for (unsigned i = 0; i < authorCount; ++i)
            grown[i] = std::move(authors[i]);
        delete[] authors;
        authors = grown;
        authorCapacity = capacity;
    }
    authors[authorCount].text = author;
    authors[authorCount].presets.assign(1, preset);
    authors[authorCount].extra = 0;
    ++authorCount;
}

void QLPresetStorage::buildTagLists()
{
    for (unsigned i = 0; i < descriptionCount; ++i) {
        const QLPresetDescription& d = descriptions[i];
        // Sorting is not requested because i rises, so a list built from nothing is already in
        // ascending order.
        addTagToList(i, d.tag1.c_str(), false);
        if (d.tag2 != d.tag1)
            addTagToList(i, d.tag2.c_str(), false);
        if (d.tag3 != d.tag1 && d.tag3 != d.tag2)
            addTagToList(i, d.tag3.c_str(), false);
        // Each tag is compared with those before it, so a repeated text costs no second search.
        // Tags A, B, A and an empty one list the preset once under A, once under B and once under
        // the empty text.
        if (d.tag4 != d.tag1 && d.tag4 != d.tag2 && d.tag4 != d.tag3)
            addTagToList(i, d.tag4.c_str(), false);
        addAuthor(i, d.author);
    }
}
