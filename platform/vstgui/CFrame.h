#pragma once
// The window-level view of an editor, drawn in software into its own screen picture.
//
// There is no window here: the host or a test injects mouse, wheel and key events
// (which also move the mouse location), calls idle() to redraw what became invalid,
// and reads the screen's pixels or writes them to a PNG file.
//
// - A new frame is wholly invalid. idle() invalidates the whole frame when its own dirty
//   flag is set, calls invalid() of its dirty direct views, then redraws the union of
//   the invalid rectangles through drawRect.
// - A press goes to the topmost view whose hitTest holds; a view that declines it (not
//   handled) lets it fall through to the next one below. A view that answers 1 receives
//   the moves and the release. Moves without a pressed view track the view under the
//   mouse (getViewAt) and send it enter and exit calls.
// - Keys go to the focus view first, then to the views from the top down.
// - The frame keeps a vertical offset (0 unless set) and the mouse location, which a
//   process-wide hook may correct (the host binding adds the offset under some hosts).
#include <cstdint>
#include <string>
#include <vector>
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CViewContainer.h"

class VSTGUIEditorInterface;

class CFrame : public CViewContainer {
public:
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    VSTGUIEditorInterface* getEditor() const { return editor; }
    void* getSystemWindow() const { return systemWindow; }
    bool getOpenFlag() const { return true; }
    CRect& getSize(CRect& rect) const
    {
        rect = size;
        return rect;
    }

    // One tick: invalidate dirty views, redraw the invalid area.
    virtual void idle();
    void invalidRect(const CRect& rect) override;
    void invalid() override;
    // The area waiting to be redrawn (empty when none).
    CRect getInvalidRect() const { return invalidArea; }
    void useOffscreen(bool state) { offscreen = state; }
    bool getUseOffscreen() const { return offscreen; }

    // Mouse routing of the kit (QLFrame puts its modal routing in front of these).
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    CView* getMouseOverView() const { return mouseOverView; }

    // Current mouse position in frame coordinates; false when there is none.
    virtual bool getCurrentMouseLocation(CPoint& where) const;
    void setMouseLocation(const CPoint& where);
    void clearMouseLocation() { hasMouseLocation = false; }
    CCoord getVerticalOffset() const { return verticalOffset; }
    void setVerticalOffset(CCoord offset) { verticalOffset = offset; }
    // Called by getCurrentMouseLocation on the raw position (null: none).
    typedef void (*MouseLocationHook)(const CFrame& frame, CPoint& where);
    static void setMouseLocationHook(MouseLocationHook hook);

    void beginEdit(long index);
    void endEdit(long index);
    void setCursor(int cursor) { cursorType = cursor; }
    int getCursor() const { return cursorType; }
    void openManual(const char* path) { (void)path; }

    // Event injection (host and tests): each sets the mouse location first (keys do not)
    // and answers what the frame's handler answered.
    CMouseEventResult injectMouseDown(CPoint where, long buttons);
    CMouseEventResult injectMouseMoved(CPoint where, long buttons);
    CMouseEventResult injectMouseUp(CPoint where, long buttons);
    bool injectWheel(CPoint where, float distance, long buttons,
                     CMouseWheelAxis axis = kMouseWheelAxisY);
    long injectKeyDown(VstInt32 character, unsigned char virtualKey = 0, unsigned char modifiers = 0);
    long injectKeyUp(VstInt32 character, unsigned char virtualKey = 0, unsigned char modifiers = 0);
    bool injectDrop(CDragContainer* drag, CPoint where);

    // The screen picture (rows of getWidth() words) and a context drawing into it.
    CDrawContext* getScreenContext() { return screen; }
    const uint32_t* getScreenPixels() const { return screen->getPixels(); }
    bool writePNG(const std::string& path) const { return screen->writePNG(path); }

protected:
    void checkMouseViews(CPoint& where, const long& buttons);
    void forgetView(CView* view) override;

    VSTGUIEditorInterface* editor;
    void* systemWindow;
    COffscreenContext* screen;
    CRect invalidArea;
    bool offscreen = true;
    CView* focusView = nullptr;
    CView* mouseOverView = nullptr;
    CPoint mouseLocation;
    bool hasMouseLocation = false;
    CCoord verticalOffset = 0;
    int cursorType = 0;
};
