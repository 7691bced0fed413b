#pragma once
// QLBrowserView: the file-tree browser. Shows the rows of a folder-tree model as an
// indented list (devices and shortcuts at the left, folder contents one step deeper),
// folds folders out and in on clicks, starts a drag from a file row and hands the full
// path of what is dropped outside the view, or of the selected row on PLAY, to its
// listener (the control value tells which: 2 a drop, 3 play, 4 after either). Keeps
// "autoplay", "ignorefloppy", "selectedentry" and "lastpath" in the preferences and
// lists stored favourites in a menu. An attached preview player's end switches PLAY
// off. UI thread only: clicks list folders on disk.
#include "QLLib/gui/QLControl.h"
#include "QLLib/presets/QLBrowser.h"

class QLButton;
class QLOptionMenu;
class QLPreview;
class QLScrollbarX;
class QLScrollbarY;

class QLBrowserView : public QLControl, private CControlListener {
public:
    QLBrowserView(CRect size, CControlListener* listener, int tag, QLFrame* frame);
    ~QLBrowserView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void valueChanged(CControl* control) override;

    void drawcontent(CDrawContext* context);
    void drawiconhd(CDrawContext* context, CPoint where);
    void drawiconfolder(CDrawContext* context, CPoint where);
    void drawiconcd(CDrawContext* context, CPoint where);
    int onWheel(CDrawContext* context, const CPoint& where, float distance);
    using QLControl::onWheel;
    void addfavstomenu(QLOptionMenu* menu);
    void saveoptions();
    void loadoptions();
    int gotopath(char* path);
    // The first row drawn.
    unsigned firstVisibleRow() const;

    QLControl* extraControl1 = nullptr;
    QLControl* extraControl2 = nullptr;
    QLScrollbarX* scrollbarX = nullptr;
    QLScrollbarY* scrollbarY = nullptr;
    QLButton* playButton = nullptr;
    char path[1024];
    QLBrowser browser;
    QLItem* current = nullptr;
    QLPreview* preview = nullptr;
    CRect listArea;
    CColor textColour = MakeCColor(255, 255, 255);
    CColor backgroundColour = MakeCColor(16, 16, 16);
    CColor fileColour = MakeCColor(140, 150, 200);
    CColor selectionColour = MakeCColor(80, 80, 80);
    float hiddenX = 0.0f;
    float hiddenY = 0.0f;
    float positionX = 0.0f;
    float positionY = 0.0f;
    int targetRow = 0;
    unsigned rowHeight = 15;
    unsigned visibleRows = 0;
    int overflow = 0;
    int ignoreFloppy = 0;
    int severalSelected = 0;

private:
    QLControl* childAt(const CPoint& where);
    void computeHiddenY();
    int rowIndexOrEnd(int index) const;
};
