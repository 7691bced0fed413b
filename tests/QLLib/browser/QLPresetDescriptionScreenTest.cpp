// The description screen over the preset root: its controls and menus, the shown name and
// markers, and every edit written back into the preset file with its payload kept byte
// for byte (judged by cmp), the tag and author records that follow, the smart list and
// tag cloud rebuilt; the rating, the update button, and the save dialog beside it.
#include "QLLib/browser/QLPresetDescriptionScreen.h"

#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetDesriptionSaveDialog.h"
#include "QLLib/browser/QLPresetResultList.h"
#include "QLLib/browser/QLPresetTagCloud.h"
#include "QLLib/browser/QLSmartListView.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLTextEdit.h"
#include "tests/QLLib/browser/BrowserTestKit.h"

namespace {

using namespace browsertest;
using presettest::toWords;
using presettest::Words;

class DescriptionTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        loadLibrary();
        view = add(new QLPresetBrowserView(CRect(0, 0, 560, 560), &listener, 50, frame, storage.get(), true));
        screen_ = view->descriptionScreen;
    }
    void choose(const std::string& file)
    {
        current = const_cast<QLPresetDescription*>(&described(file));
        storage->currentDescription = current;
        screen_->setCurrentPresetID(current);
    }
    template <class T>
    T* child(int tag)
    {
        return dynamic_cast<T*>(screen_->getControlByTag(tag));
    }
    void type(int fieldTag, const std::string& text)
    {
        child<QLTextEdit>(fieldTag)->textEdit.setText(text.c_str());
        screen_->valueChanged(child<QLTextEdit>(fieldTag));
    }
    std::string pathOf(const QLPresetDescription& d) const { return root + "/" + d.folder + "/" + d.fileName + ".vyr"; }
    // Reads a preset file: its description into d, the words after it as the result.
    Words parse(const std::string& path, QLPresetDescription& d)
    {
        QLChunk c;
        Words w = toWords(testsupport::readFile(path));
        uint32_t* block = new uint32_t[w.size()];
        std::copy(w.begin(), w.end(), block);
        c.attach(block, uint32_t(w.size()));
        c.countOnly = 0;
        c.readHeader();
        d.getFromChunk(c);
        return Words(w.begin() + c.position, w.end());
    }
    Words payload(const std::string& path)
    {
        QLPresetDescription d;
        return parse(path, d);
    }
    QLPresetDescription readBack(const std::string& path)
    {
        QLPresetDescription d;
        parse(path, d);
        return d;
    }
    // cmp judges the payloads of the old and the new file.
    void expectSamePayload(const Words& before, const std::string& path)
    {
        testsupport::writeFile(tmp->file("a.bin"), presettest::toBytes(before));
        testsupport::writeFile(tmp->file("b.bin"), presettest::toBytes(payload(path)));
        EXPECT_EQ(testsupport::runCommand({"cmp", tmp->file("a.bin"), tmp->file("b.bin")}), 0);
    }
    const QLTagRecord* record(const QLTagRecord* records, unsigned count, const std::string& text)
    {
        for (unsigned i = 0; i < count; ++i)
            if (records[i].text == text)
                return &records[i];
        return nullptr;
    }
    QLPresetBrowserView* view = nullptr;
    QLPresetDescriptionScreen* screen_ = nullptr;
    QLPresetDescription* current = nullptr;
};

