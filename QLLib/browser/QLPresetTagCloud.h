#pragma once
// QLPresetTagCloud: the preset browser's tag cloud. Shows the tags of the preset
// database as words in five size classes, the most frequent in the middle; a click
// toggles a tag's selection (the database's tag flag) and the selected tags filter the
// browser's result list as AND, the cloud narrowing itself to the tags that remain.
// After a click the tags glide from their old to their new places; the tag under the
// mouse pulses with the clock. Two layouts: lines around the middle tag (with a push
// towards the free margins) and a rectangular spiral.
//
// The fonts and end-piece bitmaps are the owner's; a missing one is never drawn or
// measured with. UI thread only.
#include <vector>

#include "QLLib/browser/QLTagInfo.h"
#include "QLLib/gui/QLControl.h"

class QLPresetBrowserView;
class QLPresetStorage;

class QLPresetTagCloud : public QLControl {
public:
    struct QLTagInfoToDraw {
        unsigned tagIndex;
        int count;
        int fontIndex;
    };
    struct QLTagHint {
        int count;
        unsigned index;
    };

    QLPresetTagCloud(CRect size, CControlListener* listener, int tag, QLFrame* frame, QLPresetStorage* storage,
                     QLPresetBrowserView* browserView);
    ~QLPresetTagCloud() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    virtual void doSetup() {}

    void initalSetup();
    void applyFilter();
    void updateTags() {}
    void setupFolderView() {}

    void setupListView();
    void tryToExpand();
    void updateCloud();
    void setCloudPicFont(QLPictureFont* f0, QLPictureFont* f1, QLPictureFont* f2, QLPictureFont* f3,
                         QLPictureFont* f4);
    void setupTextSpiral();

    // The milliseconds (0..999) of the current time; the hover pulse reads its tenths.
    // Tests put their own clock here.
    static int (*millisecondClock)();

    QLPresetStorage* storage;
    QLPresetBrowserView* browserView;
    QLPictureFont* cloudFonts[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QLPictureFont* selectedFontTop = nullptr;
    QLPictureFont* selectedFont = nullptr;
    CBitmap* selectedCapsTop[2] = {nullptr, nullptr};
    CBitmap* selectedCaps[2] = {nullptr, nullptr};
    std::vector<QLTagInfo> tagInfos;
    std::vector<QLTagInfoToDraw> tagsToDraw;
    float scrollPosition = 0.0f;
    int selectedTagCount = 0;
    int clickCountdown = 0;
    int viewMode = 0;
    int hoverTagIndex = -1;
    int hoverFade = 0;

private:
    int collectTags(std::vector<QLTagInfoToDraw>& line, size_t& next, size_t end, int budget, QLPictureFont* font);
    // The database's selected flag of tag record i (no record: not selected).
    bool tagSelected(unsigned i) const;
    // Selected tags first, each group in its present order.
    void selectedFirst();
    int hitTest(const CPoint& where) const;
    int nameWidth(unsigned tagIndex, QLPictureFont* font);
};

// Highest count first.
bool MyDataSortPredicate(const QLPresetTagCloud::QLTagInfoToDraw& a, const QLPresetTagCloud::QLTagInfoToDraw& b);
// Name order of the entries of the cloud last laid out (spThis), bytes unsigned.
bool MyDataSortalpha(const QLPresetTagCloud::QLTagInfoToDraw& a, const QLPresetTagCloud::QLTagInfoToDraw& b);
// The cloud of the last list layout; cleared when that cloud is destroyed.
extern QLPresetTagCloud* spThis;
