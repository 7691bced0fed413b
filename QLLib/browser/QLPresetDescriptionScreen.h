#pragma once
// QLPresetDescriptionScreen: the preset browser's panel that shows one preset's
// description (name, author, four tags, rating) and edits it. Every edit is written
// into the preset file at once, the database's tag and author records follow (a
// record whose last preset leaves is removed) and the browser's smart list and tag
// cloud are rebuilt. UI thread only: edits write files.
#include <string>

#include "QLLib/gui/QLViewContainer.h"

class QLPresetBrowserView;
class QLPresetDescription;
class QLPresetStorage;
struct QLTagRecord;

class QLPresetDescriptionScreen : public QLViewContainer, public CControlListener {
public:
    QLPresetDescriptionScreen(CRect size, CControlListener* listener, int tag, QLFrame* frame,
                              QLPresetBrowserView* browserView, QLPresetStorage* storage);
    ~QLPresetDescriptionScreen() override;

    void valueChanged(CControl* control) override;
    virtual void doSetup();
    void setCurrentPresetID(QLPresetDescription* description);
    void updateMenuEntries();

    QLPresetBrowserView* browserView;
    QLPresetStorage* storage;

private:
    void tagEdit(int k, bool fromMenu);
    void authorEdit(bool fromMenu);
    void setMarker(int tag, bool visible);
    std::string fieldText(int tag);
};

// Refills a panel's author menu (tag 2, the database's order) and its four tag menus
// (tags 7 to 10, the tag texts in byte order); menus the panel lacks are skipped.
void fillDescriptionMenus(QLViewContainer& panel, QLPresetStorage* storage);
// Takes preset p out of the first record whose text is old: a record listing one
// preset goes (the later ones move up, count falls); otherwise p leaves its list.
// True when a record went.
bool removeFromRecords(QLTagRecord* records, unsigned& count, const std::string& old, unsigned p);
