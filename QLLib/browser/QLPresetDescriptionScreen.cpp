/*
 * Shows one preset's description in rows of labels, text fields and menus, and writes edits back.
 * setCurrentPresetID fills the children, and a change in a child arrives at valueChanged, which
 * picks the edit by the child's tag. Tag and author edits follow one path: take the text from the
 * field, drop the preset from its old record, store the text, save the preset, file it under the
 * new text and refresh the browser. Edits go to whatever storage->currentDescription points to at
 * that time, as the panel keeps no copy of the description.
 */
#include "QLLib/browser/QLPresetDescriptionScreen.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "QLLib/browser/QLBrowserShared.h"
#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetTagCloud.h"
#include "QLLib/browser/QLSmartListView.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLTextEdit.h"
#include "QLLib/presets/QLPresetStorage.h"

namespace {

// Selects the control that doSetup builds. kRatingMenu is an option menu like kMenu, but it has no
// caption and gets the five star entries.
enum Kind { kDisplay, kField, kMenu, kRatingMenu, kUpdate };

struct ChildSpec {
    int tag;
    Kind kind;
    int width, x, y;
    const char* text;
};

// Tag field k (1 to 4) has its text field at tag 10 + k and its menu at tag 6 + k. valueChanged
// and tagEdit compute with these offsets, so a renumbered child must keep them. The rows stand 26
// apart, from y 14 to y 222.
const ChildSpec kChildren[] = {
    {1, kDisplay, 55, 0, 14, "PresetName"}, {0, kDisplay, 100, 60, 14, "Invalid"},
    {4, kDisplay, 55, 0, 40, "Author"},     {3, kField, 100, 55, 40, nullptr},
    {2, kMenu, 20, 155, 40, "<<"},          {15, kDisplay, 55, 0, 66, "Tag"},
    {11, kField, 100, 55, 66, nullptr},     {7, kMenu, 20, 155, 66, "<<"},
    {16, kDisplay, 55, 0, 92, "Tag"},       {12, kField, 100, 55, 92, nullptr},
    {8, kMenu, 20, 155, 92, "<<"},          {17, kDisplay, 55, 0, 118, "Tag"},
    {13, kField, 100, 55, 118, nullptr},    {9, kMenu, 20, 155, 118, "<<"},
    {18, kDisplay, 55, 0, 144, "Tag"},      {14, kField, 100, 55, 144, nullptr},
    {10, kMenu, 20, 155, 144, "<<"},        {5, kDisplay, 55, 0, 170, "Rating"},
    {6, kRatingMenu, 100, 55, 170, nullptr}, {24, kUpdate, 100, 55, 196, "UPDATE"},
    {100, kDisplay, 165, 0, 222, "Folder"},
};

// Markers of tag fields 1 to 4.
const int kTagMarkers[4] = {27, 28, 25, 26};
const int kAuthorMarker = 30;

}  // namespace

// With a null storage the old entries are still removed but the fill loops run zero times, so the
// menus end up empty.
void fillDescriptionMenus(QLViewContainer& panel, QLPresetStorage* storage)
{
    if (auto* authors = dynamic_cast<QLOptionMenu*>(panel.getControlByTag(2))) {
        authors->removeAllEntry();
        for (unsigned i = 0; storage && i < storage->authorCount; ++i)
            authors->addEntry(storage->authors[i].text.c_str(), -1, false);
    }
    std::vector<std::string> texts;
    for (unsigned i = 0; storage && i < storage->tagCount; ++i)
        texts.push_back(storage->tags[i].text);
    // Sorts a copy of the texts, so the records in storage keep their own order. An entry's place
    // in a tag menu is therefore not an index into storage->tags.
    std::sort(texts.begin(), texts.end());
    for (int tag = 7; tag <= 10; ++tag) {
        auto* menu = dynamic_cast<QLOptionMenu*>(panel.getControlByTag(tag));
        if (!menu)
            continue;
        menu->removeAllEntry();
        for (const std::string& t : texts)
            menu->addEntry(t.c_str(), -1, false);
    }
}

