// The preset browser on a temporary preset root: what it lists and in which order, how it
// draws its rows, previous, next and random across folders, init, save, following the
// plug-in object, long paths and a missing root.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/presets/QLChunkBankManager.h"
#include "platform/macos/CFPreferences.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "plugin/editor/QLVYR2Browser.h"
#include "tests/plugin/editor/EditorTestSupport.h"

using namespace edtest;

namespace {

// The bytes of a preset file whose cutoff stands at the given value, made once by a
// plug-in object of its own.
const std::vector<unsigned char>& presetBytes(float cutoff)
{
    static std::map<float, std::vector<unsigned char>> made;
    auto found = made.find(cutoff);
    if (found != made.end())
        return found->second;
    testsupport::TempDir scratch;
    QLZarOvodiv maker(hostCallback, false);
    maker.setParameter(1, cutoff);
    std::string file = scratch.file("made.vyr");
    std::vector<char> path(file.begin(), file.end());
    path.push_back(0);
    char extension[] = "vyr";
    char type[] = "VYR2";
    EXPECT_EQ(maker.save(path.data(), 0, extension, type, nullptr), 1);
    return made[cutoff] = testsupport::readFile(file);
}

// The names find lists in folder, in its order: folders or regular files whose names do
// not begin with a dot.
std::vector<std::string> findNames(const std::string& folder, const char* type)
{
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"find", folder, "-mindepth", "1", "-maxdepth", "1", "-type", type, "!",
                                       "-name", ".*", "-printf", "%f\\n"},
                                      &out),
              0);
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}

