#pragma once
// A varying set of rectangular objects whose count, positions, sizes and looks live
// in float arrays owned by somebody else. The view keeps truncated copies, redraws
// only when a value changed by a whole pixel or step, and draws each object as a
// part of one object bitmap (a sprite sheet) or as a filled rectangle. Drawn
// directly into the context, or, after setupSuperBlit, composed in software into a
// pixel buffer of its own that draw only copies. Mouse-down picks an object (only
// objects of height 0 or below can be hit) and reports it with the mouse deltas.
// UI thread only; sources are read without a lock.
#include "QLLib/gui/QLControl.h"

class QLRawBlit;

class QLPolyObjectView : public QLControl {
public:
    enum { kX, kY, kWidth, kHeight, kAlpha, kSourceX, kSourceY, kRed, kGreen, kBlue, kRoles };

    QLPolyObjectView(CRect rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLPolyObjectView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;

    void setObjectSources(const float* count, const float* x, const float* y, const float* width,
                          const float* height, const float* alpha, const float* sourceX, const float* sourceY,
                          const float* red, const float* green, const float* blue);
    void saveLocal();
    void setupSuperBlit();
    void DrawSuperBlit();
    int mouseToObjectIndex(CPoint& point);
    // Object i's rectangle as drawn (edges ordered).
    CRect objectRect(int i) const;

    QLRawBlit* superBlit = nullptr;
    uint32_t* backgroundPixels = nullptr;
    uint32_t* objectPixels = nullptr;
    CPoint lastMouse;
    const float* countSource = nullptr;
    const float* sources[kRoles] = {};
    int32_t localCount = 0;
    int32_t* locals[kRoles] = {};
    float* widthSink = nullptr;
    float* heightSink = nullptr;
    float mouseEvent[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    CBitmap* objectBitmap = nullptr;
    int32_t heldObject = -1;
    int32_t colourMode = 0;
    int32_t drawBackground = 1;
    int32_t pickMode = 1;

private:
    void edges(int i, int64_t& left, int64_t& right, int64_t& anchor, int64_t& far) const;
    bool hits(int i, const CPoint& p) const;
    int hitObject(const CPoint& p) const;
    void freeComposed();
    int32_t capacity = 0;
    uint32_t objectWidth = 0;
    uint32_t objectHeight = 0;
};