// The search ends at the first record with the old text. The result tells the callers whether
// record positions have shifted, which decides if the smart list's value has to be reset.
bool removeFromRecords(QLTagRecord* records, unsigned& count, const std::string& old, unsigned p)
{
    for (unsigned i = 0; records && i < count; ++i) {
        if (records[i].text != old)
            continue;
        if (records[i].presets.size() == 1) {
            // With four records and a match at 1, records 2 and 3 move to 1 and 2 and count
            // becomes 3. The array itself is not shrunk, so the last slot stays allocated.
            for (unsigned j = i; j + 1 < count; ++j)
                records[j] = std::move(records[j + 1]);
            --count;
            return true;
        }
        auto& list = records[i].presets;
        // std::remove only moves the kept indexes forward, and erase then cuts off the tail. Their
        // order is kept, so an ascending list stays ascending.
        list.erase(std::remove(list.begin(), list.end(), p), list.end());
        return false;
    }
    return false;
}

QLPresetDescriptionScreen::QLPresetDescriptionScreen(CRect size, CControlListener* listener, int tag,
                                                     QLFrame* frame, QLPresetBrowserView* browserView,
                                                     QLPresetStorage* storage)
    : QLViewContainer(size, listener, tag, frame), browserView(browserView), storage(storage)
{
}

QLPresetDescriptionScreen::~QLPresetDescriptionScreen() = default;

// Builds the children with this panel as their listener, so that their changes reach valueChanged.
// The menus are filled after the loop because updateMenuEntries finds them by tag. The panel then
// stays hidden until setCurrentPresetID gets a description.
void QLPresetDescriptionScreen::doSetup()
{
    flags = kDrawNoBackground;
    for (const ChildSpec& c : kChildren) {
        CRect r(0, 0, c.width, 15);
        QLControl* child = nullptr;
        switch (c.kind) {
        case kDisplay: {
            auto* d = new QLDisplay(r, this, c.tag, frame, const_cast<char*>(c.text), false);
            d->textColor = kWhiteCColor;
            child = d;
            break;
        }
        case kField:
            child = new QLTextEdit(r, this, c.tag, frame, nullptr, 0);
            break;
        case kMenu:
        case kRatingMenu: {
            auto* m = new QLOptionMenu(r, this, c.tag, frame, c.kind == kMenu ? c.text : nullptr,
                                       c.kind == kMenu ? 0 : 2);
            m->textColor = kWhiteCColor;
            m->font = kSystemFont;
            m->fontSize = 16;
            child = m;
            break;
        }
        case kUpdate:
            child = new QLButton(r, this, c.tag, frame, const_cast<char*>(c.text), false, QLButton::kModeMomentary);
            break;
        }
        addControl(child, c.x, c.y);
        if (c.kind == kRatingMenu) {
            auto* m = static_cast<QLOptionMenu*>(child);
            // An entry's place is the rating it stands for: rating 0 shows one star and rating 4
            // shows five.
            for (const char* stars : {"*", "**", "***", "****", "*****"})
                m->addEntry(stars, -1, false);
        }
    }
    updateMenuEntries();
    setVisible(false);
}

void QLPresetDescriptionScreen::updateMenuEntries() { fillDescriptionMenus(*this, storage); }

void QLPresetDescriptionScreen::setMarker(int tag, bool visible)
{
    if (QLControl* c = getControlByTag(tag))
        c->setVisible(visible);
}

// A missing field gives an empty string, the same as a field without text.
std::string QLPresetDescriptionScreen::fieldText(int tag)
{
    auto* field = dynamic_cast<QLTextEdit*>(getControlByTag(tag));
    return field ? std::string(field->textEdit.getText()) : std::string();
}

// A null description leaves the panel as it was, shown or hidden. The texts are filled in before
// the panel becomes visible, and a tag's marker shows only while that tag differs from "UNTAGGED".
void QLPresetDescriptionScreen::setCurrentPresetID(QLPresetDescription* d)
{
    if (!d)
        return;
    if (auto* name = dynamic_cast<QLDisplay*>(getControlByTag(0)))
        name->setstr(qlbrowser::shownName(d->name).c_str());
    const std::pair<int, const std::string*> fields[] = {
        {3, &d->author}, {11, &d->tag1}, {12, &d->tag2}, {13, &d->tag3}, {14, &d->tag4}};
    for (const auto& f : fields)
        if (auto* field = dynamic_cast<QLTextEdit*>(getControlByTag(f.first)))
            field->textEdit.setText(f.second->c_str());
    // Ratings beyond the five stars show the last one.
    if (auto* rating = dynamic_cast<QLOptionMenu*>(getControlByTag(6)))
        rating->setValue(static_cast<float>(std::min(static_cast<unsigned>(d->rating), 4u)));
    setVisible(true);
    const std::string* tags[4] = {&d->tag1, &d->tag2, &d->tag3, &d->tag4};
    for (int k = 0; k < 4; ++k)
        setMarker(kTagMarkers[k], *tags[k] != "UNTAGGED");
    setMarker(29, true);
    setMarker(kAuthorMarker, d->author != "NOAUTHOR");
}

