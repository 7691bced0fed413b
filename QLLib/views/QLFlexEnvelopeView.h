#pragma once
// QLFlexEnvelopeView: the editor of a breakpoint envelope. A graph of the curve with
// draggable points and slope handles, an optional zoom and scroll bar under it, three
// number displays above it (position, value and slope of the selected point) and a side
// column with the sync-length menu, the command menu and three option boxes. Which parts
// appear is decided by the envelope's own flag word when the view is laid out. The five
// children are owned, drawn, updated and handed presses by the view itself; they report
// to it through its listener base. UI thread only; the envelope is not owned.
#include <string>

#include "QLLib/gui/QLControl.h"

class QLDisplay;
class QLFlexEnvelope;
class QLOptionMenu;

class QLFlexEnvelopeView : public QLControl, private CControlListener {
public:
    // Results of readEnvelopeFile.
    enum FileResult { kFileLoaded = 0, kFileUnreadable = 1, kFileForeign = 2 };

    QLFlexEnvelopeView(CRect& size, CControlListener* listener, int tag, QLFrame* frame, bool unused);
    ~QLFlexEnvelopeView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void valueChanged(CControl* control) override;

    void setEnvelope(QLFlexEnvelope* e);
    int pos2pix(int pos) const;
    int pix2pos(int x) const;
    float pix2val(int y) const;
    // Position span of the whole zoom range: 32 grid steps, or 20000 without a beat length.
    int fullLength() const;

    // The envelope file: a chunk-file header, then the envelope record. A file that is
    // empty or cannot be read loads nothing (kFileUnreadable); one with a foreign magic,
    // shorter than its header, or whose record is malformed (see
    // QLFlexEnvelope::loadfromchunk) is refused (kFileForeign). Neither changes the envelope.
    static FileResult readEnvelopeFile(QLFlexEnvelope& envelope, const std::string& path);
    // 1 when the whole file was written.
    static int writeEnvelopeFile(const QLFlexEnvelope& envelope, const std::string& path);

    CBitmap* backgroundBitmap = nullptr;
    CPoint lastMouse;
    QLDisplay* positionDisplay = nullptr;
    QLDisplay* slopeDisplay = nullptr;
    QLDisplay* valueDisplay = nullptr;
    QLOptionMenu* syncMenu = nullptr;
    QLOptionMenu* editMenu = nullptr;
    CRect graphRect;
    CRect zoomBarRect;
    CRect displayStripRect;
    CRect syncBoxRect;
    CRect slideFixBoxRect;
    CRect markerBoxRect;
    CColor backColor = {140, 140, 140, 140};
    CColor curveColor = {40, 40, 40, 40};
    CColor frameColor = {40, 40, 40, 40};
    CColor markerColor = {40, 140, 140, 40};
    CPoint dragPoint;
    QLFlexEnvelope* envelope = nullptr;
    float zoom = 0.5f;
    float scroll = 0.0f;
    int32_t selectedIndex = 1;
    int32_t lineWidth = 1;
    bool slopeDrag = false;
    bool pointDrag = false;
    bool zoomDrag = false;

private:
    static constexpr int kHitRadius = 10;
    static constexpr int kSecondChanceRadius = 40;
    QLControl* child(int i) const;
    void hitWindow(int x, int radius, int& lo, int& hi) const;
    CMouseEventResult selectPoint(int hit, float value, const long& buttons, const CPoint& where);
    void loadFromDialog();
    bool saveFromDialog();
    bool chooseFile(bool save, char* path);
    int valueToY(float v) const;
    // The position the drawing samples at column x: the span per pixel first, then the column.
    int curvePosition(int x) const;
};
