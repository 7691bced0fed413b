#pragma once
// QLPresetBrowserView: the container of the library's tag-based preset browser. It
// builds and places its panels (result list with its scroll bar, tag cloud with its
// scroll bar, smart list in the cloud's place, description screen, program-change
// list, "CLOSE" and "PrgList" buttons, drag display), listens to all of them, sorts,
// switches between the tag cloud and the smart lists, resets the selections, and
// loads, saves and fills MIDI program lists. The panels reach each other through its
// fields. The preset database is the owner's. UI thread only: the program-list
// operations open dialogs and read and write files.
#include "QLLib/gui/QLViewContainer.h"

class QLDisplay;
class QLPresetDescriptionScreen;
class QLPresetResultList;
class QLPresetStorage;
class QLPresetTagCloud;
class QLPrgChangeList;
class QLScrollbarX;
class QLSmartListView;

class QLPresetBrowserView : public QLViewContainer, public CControlListener {
public:
    QLPresetBrowserView(CRect size, CControlListener* listener, int tag, QLFrame* frame, QLPresetStorage* storage,
                        bool buildChildren);
    ~QLPresetBrowserView() override;

    void update(CDrawContext* context) override;
    void valueChanged(CControl* control) override;
    virtual void rebuild();
    virtual void doSetup() {}

    QLPresetStorage* storage;
    QLPresetResultList* resultList = nullptr;
    QLPresetTagCloud* tagCloud = nullptr;
    QLPresetDescriptionScreen* descriptionScreen = nullptr;
    QLSmartListView* smartList = nullptr;  // the tag-13 child, owned as a child
    QLPrgChangeList* prgChangeList = nullptr;
    QLDisplay* dragDisplay = nullptr;
    QLScrollbarX* resultScrollbar = nullptr;
    int lastEvent = 0;
    int selectedValue = 0;
    int sortKey = 0;
    int dragActive = 0;

private:
    void setControl(int tag, float v);
    void showControl(int tag, bool visible);
    void sortStep(int key);
    void cloudLayout();
    void tagCloudMode();
    void smartListMode(int mode);
    void resetSelections();
    void closeBrowser(CControl* sender);
    void loadProgramList();
    void saveProgramList();
    void fillProgramList();
};
