#pragma once
// QLSmartListView: the preset browser's smart list. Shows all tags, all authors or all
// folders of the preset database in columns of 14-pixel rows, each entry labelled
// "name(count)", and filters the browser's result list: in tag mode the selected tags
// (the database's tag flags) combine as AND, in author and folder mode one entry
// (the control value and selectedName) is chosen. UI thread only; bitmaps, fonts,
// database and browser view are the owner's.
#include <string>
#include <vector>

#include "QLLib/browser/QLTagInfo.h"
#include "QLLib/gui/QLControl.h"

class QLPresetBrowserView;
class QLPresetStorage;

class QLSmartListView : public QLControl {
public:
    QLSmartListView(CRect size, CControlListener* listener, int tag, QLFrame* frame, QLPresetStorage* storage,
                    QLPresetBrowserView* browserView);
    ~QLSmartListView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    void setupTagMap();
    void applyFilter();
    // Null hands the current choice to the result list; a list is not used.
    void setResult(std::vector<std::string>* list);

    QLPresetStorage* storage;
    QLPresetBrowserView* browserView;
    std::vector<QLTagInfo> entries;
    std::string selectedName;
    int mode = 0;  // 0 tags, 1 authors, 2 folders
    CBitmap* stripeBitmap = nullptr;
    CBitmap* separatorBitmap = nullptr;
    CBitmap* highlightLeft = nullptr;
    CBitmap* highlightMiddle = nullptr;
    CBitmap* highlightRight = nullptr;

    // Column geometry of the current entries (a view lower than one row counts as one row).
    struct Layout {
        int rowsPerColumn;
        int columns;
        int columnWidth;
    };
    Layout layout() const;
    // The entry under a point, or -1.
    int entryAt(const CPoint& where) const;

private:
    void giveResult(std::vector<unsigned>* result);
};
