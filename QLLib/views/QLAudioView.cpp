/*
 * Reduces a sample to one peak per pixel column and draws it, keeping the peaks in columnPeaks so
 * that a moving play marker needs no new scan. The setData overloads attach a source, update polls
 * it for changes on each tick, and draw picks the matching reader for the shared drawWave.
 * Whatever changes the samples, zoom, scroll or width must set columnsDirty, or the old peaks are
 * drawn again. Mouse events go first to the child controls, and the one that is hit receives the
 * moves until release.
 */
#include "QLLib/views/QLAudioView.h"

#include <algorithm>
#include <cmath>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLScrollbar.h"
#include "QLLib/presets/QLFileChooser.h"
#include "QLLib/sampler/QLSampleData.h"
#include "QLLib/sampler/QLSamplerPlusData.h"
#include "platform/vst/AudioEffectX.h"

namespace {

// Targets for playPosition and sampleOffset when no source supplies them, so that both can be
// dereferenced without a null test.
float thenullfloat = 0.0f;
int thenullint = 0;

constexpr long kCommandBit = 0x20;
constexpr long kAltBit = 0x40;

// k mod n, never negative: an offset or scroll before the first frame wraps to the end.
int64_t wrap(int64_t k, int64_t n)
{
    // The C++ remainder takes the sign of k: -3 % 10 is -3, which becomes 7. n must be above zero.
    const int64_t r = k % n;
    return r < 0 ? r + n : r;
}

}  // namespace

QLAudioView::QLAudioView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, bool noBars)
    : QLControl(rect, listener, tag, frame, nullptr), playPosition(&thenullfloat), sampleOffset(&thenullint),
      noScrollbars(noBars)
{
    // Must come before the bars are made, because they are placed around displayRect.
    insetDisplay(rect);
    if (!noScrollbars) {
        const CCoord dl = displayRect.left, dt = displayRect.top, dr = displayRect.right, db = displayRect.bottom;
        // The tags 0, 1 and 2 given to the three bars are the ones valueChanged recognises as zoom
        // or scroll changes.
        scrollBarX = new QLScrollbarX(CRect(dl, db + 2, dr, db + 12), this, 0, frame, zoomX, scrollX);
        // At a zoomX of 0.98 drawWave shows 2 percent of the frames; at 1 it would show none.
        scrollBarX->zoomMax = 0.98f;
        scrollBarY = new QLScrollbarY(CRect(dr + 10, dt, dr + 20, db), this, 1, frame, zoomY, scrollY);
        scrollCorner = new QLScrollXY(CRect(dr + 10, db + 2, dr + 20, db + 12), this, 2, frame, zoomX, zoomY, scrollX, scrollY);
    }
    columnPeaks.assign((size_t)std::max<CCoord>(0, displayRect.getWidth()), 0.0f);
    setDirty(true);
}

QLAudioView::~QLAudioView()
{
    delete scrollBarX;
    delete scrollBarY;
    delete scrollCorner;
    // A control assigned to extraChild belongs to this view from then on and must not be deleted
    // elsewhere.
    delete extraChild;
}

// Gives the children in a fixed order for loops over 0 to 3. An entry may be null, so callers test
// it.
QLControl* QLAudioView::child(int i) const
{
    switch (i) {
    case 0: return scrollBarX;
    case 1: return scrollBarY;
    case 2: return scrollCorner;
    default: return extraChild;
    }
}

void QLAudioView::insetDisplay(const CRect& r)
{
    displayRect = r;
    if (!noScrollbars) {
        // The margins leave room for the bars: a view of 0, 0, 200, 100 gives a display of 3, 8,
        // 180, 88, with the horizontal bar at y 90 to 100 and the vertical one at x 190 to 200.
        displayRect = CRect(r.left + 3, r.top + 8, r.right - 20, r.bottom - 12);
        repairRect(displayRect);
    }
}

void QLAudioView::fitColumns()
{
    const size_t width = (size_t)std::max<CCoord>(0, displayRect.getWidth());
    // The vector only grows. Spare entries after a shrink do no harm, since drawWave also limits
    // itself to the display width.
    if (columnPeaks.size() < width)
        columnPeaks.resize(width, 0.0f);
    columnsDirty = true;
}

void QLAudioView::setViewSize(CRect rect)
{
    CView::setViewSize(rect, true);
    insetDisplay(rect);
    fitColumns();
}

