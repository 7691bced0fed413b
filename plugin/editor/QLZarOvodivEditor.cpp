#include "plugin/editor/QLZarOvodivEditor.h"

#include <cstring>
#include <string>

#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLViewContainer.h"
#include "platform/macos/LSOpen.h"
#include "plugin/editor/QLBitmapFactory.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// Glyph widths of the bitmap fonts, characters 32..126; small letters as their capitals.
const uint8_t kGlyphWidths[95] = {
    4, 3, 5, 7, 7, 10, 7, 3, 4, 5, 7, 7, 3, 5, 3, 4,   // space .. slash
    6, 4, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 6, 6, 6, 7,    // digits .. question mark
    12, 7, 6, 6, 6, 6, 6, 6, 6, 3, 5, 6, 6, 8, 6, 6,   // at, A .. O
    6, 6, 6, 6, 5, 6, 7, 9, 7, 7, 6, 4, 4, 4, 5, 7,    // P .. underscore
    4, 7, 6, 6, 6, 6, 6, 6, 6, 3, 5, 6, 6, 8, 6, 6,    // grave, a .. o
    6, 6, 6, 6, 5, 6, 7, 9, 7, 7, 6, 4, 4, 5, 7,       // p .. tilde
};

enum {
    kKeyLeft = 11,
    kKeyUp = 12,
    kKeyRight = 13,
    kKeyDown = 14,
    kKeyF2 = 41,
};

}  // namespace

QLZarOvodivEditor::QLZarOvodivEditor(AudioEffect* effectIn, bool startTimer)
    : QLEditorBase(effectIn), timer(this, kTimerIntervalMs), zarPlugin(static_cast<QLZarOvodiv*>(effectIn))
{
    rect.top = 0;
    rect.left = 0;
    rect.bottom = kHeight;
    rect.right = kWidth;
    fontDesc = new CFontDesc("Arial", 12, 0);
    for (int i = 0; i < 6; ++i) {
        fonts[i] = new QLPictureFont();
        fonts[i]->height = 13;
        std::memcpy(fonts[i]->widths, kGlyphWidths, sizeof kGlyphWidths);
    }
    if (startTimer)
        timer.start();
}

QLZarOvodivEditor::~QLZarOvodivEditor()
{
    // A window still open when the plug-in object goes is closed first, so that its
    // controls and its hold on the shared bitmaps go with it.
    if (isOpen() || qlFrame)
        close();
    fontDesc->forget();
    for (QLPictureFont*& font : fonts) {
        delete font;
        font = nullptr;
    }
    timer.stop();
}

QLZarOvodivEditor::WorkerHold::WorkerHold(QLZarOvodiv* z) : plugin(z)
{
    if (plugin)
        plugin->holdBanks();
}

QLZarOvodivEditor::WorkerHold::~WorkerHold()
{
    if (plugin)
        plugin->releaseBanks();
}

void QLZarOvodivEditor::draw(ERect* r)
{
    const WorkerHold hold(zarPlugin);
    AEffGUIEditor::draw(r);
}

bool QLZarOvodivEditor::onTimer()
{
    idle();
    return true;
}

CBitmap* QLZarOvodivEditor::getBmp(int id) const { return QLBitmapFactory::getBmp(id); }

void QLZarOvodivEditor::update() { refreshRequest.store(1, std::memory_order_relaxed); }

QLSystemInfo* QLZarOvodivEditor::getSystemInfo() { return zarPlugin ? &zarPlugin->systemInfo : nullptr; }

void QLZarOvodivEditor::syncLayers()
{
    for (int i = 0; i < 4; ++i)
        layerMask[i] = __atomic_load_n(&layerSet[i], __ATOMIC_RELAXED);
}

void QLZarOvodivEditor::close()
{
    // The bitmap table counts open windows: a window that was never opened (the host
    // withdraws its view whatever state it is in) holds nothing to give back.
    const bool wasOpen = QLEditorBase::open || qlFrame;
    QLEditorBase::open = false;
    if (QLFrame* f = qlFrame) {
        // End the modal chain, take the layers out of the frame (a pop-up that was closed
        // has already left it) and delete them, then the frame with every other control.
        for (int i = 0; i < 8 && f->modalControl; ++i)
            f->modalControl->looseFocus(static_cast<CDrawContext*>(nullptr));
        f->modalControl = nullptr;
        for (QLViewContainer*& layer : layers) {
            if (f->isChild(layer))
                f->removeView(layer, false);
            delete layer;
            layer = nullptr;
        }
        delete f;
    }
    qlFrame = nullptr;
    AEffGUIEditor::close();
    aboutLayer = nullptr;
    learnMenu = nullptr;
    std::memset(controls, 0, sizeof controls);
    if (wasOpen)
        QLBitmapFactory::remRef();
}

bool QLZarOvodivEditor::onKeyDown(VstKeyCode& key)
{
    const WorkerHold hold(zarPlugin);
    if (key.virt == kKeyF2) {
        if (zarPlugin)
            zarPlugin->randomize();
        return true;
    }
    if (grabAllKeys)
        return false;
    return key.virt == kKeyLeft || key.virt == kKeyUp || key.virt == kKeyRight || key.virt == kKeyDown;
}

bool QLZarOvodivEditor::onKeyUp(VstKeyCode& key)
{
    const WorkerHold hold(zarPlugin);
    int step = 0;
    if (key.virt == kKeyUp || key.virt == kKeyRight)
        step = -1;
    else if (key.virt == kKeyLeft || key.virt == kKeyDown)
        step = 1;
    if (!step)
        return false;
    if (zarPlugin)
        zarPlugin->setProgram(zarPlugin->getProgram() + step);
    return true;
}

void QLZarOvodivEditor::openAbout()
{
    if (!aboutLayer)
        return;
    aboutLayer->showModal(kModalCloseOnClickInside, nullptr, 0, nullptr);
}

std::string QLZarOvodivEditor::manualLocation(bool folderOnly) const
{
    char path[512] = {};
    if (!getkeyvalue("installpath", path))
        return "";
    std::string location = path;
    if (location.empty() || location.back() != '/')
        location += '/';
    location += "Manual/";
    if (!folderOnly)
        location += "Manual.htm";
    return location;
}

void QLZarOvodivEditor::openHelp()
{
    const std::string location = manualLocation(helpOpensFolder != 0);
    // The path is handed over as one argument: no shell sees it.
    if (!location.empty())
        macos::openDocument(location);
}
