#pragma once
// Base of a plug-in editor: the kit editor with an open flag, a flag that asks the host
// for every key while a text field edits, and the operations the library's controls call
// (bitmaps by id, refresh, time base, mouse hooks, bitmap fonts).
#include "platform/vstgui/AEffGUIEditor.h"

class AudioEffect;
class QLFrame;
class QLPictureFont;
class QLSystemInfo;

class QLEditorBase : public AEffGUIEditor {
public:
    explicit QLEditorBase(AudioEffect* effect);
    ~QLEditorBase() override;

    bool isOpen() override { return open; }

    virtual CBitmap* getBmp(int id) const
    {
        (void)id;
        return nullptr;
    }
    virtual void update() {}
    virtual QLSystemInfo* getSystemInfo() { return nullptr; }
    virtual void preMouseDown() {}
    virtual void preMouseMove() {}
    virtual QLPictureFont** getQLPictureFontArray() { return nullptr; }

    AudioEffect* plugin;
    QLFrame* qlFrame = nullptr;
    bool open = false;
    bool grabAllKeys = false;
};
