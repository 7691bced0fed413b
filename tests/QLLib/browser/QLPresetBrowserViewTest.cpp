// The browser view: where its panels go, the sort buttons and their direction, the owner's
// notice of a chosen preset, closing on release, the drag display and the slot under it,
// and the program-list files: filling from the result, saving and loading through the
// answered dialogs, a save that fails, and hostile list files.
#include "QLLib/browser/QLPresetBrowserView.h"

#include <sys/stat.h>

#include "QLLib/browser/QLPresetDescriptionScreen.h"
#include "QLLib/browser/QLPresetResultList.h"
#include "QLLib/browser/QLPresetTagCloud.h"
#include "QLLib/browser/QLPrgChangeList.h"
#include "QLLib/browser/QLSmartListView.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLDisplay.h"
#include "tests/QLLib/browser/BrowserTestKit.h"

namespace {

using namespace browsertest;
using presettest::toBytes;
using presettest::toWords;
using presettest::Words;

// Drives a whole browser view over the database in storage. A test calls loadLibrary() before
// build(), because storage stays null until the database is read and build() hands its raw pointer
// to the view. The view therefore works on the same sort order and program slots that the tests
// inspect.
class BrowserViewTest : public BrowserFixture {
protected:
    void build(CRect r = CRect(0, 0, 560, 560))
    {
        view = add(new QLPresetBrowserView(r, &listener, 50, frame, storage.get(), true));
    }
    // Calls valueChanged() directly with a throwaway control, so only the tag and value say which
    // button is meant and no mouse position matters. Value 0, the default, stands for the release
    // that triggers the action; 1 stands for the press.
    void press(int tag, float value = 0.0f)
    {
        QLControl button(CRect(0, 0, 1, 1), nullptr, tag, frame, nullptr);
        button.setValue(value);
        view->valueChanged(&button);
    }
    // Names in the current sort order: sortedByName holds indexes into descriptions, so the
    // descriptions themselves stay where they are when the order changes.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (unsigned p : storage->sortedByName)
            out.push_back(storage->descriptions[p].name);
        return out;
    }
    QLPresetBrowserView* view = nullptr;
};

TEST_F(BrowserViewTest, PanelsTakeTheirPlaces)
{
    loadLibrary();
    // The odd width makes the halving visible: 601 / 2 drops its remainder, so the right-hand
    // panels start at 300.
    build(CRect(0, 0, 601, 400));
    auto at = [this](int tag) { return view->getControlByTag(tag)->getViewSize(); };
    EXPECT_EQ(at(1), CRect(0, 20, 280, 400));
    EXPECT_EQ(at(2), CRect(280, 20, 300, 400));
    EXPECT_EQ(at(0), CRect(300, 20, 595, 200));
    EXPECT_EQ(at(6), CRect(300, 20, 595, 200));
    EXPECT_EQ(at(14), CRect(300, 200, 595, 390));
    EXPECT_EQ(at(15), CRect(580, 200, 600, 390));
    EXPECT_EQ(at(13), CRect(300, 200, 595, 390));
    EXPECT_EQ(at(23), CRect(300, 0, 370, 15));
    EXPECT_EQ(at(8), CRect(380, 0, 450, 15));
    EXPECT_EQ(at(22), CRect(0, 0, 120, 20));
    EXPECT_FALSE(view->descriptionScreen->isVisible());
    EXPECT_FALSE(view->smartList->isVisible());
    EXPECT_FALSE(view->dragDisplay->isVisible());
    EXPECT_EQ(storage->sortedByName.size(), size_t(storage->descriptionCount));
    // With the last argument false the view makes no child controls, and rebuild() and update()
    // must still run without them.
    QLPresetBrowserView bare(CRect(0, 0, 100, 100), nullptr, 0, frame, storage.get(), false);
    EXPECT_TRUE(bare.children.empty());
    bare.rebuild();
    bare.update(nullptr);
}

TEST_F(BrowserViewTest, SortButtonsReverseOnTheirOwnColumn)
{
    loadLibrary();
    build();
    std::vector<std::string> up = names();
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    press(3);  // name is already the column: reversed
    std::vector<std::string> down = names();
    // Sorted when read backwards means descending. Equal neighbours pass too, which the author and
    // rating checks below need because several presets share a value.
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
    press(4);  // author, still descending
    std::vector<std::string> authors;
    for (unsigned p : storage->sortedByName)
        authors.push_back(storage->descriptions[p].author);
    EXPECT_TRUE(std::is_sorted(authors.rbegin(), authors.rend()));
    EXPECT_EQ(view->sortKey, 1);
    press(4);
    authors.clear();
    for (unsigned p : storage->sortedByName)
        authors.push_back(storage->descriptions[p].author);
    EXPECT_TRUE(std::is_sorted(authors.begin(), authors.end()));
    // A new column keeps the direction in force. The second author press left it ascending, so
    // ratings come out ascending as well.
    press(5);
    std::vector<unsigned> ratings;
    for (unsigned p : storage->sortedByName)
        ratings.push_back(unsigned(storage->descriptions[p].rating));
    EXPECT_TRUE(std::is_sorted(ratings.begin(), ratings.end()));
    press(8);  // "PrgList" sorts by name like the name button
    EXPECT_EQ(view->sortKey, 0);
    up = names();
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
}

