#pragma once
// The library's drop-down menu: value menus, context menus of knobs and buttons,
// folder, preset and recent-file menus. The closed control and the open list are
// drawn by the menu itself; while open, the list stands in the frame as a
// QLMenuHelper that is the frame's modal control. A choice sets the current entry
// and the control value and tells the listener; step buttons (tags 10051-10054)
// and the menu's scroll bar report to the menu through its listener base.
//
// UI thread only; nothing here is for the audio thread (scans read folders,
// opening allocates).
#include <string>
#include <vector>

#include "QLLib/gui/QLControl.h"
#include "QLLib/gui/QLImage.h"

class COffscreenContext;
class QLOptionMenu;
class QLPictureFont;
class QLScrollbarY;

// Per-entry user object; the menu deletes it with its entry.
class QLOptionMenuUserEntry {
public:
    virtual ~QLOptionMenuUserEntry() = default;
};

class QLOptionMenuUserEntryLong : public QLOptionMenuUserEntry {
public:
    explicit QLOptionMenuUserEntryLong(int32_t v = 0) : value(v) {}
    int32_t value;
};

// One entry. The menu owns subMenu and userEntry and deletes them itself; the
// record's own destructor leaves them, so records can be copied when the array grows.
class QLOptionMenuEntryInfo {
public:
    virtual ~QLOptionMenuEntryInfo() = default;

    QLOptionMenu* subMenu = nullptr;
    QLOptionMenuUserEntry* userEntry = nullptr;
    std::string text;
    int32_t checked = 0;
    int32_t enabled = 1;
    int32_t heading = 0;
};

// Told when a menu's list opens and closes.
class QLOptionMenuExtraCallBack {
public:
    virtual ~QLOptionMenuExtraCallBack() = default;
    virtual void onMenuOpen(QLOptionMenu*) {}
    virtual void onMenuClose(QLOptionMenu*) {}
};

// Stands for the open list in the frame: it takes the list's rectangle, is the
// frame's modal control while the list is open and passes the mouse to its menu.
class QLMenuHelper : public QLControl {
public:
    QLMenuHelper(const CRect& rect, CControlListener* listener, int tag, QLFrame* frame, QLOptionMenu* menu);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void looseFocus(CDrawContext* context) override;

    QLOptionMenu* menu;
};

// Records of a file-choice scan, in listing order.
struct QLDirHelper {
    std::string dirPath;    // the scanned folder, ending with '/'
    std::string entryName;  // the name as listed
    int32_t isDir = 0;
};

class QLOptionMenu : public QLControl, private CControlListener {
public:
    // Style bits.
    enum {
        kStyleCodeOnly = 0x1,
        kStyleShowCurrent = 0x2,
        kStyleFolder = 0x8,
        kStyleSelectFolder = 0x10,
        kStyleFileChoice = 0x20,
        kStylePreset = 0x40,
        kStyleSavePreset = 0x80,
        kStylePresetsHeading = 0x100,
        kStyleRecent = 0x200,
        kStyleHoverOpen = 0x400,
        kStyleLoadPreset = 0x800,
        kStyleFolderSubMenu = 0x1000,
        kStyleNumbered = 0x2000,
        kStyleLeftText = 0x4000,
        kStyleArrowLeft = 0x8000,
        kStyleHoverFill = 0x10000,
        kStyleFlatNumbers = 0x80000,
        kStyleCentreWhenFits = 0x100000,
        kStyleNoHoverFill = 0x200000,
        kStyleBrackets = 0x400000,
        kStyleStriped = 0x800000,
    };
    static constexpr int kMaxEntries = 1024;
    static constexpr int kFolderPathSize = 1024;
    // Tags of the step buttons that report to a menu.
    enum { kTagStepForward = 10051, kTagStepBack = 10052, kTagCommand = 10053, kTagRandom = 10054 };

    QLOptionMenu(CRect size, CControlListener* listener, int tag, QLFrame* frame, const char* name, int style);
    ~QLOptionMenu() override;

    void copyGuiSetinngs(QLOptionMenu* target);
    void autoArrange() {}

