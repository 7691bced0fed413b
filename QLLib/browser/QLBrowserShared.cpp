/*
 * Turns names, mouse positions, scroll values and files into what the browser panels need. The row
 * functions are plain arithmetic on 14-pixel rows and keep no state. Loading a preset takes three
 * steps: presetFilePath() builds and checks the path, readWholeFile() returns a word block the
 * caller owns, and fillSlot() takes that block over whether or not it accepts the contents.
 * tagFilter() reads selection flags kept in the storage and may clear some of them, so it is not a
 * pure query.
 */
#include "QLLib/browser/QLBrowserShared.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "QLLib/browser/QLPresetResultList.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLControl.h"
#include "QLLib/gui/QLEditorBase.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/presets/QLMidiPrgList.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "QLLib/presets/QLPresetStorage.h"

namespace qlbrowser {

std::string shownName(const std::string& name)
{
    size_t start = name.find_last_of("/\\");
    start = start == std::string::npos ? 0 : start + 1;
    // An empty name, or one that ends in a separator such as "Bank/", has nothing left to show.
    if (start >= name.size())
        return std::string();
    // The search starts at the second character so that a leading dot stays: "Bank/.init.abc"
    // shows as ".init".
    size_t dot = name.find('.', start + 1);
    return name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

int firstRow(float rel, int count, int rows)
{
    // With 100 entries, 20 rows and rel 0.5 the span is 80 and the first row 40; at rel 1 it is
    // 80, which still fills the view.
    int span = count - rows;
    if (span <= 0)
        return 0;
    int first = truncSat(rel * static_cast<float>(span));
    return first < 0 ? 0 : first;
}

int64_t hitRow(const CRect& rect, const CPoint& where, int64_t rowLimit)
{
    if (where.x < rect.left || where.x > rect.right || where.y < rect.top)
        return -1;
    // The subtraction is done in 64 bits so that far apart coordinates cannot overflow. A point 28
    // pixels down gives k = 2 without remainder and so becomes row 1, while the top edge itself
    // stays row 0.
    int64_t dy = int64_t(where.y) - rect.top;
    int64_t k = dy / kRowHeight;
    if (k > 0 && dy % kRowHeight == 0)
        --k;  // a border belongs to the upper row
    return k < rowLimit ? k : -1;
}

float wheelPosition(int first, float distance, long buttons, float span)
{
    // A positive distance moves towards the start: from row 10 over a span of 50, distance 1 gives
    // 9 / 50 = 0.18, and with the control key 10 - 20 ends at 0.
    int step = (buttons & kControl) ? truncSat(distance * 20.0f) : truncSat(distance);
    int64_t n = int64_t(first) - step;
    // Written as a negated comparison so that a NaN span is caught along with zero and negative
    // ones before the division.
    if (n <= 0 || !(span > 0.0f))
        return 0.0f;
    if (static_cast<float>(n) > span)
        n = truncSat(span);
    float pos = static_cast<float>(n) / span;
    return pos > 1.0f ? 1.0f : pos;
}

void drawStripe(CDrawContext* context, CBitmap* bitmap, CCoord left, CCoord right, CCoord top, CCoord bottom)
{
    // A bitmap without width would never advance x, and the loop below would not end.
    if (!bitmap || bitmap->getWidth() <= 0)
        return;
    for (CCoord x = left; x < right; x += bitmap->getWidth())
        bitmap->draw(context, CRect(x, top, std::min<CCoord>(x + bitmap->getWidth(), right), bottom), CPoint(0, 0));
}

namespace {

bool isSingleName(const std::string& s)
{
    // An embedded NUL is refused because c_str() would end the path there, and the name opened
    // would not be the name checked.
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
           s.find('\\') == std::string::npos && s.find('\0') == std::string::npos;
}

void appendSeparator(std::string& s)
{
    if (!s.empty() && s.back() != '/')
        s += '/';
}

}  // namespace

bool presetFilePath(const QLPresetStorage& storage, const QLPresetDescription& d, std::string& path)
{
    char root[512] = {0};
    if (!getkeyvalue("presetpath0", root) || !root[0])
        return false;
    path = root;
    appendSeparator(path);
    if (!d.folder.empty()) {
        if (!isSingleName(d.folder))
            return false;
        path += d.folder;
        struct stat st;
        // lstat() examines the entry itself, so a link to a directory fails S_ISDIR instead of
        // being followed.
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        appendSeparator(path);
    }
    std::string file = d.fileName;
    const std::string& ext = storage.extension;
    // With the extension "abc", "Pad" becomes "Pad.abc", while "Pad.abc" is kept as it is.
    if (!ext.empty() &&
        !(file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0)) {
        file += '.';
        file += ext;
    }
    // The bare name is tested as well as the finished one: ".." would turn into "...abc", which
    // passes on its own.
    if (!isSingleName(d.fileName) || !isSingleName(file))
        return false;
    path += file;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint32_t* readWholeFile(const std::string& path, uint32_t* words, long bytesAtLeast)
{
    *words = 0;
    if (path.size() < 2)
        return nullptr;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    long length = 0;
    if (std::fseek(f, 0, SEEK_END) == 0)
        length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // A failed seek leaves length at 0 and ends here too. The upper bound keeps the rounded-up
    // word count within 32 bits.
    if (length <= 0 || length < bytesAtLeast || static_cast<uint64_t>(length) / 4u >= 0xFFFFFFFFu) {
        std::fclose(f);
        return nullptr;
    }
    // Rounds up, so 10 bytes take 3 words; the zero-initialised block leaves the two spare bytes
    // at 0.
    uint32_t count = static_cast<uint32_t>((static_cast<uint64_t>(length) + 3u) / 4u);
    uint32_t* block = new (std::nothrow) uint32_t[count]();
    if (!block) {
        std::fclose(f);
        return nullptr;
    }
    size_t got = std::fread(block, 1, static_cast<size_t>(length), f);
    std::fclose(f);
    // A read that stops early is accepted if it still delivers bytesAtLeast, and the word count
    // then follows what was read, not the file length.
    if (got < static_cast<size_t>(bytesAtLeast)) {
        delete[] block;
        return nullptr;
    }
    *words = static_cast<uint32_t>((static_cast<uint64_t>(got) + 3u) / 4u);
    return block;
}

bool fillSlot(QLMidiPrgSlot& slot, uint32_t* words, uint32_t count, const std::string& name)
{
    QLChunk image;
    image.attach(words, count);
    image.countOnly = 0;
    image.readHeader();
    if (image.formatId != QLChunk::kChunkFileId && image.formatId != QLChunk::kChunkFileWithDescriptionId)
        return false;  // the image is freed with the local chunk
    image.failed = 0;
    if (image.size > image.heldWords)
        image.size = image.heldWords;
    slot.words = std::move(image);
    slot.name = name;
    return true;
}

int tagFilter(QLPresetStorage& storage, std::vector<unsigned>& result)
{
    int selected = 0;
    result.clear();
    for (unsigned i = 0; i < storage.tagCount; ++i) {
        QLTagRecord& r = storage.tags[i];
        if (!r.extra)
            continue;
        if (r.presets.empty()) {
            r.extra = 0;
            continue;
        }
        // The first selected tag supplies the starting list and later ones narrow it: {2, 5, 9}
        // with {5, 9, 12} leaves {5, 9}. The count goes on rising when the list becomes empty, so
        // a caller can tell "no match" from "no filter".
        if (++selected == 1) {
            result = r.presets;
        } else {
            std::vector<unsigned> both;
            resultInBoth(result, r.presets, both);
            result.swap(both);
        }
    }
    return selected;
}

void showInvalidFormat() { QLMSGBOX("\t This is no valid %s format!", QLLIB::getApplicationName()); }

void releaseKeyGrab(CView* view)
{
    if (auto* editor = dynamic_cast<QLEditorBase*>(view ? view->getEditor() : nullptr))
        editor->grabAllKeys = false;
}

bool menuChoice(QLOptionMenu* menu, std::string& text)
{
    if (!menu)
        return false;
    if (menu->getNbEntries() == 0) {
        menu->getCurrent(nullptr, true);
        text = "Empty";
        return true;
    }
    int index = menu->getCurrent(nullptr, true);
    const char* entry = index >= 0 ? menu->entryText(index) : nullptr;
    if (!entry)
        return false;
    text = entry;
    return true;
}

}  // namespace qlbrowser
