// Folder, file-choice and preset menus on real folders: the listing against
// os.listdir and `LC_ALL=C sort -f`, leading entries, file paths, stepping through
// presets across folders, and names and folders too long for the buffers.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "QLLib/gui/QLOptionMenu.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

class FolderMenu : public Fixture {
protected:
    // Style 0x8 is what lets a menu scan a folder; a test below gives style 2 and gets no entries
    // from ScanFolder.
    QLOptionMenu* menu(int style)
    {
        auto* m = add(new QLOptionMenu(CRect(10, 10, 110, 30), &listener, 6, frame, nullptr, style));
        // A font size of 16 fixes the row pitch, and the mouse positions further down count on it
        // (b * 16 for row b).
        m->fontSize = 16;
        return m;
    }
    void touch(const std::string& path) { testsupport::writeFile(path, std::string("x")); }
    std::vector<std::string> entryTexts(QLOptionMenu* m)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < m->getNbEntries(); ++i)
            texts.push_back(m->entryText(i));
        return texts;
    }
};

TEST_F(FolderMenu, PlainScanMatchesListdirAndSortF)
{
    testsupport::TempDir tmp;
    const std::string dir = tmp.file("presets");
    testsupport::makeDirs(dir + "/sub");
    // Each name probes one rule: a leading dot hides a file, other extensions drop out, m.VYR
    // shows that the match is case-sensitive, and abvyr shows that no dot is needed before the
    // extension. The underscore, bracket, accented and digit names test the sort order, and
    // sub/inner.vyr must not appear because the scan stays in one folder.
    for (const char* name : {"b.vyr", "A.vyr", "c.txt", ".x.vyr", "Zeta.vyr", "alpha.vyr", "_under.vyr",
                             "[br.vyr", "\xc3\xa9t\xc3\xa9.vyr", "10.vyr", "9.vyr", "abvyr", "vyr", "m.VYR",
                             "sub/inner.vyr"})
        touch(dir + "/" + name);
    // The link and the FIFO carry the right extension but are not regular files under lstat, so
    // neither may be listed. A scan that followed links would add an entry "link".
    symlink((dir + "/b.vyr").c_str(), (dir + "/link.vyr").c_str());
    mkfifo((dir + "/fifo.vyr").c_str(), 0644);
    // 250 letters plus ".vyr" make a name of 254 characters, which must come back whole but for
    // its last four.
    touch(dir + "/" + std::string(250, 'L') + ".vyr");

    QLOptionMenu* m = menu(0x8);
    m->ScanFolder(dir.c_str(), "vyr", -1);
    EXPECT_EQ(std::string(m->folderPath), dir + "/");
    EXPECT_EQ(m->current, 0);
    std::string listed;
    for (const std::string& t : entryTexts(m))
        listed += t + "\n";
    std::string out = tmp.file("entries.txt");
    testsupport::writeFile(out, listed);
    // The script builds the expected list from the same folder, so the test holds no fixed order
    // of its own. It sorts the full names first and cuts the last four bytes afterwards; sorting
    // the shortened texts could give another order.
    EXPECT_PYTHON_CHECK(R"(
import os, stat, subprocess, sys
folder, got = sys.argv[1], open(sys.argv[2], 'rb').read().split(b'\n')[:-1]
names = [n for n in os.listdir(folder.encode())
         if not n.startswith(b'.') and stat.S_ISREG(os.lstat(os.path.join(folder.encode(), n)).st_mode)]
order = subprocess.run(['sort', '-f'], input=b'\n'.join(names) + b'\n', capture_output=True,
                       env={'LC_ALL': 'C'}).stdout.split(b'\n')[:-1]
want = [n[:-4] for n in order if len(n) > 3 and n.endswith(b'vyr')]
if got != want:
    print(got, want)
    sys.exit(1)
)",
                        dir, out);
    EXPECT_NE(m->getIndex("a"), -1);  // "abvyr" loses the character before the extension
    // The file "vyr" is no longer than the extension itself, so nothing would be left to show and
    // it is not listed.
    EXPECT_EQ(m->getIndex("vyr"), -1);
}