// Turns the child's tag into an edit. Menu 9 gives k = 9 - 6 = 3 and field 13 gives k = 13 - 10 =
// 3, so both edit the third tag.
void QLPresetDescriptionScreen::valueChanged(CControl* control)
{
    if (!storage || !control || storage->currentDescription == reinterpret_cast<QLPresetDescription*>(storage))
        return;
    const long tag = control->getTag();
    if (tag == 2 || tag == 3) {
        authorEdit(tag == 2);
    } else if (tag >= 7 && tag <= 10) {
        tagEdit(static_cast<int>(tag) - 6, true);
    } else if (tag >= 11 && tag <= 14) {
        tagEdit(static_cast<int>(tag) - 10, false);
    } else if (tag == 6) {
        QLPresetDescription* d = storage->currentDescription;
        int chosen = truncSat(control->getValue());
        // A negative choice, or the rating the preset already has, is ignored, which spares a
        // needless write of the preset.
        if (d && chosen >= 0 && chosen != d->rating) {
            d->rating = chosen;
            storage->updatePreset(d);
            if (browserView)
                browserView->setDirty(true);
        }
        qlbrowser::releaseKeyGrab(this);
    } else if (tag == 24) {
        // A nonzero value is the press of the momentary button. The work waits for the release,
        // which reports zero.
        if (control->getValue() != 0.0f) {
            qlbrowser::releaseKeyGrab(this);
            return;
        }
        std::string author = fieldText(3);
        for (unsigned p : storage->sortedByName)
            if (p < storage->descriptionCount)
                storage->descriptions[p].author = author;
    } else if (tag == 19) {
        auto* menu = dynamic_cast<QLOptionMenu*>(getControlByTag(2));
        // Zero opens the author menu at its own top left corner. A nonzero value closes the menu
        // if it is open and hands the author field a left press, as if the user had clicked into
        // it.
        if (control->getValue() == 0.0f) {
            if (menu) {
                CPoint at(menu->getViewSize().left, menu->getViewSize().top);
                menu->open(nullptr, at, nullptr);
            }
            return;
        }
        if (menu && menu->isOpen)
            menu->close(nullptr);
        if (auto* field = dynamic_cast<QLTextEdit*>(getControlByTag(3))) {
            CPoint at(field->getViewSize().left, field->getViewSize().top);
            long buttons = kLButton;
            field->onMouseDown(at, buttons);
        }
    } else {
        qlbrowser::releaseKeyGrab(this);
    }
}

// Replaces tag k (1 to 4) of the current preset. The order matters: the preset leaves its old
// record before the slot is overwritten, and the records must be final before the smart list and
// the tag cloud are set up again.
void QLPresetDescriptionScreen::tagEdit(int k, bool fromMenu)
{
    QLPresetDescription* d = storage->currentDescription;
    if (!d)
        return;
    const int fieldTag = 10 + k;
    auto* field = dynamic_cast<QLTextEdit*>(getControlByTag(fieldTag));
    std::string text;
    // A menu choice is first copied into the field and then read back from it, so chosen and typed
    // texts take the same way from here. Without a choice the field's present text is used.
    if (fromMenu && qlbrowser::menuChoice(dynamic_cast<QLOptionMenu*>(getControlByTag(6 + k)), text) && field)
        field->textEdit.setText(text.c_str());
    if (field)
        text = field->textEdit.getText();
    setMarker(kTagMarkers[k - 1], true);

    std::string* tags[4] = {&d->tag1, &d->tag2, &d->tag3, &d->tag4};
    // This has to be a copy, because the slot it comes from is overwritten below while the old
    // text is still the search key.
    const std::string old = *tags[k - 1];
    bool stillCarried = false;
    // A preset may carry the same text in two slots. If tags 1 and 3 are both "Bass" and tag 1
    // becomes "Pad", the "Bass" record must go on listing the preset because of tag 3.
    for (int j = 0; j < 4; ++j)
        if (j != k - 1 && *tags[j] == old)
            stillCarried = true;
    const unsigned p = static_cast<unsigned>(d->index);
    bool removed = !stillCarried && removeFromRecords(storage->tags, storage->tagCount, old, p);
    *tags[k - 1] = text;
    storage->updatePreset(d);
    // Sorted, so that the tag filters' merges see ascending lists.
    storage->addTagToList(p, text.c_str(), true);

    QLSmartListView* smartList = browserView ? browserView->smartList : nullptr;
    if (smartList) {
        smartList->setupTagMap();
        // When a record went, the later ones moved up, so the smart list's value is reset to -1.
        // Mode 0 is the one that depends on the tag records; authorEdit does the same for mode 1.
        if (removed && smartList->mode == 0)
            smartList->setValue(-1.0f);
        smartList->setResult(nullptr);
    }
    if (QLPresetTagCloud* cloud = browserView ? browserView->tagCloud : nullptr) {
        // The cloud is set up and filtered again first, and the list view is rebuilt on top of
        // that only in view modes 0 and 1.
        cloud->initalSetup();
        cloud->applyFilter();
        if (cloud->viewMode == 0 || cloud->viewMode == 1) {
            cloud->setupListView();
            cloud->tryToExpand();
        }
        cloud->setDirty(true);
    }
    if (browserView)
        browserView->setDirty(true);
    qlbrowser::releaseKeyGrab(this);
}