void QLAudioView::turnOffYScrollbar()
{
    delete scrollBarY;
    delete scrollCorner;
    // Cleared because child() hands these pointers out and the destructor deletes them again.
    scrollBarY = nullptr;
    scrollCorner = nullptr;
    if (scrollBarX) {
        CRect r = scrollBarX->getViewSize();
        // The horizontal bar and the waveform both take over the 20 pixels freed on the right, so
        // the columns have to be fitted again.
        r.right += 20;
        scrollBarX->setViewSize(r);
        displayRect.right += 20;
        fitColumns();
    }
}

// Stores the pointers without copying, so the samples, position and offset must outlive their use
// here. Null for position or offset selects the zero fallback.
void QLAudioView::setData(float* data, int frameCount, float* position, int* offset)
{
    rawData = data;
    frames = frameCount;
    playPosition = position ? position : &thenullfloat;
    sampleOffset = offset ? offset : &thenullint;
}

void QLAudioView::setData(QLSamplerPlusData* data)
{
    samplerData = data;
    frames = data ? (int32_t)data->numFrames : 0;
    columnsDirty = true;
    playPosition = &thenullfloat;
    setDirty(true);
}

void QLAudioView::setData(QLSampleData* data)
{
    sampleData = data;
    frames = data ? data->frames : 0;
    columnsDirty = true;
    playPosition = &thenullfloat;
    setDirty(true);
}

void QLAudioView::setVisible(bool flag)
{
    visible = flag;
    setDirty(true);
    setMouseEnabled(flag);
}

void QLAudioView::setMouseOverControl(QLControl* display)
{
    // The cast is unchecked: the caller must pass a QLDisplay or null.
    infoDisplay = static_cast<QLDisplay*>(display);
}

// -------------------------------------------------------------------------------- mouse

std::string QLAudioView::chooseAudioFile()
{
    // The chooser gets a null plugin when there is no frame or its plugin is not an AudioEffectX.
    QLFileChooser chooser(frame ? dynamic_cast<AudioEffectX*>(frame->plugin) : nullptr, nullptr, nullptr);
    std::vector<char> path(QLFileChooser::kPathBufferSize, '\0');
    // The stored value is put in the buffer before the dialog opens; load then uses the same
    // buffer for the chosen path.
    getkeyvalue("audiofilepath", path.data());
    if (!chooser.load(path.data(), "wav"))
        return std::string();
    return std::string(path.data());
}

void QLAudioView::loadSampleFromDialog()
{
    std::string path = chooseAudioFile();
    // sampleData must be set here; both callers test it first. &path[0] supplies a writable,
    // zero-terminated buffer.
    if (!path.empty())
        sampleData->load(&path[0], nullptr, nullptr);
    // Chosen or not, the listener learns the frames the sample now has.
    setValue((float)sampleData->frames);
    if (listener)
        listener->valueChanged(this);
    columnsDirty = true;
    setDirty(true);
}

void QLAudioView::reportGrainLoad()
{
    // Needs samplerData. The value told to the listener is the length of the play range, not of
    // the whole file.
    setValue((float)samplerData->rangeLength);
    if (listener)
        listener->valueChanged(this);
    columnsDirty = true;
    if (frame)
        frame->setDirty(true);
    setDirty(true);
}

CMouseEventResult QLAudioView::onMouseDown(CPoint& where, const long& buttons)
{
    const bool inside = where.x >= size.left && where.x <= size.right && where.y >= size.top && where.y <= size.bottom;
    if (!inside || !isVisible())
        return kMouseEventNotHandled;
    for (int i = 0; i < 4; ++i) {
        QLControl* c = child(i);
        if (!c || !c->hitTest(where, 0))
            continue;
        // From here until release, onMouseMoved and onMouseUp go to this child, even when the
        // pointer leaves it.
        mouseHolder = c;
        if (c == scrollBarX) {
            scrollBarX->anchorX = where.x;
            scrollBarX->anchorY = where.y;
        }
        return kMouseEventHandled;
    }
    if (sampleData) {
        const bool loopStart = (buttons & kCommandBit) != 0;
        // If both modifier bits are set, the command bit wins and the loop start is moved.
        if (loopEditEnabled && (loopStart || (buttons & kAltBit))) {
            const float visibleFrames = (float)qlTruncInt((1.0f - zoomX) * (float)frames);
            const float width = (float)size.getWidth();
            const float fx = width > 0.0f ? (float)(where.x - size.left) / width : 0.0f;
            // With 10000 frames, zoomX 0.75 and scrollX 0.5, 2500 frames are visible; a click
            // halfway across gives 1250 + 7500 * 0.5 = 5000 before the offset is added.
            const int p = qlTruncInt(fx * visibleFrames + ((float)frames - visibleFrames) * scrollX + (float)*sampleOffset);
            sampleData->nextZero(loopStart, p);
            if (loopListener)
                loopListener->valueChanged(this);
            if (frame)
                frame->setDirty(true);
            return kMouseEventHandled;
        }
        loadSampleFromDialog();
        return kMouseEventNotHandled;
    }
    if (samplerData) {
        std::string path = chooseAudioFile();
        // Unlike the QLSampleData path, a cancelled dialog or a failed load tells the listener
        // nothing.
        if (!path.empty() && samplerData->loadFile(&path[0], false)) {
            reportGrainLoad();
        }
        return kMouseEventNotHandled;
    }
    return kMouseEventHandled;
}