TEST_F(DescriptionTest, ControlsMenusShownNameAndMarkers)
{
    EXPECT_EQ(screen_->children.size(), 21u);
    EXPECT_EQ(child<QLDisplay>(0)->text, "Invalid");
    EXPECT_EQ(child<QLOptionMenu>(2)->getViewSize(), CRect(280 + 155, 20 + 40, 280 + 175, 20 + 55));
    EXPECT_EQ(child<QLDisplay>(100)->getViewSize(), CRect(280, 20 + 222, 280 + 165, 20 + 237));
    std::vector<std::string> tags;
    for (int i = 0; i < child<QLOptionMenu>(9)->getNbEntries(); ++i)
        tags.push_back(child<QLOptionMenu>(9)->entryText(i));
    std::vector<std::string> sorted;
    for (unsigned i = 0; i < storage->tagCount; ++i)
        sorted.push_back(storage->tags[i].text);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(tags, sorted);
    ASSERT_EQ(child<QLOptionMenu>(2)->getNbEntries(), int(storage->authorCount));
    for (unsigned i = 0; i < storage->authorCount; ++i)
        EXPECT_EQ(child<QLOptionMenu>(2)->entryText(int(i)), storage->authors[i].text);
    EXPECT_EQ(child<QLOptionMenu>(6)->getNbEntries(), 5);
    // Markers: 27, 28, 25, 26 for the tags, 30 for the author, 29 always.
    for (int tag = 25; tag <= 30; ++tag)
        screen_->addControl(new QLDisplay(CRect(0, 0, 5, 5), screen_, tag, frame, nullptr, false), 0, 0);
    choose("Warm");  // PAD, WARM, UNTAGGED, UNTAGGED
    EXPECT_TRUE(screen_->isVisible());
    EXPECT_EQ(child<QLDisplay>(0)->text, "WARM");
    EXPECT_EQ(std::string(child<QLTextEdit>(12)->textEdit.getText()), "WARM");
    const std::pair<int, bool> markers[] = {{27, true}, {28, true}, {25, false}, {26, false}, {29, true}, {30, true}};
    for (auto m : markers)
        EXPECT_EQ(child<QLDisplay>(m.first)->isVisible(), m.second) << m.first;
    EXPECT_EQ(child<QLOptionMenu>(6)->getCurrent(nullptr, true), 3);
    screen_->setCurrentPresetID(nullptr);
    EXPECT_EQ(child<QLDisplay>(0)->text, "WARM");
    // The database's text for a missing author hides the author's marker.
    QLPresetDescription anonymous;
    anonymous.author = "NOAUTHOR";
    screen_->setCurrentPresetID(&anonymous);
    EXPECT_FALSE(child<QLDisplay>(30)->isVisible());
}

TEST_F(DescriptionTest, TagEditsRewriteTheFileAndTheRecordsFollow)
{
    view->smartList->mode = 0;
    choose("Warm");
    const std::string path = pathOf(*current);
    const Words before = payload(path);
    const unsigned warm = unsigned(current->index);
    type(11, "LEAD");  // PAD -> LEAD: PAD keeps its other presets
    EXPECT_EQ(readBack(path).tag1, "LEAD");
    expectSamePayload(before, path);
    const QLTagRecord* lead = record(storage->tags, storage->tagCount, "LEAD");
    ASSERT_NE(lead, nullptr);
    EXPECT_TRUE(std::is_sorted(lead->presets.begin(), lead->presets.end()));
    EXPECT_EQ(std::count(lead->presets.begin(), lead->presets.end(), warm), 1);
    const QLTagRecord* pad = record(storage->tags, storage->tagCount, "PAD");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(std::count(pad->presets.begin(), pad->presets.end(), warm), 0);
    // The only preset with WOBBLE renames it: the record goes, the smart list lets go.
    choose("Wobble");
    const unsigned tagsBefore = storage->tagCount;
    view->smartList->setValue(2.0f);
    type(12, "FAT");
    EXPECT_EQ(record(storage->tags, storage->tagCount, "WOBBLE"), nullptr);
    EXPECT_EQ(storage->tagCount, tagsBefore);  // one gone, one new
    EXPECT_EQ(storage->tags[storage->tagCount - 1].text, "FAT");
    EXPECT_EQ(view->smartList->getValue(), -1.0f);
    bool inCloud = false;
    for (const QLTagInfo& e : view->tagCloud->tagInfos)
        inCloud |= e.name == "WOBBLE";
    EXPECT_FALSE(inCloud);
    // A tag the preset carries twice stays listed when one field changes.
    choose("deep");  // BASS, DARK, UNTAGGED, UNTAGGED
    type(13, "NEW");
    EXPECT_NE(std::count(record(storage->tags, storage->tagCount, "UNTAGGED")->presets.begin(),
                         record(storage->tags, storage->tagCount, "UNTAGGED")->presets.end(), unsigned(current->index)),
              0);
    // From a menu: its chosen entry becomes the field's text.
    auto* menu = child<QLOptionMenu>(10);
    menu->setValue(0.0f);
    screen_->valueChanged(menu);
    EXPECT_EQ(current->tag4, menu->entryText(0));
}