// Works like tagEdit, with two differences. A preset has one author, so there is no second slot to
// check, and the new record is found or added here instead of by addTagToList. The tag cloud is
// left alone, since no tag changes.
void QLPresetDescriptionScreen::authorEdit(bool fromMenu)
{
    QLPresetDescription* d = storage->currentDescription;
    if (!d)
        return;
    auto* field = dynamic_cast<QLTextEdit*>(getControlByTag(3));
    std::string text;
    if (fromMenu && qlbrowser::menuChoice(dynamic_cast<QLOptionMenu*>(getControlByTag(2)), text) && field)
        field->textEdit.setText(text.c_str());
    if (field)
        text = field->textEdit.getText();
    setMarker(kAuthorMarker, true);

    const unsigned p = static_cast<unsigned>(d->index);
    // Must run while d->author still holds the old name, which is the search key. If the same name
    // is entered again, the preset leaves the record here and is filed under that name again
    // below.
    bool removed = removeFromRecords(storage->authors, storage->authorCount, d->author, p);
    d->author = text;
    storage->updatePreset(d);

    QLTagRecord* record = nullptr;
    for (unsigned i = 0; i < storage->authorCount; ++i) {
        if (storage->authors[i].text == text) {
            record = &storage->authors[i];
            break;
        }
    }
    if (record) {
        // Once and in order: the author filter hands this list on as a result.
        auto& list = record->presets;
        // For the list 2, 5, 9 a preset 7 is inserted before 9, while 5 is found and not added
        // twice. lower_bound relies on the ascending order that this insertion keeps.
        auto at = std::lower_bound(list.begin(), list.end(), p);
        if (at == list.end() || *at != p)
            list.insert(at, p);
    } else {
        // The count is raised first, so the new record's place is authorCount - 1. If a ninth
        // record exceeds a capacity of 8, the new array gets 9 + 8 = 17 slots, the first eight
        // records are moved over and the old array is freed.
        ++storage->authorCount;
        if (storage->authorCount > storage->authorCapacity) {
            unsigned capacity = storage->authorCount + 8u;
            QLTagRecord* grown = new QLTagRecord[capacity];
            for (unsigned i = 0; i + 1 < storage->authorCount; ++i)
                grown[i] = std::move(storage->authors[i]);
            delete[] storage->authors;
            storage->authors = grown;
            storage->authorCapacity = capacity;
        }
        // Without growth this slot may still hold leftovers of a record removed earlier, so text,
        // presets and extra are all set anew.
        QLTagRecord& last = storage->authors[storage->authorCount - 1];
        last.text = text;
        last.presets.assign(1, p);
        last.extra = 0;
    }

    if (QLSmartListView* smartList = browserView ? browserView->smartList : nullptr) {
        smartList->setupTagMap();
        if (removed && smartList->mode == 1)
            smartList->setValue(-1.0f);
        smartList->setResult(nullptr);
    }
    if (browserView)
        browserView->setDirty(true);
    qlbrowser::releaseKeyGrab(this);
}
