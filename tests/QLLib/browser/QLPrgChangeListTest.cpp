// The program-change list inside the browser view over the preset root: a preset
// dragged from the result list into the slot under the mouse, files that are foreign,
// short or outside the preset root, moves and clicks, the scrolling at the edges, the
// slot past the last, and a picture of its rows judged by PIL.
#include "QLLib/browser/QLPrgChangeList.h"

#include <unistd.h>

#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetResultList.h"
#include "tests/QLLib/browser/BrowserTestKit.h"

namespace {

using namespace browsertest;
using presettest::toBytes;

class PrgChangeListTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        loadLibrary();
        // 560 x 560: result list (0, 20) 260 x 540; program list (280, 20) 275 x 260, 18 rows.
        view = add(new QLPresetBrowserView(CRect(0, 0, 560, 560), &listener, 50, frame, storage.get(), true));
        prg = view->prgChangeList;
    }
    // Drags result row `row` onto program row k.
    void dragToSlot(int row, int k)
    {
        down(50, 20 + 14 * row + 5);
        move(60, 20 + 14 * row + 6);
        ticks();
        up(300, 20 + 14 * k + 5);
    }
    unsigned presetAtRow(int row) const { return storage->sortedByName[size_t(row)]; }
    std::string fileOf(unsigned p) const
    {
        const QLPresetDescription& d = storage->descriptions[p];
        return root + "/" + d.folder + "/" + d.fileName + ".vyr";
    }
    std::vector<unsigned char> slotBytes(int slot) const
    {
        const QLChunk& c = storage->midiPrgList.slots[slot].words;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(c.data);
        return std::vector<unsigned char>(b, b + 4 * size_t(c.size));
    }
    QLPresetBrowserView* view = nullptr;
    QLPrgChangeList* prg = nullptr;
};

TEST_F(PrgChangeListTest, DropReadsThePresetFileIntoTheSlotUnderTheMouse)
{
    dragToSlot(1, 2);
    const unsigned p = presetAtRow(1);
    EXPECT_EQ(storage->midiPrgList.slots[2].name, storage->descriptions[p].name);
    EXPECT_EQ(slotBytes(2), testsupport::readFile(fileOf(p)));
    EXPECT_EQ(prg->hoverSlot, -1);
    // The root with a final slash, and a file name that already ends in the extension.
    setkeyvalue("presetpath0", (root + "/").c_str());
    storage->descriptions[presetAtRow(3)].fileName += ".vyr";
    dragToSlot(3, 4);
    EXPECT_EQ(slotBytes(4), testsupport::readFile(fileOf(presetAtRow(3)).substr(0, fileOf(presetAtRow(3)).size() - 4)));
    EXPECT_TRUE(macos::shownBoxes().empty());
}

TEST_F(PrgChangeListTest, ForeignOrShortFilesLeaveTheSlotAsItWas)
{
    dragToSlot(0, 5);
    const std::vector<unsigned char> before = slotBytes(5);
    const std::string name = storage->midiPrgList.slots[5].name;
    presettest::Words foreign = {6, 4, 0, 0, 0x12345678u, 7};
    testsupport::writeFile(fileOf(presetAtRow(2)), toBytes(foreign));
    dragToSlot(2, 5);
    ASSERT_EQ(macos::shownBoxes().size(), 1u);
    EXPECT_NE(macos::shownBoxes()[0].message.find("This is no valid"), std::string::npos);
    EXPECT_EQ(storage->midiPrgList.slots[5].name, name);
    EXPECT_EQ(slotBytes(5), before);
    // Shorter than a header, even with a preset magic at its start: never enters a slot.
    testsupport::writeFile(fileOf(presetAtRow(2)), std::vector<unsigned char>{0x04, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
    dragToSlot(2, 5);
    EXPECT_EQ(slotBytes(5), before);
    EXPECT_EQ(macos::shownBoxes().size(), 1u);  // skipped, not taken for a foreign file
    // A header whose size word claims more than the file holds claims only what it holds.
    presettest::Words liar = {1000, 4, 0, 0, 0x018E48D9u, 1, 2};
    testsupport::writeFile(fileOf(presetAtRow(2)), toBytes(liar));
    dragToSlot(2, 6);
    EXPECT_EQ(storage->midiPrgList.slots[6].words.size, 7u);
}

// Descriptions injected into the database that name places outside the preset root.
TEST_F(PrgChangeListTest, NothingOutsideThePresetRootIsRead)
{
    const std::string outside = tmp->path() + "/outside";
    testsupport::makeDirs(outside);
    const std::string secret = outside + "/secret.vyr";
    testsupport::writeFile(secret, toBytes(presetWords(library()[0], {42})));
    const auto secretBytes = testsupport::readFile(secret);
    ASSERT_EQ(symlink(secret.c_str(), (root + "/Bass/link.vyr").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (root + "/Linked").c_str()), 0);
    const std::pair<std::string, std::string> hostile[] = {
        {"..", "outside/secret"},  {"../outside", "secret"}, {outside, "secret"}, {"Bass", "../../outside/secret"},
        {"Bass/../..", "outside/secret"}, {"Bass\\..", "secret"}, {"Bass", "link"}, {"Linked", "secret"},
        {"", secret.substr(0, secret.size() - 4)},
    };
    const unsigned p = presetAtRow(0);
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.first + " | " + h.second);
        storage->descriptions[p].folder = h.first;
        storage->descriptions[p].fileName = h.second;
        dragToSlot(0, 9);
        EXPECT_EQ(storage->midiPrgList.slots[9].words.dataAttached, 0);
        // Filling from the result skips it too.
        std::vector<unsigned> only{p};
        view->resultList->setResult(&only);
        QLControl fill(CRect(0, 0, 1, 1), nullptr, 12, frame, nullptr);
        view->valueChanged(&fill);
        EXPECT_EQ(storage->midiPrgList.slots[0].words.dataAttached, 0);
        view->resultList->setResult(nullptr);
    }
    EXPECT_EQ(testsupport::readFile(secret), secretBytes);
    // A preset index past the descriptions reads nothing.
    down(50, 25);
    move(60, 26);
    view->resultList->draggedPreset = 999;
    frame->setMouseLocation(CPoint(300, 25));
    prg->notify(view->resultList, "drop");
    EXPECT_EQ(storage->midiPrgList.slots[0].words.dataAttached, 0);
}

