#pragma once
// How the editor's frame lives in an RTAS host's window. The window record is the host's
// plain data (RTASTypes.h); the frame makes its pane in it, installs its mouse handler and
// copies what it draws into the window's pixels.
//
// Under an RTAS host the window's content area is taller than the frame (the host's own
// strip lies above it), so the frame keeps a vertical offset: the content height minus
// its own. The mouse position the frame reports is that much lower, and in a window whose
// port starts at 0 every mouse event over the window reaches the frame, moved up by the
// offset (the host's root view does not always name the frame's pane as the view under
// the mouse there).
//
// UI thread only.
#include "platform/rtas/RTASTypes.h"

class CFrame;

namespace QLRTASFrameHosting {

// The window record behind a window reference, or null when it is none of ours.
OpaqueWindowPtr* windowRecord(WindowRef window);
// Makes the frame's pane in the window (embedded at the window's origin unless the host
// is an Audio Unit host, which embeds it itself), keeps the vertical offset and installs
// the mouse handler. False for a null window or one without a record.
bool initFrame(CFrame* frame, WindowRef window);
// Takes the frame's handler out of the window (when the frame goes).
void removeFrame(WindowRef window);
// The handler installed for the mouse class (down, up, moved, dragged, wheel) and the
// keyboard class (raw key down and up, handed to the frame's editor); userData is the frame.
OSStatus carbonMouseEventHandler(EventHandlerCallRef next, EventRef event, void* userData);
// Copies the frame's picture into the window's pixels under its pane.
void present(CFrame* frame, WindowRef window);

}  // namespace QLRTASFrameHosting
