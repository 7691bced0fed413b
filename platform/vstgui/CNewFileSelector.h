#pragma once
// File dialogs: open a file, save a file, select a folder.
//
// There is no window here. Each dialog takes its answer from a queue of paths
// that the host or a test pushes; an empty queue answers Cancel. The last
// dialog's settings are kept so that tests can see what was offered.
#include <string>
#include <vector>
#include "platform/vstgui/CBaseObject.h"

class CFrame;

class CFileExtension {
public:
    CFileExtension(const char* description, const char* extension, const char* mimeType = nullptr,
                   int macType = 0)
        : description_(description ? description : ""), extension_(extension ? extension : ""),
          mimeType_(mimeType ? mimeType : ""), macType_(macType)
    {
    }
    const char* getDescription() const { return description_.c_str(); }
    const char* getExtension() const { return extension_.c_str(); }
    const char* getMimeType() const { return mimeType_.c_str(); }
    int getMacType() const { return macType_; }
    bool operator==(const CFileExtension& o) const
    {
        return description_ == o.description_ && extension_ == o.extension_;
    }

private:
    std::string description_, extension_, mimeType_;
    int macType_;
};

class CNewFileSelector : public CBaseObject {
public:
    enum Style {
        kSelectFile,
        kSelectSaveFile,
        kSelectDirectory,
    };

    // Sent to the delegate of run() when the dialog has closed.
    static CMessageId kSelectEndMessage;

    // A selector without a parent frame is allowed. Null when creation is refused (see failNextCreate).
    static CNewFileSelector* create(CFrame* parent = nullptr, Style style = kSelectFile);

    // Runs the dialog; the delegate is notified with kSelectEndMessage when it closes.
    // Returns true when the dialog could be shown.
    bool run(CBaseObject* delegate);
    // Runs the dialog and returns true when at least one file was chosen.
    bool runModal();
    void cancel() { selected_.clear(); }

    void setTitle(const char* title) { title_ = title ? title : ""; }
    void setInitialDirectory(const char* path) { initialDirectory_ = path ? path : ""; }
    void setDefaultSaveName(const char* name) { defaultSaveName_ = name ? name : ""; }
    void setDefaultExtension(const CFileExtension& ext) { defaultExtension_ = ext.getExtension(); }
    void setAllowMultiFileSelection(bool on) { multi_ = on; }
    void addFileExtension(const CFileExtension& ext) { extensions_.push_back(ext); }

    int getNumSelectedFiles() const { return static_cast<int>(selected_.size()); }
    const char* getSelectedFile(unsigned int index) const
    {
        return index < selected_.size() ? selected_[index].c_str() : nullptr;
    }

    Style getStyle() const { return style_; }
    CFrame* getParentFrame() const { return frame_; }

    // What a dialog showed, for tests.
    struct Shown {
        Style style = kSelectFile;
        std::string title;
        std::string initialDirectory;
        std::string defaultSaveName;
        std::vector<CFileExtension> extensions;
    };

    // Test and host seams.
    static void pushAnswer(const std::string& path);  // the next dialog chooses path
    static void pushCancel();                         // the next dialog is cancelled
    static void clearAnswers();
    static void failNextCreate();                     // the next create() returns null
    static const Shown& lastShown();
    static int shownCount();

protected:
    CNewFileSelector(CFrame* parent, Style style) : frame_(parent), style_(style) {}

private:
    void answer();

    CFrame* frame_;
    Style style_;
    std::string title_, initialDirectory_, defaultSaveName_, defaultExtension_;
    bool multi_ = false;
    std::vector<CFileExtension> extensions_;
    std::vector<std::string> selected_;
};
