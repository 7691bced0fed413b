/*
 * Connects an editor frame to a host window record: initFrame sets up the pane, the offset and the
 * handler, and removeFrame undoes the pane and handler. Events then arrive at
 * carbonMouseEventHandler, which sends keys to the frame's editor and turns mouse positions into
 * frame coordinates before injecting them. present copies the picture the other way, into the
 * window's pixels. Both directions apply the same top-zero shift, so a click lands on the control
 * drawn under it. The map of held frames is shared by all windows and carries a gesture from its
 * mouse-down to its release.
 */
#include "host/rtas/QLRTASFrameHosting.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "host/rtas/QLHostConfiguration.h"
#include "platform/vst/AEffEditor.h"
#include "platform/vstgui/AEffGUIEditor.h"
#include "platform/vstgui/CFrame.h"
#include "plugin/dsp/QLZarFloatMode.h"

namespace QLRTASFrameHosting {

namespace {

// Frames that took a mouse-down and hold the mouse until its release.
std::map<const CFrame*, bool>& mouseHeld()
{
    static std::map<const CFrame*, bool> held;
    return held;
}

// The right and bottom edges are excluded, so touching rectangles share no point and the empty
// pane left by removeFrame contains none.
bool inside(const Rect& r, int h, int v) { return h >= r.left && h < r.right && v >= r.top && v < r.bottom; }

// Under RTAS the reported mouse position is the frame's vertical offset lower.
void offsetMouseLocation(const CFrame& frame, CPoint& where)
{
    if (s_isRTAS.load())
        where.y += frame.getVerticalOffset();
}

long buttonsOf(const OpaqueEventRef& e)
{
    long b = 0;
    if (e.buttons & 1u)
        b |= kLButton;
    if (e.buttons & 2u)
        b |= kRButton;
    if (e.modifiers & 1u)
        b |= kShift;
    if (e.modifiers & 2u)
        b |= kControl;
    if (e.modifiers & 4u)
        b |= kAlt;
    if (e.modifiers & 8u)
        b |= kApple;
    // A click count above 1 matters on the press alone; a release never carries the double-click
    // flag.
    if (e.kind == kEventMouseDown && e.clickCount > 1)
        b |= kDoubleClick;
    return b;
}

// Mac virtual key codes of the keys that have a VST virtual key, and those keys.
const struct {
    uint32_t mac;
    unsigned char vst;
} kVirtualKeys[] = {
    {0x33, VKEY_BACK},   {0x30, VKEY_TAB},      {0x24, VKEY_RETURN},   {0x35, VKEY_ESCAPE}, {0x31, VKEY_SPACE},
    {0x77, VKEY_END},    {0x73, VKEY_HOME},     {0x7b, VKEY_LEFT},     {0x7e, VKEY_UP},     {0x7c, VKEY_RIGHT},
    {0x7d, VKEY_DOWN},   {0x74, VKEY_PAGEUP},   {0x79, VKEY_PAGEDOWN}, {0x4c, VKEY_ENTER},  {0x75, VKEY_DELETE},
    {0x72, VKEY_HELP},   {0x7a, VKEY_F1},       {0x78, VKEY_F2},       {0x63, VKEY_F3},     {0x76, VKEY_F4},
    {0x60, VKEY_F5},     {0x61, VKEY_F6},       {0x62, VKEY_F7},       {0x64, VKEY_F8},     {0x65, VKEY_F9},
    {0x6d, VKEY_F10},    {0x67, VKEY_F11},      {0x6f, VKEY_F12},
};

// A Carbon key as the VST key the editor takes: on the Mac, VST names the command key
// "control" and the control key "command".
VstKeyCode vstKeyOf(const OpaqueEventRef& e)
{
    VstKeyCode key;
    key.character = VstInt32(e.charCode);
    for (const auto& k : kVirtualKeys)
        if (k.mac == e.keyCode)
            key.virt = k.vst;
    // A key is passed either as a virtual key or as a character: Return (0x24) becomes VKEY_RETURN
    // with character 0, while a letter keeps its character and has no virtual key.
    if (key.virt)
        key.character = 0;
    key.modifier = (e.modifiers & 1u ? MODIFIER_SHIFT : 0) | (e.modifiers & 2u ? MODIFIER_COMMAND : 0) |
                   (e.modifiers & 4u ? MODIFIER_ALTERNATE : 0) | (e.modifiers & 8u ? MODIFIER_CONTROL : 0);
    return key;
}

// Keys go to the frame's editor, as a host hands them to a plug-in's editor.
OSStatus keyEvent(CFrame* frame, const OpaqueEventRef& e)
{
    // The cast gives null when the frame has no editor or one that is not an AEffEditor; the key
    // is then left to the host.
    AEffEditor* editor = dynamic_cast<AEffEditor*>(frame->getEditor());
    if (!editor || (e.kind != kEventRawKeyDown && e.kind != kEventRawKeyUp))
        return eventNotHandledErr;
    VstKeyCode key = vstKeyOf(e);
    const bool taken = e.kind == kEventRawKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
    return taken ? noErr : eventNotHandledErr;
}

}  // namespace

OpaqueWindowPtr* windowRecord(WindowRef window)
{
    if (!window || window->signature != kWindowRecordSignature)
        return nullptr;
    return window;
}

bool initFrame(CFrame* frame, WindowRef window)
{
    OpaqueWindowPtr* w = windowRecord(window);
    if (!frame || !w)
        return false;
    CRect size;
    frame->getSize(size);
    const int16_t width = int16_t(size.right - size.left), height = int16_t(size.bottom - size.top);
    // With content from 0 to 620 and a frame 600 high, the offset is 20.
    frame->setVerticalOffset((w->contentBounds.bottom - w->contentBounds.top) - height);
    if (!s_isAudioUnit.load())
        w->paneBounds = Rect{0, 0, height, width};
    w->mouseHandler = &carbonMouseEventHandler;
    // The frame pointer serves twice: the handler gets it as userData, and removeFrame finds the
    // frame's map entry by it.
    w->mouseHandlerData = frame;
    mouseHeld()[frame] = false;
    // The hook is set on the class rather than on this frame, so offsetMouseLocation checks the
    // RTAS flag at each call.
    CFrame::setMouseLocationHook(&offsetMouseLocation);
    return true;
}

void removeFrame(WindowRef window)
{
    OpaqueWindowPtr* w = windowRecord(window);
    if (!w)
        return;
    // Erase before the handler data is cleared, since that pointer is the key of the entry.
    mouseHeld().erase(static_cast<CFrame*>(w->mouseHandlerData));
    w->mouseHandler = nullptr;
    w->mouseHandlerData = nullptr;
    w->paneBounds = Rect{0, 0, 0, 0};
}

OSStatus carbonMouseEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    // The values the controls work out from a gesture round to nearest, whatever mode the
    // host's event thread left set.
    QLZarFloatMode nearest;
    CFrame* frame = static_cast<CFrame*>(userData);
    if (!event || !frame)
        return eventNotHandledErr;
    // The window is looked up again for each event; a frame without a valid window record handles
    // nothing.
    OpaqueWindowPtr* w = windowRecord(static_cast<WindowRef>(frame->getSystemWindow()));
    if (w && event->eventClass == kEventClassKeyboard)
        return keyEvent(frame, *event);
    if (!w || event->eventClass != kEventClassMouse)
        return eventNotHandledErr;
    const OpaqueEventRef& e = *event;
    // A reference into the map, so the assignments below last until the next event. A frame with
    // no entry gets one that starts as false.
    bool& held = mouseHeld()[frame];

