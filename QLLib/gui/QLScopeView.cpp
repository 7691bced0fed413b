/*
 * Renders a signal curve into a pixel buffer on update and copies that buffer to the screen on
 * draw. The rendered flag ties the two together: update sets it and asks for a redraw, and drawing
 * clears it so that the next update renders again. The buffer needs a first draw call to get its
 * memory, which firstDraw takes care of.
 */
#include "QLLib/gui/QLScopeView.h"

#include "QLLib/gui/QLFrame.h"

QLScopeView::QLScopeView(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr), autoGraph(size, nullptr, nullptr, 0)
{
}

QLScopeView::~QLScopeView() = default;

void QLScopeView::setColors(CColor line, CColor back, CColor fill)
{
    QLBufferDraw& g = autoGraph.graph;
    // Unchanged colours return early, so callers may repeat the call without rebuilding the fade
    // cache.
    if (line == g.lineColor && back == g.backColor && fill == g.fillColor)
        return;
    g.lineColor = line;
    g.backColor = back;
    g.fillColor = fill;
    g.preCacheColorFade();
}

void QLScopeView::update(CDrawContext*)
{
    if (!isVisible() || rendered)
        return;
    if (autoGraph.graph.bounds.width() != 0)
        autoGraph.prepareDraw();
    switch (fillMode) {
    case 0:
        autoGraph.graph.bufferDrawFillRaw(0);
        break;
    case 1:
        autoGraph.graph.bufferDrawFillInvertRaw();
        break;
    case 2:
        autoGraph.graph.bufferDrawFillBipolarRaw();
        break;
    default:
        break;
    }
    // Set for an unlisted fillMode too; the buffer then keeps its previous picture.
    rendered = 1;
    setDirty(true);
}

void QLScopeView::firstDraw(CDrawContext* context)
{
    if (firstDrawDone)
        return;
    QLRawBlit* blit = autoGraph.graph.blit;
    // Must precede update: this call only creates the pixels, and painting without them does
    // nothing.
    if (!blit->pixels)
        blit->draw(context, size, CPoint(0, 0));
    update(context);
    firstDrawDone = 1;
}

void QLScopeView::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    firstDraw(context);
    autoGraph.graph.blit->draw(context, size, CPoint(0, 0));
    rendered = 0;
}

void QLScopeView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!checkUpdate(updateRect) || !isVisible())
        return;
    firstDraw(context);
    CRect r = updateRect;
    r.bound(size);
    // The offset selects the matching part of the buffer: a view at left 100 and a clipped
    // rectangle at 130 give 30.
    autoGraph.graph.blit->draw(context, r,
                               CPoint(clampCoord(int64_t(r.left) - size.left), clampCoord(int64_t(r.top) - size.top)));
    rendered = 0;
}

CMouseEventResult QLScopeView::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult QLScopeView::onMouseUp(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult QLScopeView::onMouseMoved(CPoint&, const long&) { return kMouseEventNotHandled; }

void QLScopeView::setViewSize(CRect r)
{
    CView::setViewSize(r, true);
    // Negative sizes become 0 first, as the unsigned cast would turn them into huge ones.
    autoGraph.graph.setWidthHeight(unsigned(std::max<CCoord>(r.width(), 0)), unsigned(std::max<CCoord>(r.height(), 0)));
}
