#pragma once
// Shared by the browser tests: a temporary preset root with three folders of described
// presets (authors, four tags, ratings) read by the preset database, the texts the
// database makes of them, bitmap fonts of fixed glyph widths, and a python guard that
// fails (never skips) without numpy and PIL.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/presets/QLPresetStorage.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "tests/QLLib/gui/ControlTestKit.h"
#include "tests/QLLib/gui/GuiTestSupport.h"
#include "tests/QLLib/presets/PresetTestFiles.h"
#include "tests/support/TestSupport.h"

namespace browsertest {

using presettest::Words;

struct PresetSpec {
    std::string folder, file, author;
    std::string tags[4];
    int rating;
};

// Author and tags as the database upper-cases them; names are the upper-cased file names.
inline const std::vector<PresetSpec>& library()
{
    static const std::vector<PresetSpec> specs = {
        {"Bass", "deep", "anna", {"BASS", "DARK", "UNTAGGED", "UNTAGGED"}, 2},
        {"Bass", "Wobble", "BEN", {"BASS", "WOBBLE", "DARK", "UNTAGGED"}, 4},
        {"Bass", "sub", "ANNA", {"BASS", "UNTAGGED", "UNTAGGED", "UNTAGGED"}, 0},
        {"Pads", "Warm", "CARL", {"PAD", "WARM", "UNTAGGED", "UNTAGGED"}, 3},
        {"Pads", "air", "BEN", {"PAD", "DARK", "WARM", "UNTAGGED"}, 1},
        {"Pads", "Glass", "anna", {"PAD", "UNTAGGED", "UNTAGGED", "UNTAGGED"}, 2},
        {"Leads", "Acid", "CARL", {"LEAD", "ACID", "DARK", "UNTAGGED"}, 4},
        {"Leads", "saw", "DORA", {"LEAD", "UNTAGGED", "UNTAGGED", "UNTAGGED"}, 1},
    };
    return specs;
}

inline std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

// A font whose every glyph is w pixels wide and h high (no bitmap: it draws nothing).
inline std::unique_ptr<QLPictureFont> fixedFont(int w, int h = 10)
{
    auto f = std::make_unique<QLPictureFont>();
    std::fill(std::begin(f->widths), std::end(f->widths), static_cast<uint8_t>(w));
    f->height = static_cast<uint32_t>(h);
    return f;
}

class BrowserFixture : public controltest::Fixture {
protected:
    void SetUp() override
    {
        tmp = std::make_unique<testsupport::TempDir>();
        controltest::Fixture::SetUp();
        root = tmp->path() + "/presets";
        testsupport::makeDirs(root);
        setkeyvalue("presetpath0", root.c_str());
        macos::setPrintNotices(false);
        macos::clearShownBoxes();
        CNewFileSelector::clearAnswers();
    }
    void TearDown() override
    {
        controltest::Fixture::TearDown();
        storage.reset();
        macos::clearShownBoxes();
        macos::setPrintNotices(true);
        tmp.reset();
    }
    // The file image of a described preset with the given body.
    static Words presetWords(const PresetSpec& p, const Words& body)
    {
        QLPresetDescription d;
        d.author = p.author;
        d.tag1 = p.tags[0];
        d.tag2 = p.tags[1];
        d.tag3 = p.tags[2];
        d.tag4 = p.tags[3];
        d.rating = p.rating;
        d.folder = p.folder;
        return presettest::presetFile(body, &d);
    }
    std::string writePreset(const PresetSpec& p, const Words& body)
    {
        testsupport::makeDirs(root + "/" + p.folder);
        std::string path = root + "/" + p.folder + "/" + p.file + ".vyr";
        testsupport::writeFile(path, presettest::toBytes(presetWords(p, body)));
        return path;
    }
    // The text a font of 6 x 10 glyphs over controltest::indexedStrip(6, 10, 95) drew
    // from (x, y) on, n glyphs long: each glyph reads from the colour of its four corners
    // ('?' when they differ or the row under it is painted); a glyph that starts one
    // pixel off, or a background pixel left of or above the first glyph that is painted,
    // reads as misplaced.
    std::string spelled(int x, int y, size_t n)
    {
        auto ink = [this](int px, int py) { return (pixel(px, py) & 0xFFFFFFu) != 0; };
        if (ink(x - 1, y) || ink(x, y - 1))
            return "(misplaced)";
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            const int gx = x + 6 * int(i);
            const uint32_t c = pixel(gx, y);
            const bool whole =
                pixel(gx + 5, y) == c && pixel(gx, y + 9) == c && pixel(gx + 5, y + 9) == c && !ink(gx, y + 10);
            s += whole ? char(32 + ((c >> 16) & 255)) : '?';
        }
        return s;
    }
    // Writes the library (body of preset i: {i + 1, 100 + i}) and reads the database.
    void loadLibrary()
    {
        for (size_t i = 0; i < library().size(); ++i)
            writePreset(library()[i], {uint32_t(i + 1), uint32_t(100 + i)});
        loadDatabase();
    }
    void loadDatabase()
    {
        storage = std::make_unique<QLPresetStorage>();
        storage->extension = "vyr";
        storage->readDirect();
    }
    // The database's description of the library preset named file.
    const QLPresetDescription& described(const std::string& file) const
    {
        for (unsigned i = 0; i < storage->descriptionCount; ++i)
            if (storage->descriptions[i].fileName == file)
                return storage->descriptions[i];
        ADD_FAILURE() << "no preset " << file;
        return storage->descriptions[0];
    }
    const PresetSpec& specOf(unsigned preset) const
    {
        for (const PresetSpec& p : library())
            if (p.file == storage->descriptions[preset].fileName)
                return p;
        ADD_FAILURE() << "no spec for preset " << preset;
        return library()[0];
    }
    // Preset indexes of the library presets whose spec passes the test.
    template <class Pass>
    std::vector<unsigned> presetsWhere(Pass pass) const
    {
        std::vector<unsigned> out;
        for (unsigned i = 0; i < storage->descriptionCount; ++i)
            if (pass(specOf(i)))
                out.push_back(i);
        return out;
    }
    static void requirePython() { ASSERT_FALSE(guitest::pythonWithPil().empty()) << "python3 with numpy and PIL is needed"; }

