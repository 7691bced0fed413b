/*
 * Two controls wrap a CTextEdit held by value: the outer QLControl does the drawing and takes part
 * in layers, while the inner editor keeps the text, the background bitmap and the typing. Changes
 * of geometry, background and dirty state are passed on to the editor so that both halves agree.
 * In QLBPMControl the editor reports to the control itself, so the end of an edit arrives in
 * valueChanged(), which recalculates the time base; update() then sees the changed tempo and asks
 * for a redraw.
 */
#include "QLLib/gui/QLTextEdit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/gui/QLEditorBase.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLPictureFont.h"

namespace {

// Counts on the embedded editor but never lets it reach zero: the owner deletes the field.
void dropReference(CTextEdit& edit)
{
    // The editor is a member, not a heap object of its own, so the last forget() would delete
    // memory that cannot be freed separately.
    if (edit.getNbReference() > 1)
        edit.forget();
}

void drawBackground(CTextEdit& edit, bool transparent, CDrawContext* context, const CRect& rect)
{
    // The bitmap comes from the editor because both setBackground() overrides store it there.
    // Without one nothing is painted.
    if (CBitmap* bg = edit.getBackground()) {
        if (transparent)
            bg->drawTransparent(context, rect, CPoint(0, 0));
        else
            bg->draw(context, rect, CPoint(0, 0));
    }
}

// Moves (mode 2) or resizes (mode 8) a rectangle by delta for layout editing.
void editRect(CRect& r, const CPoint& delta, long mode)
{
    // With the rectangle 10,10,60,30 and delta 5,-2, mode 2 gives 15,8,65,28 and mode 8 gives
    // 10,10,65,28. Other modes leave it unchanged.
    if (mode == 2) {
        r.offset(delta.x, delta.y);
    } else if (mode == 8) {
        r.right += delta.x;
        r.bottom += delta.y;
    }
}

}  // namespace

// QLTextEdit

QLTextEdit::QLTextEdit(const CRect& size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* background,
                       int style)
    : QLControl(size, listener, tag, frame, background), textEdit(size, listener, tag, nullptr, nullptr, 0)
{
    controlType = kTypeTextEdit;
    textEdit.setBackground(background);
    textEdit.setStyle(style);
    textEdit.setText("textedit");
    textEdit.setFrame(frame);
    // Naming CView calls its version directly and skips any override in CTextEdit. The click area
    // is set separately because onMouseDown() tests that area, not the view size.
    textEdit.CView::setViewSize(size, true);
    textEdit.setMouseableArea(size);
}

void QLTextEdit::remember()
{
    textEdit.remember();
}

void QLTextEdit::forget()
{
    dropReference(textEdit);
}

void QLTextEdit::setKeyGrab(bool on)
{
    // The cast yields null when there is no editor or it is of another kind; the flag is then left
    // alone.
    if (auto* editor = dynamic_cast<QLEditorBase*>(getEditor()))
        editor->grabAllKeys = on;
}

void QLTextEdit::setDirty(const bool state)
{
    QLControl::setDirty(state);
    textEdit.setDirty(state);
}

void QLTextEdit::setBackground(CBitmap* background)
{
    textEdit.setBackground(background);
}

void QLTextEdit::setText(int v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", v);
    textEdit.setText(text);
    // Raises the flag on both halves if either has it, so a change noticed by the editor alone
    // also marks the outer control.
    setDirty(QLControl::isDirty() || textEdit.isDirty());
}

void QLTextEdit::setText(float v)
{
    char text[64];
    // Nine decimals: 0.5 becomes "0.500000000". The largest float needs 39 digits before the
    // point, about 50 characters with sign and decimals, so 64 bytes are enough.
    std::snprintf(text, sizeof text, "%9.9f", (double)v);
    textEdit.setText(text);
}

long QLTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    // Calls CView's handler by name, past any override in CTextEdit. The result goes back to the
    // container, which offers the key to its next child on -1.
    return textEdit.CView::onKeyDown(keyCode);
}

long QLTextEdit::onKeyUp(VstKeyCode& keyCode)
{
    return textEdit.CView::onKeyUp(keyCode);
}

void QLTextEdit::setViewSize(CRect rect)
{
    // draw() uses the outer rectangle and onMouseDown() the editor's click area, so all three must
    // change together.
    CView::setViewSize(rect, false);
    textEdit.CView::setViewSize(rect, true);
    textEdit.setMouseableArea(rect);
}

long QLTextEdit::editControlRect(CDrawContext* context, CPoint& delta, long& mode)
{
    CRect r = size;
    editRect(r, delta, mode);
    CView::setViewSize(r, false);
    draw(context);
    textEdit.CView::setViewSize(r, true);
    textEdit.setMouseableArea(r);
    return 1;
}

CMouseEventResult QLTextEdit::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !textEdit.getMouseableArea().pointInsideInclusive(where))
        return kMouseEventNotHandled;
    // The frame is handed over again on each click, so the editor opens in the one the control has
    // now.
    textEdit.setFrame(frame);
    setKeyGrab(true);
    textEdit.onMouseDown(where, buttons);
    textEdit.setText("invalid");
    return kMouseEventHandled;
}

