#pragma once
// A view holding other views (in frame coordinates): draws them in order (last on top),
// passes mouse events to the topmost view under the mouse that takes them, and keys to
// its views in turn. It holds one reference to each view it was given.
#include <vector>
#include "platform/vstgui/CView.h"

class CViewContainer : public CView {
public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    ~CViewContainer() override;

    // Appends the view (drawn on top). False, and nothing done, when it is attached already.
    virtual bool addView(CView* view);
    // Removes the view; with forget, gives back the container's reference.
    virtual bool removeView(CView* view, const bool withForget = true);
    virtual bool removeAll(const bool withForget = true);
    bool isChild(CView* view) const;
    long getNbViews() const { return static_cast<long>(views.size()); }
    CView* getView(long index) const;
    // Topmost view whose mouse area holds the point (deep: search inside containers).
    virtual CView* getViewAt(const CPoint& where, bool deep = false) const;

    void setBackgroundColor(const CColor color) { backgroundColor = color; }
    CColor getBackgroundColor() const { return backgroundColor; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Invalidates the dirty views (all of it when the container itself is dirty).
    void invalid() override;
    bool isDirty() const override;

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    void looseFocus() override;
    bool isTypeOf(const char* type) const override;

    CView* getMouseDownView() const { return mouseDownView; }

protected:
    // Drops every pointer to the view that the container keeps besides its list.
    virtual void forgetView(CView* view);
    void drawBackgroundRect(CDrawContext* context, const CRect& rect);

    std::vector<CView*> views;
    CColor backgroundColor = kBlackCColor;
    CView* mouseDownView = nullptr;
    CView* dragView = nullptr;
};
