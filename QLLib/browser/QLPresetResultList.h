#pragma once
// QLPresetResultList: the preset browser's scrolled list of the current result, one
// 14-pixel row per preset with its name, author and rating, sorted by the browser's
// sort column in either direction. The result and the selected position live in the
// preset database; a preset is named by its index in the database's descriptions.
// A preset pressed and dragged out of the list is dropped onto the program-change
// list. Also here: the sort predicates over preset indexes and two list helpers.
// UI thread only; nothing is owned but the control itself.
#include <string>
#include <vector>

#include "QLLib/gui/QLControl.h"

class QLPresetBrowserView;
class QLPresetStorage;

class QLPresetResultList : public QLControl {
public:
    QLPresetResultList(CRect size, CControlListener* listener, int tag, QLFrame* frame, QLPresetStorage* storage,
                       QLPresetBrowserView* browserView);
    ~QLPresetResultList() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using QLControl::onWheel;
    int getVirtualHeight() override;
    virtual void doSetup() {}

    int relToAbs(float rel);
    float absToRel(int abs);
    // Copies the list as the new result (all presets for null), then sorts it.
    void setResult(std::vector<unsigned int>* result);
    void sortList(bool up, bool keepSelection);
    void scrollselectedToMiddle();
    // Selected position minus the first visible one; -20000 without a selection.
    int getSelectedPresetPosition();

    CBitmap* stripeBitmap = nullptr;
    CBitmap* highlightLeft = nullptr;
    CBitmap* highlightMiddle = nullptr;
    CBitmap* highlightRight = nullptr;
    CBitmap* ratingBitmap = nullptr;  // one 14-pixel band per rating, 60 pixels shown
    QLPresetStorage* storage;
    QLPresetBrowserView* browserView;
    CPoint mouseDownPoint;
    int draggedPreset = -1;
    int pressedPreset = -1;
    float scrollPosition = 0.0f;  // the owner's scroll bar writes it directly
    int sortUp = 1;

private:
    int rows() const;
    int count() const;
    // The result position under a point (the row test of the mouse handlers), or -1.
    int positionAt(const CPoint& where);
    int rememberSelection() const;
    void restoreSelection(int preset);
};

// The databases the sort predicates read: g_presetStorage for the six column sorts
// (set by every sort), g__storage for sortAlphaUp_ (set by the database's direct read).
extern QLPresetStorage* g_presetStorage;

bool sortAlphaUp(unsigned a, unsigned b);
bool sortAlphaDown(unsigned a, unsigned b);
bool sortAuthorUp(unsigned a, unsigned b);
bool sortAuthorDown(unsigned a, unsigned b);
bool sortRatingUp(unsigned a, unsigned b);
bool sortRatingDown(unsigned a, unsigned b);
bool sortAlphaUp_(unsigned a, unsigned b);

// True when the two texts differ other than in the case of the ASCII letters.
bool alphasortupper(std::string& a, std::string& b);
// Appends to out every value that pairs up in the two ascending lists.
void resultInBoth(std::vector<unsigned int>& a, std::vector<unsigned int>& b, std::vector<unsigned int>& out);
