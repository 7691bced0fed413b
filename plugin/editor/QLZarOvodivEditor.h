#pragma once
// The plug-in's editor. The plug-in object creates it with its window closed and keeps it
// until it is destroyed; the host binding opens and closes its window, possibly many times.
// While open it owns a 560 x 560 frame with every layer and control, listens to every
// control (valueChanged), and on every idle call turns the plug-in object's state into the
// floats its displays and images read. Its 25 ms timer runs only when the plug-in object
// was built with its start flag.
//
// It also holds the layer set through which the plug-in object shows and hides groups of
// controls: 128 bits in four words, layer i being bit (i mod 32) of word i / 32. The
// plug-in object changes it on whatever thread sets a page parameter (the program-change
// worker too), with atomic word operations; the controls read a copy that the idle pass
// takes on the UI thread. update() may be called on any thread: it only raises a request
// that the next idle pass hands to the frame.
//
// Everything else runs on the host's UI thread. The idle pass allocates nothing. While
// the UI thread is inside the editor (open, idle, draw, a mouse event, a control's or a
// key's change) the program-change worker applies no program: the editor reads the values a
// program sets and sends its own through setParameter, and two writers of one value
// would leave either.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "QLLib/foundation/QLGuiTimer.h"
#include "QLLib/gui/QLEditorBase.h"
#include "platform/vstgui/vstgui.h"

class CFontDesc;
class QLButton;
class QLControl;
class QLDisplay;
class QLImage;
class QLKnob;
class QLMouseArea;
class QLOptionMenu;
class QLPictureFont;
class QLViewContainer;
class QLZarOvodiv;
struct QLZarEditorArea;

class QLZarOvodivEditor : public QLEditorBase, public CControlListener, public QLTimerReceiver {
public:
    static constexpr int kTimerIntervalMs = 25;
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 560;
    static constexpr int kFontSlots = 24;
    static constexpr int kLayers = 34;
    static constexpr int kMaxTag = 494;
    static constexpr int kLearnMenuTag = 1000000;

    QLZarOvodivEditor(AudioEffect* effect, bool startTimer);
    ~QLZarOvodivEditor() override;
    QLZarOvodivEditor(const QLZarOvodivEditor&) = delete;
    QLZarOvodivEditor& operator=(const QLZarOvodivEditor&) = delete;

    // The window.
    bool open(void* window) override;
    void close() override;
    void idle() override;
    void draw(ERect* rect) override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;

    // What the library's controls ask of their editor.
    CBitmap* getBmp(int id) const override;
    void update() override;
    QLSystemInfo* getSystemInfo() override;
    QLPictureFont** getQLPictureFontArray() override { return fonts; }

    // Every control reports here.
    void valueChanged(CControl* control) override;
    bool onTimer() override;

    // Shows the about layer modally when the window is open; otherwise nothing.
    virtual void openAbout();
    // Opens the manual page (or, once the window has been opened, the manual folder) below
    // the stored installation path; nothing when no path is stored.
    virtual void openHelp();
    // The folder "Manual/" below the stored installation path, with "Manual.htm" unless
    // folderOnly; empty when no path is stored.
    std::string manualLocation(bool folderOnly) const;
    // The key-grab flag: raised while a text field is edited or a save dialog is open.
    virtual bool grabsAllKeys() { return grabAllKeys; }
    // Controller-menu slots (controller menu, remote menus A and B) and the snap layers'
    // folder menus. This window fills none of them; a layout that does gets these paths.
    // Fills the controller menu before it opens, or puts a remote menu on its first entry;
    // user is the editor. Returns 1.
    static int MonsterMenuPrepare(QLOptionMenu* menu, void* user);
    // Rescans every folder menu of snap layer `layer` with the extension; returns 0.
    int rescanSnapLayer(unsigned int layer, char* extension);
    // Attaches each filled slot menu to the controls of its group (from the tail of open()).
    void attachControllerSlots();
    QLOptionMenu* controllerMenus[3] = {};
    std::vector<QLControl*> slotGroups[3];
    std::vector<std::vector<QLOptionMenu*>> snapLayerMenus;
    void setparameter(int, float) {}
    void saveAudioRecorderFile() {}

    // The plug-in object.
    QLZarOvodiv* zar() const { return zarPlugin; }
    // The control with this tag that the window holds (null when closed or none).
    QLControl* control(int tag) const { return tag >= 0 && tag < kMaxTag ? controls[tag] : nullptr; }
    QLViewContainer* layerContainer(int index) const { return index >= 0 && index < kLayers ? layers[index] : nullptr; }
    // The layer set the controls read (the UI thread's copy of layerSet).
    const uint32_t* shownLayers() const { return layerMask; }

    bool& grabKeys = grabAllKeys;  // the name the plug-in object's tests use
    QLViewContainer* aboutLayer = nullptr;  // exists only while the window is open
    uint32_t layerSet[4] = {1u, 0u, 0u, 0u};  // layer 0 is always shown; atomic word access
    QLGuiTimer timer;

    // Keeps the program-change worker out for its lifetime (holds nest; the UI thread
    // waits for a program being applied to end). The editor's window takes one around
    // every mouse and wheel event too.
    class WorkerHold {
    public:
        explicit WorkerHold(QLZarOvodiv* plugin);
        ~WorkerHold();
        WorkerHold(const WorkerHold&) = delete;
        WorkerHold& operator=(const WorkerHold&) = delete;

    private:
        QLZarOvodiv* plugin;
    };

private:
    friend struct QLZarEditorBuild;

    // Takes the plug-in object's layer set into the copy the controls read.
    void syncLayers();
    // The modulation-range bars' current and shown offsets (UI thread only).
    void showModulationRanges();
    void dispatch(int tag, CControl* control);
    // The pop-ups' Reset, learn and forget buttons, the strip's list menus, the MIDI-learn
    // menu and the about screen's settings and map buttons; false for every other tag.
    bool dispatchModulation(int tag, CControl* control);
    // Removes parameter id from the controller lists, waiting (bounded) for the audio
    // callback to leave its block; nothing when it does not.
    void forgetBindings(int id);
    // A slot menu reported its value.
    void slotMenuChanged(int slot, QLOptionMenu* menu);

    QLZarOvodiv* zarPlugin;
    QLPictureFont* fonts[kFontSlots] = {};
    QLOptionMenu* learnMenu = nullptr;
    QLViewContainer* layers[kLayers] = {};
    QLControl* controls[kMaxTag] = {};
    CFontDesc* fontDesc = nullptr;
    int helpOpensFolder = 0;
    uint32_t layerMask[4] = {1u, 0u, 0u, 0u};
    std::atomic<int> refreshRequest{0};
};