CMouseEventResult QLAudioView::onMouseUp(CPoint& where, const long& buttons)
{
    if (mouseHolder)
        mouseHolder->onMouseUp(where, buttons);
    // Cleared after the child has seen the release, so later moves no longer reach it.
    mouseHolder = nullptr;
    setDirty(true);
    return kMouseEventNotHandled;
}

CMouseEventResult QLAudioView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (mouseHolder) {
        const CMouseEventResult result = mouseHolder->onMouseMoved(where, buttons);
        if (frame)
            frame->setDirty(true);
        return result;
    }
    setDirty(true);
    return kMouseEventNotHandled;
}

bool QLAudioView::onDrop(CDragContainer* drag, const CPoint&)
{
    long itemSize = 0, type = 0;
    void* item = drag ? drag->first(itemSize, type) : nullptr;
    if (!item)
        return false;
    if (samplerData) {
        // The dropped item is read as a zero-terminated path, and only the first item of the drop
        // is used.
        std::string path(static_cast<const char*>(item));
        // A file that fails to load still counts as a handled drop, but nothing is reported.
        if (!samplerData->loadFile(&path[0], false))
            return true;
        reportGrainLoad();
        return true;
    }
    if (sampleData) {
        loadSampleFromDialog();
        return true;
    }
    return false;
}

void QLAudioView::valueChanged(CControl* control)
{
    if (!control)
        return;
    const long tag = control->getTag();
    // The view's own bars report here. Zoom and scroll decide which frames fall in each column, so
    // the peaks must be scanned again.
    if (tag >= 0 && tag <= 2) {
        columnsDirty = true;
    } else if (tag == kSampleMenuTag) {
        if (sampleMenu) {
            std::vector<char> path(QLFileChooser::kPathBufferSize, '\0');
            char extension[] = "wav";
            // Menu value 0 asks for a new sample folder; other values load the file the menu has
            // selected.
            if (control->getValue() == 0.0f) {
                QLFileChooser chooser(frame ? dynamic_cast<AudioEffectX*>(frame->plugin) : nullptr, nullptr, nullptr);
                std::string folder = "EMPTY";
                // The folder starts as "EMPTY", so a dialog that succeeds without filling it in is
                // treated like a cancelled one, and the menu is checked against the current file
                // instead.
                if (chooser.dir(folder, "Samplepath", "Choose Sample Directory") && folder != "EMPTY") {
                    setkeyvalue("Samplepath", folder.c_str());
                    sampleMenu->ScanFolder(folder.c_str(), "wav", -1);
                } else if (sampleData) {
                    sampleMenu->doPathCheck(sampleData->filePath.c_str(), extension);
                }
            } else if (sampleMenu->getFilePath(path.data(), "wav") && sampleData) {
                sampleData->load(path.data(), nullptr, nullptr);
            }
        }
    } else {
        QLMSGBOX("unknown value in QLAudioView valuechanged : val:");
    }
    setDirty(true);
}

// ------------------------------------------------------------------------ tick and draw

void QLAudioView::redraw(CDrawContext* context)
{
    // Without a context nothing can be painted now, so the view stays dirty for a later tick or
    // paint.
    if (context) {
        setDirty(false);
        draw(context);
    } else {
        setDirty(true);
    }
}