TEST_F(FolderMenu, LeadingEntries)
{
    testsupport::TempDir tmp;
    const std::string dir = tmp.file("p");
    testsupport::makeDirs(dir);
    touch(dir + "/b.vyr");
    touch(dir + "/A.vyr");
    using T = std::vector<std::string>;
    // Leading entries come before the files, and the style bits choose them. The files are A and b
    // in each case, so the first valid index is the number of texts minus two: 2 for four entries,
    // 1 for "Save Preset" with two files.
    const struct {
        int style;
        T entries;
    } cases[] = {
        {0x8 | 0x10 | 0x80, T{"Select Folder", "Save Preset", "A", "b"}},
        {0x8 | 0x10 | 0x80 | 0x400000, T{"[Select Folder]", "[Save Preset]", "A", "b"}},
        {0x8 | 0x80, T{"Save Preset", "A", "b"}},
        {0x8 | 0x800 | 0x100, T{"Load Preset", "--Presets--", "A", "b"}},
    };
    for (const auto& c : cases) {
        QLOptionMenu* m = menu(c.style);
        m->ScanFolder(dir.c_str(), "vyr", -1);
        EXPECT_EQ(entryTexts(m), c.entries) << c.style;
        EXPECT_EQ(m->getFirstValidIndex(), (int)c.entries.size() - 2);
    }
    QLOptionMenu* empty = menu(0x8 | 0x10);
    // A folder that cannot be read still leaves the leading entry in place, and the third argument
    // is kept in scanValue all the same.
    empty->ScanFolder(tmp.file("missing").c_str(), "vyr", 3);
    EXPECT_EQ(entryTexts(empty), T{"Select Folder"});
    EXPECT_EQ(empty->scanValue, 3);
    QLOptionMenu* plain = menu(2);
    plain->ScanFolder(dir.c_str(), "vyr", -1);  // not a folder menu: nothing happens
    EXPECT_EQ(plain->getNbEntries(), 0);

    // This menu was never scanned, so the values come from the callback's arguments and the style,
    // not from entries: a first argument of 1 gives 1, a second argument of 1 gives 3.
    QLOptionMenu* m = menu(0x8 | 0x10 | 0x80);
    m->selectCallBack(1, 0, 0);
    EXPECT_EQ(m->getValue(), 1.0f);
    m->selectCallBack(0, 1, 0);
    EXPECT_EQ(m->getValue(), 3.0f);
}

TEST_F(FolderMenu, PathsOfTheChosenEntry)
{
    testsupport::TempDir tmp;
    const std::string dir = tmp.file("p");
    testsupport::makeDirs(dir);
    for (const char* n : {"Bass.vyr", "Lead.vyr", "Pad.vyr"})
        touch(dir + "/" + n);
    QLOptionMenu* m = menu(0x8);
    // No ScanFolder call comes first: doPathCheck fills the list from the folder part of the path
    // and then selects the file. The sorted list is Bass, Lead, Pad, so Lead gives value 1.
    m->doPathCheck((dir + "/Lead.vyr").c_str(), (char*)"vyr");
    EXPECT_EQ(m->getValue(), 1.0f);
    char path[1024];
    ASSERT_EQ(m->getFilePath(path, "vyr"), 1);
    EXPECT_EQ(std::string(path), dir + "/Lead.vyr");
    // getFileName writes its result over the buffer, so the full path from the call before is gone
    // afterwards.
    ASSERT_EQ(m->getFileName(path), 1);
    EXPECT_STREQ(path, "Lead");
    // A path whose file is not in the list falls back to value 0 instead of keeping Lead selected.
    m->doPathCheck((dir + "/Unlisted.vyr").c_str(), (char*)"vyr");
    EXPECT_EQ(m->getValue(), 0.0f);
    // Three ways to get no path: a value past the three entries, a null buffer, and a menu without
    // the folder style. Each returns 0.
    m->setValue(9.0f);
    EXPECT_EQ(m->getFilePath(path, "vyr"), 0);
    EXPECT_EQ(m->getFilePath(nullptr, "vyr"), 0);
    EXPECT_EQ(menu(2)->getFilePath(path, "vyr"), 0);
    EXPECT_EQ(m->setCurrent("Pad"), 1);
    EXPECT_EQ(m->current, 2);
    // The search by text is case-sensitive, so "pad" is refused where "Pad" was found.
    EXPECT_EQ(m->setCurrent("pad"), 0);
    // Filling from a vector stops at the same 1024 entries as adding plain entries one by one; the
    // last six texts are dropped.
    std::vector<std::string> many(1030, "t");
    m->fillByVector(many);
    EXPECT_EQ(m->getNbEntries(), 1024);
}