    // Entries.
    int doAllocate(int n);
    virtual int addEntry(QLOptionMenu* subMenu, const char* text);
    virtual int addEntry(const char* text, int index = -1, bool heading = false);
    int addUserEntryData(char* text, int index, QLOptionMenuUserEntry* userEntry);
    virtual int addEntryData(const char* text, int index, int data);
    // Copies the current entry's text into text (which must hold it) when given.
    virtual int getCurrent(char* text = nullptr, bool byIndex = true);
    virtual int setCurrent(int n, bool byIndex = true);
    virtual int setCurrent(const char* text);
    virtual int getEntry(int index, char* text);
    virtual int setEntry(int index, char* text);
    virtual int removeEntry(int index);
    virtual int removeAllEntry();
    virtual int getNbEntries() { return nbEntries; }
    virtual int getIndex(const char* text);
    virtual int checkEntry(int index, bool on);
    virtual int enableEntry(int index, bool on);
    virtual int checkEntryAlone(int index);
    virtual int isCheckEntry(int index);
    virtual int getFilePath(char* path, const char* extension);
    virtual void selectCallBack(int mode, int index, int subIndex);
    virtual void getFont(char* fontName, int* size, CColor* listColour, CColor* textColour);

    int searchEntry(const char* text);
    int getFirstValidIndex() const;
    QLOptionMenu* getSubMenu(int index);
    QLOptionMenuUserEntry* getUserEntry(int index);
    int getUserData(int index);
    bool hasSubmenu() const;
    int getAbsoluteIndex(QLOptionMenu* subMenu);
    // The entry's text, or null outside the list (for drawing and tests).
    const char* entryText(int index) const;

    // The control.
    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    bool checkUpdate(const CRect& update) const override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void showModal(QLModalMode mode, CPoint* where, int id, CRect* rect) override;
    void looseFocus(CDrawContext* context) override;
    CRect getSizeDirect() const override;
    int getVirtualHeight() override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void addMenu(QLControl* menu) override { contextMenu = menu; }
    void setAdditionalID(unsigned id) override { additionalID = id; }
    void setAdditionalIDOffset(unsigned offset) override { additionalIDOffset = offset; }
    int getAdditionalID() override { return (int)additionalID; }
    int getAdditionalIDOffset() override { return (int)additionalIDOffset; }

    // Step buttons, the scroll bar and folder sub-menus report here.
    void valueChanged(CControl* control) override;
    // The listener base, for controls that should report to this menu.
    CControlListener* asListener() { return this; }

    // Opening and closing.
    void open(CDrawContext* context, CPoint& where, CRect* rect);
    void close(CDrawContext* context);
    void nextEntry(CDrawContext* context);
    void prevEntry(CDrawContext* context);

    // Drawing of the open list.
    void drawOpen(CDrawContext* context);
    void drawList(CDrawContext* context, const CRect& rows, int hoverRow, bool hoverOnly);
    void drawnormal(CDrawContext* context, int row);
    void drawselect(CDrawContext* context, int row);

    // Folder, preset and recent-file menus.
    void ScanFolder(const char* path, const char* extension, int value);
    void doPathCheck(const char* filePath, char* extension);
    int getFileName(char* name);
    void changePreset(bool forward);
    void changePresetRandom();
    void fillByVector(std::vector<std::string>& texts);

