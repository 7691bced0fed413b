#pragma once
// The editor's own preset browser: a strip at the window's left edge with the preset
// folders above, the presets of one folder below, previous, next, random, init and save
// buttons and the name of the current preset.
//
// It reads the folders straight from disk below the root stored under "presetpath0" (one
// bank of the plug-in object per sub-folder, in the order the directory lists them), loads
// and saves through the plug-in object, and on every refresh pass follows whatever preset
// the plug-in object holds, whoever loaded it: a bank change selects that folder, and the
// preset is matched by name. Paths are composed as strings, so they may have any length.
//
// It handles all of its children's reports itself and never reports to its own listener.
// UI thread only: it reads the plug-in object's bank, program and name while the
// program-change worker rests, and loads and saves synchronously.
#include <string>

#include "QLLib/gui/QLListView.h"
#include "QLLib/gui/QLViewContainer.h"

class QLDisplay;
class QLPictureFont;
class QLZarOvodiv;

class QLVYR2Browser : public QLViewContainer, public CControlListener {
public:
    enum {
        kTagRandom = 10000,
        kTagPrevious = 10001,
        kTagNext = 10002,
        kTagSave = 10003,
        kTagInit = 10004,
        kTagFolderList = 10006,
        kTagPresetList = 10007,
        kTagName = 10008,
    };

    QLVYR2Browser(CRect rect, CControlListener* listener, int tag, QLFrame* frame);

    // A null path rebuilds the folder list from the preset root; a folder path rebuilds
    // the preset list from that folder.
    void scanFolder(const char* path);
    // The path of folder index with a trailing "/"; 0 when the index is not that of a
    // listed folder (or no preset root is stored), else 1.
    int getFolderPath(std::string& path, int index);
    // Loads the preset selected in the preset list from the folder selected in the folder
    // list; 1 when a load was started, 0 when the selections name no preset.
    int loadCurrentSelectedPreset();

    // Follows the plug-in object's bank, program and preset name.
    void update(CDrawContext* context) override;
    void valueChanged(CControl* control) override;

    QLZarOvodiv* plugin = nullptr;
    QLListView* folderList = nullptr;
    QLListView* presetList = nullptr;
    QLPictureFont* selectedEntryFont = nullptr;
    CBitmap* folderImage = nullptr;
    QLDisplay* nameDisplay = nullptr;
    int shownBank = 0;
    int shownProgram = 0;

private:
    void follow();
    void emptyPresetList();
    // Selects the first preset named like the plug-in object's preset (-1 when none).
    void selectByName();
    void random();
    void step(int direction);
    // The next or previous entry across the folders, wrapping; loads nothing.
    void moveSelection(int direction);
    void save();
    void init();
};

// Row drawers of the two lists; user is the browser.
int entryDrawFolder(CDrawContext* context, CRect& row, const char* text, int index, QLState state, void* user);
int entryDrawPreset(CDrawContext* context, CRect& row, const char* text, int index, QLState state, void* user);
