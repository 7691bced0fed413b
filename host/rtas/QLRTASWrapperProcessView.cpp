// The plug-in window: the host's view requests answered with the plug-in object's editor.
#include "QLLib/gui/QLFrame.h"
#include "host/rtas/QLRTASFrameHosting.h"
#include "host/rtas/QLRTASWrapperProcess.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// The editor's size, or 0 x 0 when it reports none.
void editorSize(AEffEditor* editor, int* height, int* width)
{
    ERect* r = nullptr;
    *height = *width = 0;
    if (editor->getRect(&r) && r) {
        *height = r->bottom - r->top;
        *width = r->right - r->left;
    }
}

}  // namespace

AEffEditor* QLRTASWrapperProcess::editor() const
{
    // The destructor clears client, so callers test for null before each use instead of caching
    // the editor.
    return client ? client->pluginEditor : nullptr;
}

CPlugInView* QLRTASWrapperProcess::CreateCPlugInView() { return new QLRTASWrapperCustomView(this); }

void QLRTASWrapperProcess::SetViewPort(GrafPtr port)
{
    // The base class learns of every port change, even when there is no editor to open or close.
    CEffectProcessMIDI::SetViewPort(port);
    AEffEditor* ed = editor();
    if (!ed) return;
    if (!port) {
        // A null port cannot be turned into a window, so the one remembered at opening is used,
        // and the frame is taken out of it before the editor closes.
        QLRTASFrameHosting::removeFrame(hostWindow);
        ed->close();
        return;
    }
    WindowRef window = GetWindowFromPort(port);
    if (!window) return;
    hostWindow = window;
    // Read before open() changes the answer: a further port for an already open editor must not
    // place its frame a second time.
    const bool wasOpen = ed->isOpen();
    ed->open(window);
    // A newly made frame takes its place in the host's window.
    if (!wasOpen)
        if (QLZarOvodivEditor* zed = dynamic_cast<QLZarOvodivEditor*>(ed)) {
            QLRTASFrameHosting::initFrame(zed->qlFrame, window);
            QLRTASFrameHosting::present(zed->qlFrame, window);
        }
}

void QLRTASWrapperProcess::presentEditor(AEffEditor* ed)
{
    // An editor of another class, or one without a frame, has nothing to present and is passed
    // over.
    if (QLZarOvodivEditor* zed = dynamic_cast<QLZarOvodivEditor*>(ed))
        if (zed->qlFrame)
            QLRTASFrameHosting::present(zed->qlFrame, static_cast<WindowRef>(zed->qlFrame->getSystemWindow()));
}

void QLRTASWrapperProcess::GetViewRect(Rect* rect)
{
    AEffEditor* ed = editor();
    if (!rect || !ed) return;
    ERect* r = nullptr;
    // Without a reported size the caller's rectangle stays as it was.
    if (!ed->getRect(&r) || !r) return;
    rect->top = 0;
    rect->left = 0;
    // The size is moved to the origin: an editor reporting top 10 and bottom 410 gives 0 to 400.
    rect->bottom = static_cast<int16_t>(r->bottom - r->top);
    rect->right = static_cast<int16_t>(r->right - r->left);
}

void QLRTASWrapperProcess::DoTokenIdle()
{
    if (AEffEditor* ed = editor()) {
        // Idling comes first, so anything it redraws reaches the window in the same call.
        ed->idle();
        presentEditor(ed);
    }
}

void QLRTASWrapperProcess::QLRTASWrapperCustomView::Draw(Rect* rect)
{
    if (!process) return;
    AEffEditor* ed = process->editor();
    if (!ed) return;
    ERect area;
    if (rect) {
        area.top = rect->top;
        area.left = rect->left;
        area.bottom = rect->bottom;
        area.right = rect->right;
    } else {
        int height = 0, width = 0;
        editorSize(ed, &height, &width);
        area.bottom = static_cast<VstInt16>(height);
        area.right = static_cast<VstInt16>(width);
    }
    ed->draw(&area);
    // No rectangle is passed on here, so presenting is not limited to the area just drawn.
    process->presentEditor(ed);
}
