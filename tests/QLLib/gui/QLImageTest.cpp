// Images: value-driven pictures moving on ticks, fixed backgrounds drawn from an offset,
// drag images reporting their phases, framed backgrounds tiled from bitmaps, and the
// off-screen container and helpers.
#include <algorithm>
#include <cmath>
#include <string>

#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLOffScreenContainer.h"
#include "tests/QLLib/gui/GuiFixture.h"

using guitest::GuiFixture;
using guitest::Probe;

TEST_F(GuiFixture, ImagesFollowTheirFloatsOnTicks)
{
    // Each row holds its own row number as its colour, so a pixel on screen tells which source row
    // was drawn there.
    CBitmap* bmp = guitest::makeBitmap(20, 60, [](int, int y) { return 0xff000000u | uint32_t(y); });
    CBitmap* hover = guitest::makeBitmap(20, 60, [](int, int) { return 0xffff0000u; });
    QLImage* image = new QLImage(CRect(100, 100, 120, 120), nullptr, 1, frame, bmp, hover);
    frame->addView(image);
    EXPECT_EQ(image->controlType, kTypeImage);
    EXPECT_FALSE(image->getMouseEnabled());
    // An offset that was never set points at a shared zero, so it is a valid pointer that adds
    // nothing.
    EXPECT_EQ(QLImage::getZeroFloat(), &myzero);
    EXPECT_EQ(image->offsetX, QLImage::getZeroFloat());
    // This clears what adding the image invalidated, so the rectangle checked below comes from the
    // move alone.
    frame->idle();

    float ox = 10.7f, gw = 5.9f, sy = 20.9f;
    image->offsetX = &ox;
    image->growWidth = &gw;
    image->sourceY = &sy;
    image->update(nullptr);
    // The offset moves the left edge by trunc(10.7) = 10. For the right edge offset and growth are
    // added before cutting: 120 + 16 = 136, where cutting each one first would give 135.
    EXPECT_EQ(image->getViewSize(), CRect(110, 100, 136, 120));  // right: trunc(16.6) = 16
    // The invalid area joins the old and the new rectangle. Without the old part, the strip from
    // 100 to 110 would keep the picture that has moved away.
    EXPECT_EQ(frame->getInvalidRect(), CRect(100, 100, 136, 120));
    EXPECT_EQ(image->lastSourceY, 20);
    frame->idle();
    EXPECT_EQ(screen(110, 100), 20u);
    EXPECT_EQ(screen(105, 100), 0u);
    ox = 0.5f;
    gw = 5.9f;
    image->update(nullptr);
    // Positions are counted from the original rectangle and not from the last one: after 110 the
    // left edge is back at 100, and the right edge is 120 + trunc(6.4) = 126.
    EXPECT_EQ(image->getViewSize(), CRect(100, 100, 126, 120));
    ox = std::nanf("");  // a bad value converts saturated, never undefined
    gw = 1e30f;
    image->update(nullptr);
    EXPECT_EQ(image->getViewSize().left, 100);
    // Back to the resting place, so that the point (105, 105) used below lies inside the image.
    ox = 0.0f;
    gw = 0.0f;
    image->update(nullptr);

    CPoint p(105, 105);
    image->onMouseEntered(p, 0);
    frame->idle();
    EXPECT_EQ(screen(105, 105), 0xff0000u);
    EXPECT_EQ(image->onMouseDown(p, kLButton), kMouseEventNotHandled);  // not clickable
    image->clickable = 1;
    EXPECT_EQ(image->onMouseDown(p, kLButton), kMouseEventHandled);
    frame->idle();
    EXPECT_TRUE(screenEqualsFullRedraw());

    // Without a normal bitmap the hover bitmap takes its place.
    QLImage hoverOnly(CRect(0, 0, 5, 5), nullptr, 2, frame, nullptr, hover);
    EXPECT_EQ(hoverOnly.bitmap, hover);
    frame->removeView(image);
    bmp->forget();
    hover->forget();
}