TEST_F(DescriptionTest, AuthorEditsListAPresetOnceAndInOrder)
{
    choose("Glass");
    const std::string path = pathOf(*current);
    const Words before = payload(path);
    const unsigned glass = unsigned(current->index);
    type(3, "BEN");
    EXPECT_EQ(readBack(path).author, "BEN");
    expectSamePayload(before, path);
    const QLTagRecord* ben = record(storage->authors, storage->authorCount, "BEN");
    ASSERT_NE(ben, nullptr);
    EXPECT_TRUE(std::is_sorted(ben->presets.begin(), ben->presets.end()));
    // The update button renames in memory only (CARL), while BEN's record still lists
    // Glass; a later edit back to BEN lists it once.
    child<QLTextEdit>(3)->textEdit.setText("CARL");
    auto* update = child<QLButton>(24);
    update->setValue(0.0f);
    std::vector<unsigned> only{glass};
    view->resultList->setResult(&only);
    screen_->valueChanged(update);
    EXPECT_EQ(current->author, "CARL");
    EXPECT_EQ(readBack(path).author, "BEN");  // no file written
    type(3, "BEN");
    ben = record(storage->authors, storage->authorCount, "BEN");
    EXPECT_EQ(std::count(ben->presets.begin(), ben->presets.end(), glass), 1);
    EXPECT_TRUE(std::is_sorted(ben->presets.begin(), ben->presets.end()));
    // A new author while the array is full grows it by eight spare records (the spare
    // records past the count are "empty" ones without presets).
    type(3, "BEN");
    storage->authorCount = storage->authorCapacity;
    const unsigned full = storage->authorCount;
    type(3, "ONE MORE");
    EXPECT_EQ(storage->authorCapacity, full + 9u);  // the new count plus eight
    EXPECT_EQ(storage->authors[storage->authorCount - 1].text, "ONE MORE");
    EXPECT_EQ(storage->authors[storage->authorCapacity - 1].text, "empty");
}

TEST_F(DescriptionTest, RatingAndNoCurrentPreset)
{
    choose("air");  // rating 1
    const std::string path = pathOf(*current);
    auto* rating = child<QLOptionMenu>(6);
    rating->setValue(3.0f);
    screen_->valueChanged(rating);
    EXPECT_EQ(readBack(path).rating, 3);
    // The same rating again writes nothing: a plain file stays plain.
    testsupport::writeFile(path, presettest::toBytes(presettest::presetFile({5})));
    screen_->valueChanged(rating);
    EXPECT_EQ(toWords(testsupport::readFile(path))[4], presettest::kPlain);
    storage->currentDescription = reinterpret_cast<QLPresetDescription*>(storage.get());
    type(3, "NOBODY");
    EXPECT_EQ(current->author, upper(specOf(unsigned(current->index)).author));
}

TEST_F(DescriptionTest, SaveDialogPlacesItsControlsAndReportsOnRelease)
{
    auto* dialog = new QLPresetDesriptionSaveDialog(CRect(100, 100, 400, 300), nullptr, 30, frame, storage.get());
    dialog->doSetup();
    EXPECT_EQ(dialog->getControlByTag(24)->getViewSize().left, 100 + 90);
    EXPECT_EQ(dialog->getControlByTag(24)->getViewSize().top, 100 + 165);
    EXPECT_EQ(dialog->getControlByTag(0)->getViewSize().top, 100 + 25);
    QLPresetDesriptionSaveDialog narrow(CRect(0, 0, 101, 100), nullptr, 30, frame, storage.get());
    narrow.doSetup();
    EXPECT_EQ(narrow.getControlByTag(24)->getViewSize().left, -9);
    dialog->browserView = view;
    view->tagCloud->tagInfos.clear();
    auto* save = dialog->getControlByTag(24);
    save->setValue(1.0f);
    dialog->valueChanged(save);
    EXPECT_TRUE(view->tagCloud->tagInfos.empty());
    save->setValue(0.0f);
    dialog->valueChanged(save);
    EXPECT_EQ(dialog->getValue(), 1.0f);
    EXPECT_EQ(view->tagCloud->tagInfos.size(), size_t(storage->tagCount));
    delete dialog;
}

}  // namespace