    // Appearance, set by the owner after construction.
    QLOptionMenuExtraCallBack* extraCallBack = nullptr;
    void (*entryDrawFunction)(QLOptionMenu*, CDrawContext*, const CRect&, QLOptionMenuEntryInfo*, bool, int) = nullptr;
    CBitmap* hoverListBitmap = nullptr;
    CBitmap* currentListBitmap = nullptr;
    CBitmap* closedStripBitmap = nullptr;
    CBitmap* rowStripeBitmap = nullptr;
    int32_t closedStripHeight = 0;
    QLResizableBackground listBackground{};
    QLPictureFont* closedPictureFont = nullptr;
    QLPictureFont* hoverPictureFont = nullptr;
    QLPictureFont* disabledPictureFont = nullptr;
    QLScrollbarY* scrollBar = nullptr;
    QLControl* contextMenu = nullptr;
    CColor listColor;
    CColor hoverColor;
    CColor hoverTextColor;
    CColor frameColor;
    CColor scrollBarColor;
    CColor scrollBarBackColor;
    CRect listRect;
    CRect scrollBarRect;
    std::string selectedPath = "none";
    std::string extension;
    std::string recentKey;
    std::string selectedName;
    bool (*openCallback)(QLOptionMenu*, void*) = nullptr;
    QLOptionMenuEntryInfo* entries = nullptr;
    QLOptionMenu* openSubMenu = nullptr;
    QLOptionMenu* rootMenu = nullptr;
    QLOptionMenu* presetSubMenu = nullptr;
    CBitmap* subMenuArrowBitmap = nullptr;
    CBitmap* closedArrowBitmap = nullptr;
    char** externalText = nullptr;
    char** externalSecondText = nullptr;
    int32_t twoLineText = 0;
    void* openCallbackData = nullptr;
    float* externalIndex = nullptr;
    char* folderPath = nullptr;
    char* menuName = nullptr;
    COffscreenContext* listOffscreen = nullptr;
    int32_t listDirty = 1;
    int32_t recentCount = 0;
    int32_t minListWidth = 0;
    int32_t maxListWidth = 0;
    int32_t scrollListHeight = 0;
    int32_t listOffsetX = 0;
    int32_t listOffsetY = 0;
    int32_t listWidth = -1;
    int32_t listAlpha = 245;
    int32_t hoverIndex = -1;
    int32_t nbEntries = 0;
    int32_t current = 0;
    int32_t capacity = 0;
    unsigned additionalID = 0;
    unsigned additionalIDOffset = 0;
    int32_t style;
    int32_t topMargin = 2;
    int32_t bottomMargin = 2;
    int32_t leftMargin = 5;
    int32_t rightMargin = 0;
    int32_t fontSizeReduction = 4;
    int32_t rowSpacing = 0;
    int32_t scanValue = -1;
    int32_t hoverOpenCountdown = 0;
    int32_t scrollBarWidth = 11;
    int32_t closedTextIndent = 0;
    int32_t mouseMarginX = 0;
    int32_t mouseMarginY = 0;
    float scrollRange = 0.0f;
    float scrollPosition = 0.0f;
    QLMenuHelper* menuHelper = nullptr;
    int32_t scrollDragging = 0;
    int32_t isOpen = 0;
    int32_t stepBackOnRelease = 0;
    int32_t stepOnRelease = 0;
    int32_t drawListFrame = 0;
    int32_t inMouseDown = 0;
    int32_t choiceMade = 0;
    int32_t notifying = 0;
    int32_t listOverlapsControl = 0;
    // Open as a pop-up (a context menu through showModal): closing hides it again.
    int32_t shownAsPopup = 0;

private:
    bool isSeparator(int index) const;
    int rowPitch() const { return fontSize + rowSpacing; }
    int rowsThatFit() const;
    int firstVisibleEntry() const;
    int actionEntries() const;
    int itemsBefore(int end, QLOptionMenu* holder) const;
    void tellListener(bool flagged);
    void takeFilePath(QLOptionMenu* source);
    void closeSubMenu(CDrawContext* context);
    void loadFromSubMenu(QLOptionMenu* sub);
    void firstPreset(int d);
    int textWidth(CDrawContext* context, const char* text) const;
    void drawRowText(CDrawContext* context, const CRect& row, int index, bool hovered);
    void drawSubMenuMarker(CDrawContext* context, const CRect& row, int index, bool hovered);
    void drawClosedArrow(CDrawContext* context);
    CRect rowsArea() const;
};

// Folder scans sort by this: whole names compared byte by byte through toupper.
bool QL_basenameCompareUp(const std::string& a, const std::string& b);

// A row drawer for entryDrawFunction: draws only the hovered row, with the menu's
// hoverPictureFont (which must be set).
void picFontDraw(QLOptionMenu* menu, CDrawContext* context, const CRect& row, QLOptionMenuEntryInfo* entry,
                 bool hovered, int index);