void QLAudioView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (samplerData) {
        const std::string name = samplerData->getPresetNamePtr();
        // The sampler data is polled: a change of name, start or length since the last tick counts
        // as a new sample, and the new length is reported to the listener.
        if (name != shownName || samplerData->rangeStart != shownStart || samplerData->rangeLength != shownLength) {
            shownName = name;
            shownStart = samplerData->rangeStart;
            shownLength = samplerData->rangeLength;
            setValue((float)shownLength);
            if (listener)
                listener->valueChanged(this);
            columnsDirty = true;
            setDirty(true);
        }
    }
    if (isDirty() || (sampleData && sampleData->newData)) {
        if (sampleData && sampleData->newData) {
            if (sampleMenu) {
                char extension[] = "wav";
                sampleMenu->doPathCheck(sampleData->filePath.c_str(), extension);
            }
            columnsDirty = true;
            // Cleared once the menu and the peaks have been dealt with, or each tick would repeat
            // this work.
            sampleData->newData = 0;
        }
        redraw(context);
    } else {
        // drawWave paints the children itself, so they are ticked only when the view is not being
        // redrawn.
        for (int i = 0; i < 4; ++i)
            if (QLControl* c = child(i))
                c->update(context);
        // A marker move redraws without setting columnsDirty, so the saved peaks are reused.
        // shownPosition is also what drawWave compares its columns with.
        if (rawData && *playPosition != shownPosition) {
            shownPosition = *playPosition;
            redraw(context);
        } else if (sampleData && sampleData->marker != shownPosition) {
            shownPosition = sampleData->marker;
            redraw(context);
        }
    }
    if (infoDisabled)
        return;
    // Both countdowns rest at -1 and act on the step from 0 to -1, so a value of 3 takes effect on
    // the fourth tick.
    if (infoHideCountdown >= 0 && --infoHideCountdown == -1 && infoDisplay && infoDisplay->isVisible()) {
        infoDisplay->setVisible(false);
        invalidRect(infoDisplay->getViewSize());
    }
    if (infoShowCountdown >= 0 && --infoShowCountdown == -1 && infoDisplay && sampleData) {
        infoDisplay->setstr(sampleData->sampleName.c_str());
        infoDisplay->setVisible(true);
        infoDisplay->setDirty(true);
    }
}

void QLAudioView::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible() || !context)
        return;
    // Sampler data without a left buffer falls through to the other sources, and to the empty
    // picture if they have no samples either.
    if (samplerData && samplerData->bufferL)
        drawSamplerPlus(context);
    else if (rawData || (sampleData && sampleData->left))
        drawSampleData(context);
    else
        drawEmpty(context);
}

void QLAudioView::drawEmpty(CDrawContext* context)
{
    if (CBitmap* background = getBackground()) {
        background->draw(context, size, CPoint(0, 0));
    } else {
        context->setFillColor(fillColor);
        context->drawRect(size, kDrawFilled);
    }
}

