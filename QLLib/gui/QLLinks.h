#pragma once
// Controls that reach outside the interface.
//
// QLLocalLink opens a local document or folder (by default the product's manual
// folder) when clicked; QLWebLink opens a web address and shows a hover picture.
// Both hand their target to the platform's document opener as one argument: no
// shell ever sees it. QLFolderSelector shows the folder stored under a preference
// key and lets the user choose another with the folder dialog, storing the choice;
// QLRegPathVisualizer shows a stored path shortened at a folder boundary.
// UI thread only; opening waits for the opener program.
#include <string>

#include "QLLib/gui/QLControl.h"

// The link targets the system has built in: neutral addresses of our own.
extern const char* const kQLWebSiteAddress;
extern const char* const kQLNewsletterAddress;

enum eWeblinkType {
    kWeblinkSite = 0,
    kWeblinkNewsletter = 1,
};

class QLLocalLink : public QLControl {
public:
    QLLocalLink(CRect size, CControlListener* listener, int tag, QLFrame* frame, const char* path, bool folderOnly);
    ~QLLocalLink() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    CBitmap* hoverBitmap = nullptr;
    char* target = nullptr;
    int32_t mouseOver = 0;
    int32_t pressed = 0;
};

class QLWebLink : public QLControl {
public:
    QLWebLink(CRect size, CControlListener* listener, int tag, QLFrame* frame, const char* address);
    ~QLWebLink() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    void setType(eWeblinkType type);
    void setMOver();

    CBitmap* hoverBitmap = nullptr;
    char* target = nullptr;
    int32_t mouseOver = 0;
    int32_t pressed = 0;
};

class QLFolderSelector : public QLControl {
public:
    static constexpr int kKeySize = 32;
    static constexpr int kValueSize = 1024;

    QLFolderSelector(CRect size, CControlListener* listener, int tag, QLFrame* frame, char* key);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    char prefKey[kKeySize];
    char prefValue[kValueSize];
};

class QLRegPathVisualizer : public QLControl {
public:
    static constexpr int kKeySize = 32;
    static constexpr int kValueSize = 1024;

    QLRegPathVisualizer(CRect size, CControlListener* listener, int tag, QLFrame* frame, char* key);

    void draw(CDrawContext* context) override;

    char prefKey[kKeySize];
    char prefValue[kValueSize];
};
