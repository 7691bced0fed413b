#pragma once
// QLZoneView: the editor of a key-zone container. A strip of key columns shows each zone
// as a colour bar labelled with its index or as cells of a film strip; the mouse creates
// a zone on a free key, moves a zone or drags one of its edges (pushing the neighbour on
// request), removes zones and opens a context menu on a key; a zone type dropped onto the
// strip becomes a zone there. The listener hears 1.0 when an edit starts and 0.0 at every
// release. UI thread; the container, its zones, the menu and the bitmap are the owner's.
#include "QLLib/gui/QLControl.h"

class QLZone;
class QLZoneHandlerInterface;

class QLZoneView : public QLControl, public CControlListener {
public:
    static constexpr int kDropKind = 2000;
    static constexpr int kClearTag = 10063;
    static constexpr int kCopyTag = 10065;
    static constexpr int kPasteTag = 10066;

    QLZoneView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, QLZoneHandlerInterface* zoneHandler);
    ~QLZoneView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    int dropRequest(void** data, int zoneType, int kind, CPoint& where, bool perform) override;
    void update(CDrawContext* context) override;
    void valueChanged(CControl* control) override;
    void zonedraw(CDrawContext* context);

    void (*zoneDrawCallback)(CDrawContext*, QLZone*) = nullptr;
    void (*zoneOverlayCallback)(CDrawContext*, QLZone*, CRect, int firstKey, int keys) = nullptr;
    QLZone* dragZone = nullptr;
    QLZoneHandlerInterface* zoneHandler;
    QLControl* contextMenu = nullptr;
    CBitmap* zoneBitmap = nullptr;
    CColor lowKeyColor = {0, 255, 0, 255};
    CColor highKeyColor = {255, 255, 0, 255};
    CColor zoneOutlineColor = {255, 0, 0, 255};
    float* firstKeySource = nullptr;
    int32_t downKey = 0;
    int32_t dragKey = 0;
    int32_t grabOffset = 0;
    int32_t dropLowKey = -1;
    int32_t dropHighKey = -1;
    int32_t dropType = 0;
    int32_t visibleKeys = 48;
    int32_t newZoneType = 0;
    int32_t keyLimit = 128;
    int32_t lowestKey = 0;
    int32_t lastRedrawIdent = 0;
    int32_t zoneBitmapAlpha = 0;
    bool deleteEnabled = true;
    bool multiZone = true;
    bool moveMode = false;
    bool dragLowEdge = false;
    bool pushNeighbours = false;
    bool alwaysPush = false;
    bool drawZoneOutlines = true;
    bool doubleClickDeletes = true;

private:
    int firstKey() const;
    float keyWidth() const;
    // The key slot under x (and y within the view), or -1.
    int slotAt(int x, int y) const;
    void startDrag(QLZone* z, int key, const long& buttons);
    void report(float value);
    bool othersIn(int from, int to, QLZone* pushable, bool& pushableFound) const;
    void moveLowEdge(int key, int lo);
    void moveHighEdge(int key, int hi);
    void drawCell(CDrawContext* context, const CRect& cell, int frame, int alpha);
};