TEST_F(PrgChangeListTest, MovesClicksAndScrollsAtItsEdges)
{
    dragToSlot(0, 3);
    const auto bytes = slotBytes(3);
    const std::string name = storage->midiPrgList.slots[3].name;
    down(300, 20 + 14 * 3 + 5);
    move(300, 20 + 14 * 5);
    up(300, 20 + 14 * 7 + 5);
    EXPECT_EQ(storage->midiPrgList.slots[3].name, "empty");
    EXPECT_EQ(storage->midiPrgList.slots[7].name, name);
    EXPECT_EQ(slotBytes(7), bytes);
    controltest::Listener slots;
    prg->setListener(&slots);
    down(300, 20 + 14 * 7 + 5);
    up(300, 20 + 14 * 7 + 5);
    ASSERT_EQ(slots.count(), 1u);
    EXPECT_EQ(slots.values[0], 7.0f);
    prg->setListener(view);
    // While a preset is dragged, the last whole row scrolls down one slot per tick.
    down(50, 25);
    move(60, 26);
    frame->setMouseLocation(CPoint(300, 20 + 14 * 17 + 5));
    ticks(3);
    EXPECT_EQ(prg->relToAbs(prg->scrollPosition), 3);
    frame->setMouseLocation(CPoint(300, 22));
    ticks(5);
    EXPECT_EQ(prg->relToAbs(prg->scrollPosition), 0);
    up(50, 25);
}

// A press and a release exactly on the border between rows n - 1 and n are a click on the
// slot of row n - 1; the top edge is row 0's, and the border above the partly shown row
// belongs to the last whole one.
TEST_F(PrgChangeListTest, AClickOnARowBorderTakesTheUpperSlot)
{
    controltest::Listener slots;
    prg->setListener(&slots);
    prg->scrollPosition = 0.5f;  // 18 whole rows from y = 20, the first showing slot 55
    ASSERT_EQ(prg->relToAbs(prg->scrollPosition), 55);
    for (int n : {0, 1, 7, 18}) {
        slots.clear();
        down(300, 20 + 14 * n);
        up(300, 20 + 14 * n);
        ASSERT_EQ(slots.count(), 1u) << n;
        EXPECT_EQ(slots.values[0], float(55 + (n > 0 ? n - 1 : 0))) << n;
    }
    prg->setListener(view);
}

TEST_F(PrgChangeListTest, NoSlotPastTheLast)
{
    prg->setViewSize(CRect(280, 20, 555, 20 + 145));  // 10 whole rows and a part
    prg->scrollPosition = 1.0f;                       // first 118: the part shows 128
    EXPECT_EQ(prg->relToAbs(1.0f), 118);
    prg->pressedSlot = -1;
    down(300, 20 + 140 + 2);
    EXPECT_EQ(prg->pressedSlot, -1);
    down(50, 25);
    move(60, 26);
    up(300, 20 + 140 + 2);
    for (const auto& s : storage->midiPrgList.slots)
        EXPECT_EQ(s.words.dataAttached, 0);
    EXPECT_FLOAT_EQ(prg->absToRel(59), 59.0f / (128.0f - 145.0f / 14.0f));
}