// A background image draws its bitmap into its rectangle from its offset, or the part of it
// that an update rectangle covers; the source stops at the bitmap's edges and the picture
// at the surface's. Each case is compared pixel by pixel with the expected picture.
TEST_F(GuiFixture, BackgroundImageDrawsFromItsOffsetInsideItsRectangle)
{
    const int BW = 32, BH = 24, SW = 60, SH = 50;
    // Each pixel encodes its own position, x + 1 in red and y + 1 in green, so a wrong offset
    // shows up as a wrong word. The constant blue part keeps every pixel of the bitmap distinct
    // from the black surface.
    auto word = [](int x, int y) { return 0xff000000u | uint32_t(x + 1) << 16 | uint32_t(y + 1) << 8 | 0x5au; };
    CBitmap* bmp = guitest::makeBitmap(BW, BH, word);
    struct Case {
        const char* what;
        CRect view;
        CPoint offset;
        bool useUpdate;
        CRect update;
    };
    const Case cases[] = {
        {"at the bitmap's corner", CRect(10, 5, 30, 20), CPoint(0, 0), false, CRect()},
        {"from an offset", CRect(10, 5, 30, 20), CPoint(5, 7), false, CRect()},
        {"offset near the bitmap's right and bottom edges", CRect(10, 5, 30, 20), CPoint(25, 18), false, CRect()},
        {"offset past the bitmap", CRect(10, 5, 30, 20), CPoint(40, 30), false, CRect()},
        {"partly off the surface", CRect(50, 40, 70, 60), CPoint(3, 2), false, CRect()},
        {"an update rectangle across it", CRect(10, 5, 30, 20), CPoint(5, 7), true, CRect(15, 10, 50, 18)},
        {"an update rectangle inside it", CRect(10, 5, 30, 20), CPoint(2, 1), true, CRect(12, 6, 14, 9)},
        {"an update rectangle beside it", CRect(10, 5, 30, 20), CPoint(5, 7), true, CRect(31, 0, 60, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLBackgroundImage image(c.view, nullptr, 1, frame, bmp);
        image.offset = c.offset;
        COffscreenContext ctx(frame, SW, SH, kBlackCColor);
        if (c.useUpdate)
            image.drawRect(&ctx, c.update);
        else
            image.draw(&ctx);
        // The visible part is the overlap of the view and the update rectangle. For the rectangle
        // beside the view the left edge becomes 31 and the right edge 30, so no pixel counts as
        // inside.
        CRect shown = c.view;
        if (c.useUpdate)
            shown = CRect(std::max(c.view.left, c.update.left), std::max(c.view.top, c.update.top),
                          std::min(c.view.right, c.update.right), std::min(c.view.bottom, c.update.bottom));
        int drawn = 0;
        for (int y = 0; y < SH; ++y)
            for (int x = 0; x < SW; ++x) {
                // Clipping must not shift the picture. With the view at (10, 5), offset (5, 7) and
                // the update starting at (15, 10), the first pixel drawn has to be (5 + 15 - 10, 7
                // + 10 - 5) = (10, 12) of the bitmap and not (5, 7).
                const int sx = int(c.offset.x) + x - int(c.view.left), sy = int(c.offset.y) + y - int(c.view.top);
                // The bitmap's size is a limit of its own: from offset (25, 18) only 7 columns and
                // 6 rows remain of the 32 x 24 bitmap, and the rest of the view stays black.
                const bool in = x >= shown.left && x < shown.right && y >= shown.top && y < shown.bottom && sx < BW &&
                                sy < BH;
                const uint32_t want = in ? word(sx, sy) & 0xffffff : 0u;
                ASSERT_EQ(ctx.getPixels()[y * SW + x] & 0xffffff, want) << x << "," << y;
                drawn += in;
            }
        // This guards against a case that passes because nothing was expected anywhere. The two
        // cases that should draw nothing are recognized by their description, so a change to those
        // texts in the table must be made here too.
        EXPECT_EQ(drawn > 0, std::string(c.what) != "offset past the bitmap" &&
                                 std::string(c.what) != "an update rectangle beside it");
    }
    // Hidden, or without a bitmap, it draws nothing; it never takes the mouse.
    COffscreenContext ctx(frame, SW, SH, kBlackCColor);
    QLBackgroundImage hidden(CRect(0, 0, 20, 20), nullptr, 1, frame, bmp);
    hidden.setVisible(false);
    hidden.draw(&ctx);
    hidden.drawRect(&ctx, CRect(0, 0, 20, 20));
    QLBackgroundImage none(CRect(0, 0, 20, 20), nullptr, 1, frame, nullptr);
    none.draw(&ctx);
    none.drawRect(&ctx, CRect(0, 0, 20, 20));
    EXPECT_TRUE(std::all_of(ctx.getPixels(), ctx.getPixels() + SW * SH, [](uint32_t p) { return (p & 0xffffff) == 0; }));
    CPoint p(5, 5);
    EXPECT_EQ(hidden.onMouseDown(p, kLButton), kMouseEventNotHandled);
    QLBackgroundImage shown(CRect(0, 0, 20, 20), nullptr, 1, frame, bmp);
    EXPECT_EQ(shown.onMouseDown(p, kLButton), kMouseEventNotHandled);
    bmp->forget();
}

TEST_F(GuiFixture, DragImageReportsItsPhasesAndReturnsHome)
{
    // The listener lives only as long as this test body, while the frame belongs to the fixture.
    // The image is therefore removed from the frame at the end.
    guitest::RecordingListener listener;
    CBitmap* bmp = guitest::makeBitmap(10, 10, [](int, int) { return 0xff00ff00u; });
    QLDragImage* drag = new QLDragImage(CRect(50, 50, 60, 60), &listener, 4, frame, bmp);
    frame->addView(drag);
    frame->idle();
    EXPECT_EQ(screen(55, 55), 0u);  // resting and not hovered: invisible
    // Hovered but with an alpha of 0, the image must still not show. It is marked dirty so that
    // the next idle really draws it.
    drag->hovered = 1;
    drag->hoverAlpha = 0;
    drag->setDirty(true);
    frame->idle();
    EXPECT_EQ(screen(55, 55), 0u);

    EXPECT_EQ(frame->injectMouseDown(CPoint(55, 55), kLButton), kMouseEventHandled);
    frame->injectMouseMoved(CPoint(58, 53), kLButton);
    // The image moves by the distance from the press, here +3 and -2, and does not jump to centre
    // itself under the pointer.
    EXPECT_EQ(drag->getViewSize(), CRect(53, 48, 63, 58));
    frame->idle();
    // The pixel (62, 48) lies outside the resting rectangle, so the picture can only come from the
    // new position.
    EXPECT_EQ(screen(62, 48), 0x00ff00u);
    EXPECT_TRUE(screenEqualsFullRedraw());
    frame->injectMouseMoved(CPoint(70, 70), 0);  // no button: no move
    EXPECT_EQ(drag->getViewSize(), CRect(53, 48, 63, 58));
    frame->injectMouseUp(CPoint(70, 70), 0);
    // The release brings the image home wherever the pointer is, here at (70, 70).
    EXPECT_EQ(drag->getViewSize(), CRect(50, 50, 60, 60));
    // Press, one move with the button held, and release make three calls with -1, 0 and 1. The
    // move without a button adds none.
    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_EQ(listener.calls[0].value, -1.0f);
    EXPECT_EQ(listener.calls[1].value, 0.0f);
    EXPECT_EQ(listener.calls[2].value, 1.0f);
    frame->idle();
    EXPECT_TRUE(screenEqualsFullRedraw());
    frame->removeView(drag);
    bmp->forget();
}

TEST_F(GuiFixture, FramedBackgroundsTileTheirEdges)
{
    COffscreenContext ctx(frame, 60, 40, kBlackCColor);
    auto solid = [](int w, int h, uint32_t c) { return guitest::makeBitmap(w, h, [c](int, int) { return c; }); };
    CBitmap* corner = solid(4, 4, 0xffff0000u);
    CBitmap* hEdge = solid(7, 4, 0xff00ff00u);
    CBitmap* vEdge = solid(4, 6, 0xff0000ffu);
    // The order is two corners and a horizontal edge, twice, and then the two vertical edges, the
    // fill colour and the enabled flag. One bitmap serves as all four corners.
    QLResizableBackground bg{corner, corner, hEdge, corner, corner, hEdge, vEdge, vEdge, MakeCColor(9, 9, 9, 0), 0};
    bg.draw(CRect(0, 0, 60, 40), &ctx);
    EXPECT_EQ(ctx.getPixels()[0], 0xff000000u);  // not enabled: nothing
    bg.enabled = 1;
    bg.draw(CRect(0, 0, 60, 40), &ctx);
    // The mask drops the alpha byte. The fill colour has alpha 0, and its 9, 9, 9 is still
    // expected in the middle.
    auto at = [&](int x, int y) { return ctx.getPixels()[y * 60 + x] & 0xffffff; };
    EXPECT_EQ(at(0, 0), 0xff0000u);
    EXPECT_EQ(at(59, 39), 0xff0000u);
    // Between the corners 52 pixels remain for tiles 7 wide: seven whole ones reach x = 53 and the
    // last has room for 3 pixels. Down the sides it is 32 pixels for tiles 6 high, five whole ones
    // and 2 pixels over.
    EXPECT_EQ(at(4, 0), 0x00ff00u);
    EXPECT_EQ(at(55, 0), 0x00ff00u);  // the last top tile is cut at the right corner
    EXPECT_EQ(at(0, 4), 0x0000ffu);
    EXPECT_EQ(at(59, 35), 0x0000ffu);
    EXPECT_EQ(at(30, 20), 0x090909u);
    // Zero-sized tiles end the tiling; nothing hangs.
    CBitmap* empty = new CBitmap();
    QLResizableBackground zero{corner, corner, empty, corner, corner, empty, empty, empty, kBlackCColor, 1};
    zero.draw(CRect(0, 0, 60, 40), &ctx);
    drawLeftMiddleRight(&ctx, corner, empty, corner, CRect(0, 0, 60, 10));
    // This width is 2147483647, the largest a 32-bit integer holds, so one more pixel would
    // overflow it. Placed one by one, tiles 7 wide would number about 306 million, nearly all of
    // them off the surface.
    drawLeftMiddleRight(&ctx, corner, hEdge, corner, CRect(INT32_MIN / 2, 0, INT32_MAX / 2, 10));
    for (CBitmap* b : {corner, hEdge, vEdge, empty})
        b->forget();
}

TEST_F(GuiFixture, OffScreenContainerCopiesItsPictureAndPassesLocalClicks)
{
    QLOffScreenContainer* box = new QLOffScreenContainer(CRect(100, 50, 140, 80), nullptr, 1, frame);
    CPoint click(110, 60);
    // An empty box answers the press itself; once it has children, the answer is theirs.
    EXPECT_EQ(box->onMouseDown(click, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    frame->addView(box);
    frame->setBackgroundColor(kWhiteCColor);
    frame->idle();
    EXPECT_EQ(screen(120, 60), 0u);  // without children: a black rectangle
    EXPECT_EQ(screen(99, 60), 0xffffffu);

    // Children use coordinates local to the box: (0, 0) is the box's corner at (100, 50) of the
    // frame.
    Probe* first = new Probe(CRect(0, 0, 20, 20), frame, 1, kRedCColor);
    Probe* second = new Probe(CRect(0, 0, 40, 30), frame, 2, kBlueCColor);
    // Both children contain the pressed point. The first one refuses the press, and its refusal is
    // still the box's answer, so the second is not asked.
    first->answer = kMouseEventNotHandled;
    box->addControls(first);
    box->addControls(second);
    click = CPoint(110, 60);
    EXPECT_EQ(box->onMouseDown(click, kLButton), kMouseEventNotHandled);
    // The box takes off its own origin: (110, 60) - (100, 50) = (10, 10).
    EXPECT_EQ(first->lastPress, CPoint(10, 10));
    EXPECT_EQ(second->presses, 0);  // the first answer ends the search
    box->update(nullptr);
    EXPECT_EQ(second->ticks, 1);
    // Setting a rectangle at the origin leaves the box in its place in the frame.
    box->setViewSize(CRect(0, 0, 40, 30));
    EXPECT_EQ(box->getViewSize(), CRect(100, 50, 140, 80));
    frame->invalid();
    frame->idle();
    // The second child fills the whole 40 x 30 box, so its blue covers the red of the first.
    EXPECT_EQ(screen(100, 50), 0x0000ffu);  // the picture drawn at adding, in order
    EXPECT_TRUE(screenEqualsFullRedraw());

    // Left and right are swapped, and so are top and bottom, because each pair is in the wrong
    // order; a rectangle already in order stays as it is.
    CRect r(10, 20, 0, 5);
    repairRect(r);
    EXPECT_EQ(r, CRect(0, 5, 10, 20));
    CRect same(0, 0, 10, 10);
    repairRect(same);
    EXPECT_EQ(same, CRect(0, 0, 10, 10));
    EXPECT_EQ(clip01(-0.5f), 0.0f);
    EXPECT_EQ(clip01(1.5f), 1.0f);
    EXPECT_EQ(clip01(0.25f), 0.25f);
    // Every ordered comparison with NaN is false, so a clamp made only of two comparisons could
    // let it through.
    EXPECT_EQ(clip01(std::nanf("")), 0.0f);
    EXPECT_EQ(_getMouseButtons(), 0);

    // A dirty dialog ticked without a context asks the frame to redraw it.
    CRect dr(300, 300, 340, 330);
    QLDialog* dialog = new QLDialog(dr, nullptr, 3, frame);
    frame->addView(dialog);
    // The first idle takes care of the area invalidated by adding the dialog, so the rectangle
    // found after the tick comes from the tick.
    frame->idle();
    dialog->setDirty(true);
    dialog->update(nullptr);
    EXPECT_EQ(frame->getInvalidRect(), dr);
    EXPECT_FALSE(dialog->isDirty());
    frame->idle();
    EXPECT_EQ(screen(320, 315), 0x00ff00u);
    EXPECT_EQ(screen(300, 300), 0xff0000u);
}
