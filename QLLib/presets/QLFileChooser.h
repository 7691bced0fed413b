#pragma once
// File dialogs of the library: open, save and select-folder through the GUI kit's
// CNewFileSelector, remembering per preference key the folder the user last chose
// a file in. Two families: char-buffer operations with fixed type lists (audio
// files, presets) for the library's views, and std::string operations over the
// types registered with addFileType, which keep the last folder under a key.
// loadClass and saveClass load and save any serialisable object through them.
//
// A chooser is a short-lived local of its caller. Dialogs are modal and run on the
// UI thread; nothing here is for the audio thread.
#include <string>
#include <vector>

#include "platform/vstgui/CBaseObject.h"

class AudioEffectX;
class CFrame;
class QLChunkableClass;

struct QLFileType {
    std::string name;       // shown in the dialog's type list
    std::string extension;  // without the dot
};

// The dialog's delegate: answers every notification as handled.
class NewMacFileSelector : public CBaseObject {
public:
    explicit NewMacFileSelector(CFrame* frame) : frame(frame) {}
    CMessageResult notify(CBaseObject* sender, CMessageId message) override;

    CFrame* frame;
};

class QLFileChooser {
public:
    // Size of the caller's buffer the char-buffer family assumes: a chosen path must
    // fit into it with its terminator, else it counts as no choice.
    static constexpr unsigned kPathBufferSize = 1024;

    // Registers (typeName, extension) as the first file type when both are given.
    QLFileChooser(AudioEffectX* plugin, const char* typeName, const char* extension);
    virtual ~QLFileChooser();

    void addFileType(std::string name, std::string extension);

    // Char-buffer family: path holds the start folder and receives the choice.
    // 1 when a file (folder) was chosen, else 0 with path untouched.
    int load(char* path, const char* extension);
    int save(char* path, char* extension, char* startFolder);
    int dir(char* path, char* title);

    // String family over the registered types. The key "notset" remembers nothing.
    int load(std::string& path, std::string key);
    int save(std::string& path, std::string key, std::string title, const char* defaultName);
    // Always 1, whether or not a folder was chosen.
    int dir(std::string& path, std::string key, std::string title);

    AudioEffectX* plugin;
    std::vector<QLFileType> fileTypes;
};

// Loads obj from a chunk file chosen in an open dialog over the one type; the result
// of loadClassWithPath, or 0 when nothing was chosen.
int loadClass(QLChunkableClass* object, AudioEffectX* plugin, const char* typeName, const char* extension,
              const char* key);
// Saves obj as a chunk file chosen in a save dialog titled "Save File"; the result of
// saveClassWithPath, or 0 when nothing was chosen.
int saveClass(QLChunkableClass* object, AudioEffectX* plugin, const char* typeName, const char* extension,
              const char* key);