TEST_F(BrowserViewTest, OwnerHearsOfAChosenPresetAndCloseActsOnRelease)
{
    loadLibrary();
    build();
    // Rows are 14 pixels high and start at y 20, so y = 20 + 42 + 5 = 67 falls inside row 3,
    // counted from 0.
    down(50, 20 + 14 * 3 + 5);
    up(50, 20 + 14 * 3 + 5);
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.controls[0], view);
    EXPECT_EQ(view->lastEvent, 2);
    // The view reports the preset's index in the database, not the row clicked, so the row has to
    // go through the sort order.
    EXPECT_EQ(view->selectedValue, int(storage->sortedByName[3]));
    press(0);
    EXPECT_EQ(view->lastEvent, 1);
    // The count is still 1: this event is recorded in lastEvent but not passed on to the owner.
    EXPECT_EQ(listener.count(), 1u);
    press(23, 1.0f);
    EXPECT_TRUE(view->isVisible());
    press(23, 0.0f);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(frame->isChild(view));
    view->forget();  // the frame has let it go
}

TEST_F(BrowserViewTest, DragDisplayFollowsTheMouseAndMarksTheSlot)
{
    loadLibrary();
    build();
    down(50, 25);
    // In a view 560 wide the right half starts at 280, so x = 300 lies over the program list,
    // while y = 67 is its slot 3.
    move(300, 20 + 14 * 3 + 5);
    ticks();
    EXPECT_TRUE(view->dragDisplay->isVisible());
    EXPECT_EQ(view->dragDisplay->text, storage->descriptions[storage->sortedByName[0]].name);
    EXPECT_EQ(view->dragDisplay->getViewSize().left, 300);
    EXPECT_EQ(view->prgChangeList->hoverSlot, 3);
    // The list runs from y 20 to 280, and 260 / 14 gives 18 whole rows. Of 128 slots 110 can
    // scroll away, and half of that is 55. The mouse does not move here, so the tick itself must
    // work out the slot again.
    view->prgChangeList->scrollPosition = 0.5f;  // 18 whole rows: the first slot shown is 55
    ticks();
    EXPECT_EQ(view->prgChangeList->hoverSlot, 3 + 55);
    // Scrolled back and ticked before the release, so that slot 3 is under the mouse again when
    // the preset is dropped.
    view->prgChangeList->scrollPosition = 0.0f;
    ticks();
    up(300, 20 + 14 * 3 + 5);
    ticks();
    EXPECT_FALSE(view->dragDisplay->isVisible());
    EXPECT_EQ(storage->midiPrgList.slots[3].name, storage->descriptions[storage->sortedByName[0]].name);
}

TEST_F(BrowserViewTest, ProgramListsFillSaveAndLoadBack)
{
    loadLibrary();
    build();
    setkeyvalue("contentpath", (tmp->path() + "/content/").c_str());
    press(12, 1.0f);  // the press does nothing
    EXPECT_EQ(storage->midiPrgList.slots[0].words.dataAttached, 0);
    press(12);
    // Slot k takes the preset at place k of the sort order, whatever its folder. The first word of
    // a preset file is its length in words, which the slot's size must equal.
    for (size_t k = 0; k < storage->sortedByName.size(); ++k) {
        const QLPresetDescription& d = storage->descriptions[storage->sortedByName[k]];
        EXPECT_EQ(storage->midiPrgList.slots[k].name, d.name);
        EXPECT_EQ(storage->midiPrgList.slots[k].words.size, toWords(testsupport::readFile(
                                                                root + "/" + d.folder + "/" + d.fileName + ".vyr"))[0]);
    }
    // The library has eight presets, so slots 0 to 7 are filled and slot 8 is the first left
    // empty.
    EXPECT_EQ(storage->midiPrgList.slots[8].words.dataAttached, 0);

    const std::string listPath = tmp->file("mine.qlmp");
    // The answer is queued before the button is pressed, because the dialog takes it as soon as it
    // opens.
    CNewFileSelector::pushAnswer(listPath);
    press(10);
    EXPECT_EQ(CNewFileSelector::lastShown().title, "Save File");
    Words saved = toWords(testsupport::readFile(listPath));
    ASSERT_GE(saved.size(), 6u);
    EXPECT_EQ(saved[0], saved.size());
    EXPECT_EQ(saved[4], 0x018E48D9u);
    EXPECT_EQ(saved[5], 1010100u);

    std::vector<std::string> oldNames;
    for (const auto& s : storage->midiPrgList.slots)
        oldNames.push_back(s.name);
    // Deep copies, since the moves and the load below change the slots. An empty slot gives an
    // empty vector whatever its size field says.
    std::vector<std::vector<uint32_t>> oldData;
    for (const auto& s : storage->midiPrgList.slots)
        oldData.emplace_back(s.words.data, s.words.data + (s.words.dataAttached ? s.words.size : 0));
    // Rearranges the slots so that the comparison after loading rests on what the file restores.
    // The modulo sends the last move to slot 0 instead of past the end.
    for (int k = 0; k < 128; ++k)
        storage->midiPrgList.move(k, (k + 1) % 128);
    CNewFileSelector::pushAnswer(listPath);
    press(9);
    EXPECT_EQ(CNewFileSelector::lastShown().initialDirectory, tmp->path() + "/content/MIDI PRG LIST/Default");
    for (int k = 0; k < 128; ++k) {
        const auto& s = storage->midiPrgList.slots[k];
        EXPECT_EQ(s.name, oldNames[size_t(k)]);
        EXPECT_EQ(std::vector<uint32_t>(s.words.data, s.words.data + (s.words.dataAttached ? s.words.size : 0)),
                  oldData[size_t(k)]);
    }
    // All slots empty: five header words, the list version and 128 zeros.
    for (auto& s : storage->midiPrgList.slots)
        s.words.attach(nullptr, 0), s.words.size = 0, s.name = "empty";
    CNewFileSelector::pushAnswer(listPath);
    press(10);
    EXPECT_EQ(toWords(testsupport::readFile(listPath)).size(), 134u);
    EXPECT_EQ(toWords(testsupport::readFile(listPath))[0], 134u);
    EXPECT_TRUE(macos::shownBoxes().empty());
}