class EditorBrowser : public EditorTest {
protected:
    static void SetUpTestSuite() { QLBitmapFactory::addRef(); }
    static void TearDownTestSuite() { QLBitmapFactory::remRef(); }
    // Each test lays out its preset root first, then starts the plug-in object.
    void SetUp() override { root = temp.path() + "/Presets"; }
    // The preferences of a user who has used the plug-in before; beforeOpen runs between
    // the plug-in object's construction and the window's opening.
    void start(const std::function<void()>& beforeOpen = {})
    {
        QLRegistry prefs("VYR2");
        prefs.setkeyvalue("firstuse", 1);
        prefs.setkeyvalue("presetpath0", root.c_str());
        EditorTest::SetUp();
        if (beforeOpen)
            beforeOpen();
        openWindow();
        b = browserOf(frame());
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override
    {
        if (ed)
            ed->close();
        EditorTest::TearDown();
    }

    void preset(const std::string& folder, const std::string& file, float cutoff = 0.5f)
    {
        testsupport::makeDirs(root + "/" + folder);
        testsupport::writeFile(root + "/" + folder + "/" + file, presetBytes(cutoff));
    }
    const std::vector<std::string>& folders() const { return b->folderList->detail->entries; }
    const std::vector<std::string>& presets() const { return b->presetList->detail->entries; }
    void press(int tag)
    {
        const CRect r = b->getControlByTag(tag)->getViewSize();
        click(int(r.left + r.right) / 2, int(r.top + r.bottom) / 2);
    }
    // A click on row index of a list (which must be in view).
    void clickRow(QLListView* list, int index)
    {
        const int row = index - list->detail->firstVisible();
        ASSERT_GE(row, 0);
        ASSERT_LT(row, list->detail->visibleRows);
        const CRect r = list->getViewSize();
        click(int(r.left) + 40, int(r.top) + 14 * row + 7);
    }
    int folderIndex(const std::string& name) const
    {
        auto at = std::find(folders().begin(), folders().end(), name);
        return at == folders().end() ? -1 : int(at - folders().begin());
    }
    // The browser shows what the plug-in object holds.
    void expectShown(const std::string& folder, const std::string& name)
    {
        EXPECT_EQ(z->programName, name);
        EXPECT_EQ(getFolderName(z->presetPath), folder);
        ASSERT_EQ(b->folderList->selected, folderIndex(folder)) << name;
        ASSERT_LT(unsigned(b->presetList->selected), presets().size()) << name;
        EXPECT_EQ(presets()[size_t(b->presetList->selected)], name);
    }

    std::string root;
    QLVYR2Browser* b = nullptr;
};

// Folders and presets appear as the directory lists them (find's order), without dot
// names, links or files of another extension; the plug-in object's banks come in the
// same order, so a folder's row is its bank.
TEST_F(EditorBrowser, ListsFollowTheDirectoryAndTheExtension)
{
    for (const char* name : {"Pads", "Bass", "Lead", "Keys", "Drums", "FX"})
        testsupport::makeDirs(root + "/" + name);
    testsupport::makeDirs(root + "/.hidden");
    ASSERT_EQ(symlink((root + "/Bass").c_str(), (root + "/Linked").c_str()), 0);
    preset("", "loose.vyr");
    for (const char* name : {"Deep", "Acid", "Zap", "Moog", "Sub", "Reese", "Growl", "Funkyvyr", "Wob"})
        preset("Bass", std::string(name) + ".vyr");
    for (const char* name : {"x.VYR", "y.vyr.bak", ".dot.vyr", "abcvyr", "vyr", "notes.txt"})
        testsupport::writeFile(root + "/Bass/" + name, "not a preset");
    ASSERT_EQ(symlink((root + "/Bass/Deep.vyr").c_str(), (root + "/Bass/link.vyr").c_str()), 0);
    testsupport::makeDirs(root + "/Bass/sub.vyr");
    preset("Lead", "Saw.vyr");
    start();

    const std::vector<std::string> expectedFolders = findNames(root, "d");
    EXPECT_EQ(folders(), expectedFolders);
    EXPECT_EQ(folders().size(), 6u);
    ASSERT_EQ(z->bankManager->bankCount, int(expectedFolders.size()));
    for (size_t i = 0; i < expectedFolders.size(); ++i)
        EXPECT_EQ(z->bankManager->banks[i].name, expectedFolders[i]);

    for (size_t i = 0; i < expectedFolders.size(); ++i) {
        clickRow(b->folderList, int(i));
        std::vector<std::string> expected;
        for (const std::string& file : findNames(root + "/" + expectedFolders[i], "f"))
            if (file.size() >= 4 && file.compare(file.size() - 3, 3, "vyr") == 0)
                expected.push_back(file.substr(0, file.size() - 4));
        EXPECT_EQ(presets(), expected) << expectedFolders[i];
        EXPECT_EQ(b->folderList->selected, int(i));
        EXPECT_EQ(z->programName, "default") << "a folder click loads nothing";
    }
    clickRow(b->folderList, folderIndex("Bass"));
    std::vector<std::string> sorted = presets();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Acid", "Deep", "Funkyvyr", "Growl", "Moog", "Reese", "Sub", "Wob",
                                                "Zap", "ab"}));
    // A name that ends in the extension's letters loads from its own file.
    clickRow(b->presetList, int(std::find(presets().begin(), presets().end(), "Funkyvyr") - presets().begin()));
    ed->idle();
    expectShown("Bass", "Funkyvyr");
}

