/*
 * Draws and handles clickable controls that send a path or address to the platform's opener, and
 * controls that show a path kept in the preferences. Each link owns a heap copy of its target,
 * made in the constructor and freed in the destructor, so the caller's string may go away
 * afterwards. The two preference controls load key and value once at construction and draw from
 * that buffer. A folder choice flows from the dialog into the buffer, then to the preferences,
 * then to the listener.
 */
#include "QLLib/gui/QLLinks.h"

#include <cstring>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/presets/QLFileChooser.h"
#include "platform/macos/LSOpen.h"
#include "platform/vst/AudioEffectX.h"

const char* const kQLWebSiteAddress = "https://www.example.com/";
const char* const kQLNewsletterAddress = "https://www.example.com/newsletter/";

namespace {

// The caller owns the result and must release it with delete[]. The copy includes the terminating
// zero.
char* copyText(const std::string& text)
{
    char* copy = new char[text.size() + 2];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The picture holds its frames stacked downwards, each as high as the control: with a height of
// 20, frame 1 is read from y = 20. A null picture draws nothing, and a missing hover picture is
// not replaced by the normal one.
void drawLinkPicture(CBitmap* normal, CBitmap* hover, bool over, int frame, CDrawContext* context,
                     const CRect& size)
{
    CBitmap* picture = over ? hover : normal;
    if (picture)
        picture->draw(context, size, CPoint(0, size.getHeight() * frame));
}

// The key buffer must hold 32 characters: longer names are cut to 31, and the explicit zero is
// needed because strncpy adds none when it fills its limit. The default text goes into value
// before the lookup, so it stands if the lookup writes nothing.
void readPreference(char* key, char* value, const char* given)
{
    std::strncpy(key, given ? given : "none", 31);
    key[31] = 0;
    std::strcpy(value, "not set");
    getkeyvalue(key, value);
}

}  // namespace

// QLLocalLink

QLLocalLink::QLLocalLink(CRect size, CControlListener* listener, int tag, QLFrame* frame, const char* path,
                         bool folderOnly)
    : QLControl(size, listener, tag, frame, nullptr)
{
    // Null and empty paths both select the manual. folderOnly matters just in that case: true
    // leaves the folder itself as target, false adds the page within it.
    if (path && *path) {
        target = copyText(path);
    } else {
        std::string manual = std::string("file:///Applications/Quarnelight/") + QLLIB::getApplicationName() +
                             "/Manual/";
        if (!folderOnly)
            manual += "Manual.htm";
        target = copyText(manual);
    }
}

QLLocalLink::~QLLocalLink()
{
    delete[] target;
}

void QLLocalLink::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    drawLinkPicture(getBackground(), hoverBitmap, mouseOver != 0, pressed, context, size);
}

CMouseEventResult QLLocalLink::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!size.pointInsideInclusive(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    // Selects picture frame 1 until the release; the target is opened in onMouseUp, not here.
    pressed = 1;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLLocalLink::onMouseMoved(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    return kMouseEventHandled;
}

CMouseEventResult QLLocalLink::onMouseUp(CPoint& where, const long& buttons)
{
    (void)buttons;
    // Cleared before the position test so that the picture returns to frame 0 even when the button
    // is released outside, which cancels the opening.
    pressed = 0;
    setDirty(true);
    if (!isVisible() || !size.pointInsideInclusive(where))
        return kMouseEventNotHandled;
    macos::openDocument(target);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// QLWebLink

QLWebLink::QLWebLink(CRect size, CControlListener* listener, int tag, QLFrame* frame, const char* address)
    : QLControl(size, listener, tag, frame, nullptr)
{
    target = copyText(address && *address ? address : kQLWebSiteAddress);
}

QLWebLink::~QLWebLink()
{
    delete[] target;
}

// Replaces the constructor's address for the newsletter type. Any other type leaves the current
// target alone, so this cannot switch a newsletter link back to the site.
void QLWebLink::setType(eWeblinkType type)
{
    if (type != kWeblinkNewsletter)
        return;
    delete[] target;
    target = copyText(kQLNewsletterAddress);
}

// Puts the link in its hover state without a mouse event; it lasts until onMouseExited clears it.
void QLWebLink::setMOver()
{
    mouseOver = 1;
    if (hoverBitmap)
        setDirty(true);
}

void QLWebLink::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    drawLinkPicture(getBackground(), hoverBitmap, mouseOver != 0, 0, context, size);
}

CMouseEventResult QLWebLink::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!isVisible() || !size.pointInsideInclusive(where))
        return kMouseEventNotHandled;
    // Opens on the press, unlike QLLocalLink, so the return value asks for no move or release
    // events.
    macos::openDocument(target);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult QLWebLink::onMouseEntered(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    mouseOver = 1;
    if (hoverBitmap)
        setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLWebLink::onMouseExited(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    mouseOver = 0;
    if (hoverBitmap)
        setDirty(true);
    return kMouseEventHandled;
}

// QLFolderSelector

QLFolderSelector::QLFolderSelector(CRect size, CControlListener* listener, int tag, QLFrame* frame, char* key)
    : QLControl(size, listener, tag, frame, nullptr)
{
    readPreference(prefKey, prefValue, key);
}

void QLFolderSelector::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (CBitmap* bg = getBackground())
        bg->draw(context, size, CPoint(0, 0));
    context->setFont(font, fontSize, -1);
    context->drawString(prefValue, size, false, kLeftText);
}

CMouseEventResult QLFolderSelector::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!isVisible() || !size.pointInsideInclusive(where))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    QLFileChooser chooser(dynamic_cast<AudioEffectX*>(frame->plugin), nullptr, nullptr);
    char title[] = "choose directory";
    // The preference is written before the listener is told, so a listener that reads the key back
    // finds the new folder. A false result stores and reports nothing.
    if (chooser.dir(prefValue, title)) {
        setkeyvalue(prefKey, prefValue);
        if (listener)
            listener->valueChanged(this);
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// QLRegPathVisualizer

QLRegPathVisualizer::QLRegPathVisualizer(CRect size, CControlListener* listener, int tag, QLFrame* frame,
                                         char* key)
    : QLControl(size, listener, tag, frame, nullptr)
{
    readPreference(prefKey, prefValue, key);
}

void QLRegPathVisualizer::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (CBitmap* bg = getBackground())
        bg->draw(context, size, CPoint(0, 0));
    if (pictureFont) {
        std::string text = cutStringReverseFolder(prefValue, pictureFont, size);
        pictureFont->draw(context, size, text.c_str(), 0, false, false);
    } else {
        // The font must be set before the text is cut, because the cut is made against this
        // context and has to match the font that draws the result.
        context->setFont(font, fontSize, -1);
        std::string text = cutStringReverseFolder(prefValue, context, size);
        context->drawString(text.c_str(), size, false, kLeftText);
    }
}