    std::unique_ptr<testsupport::TempDir> tmp;
    std::string root;
    std::unique_ptr<QLPresetStorage> storage;
};

// A database in memory: one description per entry of tags (four tag texts each, folder
// and author as given), its tag and author records built the database's way.
struct MemoryPreset {
    std::string tags[4];
    std::string author = "NOAUTHOR";
    std::string folder = "Bass";
};
inline std::unique_ptr<QLPresetStorage> memoryStorage(const std::vector<MemoryPreset>& presets)
{
    auto s = std::make_unique<QLPresetStorage>();
    s->descriptions = new QLPresetDescription[presets.size() ? presets.size() : 1];
    s->descriptionCapacity = static_cast<unsigned>(presets.size() ? presets.size() : 1);
    for (size_t i = 0; i < presets.size(); ++i) {
        QLPresetDescription& d = s->descriptions[i];
        d.name = d.fileName = "P" + std::to_string(i);
        d.tag1 = presets[i].tags[0];
        d.tag2 = presets[i].tags[1];
        d.tag3 = presets[i].tags[2];
        d.tag4 = presets[i].tags[3];
        d.author = presets[i].author;
        d.folder = presets[i].folder;
        d.index = static_cast<int>(i);
    }
    s->descriptionCount = static_cast<unsigned>(presets.size());
    s->buildTagLists();
    for (unsigned i = 0; i < s->descriptionCount; ++i)
        s->sortedByName.push_back(i);
    return s;
}

inline bool hasTag(const PresetSpec& p, const std::string& t)
{
    return std::find(std::begin(p.tags), std::end(p.tags), t) != std::end(p.tags);
}

}  // namespace browsertest
