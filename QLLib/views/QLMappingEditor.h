#pragma once
// QLMappingEditor: the key and velocity map of a sampler instrument. The 128 keys run
// left to right and the 128 velocities bottom to top; every zone of the instrument is a
// rectangle on that grid. The mouse selects and drags zones and a double click adds an
// empty one; audio files dragged onto the grid become zones side by side over the keys
// or stacked as velocity layers on one key, with a preview while the drag is over the
// view. Key and velocity ranges it writes stay within 0..127. UI thread; the zone list
// and the zones belong to the instrument.
#include <string>
#include <vector>

#include "QLLib/gui/QLControl.h"

class CDragContainer;
class QLSampleZone;
class QLScrollbarX;
class QLScrollbarY;
class QLScrollXY;

class QLMappingEditor : public QLControl, private CControlListener {
public:
    QLMappingEditor(CRect rect, CControlListener* listener, int tag, QLFrame* frame, bool noScrollbars);
    ~QLMappingEditor() override;

    void draw(CDrawContext* context) override;
    void setVisible(bool visible) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    void update(CDrawContext* context) override;
    void valueChanged(CControl* control) override;

    void setViewSize(CRect& rect);
    int keytopix(int key) const;
    int velotopix(int velocity) const;
    int pixtokey(int x) const;
    int pixtoVelo(int y) const;
    // Zones from a list of file paths, side by side from the key under where.
    int onDrop(void** items, long count, long type, CPoint& where, std::vector<QLSampleZone*>* created);
    int onDrop(void** items, long count, long type, CPoint& where);

    std::vector<QLSampleZone*>* zones = nullptr;
    QLSampleZone* selectedZone = nullptr;
    std::vector<std::string> dropNames;
    int32_t dropKey = 0;
    int32_t dropSpan = 0;
    int32_t dropLowVelocity = 0;
    int32_t dropHighVelocity = 127;
    CBitmap* zoneBitmap = nullptr;
    CBitmap* selectedZoneBitmap = nullptr;
    CPoint lastMouse;
    QLScrollbarX* scrollBarX = nullptr;
    QLScrollbarY* scrollBarY = nullptr;
    QLScrollXY* scrollCorner = nullptr;
    QLControl* extraChild = nullptr;
    CColor backColor = {140, 140, 140, 140};
    CColor barColor = {40, 40, 40, 40};
    CColor gridColor = {40, 40, 40, 40};
    CColor markColor = {40, 40, 40, 40};
    CRect graphRect;
    CPoint dragPosition;
    CPoint dragPoint;
    CPoint grabOffset;
    float zoomY = 0.0f;
    float zoomX = 0.0f;
    float scrollY = 0.5f;
    float scrollX = 0.0f;
    int32_t mouseMinX = 0;
    int32_t mouseMaxX = 0;
    int32_t fileKeySpan = 0;
    int32_t fileRootOffset = 0;
    int32_t grabKeyOffset = 0;
    int32_t grabLowKey = 0;
    int32_t dropCount = 0;
    bool noScrollbars;
    bool dropActive = false;
    bool stackDrops = true;

private:
    QLControl* child(int i) const;
    // The selected zone, or null when it is no longer a zone of the instrument.
    QLSampleZone* selection();
    int spanOfHeight(int y) const;
    QLSampleZone* newZone(int low, int high, int root, int lowVelocity, int highVelocity);
    CRect zoneRect(const QLSampleZone& z) const;
    void writeDown(CDrawContext* context, const std::string& text, const CRect& r, int lineHeight);
};