// Preset folders A (p1, p2), B (q1) and E (empty) below a root.
class PresetMenu : public FolderMenu {
protected:
    void SetUp() override
    {
        // The base set-up runs first, before this one adds its folders.
        FolderMenu::SetUp();
        root = tmp.file("root");
        // C holds a file only one level further down, so it must appear with an empty sub-menu,
        // and top.vyr lies directly in the root, so it must not appear at all.
        for (const char* f : {"A/p1.vyr", "A/p2.vyr", "B/q1.vyr", "C/deeper/z.vyr", "top.vyr"}) {
            std::string path = root + "/" + f;
            testsupport::makeDirs(path.substr(0, path.rfind('/')));
            touch(path);
        }
        testsupport::makeDirs(root + "/.hidden");
        testsupport::makeDirs(root + "/E");
    }
    testsupport::TempDir tmp;
    std::string root;
};

TEST_F(PresetMenu, FileChoiceListsOneSubMenuPerFolderInListingOrder)
{
    QLOptionMenu* m = menu(0x8 | 0x20 | 0x10 | 0x80 | 0x800);
    m->ScanFolder(root.c_str(), "vyr", -1);
    std::string listed;
    // The walk starts behind the leading entries, which have no sub-menu and would fail the check
    // for null.
    for (int i = m->getFirstValidIndex(); i < m->getNbEntries(); ++i) {
        QLOptionMenu* sub = m->entries[i].subMenu;
        ASSERT_NE(sub, nullptr);
        listed += std::string(m->entryText(i)) + ":";
        for (int k = 0; k < sub->getNbEntries(); ++k)
            listed += std::string(sub->entryText(k)) + ",";
        listed += "\n";
        EXPECT_EQ(sub->style & 0x3009, 0x3009);
        EXPECT_EQ(sub->listOffsetY, -16);
    }
    std::string out = tmp.file("folders.txt");
    testsupport::writeFile(out, listed);
    // Folders are expected in the raw order of os.listdir, unsorted, while the files inside each
    // one are sorted without regard to case.
    EXPECT_PYTHON_CHECK(R"(
import os, sys
root = sys.argv[1]
want = ''
for n in os.listdir(root):
    p = os.path.join(root, n)
    if n.startswith('.') or os.path.islink(p) or not os.path.isdir(p): continue
    files = sorted([f[:-4] for f in os.listdir(p) if f.endswith('.vyr') and os.path.isfile(os.path.join(p, f))],
                   key=lambda s: s.upper())
    want += n + ':' + ''.join(f + ',' for f in files) + '\n'
got = open(sys.argv[2]).read()
if got != want:
    print(repr(got), repr(want))
    sys.exit(1)
)",
                        root, out);

    // Choosing a file in a folder's sub-menu with the mouse: the value becomes A + 1.
    int b = -1;
    // The row of B depends on the directory order, so it is looked up by its text.
    for (int i = 0; i < m->getNbEntries(); ++i)
        if (std::string(m->entryText(i)) == "B")
            b = i;
    ASSERT_GE(b, 0);
    m->listOffsetY = 40;
    down(20, 15);
    ASSERT_TRUE(m->isOpen);
    // The point lies 3 pixels inside row b, below a top margin of 2. Moving there without a button
    // and letting a tick pass opens the sub-menu.
    move(20, m->listRect.top + 2 + b * 16 + 3, 0);
    ticks();
    QLOptionMenu* sub = m->entries[b].subMenu;
    ASSERT_TRUE(sub->isOpen);
    listener.clear();
    down(sub->listRect.left + 4, sub->listRect.top + 2 + 3);
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(m->getValue(), 3.0f);
    // The choice is made in the sub-menu, but path and name are stored in the parent, which
    // getFilePath then reads.
    EXPECT_EQ(m->selectedPath, root + "/B/q1.vyr");
    EXPECT_STREQ(m->name, "q1");
    char path[1024];
    ASSERT_EQ(m->getFilePath(path, "vyr"), 1);
    EXPECT_EQ(std::string(path), root + "/B/q1.vyr");

    // A rescan while the list is open closes it first.
    down(20, 15);
    ASSERT_TRUE(m->isOpen);
    m->selectCallBack(2, 0, 0);
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(frame->modalControl, nullptr);
}