    // Top-zero mode: an RTAS host whose port starts at 0; the frame takes every event.
    const bool topZero = s_isRTAS.load() && w->port && w->port->portBounds.top == 0;
    // A point over one of the host's other views does not count as over the pane, even where the
    // two overlap. At most four such views are looked at.
    bool overPane = inside(w->paneBounds, e.h, e.v);
    for (int i = 0; i < std::min<int32_t>(w->otherViewCount, 4); ++i)
        if (inside(w->otherViews[i], e.h, e.v))
            overPane = false;
    // Outside top-zero mode, a drag or release away from the pane still goes through while the
    // frame holds the mouse, so a control dragged past the edge keeps following and sees its
    // release.
    if (!topZero && !overPane && !((e.kind == kEventMouseUp || e.kind == kEventMouseDragged) && held))
        return eventNotHandledErr;

    CPoint where(e.h - w->paneBounds.left, e.v - w->paneBounds.top);
    if (topZero) {
        const CCoord offset = frame->getVerticalOffset();
        where.y -= offset;
        // With offset 20 and the pane at 0, an event at v = 20 becomes y = 0 and one at v = 5
        // becomes -15, which still passes. At v = -1 it becomes -21, above the window's content,
        // and is refused unless it is over the pane.
        if (where.y < -offset && !overPane)
            return eventNotHandledErr;
    }
    const long buttons = buttonsOf(e);
    switch (e.kind) {
    case kEventMouseDown: {
        const CMouseEventResult r = frame->injectMouseDown(where, buttons);
        const bool taken = r == kMouseEventHandled || r == kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        // Both handled answers take the mouse; any other leaves later drags outside the pane to
        // the host.
        held = taken;
        return taken ? noErr : eventNotHandledErr;
    }
    case kEventMouseUp: {
        // The release ends the hold whether or not the frame handles it.
        held = false;
        return frame->injectMouseUp(where, buttons) == kMouseEventHandled ? noErr : eventNotHandledErr;
    }
    case kEventMouseMoved:
        // Plain moves are ignored in an inactive window; drags have no such test, so a gesture
        // goes on if the window loses its active state.
        if (!w->active)
            return eventNotHandledErr;
        return frame->injectMouseMoved(where, buttons) == kMouseEventHandled ? noErr : eventNotHandledErr;
    case kEventMouseDragged:
        return frame->injectMouseMoved(where, buttons) == kMouseEventHandled ? noErr : eventNotHandledErr;
    case kEventMouseWheelMoved:
        return frame->injectWheel(where, float(e.wheelDelta), buttons,
                                  e.wheelAxis == 0 ? kMouseWheelAxisX : kMouseWheelAxisY)
                   ? noErr
                   : eventNotHandledErr;
    default:
        return eventNotHandledErr;
    }
}