// A press on the partial row past the last slot presses nothing: a drag from there onto a
// slot neither moves the slot pressed before nor overwrites the one under the release.
TEST_F(PrgChangeListTest, APressBesideTheSlotsPressesNone)
{
    prg->setViewSize(CRect(280, 20, 555, 20 + 145));  // 10 whole rows and a part
    prg->scrollPosition = 1.0f;                       // first 118: the part would show 128
    dragToSlot(0, 1);                                 // programs in slots 119 and 120
    dragToSlot(2, 2);
    const std::vector<unsigned char> kept[2] = {slotBytes(119), slotBytes(120)};
    const std::string names[2] = {storage->midiPrgList.slots[119].name, storage->midiPrgList.slots[120].name};
    ASSERT_FALSE(kept[0].empty());
    ASSERT_NE(kept[0], kept[1]);
    down(300, 20 + 14 * 1 + 5);  // a click on slot 119 presses it
    up(300, 20 + 14 * 1 + 5);
    EXPECT_EQ(prg->pressedSlot, 119);
    down(300, 20 + 140 + 2);  // the partial row
    EXPECT_EQ(prg->pressedSlot, -1);
    move(300, 20 + 14 * 5);
    up(300, 20 + 14 * 2 + 5);  // released on slot 120
    EXPECT_EQ(slotBytes(119), kept[0]);
    EXPECT_EQ(slotBytes(120), kept[1]);
    EXPECT_EQ(storage->midiPrgList.slots[119].name, names[0]);
    EXPECT_EQ(storage->midiPrgList.slots[120].name, names[1]);
}

// A slot's number (1-based) starts 4 pixels in and its name 28 pixels in, both 2 pixels
// below the drawn row, which sits one pixel below the hit-test row.
TEST_F(PrgChangeListTest, NumbersAndNamesTakeTheirColumns)
{
    prg->setViewSize(CRect(280, 20, 555, 160));
    auto font = fixedFont(6);
    CBitmap* sheet = controltest::indexedStrip(6, 10, 95);
    font->bitmap = sheet;
    prg->pictureFont = font.get();
    prg->numberFont = font.get();
    storage->midiPrgList.slots[1].name = "Bass/deep.vyr";
    clearScreen();
    prg->draw(screen());
    const std::string names[] = {"empty", "deep", "empty"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const int y = 20 + 1 + 14 * k + 2;
        EXPECT_EQ(spelled(280 + 4, y, 1), std::to_string(k + 1));
        EXPECT_EQ(spelled(280 + 28, y, names[k].size()), names[k]);
    }
    prg->pictureFont = nullptr;
    prg->numberFont = nullptr;
    sheet->forget();
}

// Stripes on even slots, the bar behind the selected slot, the red outline of the hover
// slot (hit-test rows, one pixel above the drawn ones), and the partial last row with its
// background only; fonts without bitmaps draw no text.
TEST_F(PrgChangeListTest, PictureOfSlotsMatchesTheGeometry)
{
    requirePython();
    auto font = fixedFont(6);
    auto numbers = fixedFont(6);
    prg->pictureFont = font.get();
    prg->numberFont = numbers.get();
    prg->setViewSize(CRect(280, 20, 555, 160));  // 140 high: 10 rows, the tenth one pixel short
    prg->stripeBitmap = controltest::solidBitmap(16, 14, 0xFF203040u);
    prg->highlightLeft = controltest::solidBitmap(4, 14, 0xFF00C000u);
    prg->highlightMiddle = controltest::solidBitmap(4, 14, 0xFF00C000u);
    prg->highlightRight = controltest::solidBitmap(4, 14, 0xFF00C000u);
    prg->scrollPosition = 0.5f;  // first 59
    prg->selectedSlot = 61;
    prg->hoverSlot = 63;
    clearScreen();
    prg->draw(screen());
    const std::string png = tmp->file("prg.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
exp = np.zeros_like(img)
left, top, right, bottom, first = 280, 20, 555, 160, 59
for slot in range(first, 128):
    k = slot - first
    rt = top + 1 + 14 * k
    if rt > bottom:
        break
    if slot % 2 == 0:
        exp[rt:rt + 14, left + 3:right] = (0x20, 0x30, 0x40)
    if slot == 61:
        exp[rt:rt + 14, left + 4:right] = (0, 0xC0, 0)
    if slot == 63:
        y0, y1, x0, x1 = top + 14 * k, top + 14 * k + 14, left + 2, right - 2
        exp[y0, x0:x1] = exp[y1 - 1, x0:x1] = (255, 0, 0)
        exp[y0:y1, x0] = exp[y0:y1, x1 - 1] = (255, 0, 0)
same(img, exp)
)",
                        png);
    for (CBitmap* b : {prg->stripeBitmap, prg->highlightLeft, prg->highlightMiddle, prg->highlightRight})
        b->forget();
    prg->stripeBitmap = prg->highlightLeft = prg->highlightMiddle = prg->highlightRight = nullptr;
}

}  // namespace