// Walks the columns from left to right, drawing one connected path whose style depends on the
// number of frames per column. sampleAt must accept every index from 0 to count - 1; indices are
// wrapped into that span before each read.
template <class Sample>
void QLAudioView::drawWave(CDrawContext* context, int count, Sample sampleAt, bool loop, bool startAtColumn)
{
    for (int i = 0; i < 4; ++i)
        if (QLControl* c = child(i))
            c->draw(context);
    if (CBitmap* background = getBackground()) {
        background->draw(context, displayRect, CPoint(0, 0));
    } else {
        context->setFillColor(fillColor);
        context->drawRect(displayRect, kDrawFilled);
    }
    context->setFrameColor(waveColor);
    // Kept for onMouseDown, which uses the same count to turn a click into a frame.
    frames = count;
    // Without frames there is nothing to read.
    if (count <= 0)
        return;
    const int64_t N = count;
    const CCoord left = displayRect.left, top = displayRect.top, bottom = displayRect.bottom;
    // Limited by the vector too, so that a display wider than columnPeaks cannot write past its
    // end.
    const int W = (int)std::min<size_t>((size_t)std::max<CCoord>(0, displayRect.getWidth()), columnPeaks.size());
    const float H = (float)displayRect.getHeight();
    const int visibleFrames = qlTruncInt((1.0f - zoomX) * (float)N);
    // 10000 frames at zoomX 0.75 over 500 columns show 2500 frames, a step of 5; with scrollX 0.5
    // and no offset the first column starts at frame 3750.
    const float step = W > 0 ? (float)visibleFrames / (float)W : 0.0f;
    float position = (float)(N - visibleFrames) * scrollX + (float)*sampleOffset;
    const float gain = 1.0f + 3.0f * zoomY;
    // At scrollY 0.5 the shift cancels the gain around silence: with zoomY 1 and H 100, gain is 4
    // and shift -150, so a zero sample lands at 200 - 150 = 50, the middle.
    const float shift = (1.0f - scrollY) * (-3.0f * zoomY * H);
    const CCoord mid = top + (bottom - top) / 2;
    const float first = sampleAt(startAtColumn ? wrap(qlTruncInt(position), N) : 0);
    context->moveTo(CPoint(left, qlTruncInt((float)bottom - H * (first * 0.5f + 0.5f))));
    int markerColumn = -1;
    for (int column = 0; column < W; ++column, position += step) {
        const CCoord x = left + column;
        if (columnsDirty) {
            float high = 0.0f, low = 0.0f;
            const int64_t start = qlTruncInt(position);
            // A step of 5 from frame 100 reads frames 100 to 104. A step below 1 still reads the
            // starting frame, so neighbouring columns can repeat it.
            for (int64_t k = start; (float)k < (float)start + step; ++k) {
                const float s = sampleAt(wrap(k, N));
                high = std::max(high, s);
                low = std::min(low, s);
            }
            // Keeps the sign of the stronger extreme: a high of 0.3 and a low of -0.8 store -0.8.
            columnPeaks[(size_t)column] = std::fabs(high) > std::fabs(low) ? high : low;
        }
        // Several columns can match and the last one wins: with a step of 5 and the marker at 102,
        // the columns at 100 and 105 both do, and 105 is kept.
        if (step >= std::fabs(shownPosition - position))
            markerColumn = (int)x;
        if (loop && sampleData) {
            const float loopStart = (float)sampleData->loopStart, loopEnd = (float)sampleData->loopEnd;
            if (loopStart < position && position < loopEnd) {
                context->setFrameColor(loopColor);
                // True for columns within one step of either loop end; these also get a
                // full-height line.
                if (loopStart > position - step || position + step > loopEnd) {
                    CPoint pen;
                    context->getLoc(pen);
                    context->moveTo(CPoint(x, bottom));
                    context->lineTo(CPoint(x, top));
                    // Returns the pen to the waveform, or the next segment would start from the
                    // top of the loop line.
                    context->moveTo(pen);
                }
            } else {
                context->setFrameColor(waveColor);
            }
        }
        const float v = columnPeaks[(size_t)column];
        // Clamped to the display height, so a magnified peak is cut off at the edge. A peak of 0
        // with H 100 and no zoom gives 50.
        const int h = std::max(0, std::min(qlTruncInt(H), qlTruncInt(H * gain * (v * 0.5f + 0.5f) + shift)));
        context->lineTo(CPoint(x, bottom - h));
        // Above 128 frames per column the path also visits the mirrored height, giving a dense
        // symmetric band; above 32 it returns to the middle; at 32 or fewer it is a plain line
        // with a centre line added after the loop.
        if (step > 128.0f)
            context->lineTo(CPoint(x, top + h));
        else if (step > 32.0f)
            context->lineTo(CPoint(x, mid));
    }
    columnsDirty = false;
    if (step <= 32.0f) {
        context->moveTo(CPoint(left, mid));
        context->lineTo(CPoint(displayRect.right, mid));
    }
    // Drawn after the waveform so that the marker lies on top.
    if (markerColumn >= 0) {
        context->setFrameColor(markerColor);
        context->moveTo(CPoint(markerColumn, top + 1));
        context->lineTo(CPoint(markerColumn, bottom - 1));
    }
}

void QLAudioView::drawSampleData(CDrawContext* context)
{
    if (rawData) {
        const float* raw = rawData;
        drawWave(context, frames, [raw](int64_t k) { return raw[k]; }, loopEditEnabled, false);
        return;
    }
    const short* left = sampleData->left;
    // Scales 16-bit samples to -1 up to just below 1: -32768 becomes -1 and 16384 becomes 0.5.
    drawWave(context, sampleData->frames, [left](int64_t k) { return (float)left[k] * (1.0f / 32768.0f); },
             loopEditEnabled, false);
}

void QLAudioView::drawSamplerPlus(CDrawContext* context)
{
    // The play window is kept within the samples the data holds.
    const int64_t total = samplerData->numFrames;
    const int64_t start = std::max<int64_t>(0, std::min<int64_t>(samplerData->rangeStart, total));
    // With 1000 frames in all, a start of 800 and a length of 500 leave a count of 200.
    const int count = (int)std::max<int64_t>(0, std::min<int64_t>(samplerData->rangeLength, total - start));
    const float* samples = samplerData->bufferL + start;
    // The reader is already offset to the window's start, so index 0 is its first frame and
    // wrapping stays inside the window.
    drawWave(context, count, [samples](int64_t k) { return samples[k]; }, false, true);
}
