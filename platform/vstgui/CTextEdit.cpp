/*
 * Keeps the shown text and a separate draft, so that typing can be committed or dropped as a
 * whole. A click leads to takeFocus(), which copies text into editText and claims the frame's
 * focus; onKeyDown() then changes only the draft. Editing ends through endEditing(), which on
 * commit copies the draft back and tells the listener. draw() shows the draft while editing and
 * the text otherwise.
 */
#include "platform/vstgui/CTextEdit.h"

#include <cstring>
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFrame.h"

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* txt,
                     CBitmap* background, const long style)
    : CControl(size, listener, tag, background), font(kNormalFont), style(style)
{
    setText(txt);
}

CTextEdit::~CTextEdit()
{
    // The frame must not keep a focus pointer to a destroyed view; focus held by another view is
    // left alone.
    if (pParentFrame && pParentFrame->getFocusView() == this)
        pParentFrame->setFocusView(nullptr);
}

void CTextEdit::setText(const char* txt)
{
    std::string next = txt ? txt : "";
    if (next.size() > kMaxLength)
        next.resize(kMaxLength);
    // Equal text sets no dirty flag. The draft is not touched, so a commit after a setText()
    // during editing replaces the text set here.
    if (next != text) {
        text = next;
        setDirty(true);
    }
}

void CTextEdit::getText(char* out) const
{
    if (!out)
        return;
    std::memcpy(out, text.c_str(), text.size() + 1);
}

void CTextEdit::draw(CDrawContext* context)
{
    if (pBackground)
        pBackground->draw(context, size);
    else if (!(style & kNoDrawStyle) && !transparencyEnabled) {
        context->setFillColor(backColor);
        context->drawRect(size, kDrawFilled);
    }
    // kNoDrawStyle drops both the fill and the frame, kNoFrame just the frame.
    if (!(style & kNoFrame) && !(style & kNoDrawStyle)) {
        context->setFrameColor(frameColor);
        context->drawRect(size, kDrawStroked);
    }
    context->setFont(font);
    context->setFontColor(fontColor);
    context->drawString(editing ? editText.c_str() : text.c_str(), size, false, horiAlign);
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!size.pointInside(where))
        return kMouseEventNotHandled;
    takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus()
{
    if (editing)
        return;
    editing = true;
    editText = text;
    // While it edits it holds the keyboard, as the platform's text field does, also when
    // it is embedded in a control rather than a child of the frame: keys sent through the
    // frame reach it first.
    if (pParentFrame)
        pParentFrame->setFocusView(this);
    setDirty(true);
}

void CTextEdit::endEditing(bool commit)
{
    if (!editing)
        return;
    // Cleared before the focus call: if that call comes back through looseFocus(), the guard above
    // returns and an Escape does not turn into a commit.
    editing = false;
    if (pParentFrame && pParentFrame->getFocusView() == this)
        pParentFrame->setFocusView(nullptr);
    if (commit) {
        // Stored before the call so that the listener reads the new text through getText().
        text = editText;
        if (listener)
            listener->valueChanged(this);
    }
    editText.clear();
    setDirty(true);
}

void CTextEdit::looseFocus() { endEditing(true); }

long CTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    if (!editing)
        return -1;
    switch (keyCode.virt) {
    case VKEY_RETURN:
    case VKEY_ENTER:
        endEditing(true);
        return 1;
    case VKEY_ESCAPE:
        endEditing(false);
        return 1;
    case VKEY_BACK:
        if (!editText.empty())
            editText.pop_back();
        setDirty(true);
        return 1;
    // A zero virtual code leaves the key to its character, which is why Return, Escape and
    // Backspace are tested again below.
    case 0:
        break;
    default:
        return 1;  // other keys are taken while editing and do nothing
    }
    const VstInt32 c = keyCode.character;
    if (c == '\r' || c == '\n') {
        endEditing(true);
        return 1;
    }
    if (c == 27) {
        endEditing(false);
        return 1;
    }
    if (c == 8 || c == 127) {
        if (!editText.empty())
            editText.pop_back();
        setDirty(true);
        return 1;
    }
    // Codes 32 to 255 fit in one byte. With 255 characters in the draft a further key is still
    // answered with 1 but adds nothing.
    if (c >= 32 && c <= 255 && editText.size() < kMaxLength) {
        editText.push_back(static_cast<char>(c));
        setDirty(true);
    }
    return 1;
}