TEST_F(PresetMenu, StepsThroughPresetsAcrossFolders)
{
    // Two folders only, so that the walk is the same in either listing order.
    const std::string two = tmp.file("two");
    for (const char* f : {"A/p1.vyr", "A/p2.vyr", "B/q1.vyr"}) {
        std::string path = two + "/" + f;
        testsupport::makeDirs(path.substr(0, path.rfind('/')));
        touch(path);
    }
    QLOptionMenu* m = menu(0x8 | 0x20 | 0x40);
    m->ScanFolder(two.c_str(), "vyr", -1);
    ASSERT_EQ(m->getNbEntries(), 2);
    // A may be entry 0 or 1, depending on the directory order.
    QLOptionMenu* a = m->entries[std::string(m->entryText(0)) == "A" ? 0 : 1].subMenu;
    char name[64] = "p2";
    char* preset = name;
    // The menu reads the name of the current preset through this pointer to a pointer, so both
    // locals must outlive the steps. The loop copies each chosen name back, or the next step would
    // start from the old preset.
    m->externalText = &preset;
    a->setValue(1.0f);
    const struct {
        bool forward;
        // From p2 in A the walk goes on to q1 in B, wraps to p1 in A, then turns back through q1
        // and p2 to p1. Going back into A enters at its last preset.
        const char* path;
    } walk[] = {{true, "/B/q1.vyr"}, {true, "/A/p1.vyr"}, {false, "/B/q1.vyr"}, {false, "/A/p2.vyr"},
                {false, "/A/p1.vyr"}};
    for (const auto& step : walk) {
        listener.clear();
        m->changePreset(step.forward);
        ASSERT_EQ(listener.count(), 1u);
        // The value is 5 for each step, whichever preset was reached; the choice itself is in
        // selectedPath and selectedName.
        EXPECT_EQ(m->getValue(), 5.0f);
        EXPECT_EQ(m->selectedPath, two + step.path);
        std::strcpy(name, m->selectedName.c_str());
    }
    std::strcpy(name, "Empty");
    m->changePreset(true);  // the first preset of the first folder
    EXPECT_EQ(m->selectedName, m->entries[0].subMenu->entryText(0));
    m->changePresetRandom();  // only folders of more than one preset take part: A
    // The file is random but the folder is not, so the comparison covers just the root and the
    // three characters "/A/".
    EXPECT_EQ(m->selectedPath.substr(0, two.size() + 3), two + "/A/");

    // A folder that becomes empty stops the step without telling.
    QLOptionMenu* empty = menu(0x8 | 0x20 | 0x40);
    const std::string lone = tmp.file("lone");
    testsupport::makeDirs(lone + "/E");
    empty->ScanFolder(lone.c_str(), "vyr", -1);
    empty->externalText = &preset;
    listener.clear();
    empty->changePreset(true);
    EXPECT_EQ(listener.count(), 0u);
}

TEST_F(FolderMenu, LongNamesAndDeepFolders)
{
    testsupport::TempDir tmp;
    std::string deep = tmp.path();
    while (deep.size() < 1100)
        deep += "/" + std::string(60, 'd');
    testsupport::makeDirs(deep);
    touch(deep + "/x.vyr");
    QLOptionMenu* m = menu(0x8 | 0x10);
    m->ScanFolder(deep.c_str(), "vyr", -1);  // does not fit the folder buffer: nothing listed
    // The one entry is "Select Folder", from style bit 0x10.
    EXPECT_EQ(m->getNbEntries(), 1);
    char path[1024];
    m->setValue(1.0f);
    EXPECT_EQ(m->getFilePath(path, "vyr"), 0);

    std::string folder = tmp.file("f");
    while (folder.size() < 900)
        folder += "/" + std::string(100, 'e');
    testsupport::makeDirs(folder);
    // The folder alone fits the buffer, so its file is listed. With the slash, 200 letters and the
    // extension, 205 characters come on top of at least 900.
    touch(folder + "/" + std::string(200, 'n') + ".vyr");
    m->ScanFolder(folder.c_str(), "vyr", -1);
    ASSERT_EQ(m->getNbEntries(), 2);
    EXPECT_EQ(m->getFilePath(path, "vyr"), 0);  // the path would pass 1023 characters
    m->draw(screen());
}

}  // namespace
