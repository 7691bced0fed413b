#pragma once
// A list of text entries, one row each: pick an entry with the mouse, scroll by
// dragging the rows, with the wheel or with a vertical scroll bar. The list is a
// container of the body (QLListViewDetail: entry texts, row arithmetic, mouse and
// row drawing) and, unless built without, a QLScrollbarX bound to the body. It
// renders both into an off-screen picture of its size and copies that, rendering
// again only after a change. UI thread only.
#include <string>
#include <vector>

#include "QLLib/gui/QLViewContainer.h"

class QLListView;
class QLScrollbarX;

// Bits of the state handed to an entry drawer.
enum QLState {
    kQLStateFirst = 1,
    kQLStateLast = 2,
    kQLStateEmpty = 4,
};

class QLListViewDetail : public QLControl {
public:
    typedef int (*EntryDraw)(CDrawContext* context, CRect& row, const char* text, int index, QLState state,
                             void* data);
    enum {
        kFlagTrackMoves = 1,
        kFlagDragged = 2,
        kFlagReportOnPress = 4,
        kFlagPressed = 8,
        kFlagAtOrigin = 16,
        kFlagFixedRows = 32,
    };

    QLListViewDetail(CRect size, CControlListener* listener, int tag, QLFrame* frame);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using QLControl::onWheel;
    int getVirtualHeight() override;

    void setEntryHeight(unsigned int height);
    int ypixtoindex(int y) const;
    float absToRel(int index) const;
    int relToAbs(float position) const;
    // First visible row: trunc((n - v) * scrollPosition), 0 while everything fits.
    int firstVisible() const;

    int32_t rowHeight = 16;
    int32_t visibleRows;
    int32_t pressedRow = -1;
    EntryDraw entryDraw = nullptr;
    void* entryDrawData = nullptr;
    std::vector<std::string> entries;
    float scrollPosition = 0.0f;
    QLListView* list = nullptr;
    uint32_t listFlags = kFlagTrackMoves;

private:
    bool takesMouse() const;
    // Scroll position of a first row, clamped to the rows that can come first.
    void scrollToRow(float first, bool clampLow);
    void changed();
};

class QLListView : public QLViewContainer, public CControlListener {
public:
    QLListView(CRect size, CControlListener* listener, int tag, QLFrame* frame, bool noScrollBar);
    ~QLListView() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void valueChanged(CControl* control) override;

    void setupScrollBar(unsigned int width, CBitmap* top, CBitmap* middle, CBitmap* bottom);
    void checkScrollbarVisibility();
    void moveScrollToSelected();
    void drawList(CDrawContext* context);

    int32_t selected = -1;
    QLListViewDetail* detail;
    QLScrollbarX* scrollBar = nullptr;
    COffscreenContext* offscreen = nullptr;
    CBitmap* trackBitmap = nullptr;
    int32_t trackOffset = 0;
    int32_t redraw = 1;

private:
    bool render();
};
