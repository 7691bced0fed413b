#pragma once
// QLTableView: the editor of a step table. It shows the table as bars, as a curve, as a
// film strip or as an anti-aliased filled graph rendered into a pixel buffer, with an
// optional ruler strip above and loop strip below (chosen by the table's own flag word),
// and edits it with the mouse (paint, line, offset and fine drags, toggles, the loop
// strip) and the wheel. Reading and editing hold the table's reader bit, so a resize in
// another thread waits and a busy table is left alone. UI thread; the table is the owner's.
#include "QLLib/gui/QLBufferDraw.h"
#include "QLLib/gui/QLControl.h"

class QLMemoryManager;
class QLTable;

// Pixel heights per integer step value, for film strips of integer tables.
struct QLTableLevelMap {
    int32_t* heights = nullptr;
    uint32_t count = 0;
};

class QLTableView : public QLControl, public CControlListener {
public:
    static constexpr int kCopyTag = 10057;
    static constexpr int kPasteTag = 10058;
    static constexpr int kRandomizeTag = 10059;
    static constexpr int kDefaultTag = 10060;

    QLTableView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, bool layoutMark);
    ~QLTableView() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& point, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& point, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& point, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& point, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& point, const long& buttons) override;
    bool onWheel(const CPoint& point, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void addMenu(QLControl* m) override { menu = m; }
    void valueChanged(CControl* control) override;
    virtual void setTable(QLTable* t);

    void updateGraphBuffer();
    bool aquirelock();
    float recttotablex(int x) const;
    float recttotabley(int y) const;
    void drawAntiAliased(CDrawContext* context);
    unsigned int getOptimalWidth() const;
    void setColors(CColor line, CColor background, CColor fill);

    QLTable* table = nullptr;
    QLTable* snapshotTable = nullptr;
    QLBufferDraw graphBuffer;
    float* glideSource = nullptr;
    float lastGlide = 0.0f;
    int32_t lastYChange = 0;
    QLMemoryManager* valueCacheManager = nullptr;
    float* valueCacheData = nullptr;
    uint32_t valueCacheCapacity = 0;
    uint32_t valueCacheSize = 0;
    bool valueCacheRegistered = false;
    bool valueCacheAligned = false;
    QLTableLevelMap* levelMap = nullptr;
    QLControl* menu = nullptr;
    QLControl* childControls[4] = {nullptr, nullptr, nullptr, nullptr};
    CRect graphRect;
    CRect rulerRect;
    CRect rulerButtonRect;
    CRect loopRect;
    CPoint lastMouse;
    CPoint dragPoint;
    CColor backColor = {140, 140, 140, 140};
    CColor barColor = {40, 40, 40, 40};
    CColor gridColor = {40, 40, 40, 40};
    CColor markColor = {40, 40, 40, 40};
    CColor outlineColor = {140, 254, 140, 140};
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* barBitmap = nullptr;
    CBitmap* stepBitmap = nullptr;
    QLTable* overlayTable = nullptr;
    float* editingIndicator = nullptr;
    float zoomY = 0.0f;
    float zoomX = 0.0f;
    float scrollY = 0.5f;
    float scrollX = 0.0f;
    float lastPlayPos = 0.0f;
    float anchorValue = 0.0f;
    float dragValue = 0.0f;
    int32_t loopGrabStep = 0;
    uint32_t anchorStep = 0;
    int32_t stripFrames = 16;
    bool loopDrag = false;
    bool showZeroLine = false;
    bool showDefaultLine = false;
    bool showRulerButton = false;
    bool layoutMark;
    bool dragLoopStart = false;
    bool dragLoopWhole = false;
    bool dragLoopEnd = false;
    bool mouseIsDown = false;
    bool firstDraw = true;
    bool fineAdjust = false;
    bool offsetDrag = false;
    bool lineMode = false;

private:
    int flagsOf() const;
    void releaseLock();
    void layout();
    void freeValueCache();
    void afterEdit();
    int stepUnder(int x) const;
    int yOfRelative(float v) const;
    void drawVector(CDrawContext* context);
    void drawBars(CDrawContext* context);
    void drawCurve(CDrawContext* context, CCoord& playColumn);
    void drawSyncGrid(CDrawContext* context);
    void drawRuler(CDrawContext* context);
    void drawFilmStrip(CDrawContext* context);
    void drawLevelLine(CDrawContext* context, float r);
};