void present(CFrame* frame, WindowRef window)
{
    OpaqueWindowPtr* w = windowRecord(window);
    if (!frame || !w || !w->surface || w->surfaceWidth <= 0 || w->surfaceHeight <= 0)
        return;
    const uint32_t* pixels = frame->getScreenPixels();
    if (!pixels)
        return;
    CRect size;
    frame->getSize(size);
    const int width = int(size.right - size.left), height = int(size.bottom - size.top);
    const bool topZero = s_isRTAS.load() && w->port && w->port->portBounds.top == 0;
    const int left = w->paneBounds.left;
    // The same shift the mouse handler takes off: with offset 20, picture row 0 is drawn at window
    // row 20, where a click gives y = 0.
    const int top = w->paneBounds.top + (topZero ? int(frame->getVerticalOffset()) : 0);
    // Only the part of the picture that lies inside the window is copied.
    for (int y = 0; y < height; ++y) {
        const int wy = top + y;
        if (wy < 0 || wy >= w->surfaceHeight)
            continue;
        // Clips the row on both sides. With left = -10, width 100 and a surface 50 wide, x0 is 10
        // and x1 is 60, so 50 pixels go to window column 0 onwards.
        const int x0 = std::max(0, -left), x1 = std::min(width, w->surfaceWidth - left);
        // A pane wholly beside the window gives x1 <= x0; without this test the negative
        // difference would turn into a huge size_t. Source rows are width pixels apart, window
        // rows surfaceWidth.
        if (x1 > x0)
            std::memcpy(w->surface + size_t(wy) * size_t(w->surfaceWidth) + (left + x0), pixels + size_t(y) * width + x0,
                        size_t(x1 - x0) * sizeof(uint32_t));
    }
}

}  // namespace QLRTASFrameHosting
