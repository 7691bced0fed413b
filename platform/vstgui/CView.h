#pragma once
// Views of the GUI kit: a rectangle on a frame that draws itself, takes mouse, wheel,
// key and drag events, and knows when it must be redrawn.
//
// Mouse handlers answer with CMouseEventResult; button and modifier bits are the
// CButton values below (a Control-click with the left button arrives as the right button).
#include "platform/vst/VstTypes.h"
#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CRect.h"

class CBitmap;
class CDrawContext;
class CDragContainer;
class CFrame;
class VSTGUIEditorInterface;

enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

enum CButton {
    kLButton = 0x02,
    kMButton = 0x04,
    kRButton = 0x08,
    kShift = 0x10,
    kCommand = 0x20,  // the Command (Apple) key
    kApple = 0x20,
    kAlt = 0x40,      // Option
    kControl = 0x80,  // the Control key
    kDoubleClick = 0x400,
};

enum CMouseWheelAxis {
    kMouseWheelAxisX = 0,
    kMouseWheelAxisY,
};

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Drawing.
    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    // True when the update rectangle touches the view (edges included).
    virtual bool checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }

    // Mouse, wheel, keys, drags.
    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const long& buttons);
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const long& buttons);
    // Keys answer 1 when taken, -1 when not.
    virtual long onKeyDown(VstKeyCode& keyCode);
    virtual long onKeyUp(VstKeyCode& keyCode);
    virtual bool onDrop(CDragContainer* drag, const CPoint& where);
    virtual void onDragEnter(CDragContainer* drag, const CPoint& where);
    virtual void onDragLeave(CDragContainer* drag, const CPoint& where);
    virtual void onDragMove(CDragContainer* drag, const CPoint& where);
    // True when the point lies in the mouse area (right and bottom edges excluded).
    virtual bool hitTest(const CPoint& where, const long buttons = -1);

    // Focus.
    virtual void looseFocus();
    virtual void takeFocus();

    // Redrawing.
    virtual void setDirty(const bool state = true) { dirty = state; }
    virtual bool isDirty() const { return dirty; }
    // Marks the view's rectangle for redrawing and clears its dirty flag.
    virtual void invalid();
    virtual void invalidRect(const CRect& rect);

    // Geometry.
    // Not virtual: library controls put their own setViewSize(CRect) in front of it.
    void setViewSize(const CRect& rect, bool invalid = true);
    CRect& getViewSize(CRect& rect) const
    {
        rect = size;
        return rect;
    }
    const CRect& getViewSize() const { return size; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    CRect& getMouseableArea(CRect& rect) const
    {
        rect = mouseableArea;
        return rect;
    }
    const CRect& getMouseableArea() const { return mouseableArea; }

    // Flags.
    virtual void setMouseEnabled(const bool state = true) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }
    virtual void setTransparency(bool state) { transparencyEnabled = state; }
    bool getTransparency() const { return transparencyEnabled; }
    virtual void setVisible(bool state) { kitVisible = state; }
    bool isKitVisible() const { return kitVisible; }

    // Background bitmap: the view takes a reference.
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }

    // Parents.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return bIsAttached; }
    CView* getParentView() const { return pParentView; }
    CFrame* getFrame() const { return pParentFrame; }
    void setFrame(CFrame* frame) { pParentFrame = frame; }
    VSTGUIEditorInterface* getEditor() const;

    virtual bool isTypeOf(const char* type) const;
    virtual CView* newCopy() const { return nullptr; }

protected:
    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CView* pParentView = nullptr;
    CBitmap* pBackground = nullptr;
    bool dirty = false;
    bool mouseEnabled = true;
    bool transparencyEnabled = false;
    bool kitVisible = true;
    bool bIsAttached = false;
};
