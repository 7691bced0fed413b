/*
 * Sets a zoom strip above a slice view, both working on one slice sampler, and opens a file dialog
 * for a press that neither takes. The container base passes draws, ticks and presses on to the
 * two. The strip, which has tag 0, reports back through valueChanged, which has the slice view
 * prepare its picture again.
 */
#include "QLLib/views/QLSliceSamplerView.h"

#include <vector>

#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/presets/QLFileChooser.h"
#include "QLLib/sampler/QLSliceSampler.h"
#include "QLLib/views/QLAudioSliceView.h"
#include "QLLib/views/QLAudioZoomView.h"
#include "platform/vst/AudioEffectX.h"

QLSliceSamplerView::QLSliceSamplerView(CRect rect, CControlListener* listener, int tag, QLFrame* frame,
                                       QLSliceSampler* s)
    : QLViewContainer(rect, listener, tag, frame), sampler(s)
{
    const CCoord w = rect.getWidth();
    // Both views are 10 narrower than the editor and start 5 in, which leaves equal margins; the
    // slice view begins at 35, 5 below the strip.
    auto* zoom = new QLAudioZoomView(CRect(0, 0, w - 10, 30), this, 0, frame, s);
    sliceView = new QLAudioSliceView(CRect(0, 0, w - 10, 70), this, 1, frame, s);
    addControl(zoom, 5, 0);
    addControl(sliceView, 5, 35);
}

QLSliceSamplerView::~QLSliceSamplerView() = default;

void QLSliceSamplerView::draw(CDrawContext* context)
{
    if (isVisible())
        QLViewContainer::draw(context);
}

void QLSliceSamplerView::update(CDrawContext* context)
{
    if (isVisible())
        QLViewContainer::update(context);
}

void QLSliceSamplerView::setVisible(bool flag)
{
    visible = flag;
    setDirty(true);
    setMouseEnabled(flag);
}

void QLSliceSamplerView::setViewSize(CRect rect)
{
    CView::setViewSize(rect, true);
}

CMouseEventResult QLSliceSamplerView::onMouseDown(CPoint& where, const long& buttons)
{
    const bool inside = where.x >= size.left && where.x <= size.right && where.y >= size.top && where.y <= size.bottom;
    if (!inside || !isVisible())
        return kMouseEventNotHandled;
    const CMouseEventResult result = QLViewContainer::onMouseDown(where, buttons);
    if (result != kMouseEventNotHandled)
        return result;
    QLFileChooser chooser(frame ? dynamic_cast<AudioEffectX*>(frame->plugin) : nullptr, nullptr, nullptr);
    // One buffer serves both ways: it brings the stored path to the dialog and then holds the
    // chosen file for loadFile.
    std::vector<char> path(QLFileChooser::kPathBufferSize, '\0');
    getkeyvalue("audiofilepath", path.data());
    if (chooser.load(path.data(), "wav"))
        sampler->loadFile(path.data(), false);
    return kMouseEventNotHandled;
}

void QLSliceSamplerView::valueChanged(CControl* control)
{
    // Before the sampler's ready flag is set, preDraw is left out and the view is just marked
    // dirty.
    if (control && control->getTag() == 0 && sampler->ready.load())
        sliceView->preDraw();
    setDirty(true);
}