TEST_F(BrowserViewTest, AFailedSaveIsReportedAndKeepsWhatWasThere)
{
    loadLibrary();
    build();
    press(12);
    const std::string target = tmp->file("taken.qlmp");
    // A folder that holds a file can be neither opened for writing nor replaced by a file, so the
    // save has to fail whichever way it writes.
    testsupport::makeDirs(target);  // a folder stands where the list would go
    testsupport::writeFile(target + "/keep", std::string("old"));
    CNewFileSelector::pushAnswer(target);
    press(10);
    ASSERT_EQ(macos::shownBoxes().size(), 1u);
    EXPECT_NE(macos::shownBoxes()[0].message.find("Could not save"), std::string::npos);
    EXPECT_EQ(testsupport::readFile(target + "/keep"), std::vector<unsigned char>({'o', 'l', 'd'}));
    macos::clearShownBoxes();
    // Cancelling is not a failure: no box may appear. The earlier one was cleared so that it
    // cannot be counted here.
    CNewFileSelector::pushCancel();
    press(10);
    EXPECT_TRUE(macos::shownBoxes().empty());
}

// Hostile list files: truncated, huge counts, foreign magic. None crashes, none makes a
// slot claim more than it holds, a foreign one changes nothing.
TEST_F(BrowserViewTest, HostileListFilesLoadSafely)
{
    loadLibrary();
    build();
    press(12);
    const std::string path = tmp->file("hostile.qlmp");
    const Words header = {0, 4, 0x42F00000u, 0x472C4400u, 0x018E48D9u};
    // Puts the header before the body and sets word 0 to the true total, so "huge count" gets 5 +
    // 6 = 11. The outer length is then right and only the body is at fault.
    auto withHeader = [&](Words body) {
        Words w = header;
        w.insert(w.end(), body.begin(), body.end());
        w[0] = uint32_t(w.size());
        return w;
    };
    // "short" skips withHeader and claims 20 words while holding 3. In the others a slot's name
    // length or word count disagrees with what follows: "cut in a slot" announces 9 words and
    // brings 2.
    const std::pair<const char*, Words> files[] = {
        {"short", {20, 4, 0}},
        {"header only", withHeader({})},
        {"huge count", withHeader({1010100u, 1, 1, 0x41, 0x7FFFFFFFu, 5})},
        {"huge name", withHeader({1010100u, 1, 0x7FFFFFF0u, 1})},
        {"negative count", withHeader({1010100u, 1, 1, 0x41, 0xFFFFFFFFu})},
        {"cut in a slot", withHeader({1010100u, 1, 1, 0x41, 9, 1, 2})},
    };
    // The slots are not reset between rounds, so each file loads over whatever the one before it
    // left. The trace names the file when a check fails.
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        testsupport::writeFile(path, toBytes(f.second));
        CNewFileSelector::pushAnswer(path);
        press(9);
        for (const auto& s : storage->midiPrgList.slots)
            EXPECT_LE(s.words.size, s.words.heldWords);
    }
    // The loads above may have changed slot 0, so the list is filled again to give the foreign
    // file a known name to leave alone.
    press(12);
    const std::string before = storage->midiPrgList.slots[0].name;
    macos::clearShownBoxes();
    Words foreign = withHeader({1010100u});
    // Only the magic word is changed, after the length was set, so the refusal and its single box
    // can come from nothing else in the header.
    foreign[4] = 0xDEADBEEFu;
    testsupport::writeFile(path, toBytes(foreign));
    CNewFileSelector::pushAnswer(path);
    press(9);
    EXPECT_EQ(macos::shownBoxes().size(), 1u);
    EXPECT_EQ(storage->midiPrgList.slots[0].name, before);
}

}  // namespace