void QLTextEdit::takeFocus(CDrawContext* context)
{
    (void)context;
    setKeyGrab(true);
    textEdit.takeFocus();
}

void QLTextEdit::looseFocus(CDrawContext* context)
{
    (void)context;
    // The reverse order of takeFocus(): the grab flag stays up until the edit has ended.
    textEdit.looseFocus();
    setKeyGrab(false);
}

void QLTextEdit::update(CDrawContext* context)
{
    (void)context;
}

void QLTextEdit::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    drawBackground(textEdit, getTransparency(), context, size);
    // During an edit the text still being typed is shown, otherwise the stored one.
    const char* text = textEdit.isEditing() ? textEdit.getEditText() : textEdit.getText();
    if (pictureFont) {
        pictureFont->draw(context, size, text, 0, true, true);
    } else {
        context->setFont(font, fontSize, -1);
        context->setFontColor(textEdit.getFontColor());
        context->drawString(text, size, false, kCenterText);
    }
    setDirty(false);
}

// QLBPMControl

QLBPMControl::QLBPMControl(QLSystemInfo& timeBase, const CRect& size, int tag, QLFrame* frame, CBitmap* background)
    : QLControl(size, nullptr, tag, frame, nullptr), textEdit(size, this, tag, nullptr, nullptr, 0),
      timeBase(&timeBase)
{
    // The editor was constructed with this control as its listener; the outer control itself has
    // none. The time base is only borrowed and must outlive the control.
    controlType = kTypeTextEdit;
    textEdit.setBackground(background);
    textEdit.setStyle(0);
    textEdit.setText("textedit");
    textEdit.setFrame(frame);
}

void QLBPMControl::remember()
{
    textEdit.remember();
}

void QLBPMControl::forget()
{
    dropReference(textEdit);
}

void QLBPMControl::setDirty(const bool state)
{
    QLControl::setDirty(state);
    textEdit.setDirty(state);
}

void QLBPMControl::setBackground(CBitmap* background)
{
    textEdit.setBackground(background);
}

CMouseEventResult QLBPMControl::onMouseDown(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    // Clicks are declined, so a container offers them to its next child. Here an edit starts
    // through takeFocus().
    return kMouseEventNotHandled;
}

void QLBPMControl::takeFocus(CDrawContext* context)
{
    (void)context;
    textEdit.takeFocus();
}

void QLBPMControl::looseFocus(CDrawContext* context)
{
    (void)context;
    textEdit.looseFocus();
}

long QLBPMControl::editControlRect(CDrawContext* context, CPoint& delta, long& mode)
{
    CRect r = size;
    editRect(r, delta, mode);
    CView::setViewSize(r, false);
    draw(context);
    textEdit.CView::setViewSize(r, true);
    textEdit.setMouseableArea(r);
    return 1;
}

// An edit ended: the typed tempo goes into the time base. A text that is no number
// reads as 0 (and so as 45); texts that read as infinite or NaN change nothing.
void QLBPMControl::valueChanged(CControl* control)
{
    (void)control;
    float t = std::strtof(textEdit.getText(), nullptr);
    if (!std::isfinite(t))
        return;
    // The lower limit is applied first, so -10 becomes 45, while 500 is dropped and the old tempo
    // stays.
    if (t < 45.0f)
        t = 45.0f;
    if (t >= 500.0f)
        return;
    QLSystemInfo& tb = *timeBase;
    const float sr = tb.sampleRate;
    const float period = tb.controlPeriod;
    tb.bpm = (double)t;
    // At 48000 samples per second and 120 bpm a beat has 48000 / 2 = 24000 samples; with a control
    // period of 32 that is 750 ticks. The four values after these depend on the sample rate and
    // period but not on the tempo.
    tb.samplesPerBeat = (float)((double)sr / ((double)t * (1.0 / 60.0)));
    tb.controlTicksPerBeat = tb.samplesPerBeat / period;
    tb.controlTicksPerMs = sr / period * 0.001f;
    tb.samplesPerMs = sr * 0.001f;
    tb.sampleRatePerTwoPi = sr / 6.283185307f;
    // The factor is 1/1024, so at 48000 this is 1 / 46.875, about 0.0213.
    tb.invKiloSampleRate = 1.0f / (sr * 0.0009765625f);
}

void QLBPMControl::update(CDrawContext* context)
{
    (void)context;
    // An exact comparison works because draw() stores the unrounded tempo, not the two-decimal
    // text.
    if (timeBase->bpm != lastShownTempo)
        setDirty(true);
}

void QLBPMControl::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    drawBackground(textEdit, getTransparency(), context, size);
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", (double)(float)timeBase->bpm);
    lastShownTempo = timeBase->bpm;
    textEdit.setText(text);
    if (pictureFont) {
        pictureFont->draw(context, size, text, textAlign == 1 ? 1 : 0, false, false);
    } else {
        context->setFont(font, fontSize, -1);
        context->setFontColor(textEdit.getFontColor());
        context->drawString(text, size, false, kCenterText);
    }
    setDirty(false);
}