// Preset rows carry their number from 1; the selected row and folder are drawn in the red
// font, the selected folder with the icon's lower frame. Pixels name the bitmap (red
// channel, id - 1000) and the glyph band or frame (green channel).
TEST_F(EditorBrowser, RowsAreNumberedAndTheSelectionIsRed)
{
    for (const char* name : {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Eleven"})
        preset("Bank", std::string(name) + ".vyr");
    preset("Other", "Alone.vyr");
    start();
    clickRow(b->folderList, folderIndex("Bank"));
    clickRow(b->presetList, 9);
    ed->idle();

    std::vector<uint32_t> pixels(560 * 560, 0);
    CDrawContext context(frame(), pixels.data(), 560, 560);
    b->draw(&context);
    auto at = [&](int x, int y) { return pixels[size_t(y) * 560 + size_t(x)]; };
    auto bitmapAt = [&](int x, int y) { return int((at(x, y) >> 16) & 255u); };
    auto bandAt = [&](int x, int y) { return int((at(x, y) >> 8) & 255u); };
    // The glyphs drawn along a row between x0 and x1: (font bitmap, band) as they change.
    auto glyphs = [&](int x0, int x1, int y) {
        std::vector<std::pair<int, int>> out;
        for (int x = x0; x < x1; ++x) {
            const int id = bitmapAt(x, y);
            if (id != 32 && id != 33)
                continue;
            std::pair<int, int> g(id, bandAt(x, y));
            if (out.empty() || out.back() != g)
                out.push_back(g);
        }
        return out;
    };

    const CRect list = b->presetList->getViewSize();
    for (int row = 0; row < 11; ++row) {
        const int font = row == 9 ? 32 : 33;  // "FNT Red 100.png", else "FNT White 067.png"
        std::vector<std::pair<int, int>> expected;
        for (char digit : std::to_string(row + 1))
            expected.push_back({font, digit - 32});
        if (row == 10)
            expected = {{font, '1' - 32}};  // the two ones of "11" run together
        const int y = int(list.top) + 14 * row + 3;
        EXPECT_EQ(glyphs(int(list.left) + 1, int(list.left) + 12, y), expected) << row;
        const std::vector<std::pair<int, int>> name = glyphs(int(list.left) + 14, int(list.right), y);
        ASSERT_FALSE(name.empty()) << row;
        EXPECT_EQ(name.front(), std::make_pair(font, presets()[size_t(row)][0] - 32)) << row;
    }

    const CRect folderRows = b->folderList->getViewSize();
    for (int row = 0; row < int(folders().size()); ++row) {
        const bool selected = row == b->folderList->selected;
        const int y = int(folderRows.top) + 14 * row;
        EXPECT_EQ(bitmapAt(int(folderRows.left) + 3, y + 3), 9) << row;  // "Browser ICO Folder.png"
        EXPECT_EQ(bandAt(int(folderRows.left) + 3, y + 3), selected ? 1 : 0) << row;
        const std::vector<std::pair<int, int>> name = glyphs(int(folderRows.left) + 20, int(folderRows.right), y + 5);
        ASSERT_FALSE(name.empty()) << row;
        EXPECT_EQ(name.front(), std::make_pair(selected ? 32 : 33, folders()[size_t(row)][0] - 32)) << row;
    }
    // The name display shows the loaded preset in the white 88 font.
    EXPECT_EQ(b->nameDisplay->text, presets()[9]);
}

// Next and previous run through every preset of every folder in list order and wrap at
// both ends; with no folder selected both start at the first preset of the first folder.
TEST_F(EditorBrowser, PreviousAndNextWrapAcrossFolders)
{
    preset("A", "a1.vyr");
    preset("A", "a2.vyr");
    preset("B", "b1.vyr");
    preset("C", "c1.vyr");
    preset("C", "c2.vyr");
    preset("C", "c3.vyr");
    start();
    // Every preset in browsing order.
    std::vector<std::pair<std::string, std::string>> order;
    for (const std::string& folder : std::vector<std::string>(folders()))
        for (const std::string& name : findNames(root + "/" + folder, "f"))
            order.push_back({folder, name.substr(0, name.size() - 4)});
    ASSERT_EQ(order.size(), 6u);

    clickRow(b->folderList, 0);
    clickRow(b->presetList, 0);
    ed->idle();
    expectShown(order[0].first, order[0].second);
    for (size_t i = 1; i <= order.size() + 1; ++i) {
        press(QLVYR2Browser::kTagNext);
        expectShown(order[i % order.size()].first, order[i % order.size()].second);
    }
    for (size_t i = order.size() + 1; i-- > 0;) {
        press(QLVYR2Browser::kTagPrevious);
        expectShown(order[i % order.size()].first, order[i % order.size()].second);
    }
    // From another folder's list without a selection (not the shown bank), next takes its
    // first preset and previous the last preset of the folder before it.
    auto ofFolder = [&](int folder, bool last) {
        std::pair<std::string, std::string> found;
        for (const auto& p : order)
            if (p.first == folders()[size_t(folder)] && (found.first.empty() || last))
                found = p;
        return found;
    };
    clickRow(b->folderList, 1);
    ASSERT_EQ(b->presetList->selected, -1);
    press(QLVYR2Browser::kTagNext);
    expectShown(ofFolder(1, false).first, ofFolder(1, false).second);
    clickRow(b->folderList, 2);
    ASSERT_EQ(b->presetList->selected, -1);
    press(QLVYR2Browser::kTagPrevious);
    expectShown(ofFolder(1, true).first, ofFolder(1, true).second);
    // With no folder selected, both go to the first preset of the first folder.
    for (int tag : {QLVYR2Browser::kTagNext, QLVYR2Browser::kTagPrevious}) {
        b->folderList->selected = -1;
        press(tag);
        expectShown(order[0].first, order[0].second);
    }
}

// Next and previous step past presets the plug-in refuses (not a preset, cut short, a body
// it refuses) to the next one it loads, across folders, instead of bouncing back to the
// preset it holds; when no other preset loads, the browser stays on the one shown.
TEST_F(EditorBrowser, NextAndPreviousStepPastPresetsThatFailToLoad)
{
    const std::vector<unsigned char>& good = presetBytes(0.5f);
    const std::vector<unsigned char> foreign(64, 0x5a);
    const std::vector<unsigned char> cut(good.begin(), good.begin() + (long)good.size() / 2);
    // A sound header whose size word ends the state halfway: the plug-in refuses the body.
    std::vector<unsigned char> body = good;
    const uint32_t halfWords = uint32_t(good.size() / 8);
    for (int i = 0; i < 4; ++i)
        body[size_t(i)] = (unsigned char)(halfWords >> (8 * i));
    testsupport::makeDirs(root + "/A");
    testsupport::makeDirs(root + "/B");
    testsupport::writeFile(root + "/A/a1.vyr", good);
    testsupport::writeFile(root + "/A/a2.vyr", foreign);
    testsupport::writeFile(root + "/A/a3.vyr", cut);
    testsupport::writeFile(root + "/A/a4.vyr", good);
    testsupport::writeFile(root + "/A/a5.vyr", body);
    testsupport::writeFile(root + "/B/b1.vyr", foreign);
    start();
    const int a = folderIndex("A");
    ASSERT_GE(a, 0);
    clickRow(b->folderList, a);
    // The presets of A in list order: a1 and a4 load, the other three do not.
    const std::vector<std::string> names = presets();
    std::vector<std::string> loading;
    for (const std::string& n : names)
        if (n == "a1" || n == "a4")
            loading.push_back(n);
    ASSERT_EQ(loading.size(), 2u);
    clickRow(b->presetList, int(std::find(names.begin(), names.end(), loading[0]) - names.begin()));
    ed->idle();
    expectShown("A", loading[0]);
    // Two presets load: every step lands on the other one, passing B's refused preset
    // when it wraps.
    const struct {
        int tag;
        size_t shown;
    } steps[] = {{QLVYR2Browser::kTagNext, 1},
                 {QLVYR2Browser::kTagNext, 0},
                 {QLVYR2Browser::kTagPrevious, 1},
                 {QLVYR2Browser::kTagPrevious, 0}};
    for (const auto& st : steps) {
        press(st.tag);
        ed->idle();
        expectShown("A", loading[st.shown]);
    }

    // Only refused presets besides the one shown: the browser stays on it.
    testsupport::writeFile(root + "/A/" + loading[1] + ".vyr", foreign);
    for (int tag : {QLVYR2Browser::kTagNext, QLVYR2Browser::kTagPrevious}) {
        const std::string before = z->programName;
        press(tag);
        ed->idle();
        expectShown("A", before);
    }
}

// One folder: next on its last preset and previous on its first stay inside it. A click
// on an empty row below the entries loads nothing and leaves the preset list as it is.
TEST_F(EditorBrowser, ASingleFolderWrapsOntoItself)
{
    for (const char* name : {"s1.vyr", "s2.vyr", "s3.vyr"})
        preset("Solo", name);
    start();
    const std::vector<std::string> names = presets();
    clickRow(b->presetList, 2);
    press(QLVYR2Browser::kTagNext);
    expectShown("Solo", names[0]);
    press(QLVYR2Browser::kTagPrevious);
    expectShown("Solo", names[2]);

    clickRow(b->presetList, 5);
    EXPECT_EQ(b->presetList->selected, 5);
    clickRow(b->folderList, 4);
    EXPECT_EQ(b->folderList->selected, 4);
    EXPECT_EQ(presets(), names);
    ed->idle();
    EXPECT_EQ(z->programName, names[2]);
}

// Random picks a folder and a preset in it; a folder without presets loads nothing and
// puts both lists back, the preset list refilled for the folder shown again.
TEST_F(EditorBrowser, RandomPicksAcrossFoldersAndSkipsEmptyOnes)
{
    for (const char* name : {"a1.vyr", "a2.vyr", "a3.vyr"})
        preset("A", name);
    for (const char* name : {"b1.vyr", "b2.vyr", "b3.vyr"})
        preset("B", name);
    testsupport::makeDirs(root + "/Empty");
    testsupport::writeFile(root + "/Empty/readme.txt", "no presets here");
    start();
    clickRow(b->folderList, folderIndex("A"));
    clickRow(b->presetList, 1);
    std::map<std::string, std::vector<std::string>> listed;
    for (const char* folder : {"A", "B"})
        for (const std::string& name : findNames(root + "/" + folder, "f"))
            listed[folder].push_back(name.substr(0, name.size() - 4));
    std::srand(7);
    std::set<std::string> loaded;
    for (int i = 0; i < 60; ++i) {
        press(QLVYR2Browser::kTagRandom);
        ASSERT_GE(b->folderList->selected, 0);
        const std::string folder = folders()[size_t(b->folderList->selected)];
        ASSERT_NE(folder, "Empty") << i;
        ASSERT_EQ(presets(), listed[folder]) << i;
        expectShown(folder, z->programName);
        loaded.insert(z->programName);
    }
    EXPECT_EQ(loaded.size(), 6u);
}

// Init loads "Quarnelight A/Init.vyr" below the root when pressed and again when released;
// without it nothing loads.
TEST_F(EditorBrowser, InitLoadsOnPressAndOnRelease)
{
    preset("Quarnelight A", "Init.vyr", 0.25f);
    preset("Quarnelight A", "Other.vyr");
    start();
    const CRect r = b->getControlByTag(QLVYR2Browser::kTagInit)->getViewSize();
    const CPoint where(r.left + 8, r.top + 8);
    frame()->injectMouseDown(where, kLButton);
    EXPECT_EQ(z->programName, "Init");
    EXPECT_EQ(z->getParameter(1), 0.25f);
    z->setParameter(1, 0.75f);
    frame()->injectMouseUp(where, kLButton);
    EXPECT_EQ(z->getParameter(1), 0.25f);
    ed->idle();
    expectShown("Quarnelight A", "Init");

    ASSERT_EQ(unlink((root + "/Quarnelight A/Init.vyr").c_str()), 0);
    clickRow(b->presetList, int(std::find(presets().begin(), presets().end(), "Other") - presets().begin()));
    ASSERT_EQ(z->programName, "Other");
    press(QLVYR2Browser::kTagInit);
    EXPECT_EQ(z->programName, "Other");
}

// Save asks through the file dialog, writes the preset, rescans the folders (the dialog
// may have made one) and selects the saved preset; a cancel saves nothing and leaves the
// selection on the plug-in object's preset.
TEST_F(EditorBrowser, SaveGoesThroughTheDialogQueue)
{
    preset("Old", "o1.vyr");
    preset("Old", "o2.vyr");
    start();
    clickRow(b->presetList, 1);
    const std::string loadedName = z->programName;

    CNewFileSelector::pushCancel();
    press(QLVYR2Browser::kTagSave);
    expectShown("Old", loadedName);

    testsupport::makeDirs(root + "/New Folder");
    const std::string target = root + "/New Folder/My Sound.vyr";
    CNewFileSelector::pushAnswer(target);
    press(QLVYR2Browser::kTagSave);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(folders(), findNames(root, "d"));
    expectShown("New Folder", "My Sound");
    EXPECT_EQ(b->folderList->selected, z->bankIndex);
}

// Whatever selects a program (the host here) moves both selections and the name within one
// refresh pass.
TEST_F(EditorBrowser, FollowsTheHostsProgramChangesWithinOneRefresh)
{
    for (const char* name : {"p1.vyr", "p2.vyr", "p3.vyr"})
        preset("First", name);
    for (const char* name : {"q1.vyr", "q2.vyr"})
        preset("Second", name);
    start();
    for (int step = 0; step < 8; ++step) {
        const int program = z->getProgram() + (step < 4 ? 1 : -1);
        z->dispatcher(effSetProgram, 0, program, nullptr, 0.0f);
        ed->idle();
        const std::string folder = z->bankManager->banks[z->bankIndex].name;
        expectShown(folder, z->programName);
        EXPECT_EQ(b->folderList->selected, z->bankIndex);
        EXPECT_EQ(b->nameDisplay->text, z->programName);
    }
}

// A root near the preference's limit, folder and preset names of the file system's
// largest size: the paths are longer than any fixed buffer of the browser would hold.
TEST_F(EditorBrowser, LongPathsListAndLoad)
{
    root = temp.path();
    while (root.size() < 500)
        root += "/" + std::string(std::min<size_t>(60, 505 - root.size()), 'r');
    const std::string folder(255, 'F');
    const std::string name(251, 'n');
    preset(folder, name + ".vyr");
    preset(folder, "short.vyr");
    start();
    ASSERT_EQ(folders(), std::vector<std::string>{folder});
    EXPECT_GT(root.size() + folder.size(), 512u);
    EXPECT_GT(root.size() + folder.size() + name.size(), 1010u);
    const int index = int(std::find(presets().begin(), presets().end(), name) - presets().begin());
    ASSERT_LT(index, 2);
    clickRow(b->presetList, index);
    ed->idle();
    expectShown(folder, name);
    press(QLVYR2Browser::kTagNext);
    press(QLVYR2Browser::kTagRandom);
    ed->draw(nullptr);
    EXPECT_EQ(b->nameDisplay->text, z->programName);
}

// Without a stored root there are no folders, and no button loads anything.
TEST_F(EditorBrowser, WithoutARootNothingIsListedOrLoaded)
{
    preset("Quarnelight A", "Init.vyr");
    start([] {
        const std::string app = QLRegistry("VYR2").identifier();
        CFPreferencesRemoveAppValue("presetpath0", app);
        CFPreferencesAppSynchronize(app);
    });
    EXPECT_TRUE(folders().empty());
    EXPECT_TRUE(presets().empty());
    CNewFileSelector::pushCancel();
    for (int tag : {QLVYR2Browser::kTagInit, QLVYR2Browser::kTagNext, QLVYR2Browser::kTagPrevious,
                    QLVYR2Browser::kTagRandom, QLVYR2Browser::kTagSave}) {
        press(tag);
        EXPECT_EQ(z->programName, "default") << tag;
        EXPECT_TRUE(folders().empty()) << tag;
    }
}

}  // namespace
