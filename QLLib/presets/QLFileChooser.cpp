/*
 * Runs modal open, save and folder dialogs and hands the chosen path back to the caller. Each
 * chooser operation fills a Dialog, gives it to runDialog, which creates and runs the selector,
 * and then stores the choice: the char-buffer operations through copyChoice, the string operations
 * by assignment. The string operations also take their start folder from the preference under
 * their key and write the new folder back after a choice. loadClass and saveClass put a temporary
 * chooser around these and pass the path on to the chunk file functions.
 */
#include "QLLib/presets/QLFileChooser.h"

#include <cstring>

#include "QLLib/foundation/QLChunkFile.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/presets/QLKeyGrabInterface.h"
#include "platform/vst/AEffEditor.h"
#include "platform/vst/AudioEffectX.h"
#include "platform/vstgui/CNewFileSelector.h"

namespace {

const char kNotSet[] = "notset";
const char kNewFile[] = "new file";
const char kLoadTitle[] = "Choose a file to load";
const char kSaveTitle[] = "Choose a file to save";

struct Dialog {
    CNewFileSelector::Style style = CNewFileSelector::kSelectFile;
    std::string title;
    std::string startFolder;
    std::string defaultName = kNewFile;
    std::vector<QLFileType> types;
    bool grabKeys = false;  // a save dialog: the editor takes every key meanwhile
};

// kNoDialog is kept apart from kCancelled because the string save leaves path alone when no
// selector could be created, but rewrites it after a cancel.
enum DialogResult { kNoDialog = -1, kCancelled = 0, kChosen = 1 };

// Casts across from the editor to an interface it may also derive from. A missing plug-in, a
// missing editor and an editor without the interface all give null, so callers need one test.
QLKeyGrabInterface* editorOf(AudioEffectX* plugin)
{
    if (!plugin)
        return nullptr;
    return dynamic_cast<QLKeyGrabInterface*>(plugin->getEditor());
}

// Shows one dialog and waits until it has closed; on a choice, chosen receives the
// first selected path.
DialogResult runDialog(AudioEffectX* plugin, const Dialog& d, std::string& chosen)
{
    CNewFileSelector* selector = CNewFileSelector::create(nullptr, d.style);
    if (!selector)
        return kNoDialog;
    for (const QLFileType& t : d.types)
        selector->addFileExtension(CFileExtension(t.name.c_str(), t.extension.c_str()));
    selector->setInitialDirectory(d.startFolder.c_str());
    selector->setDefaultSaveName(d.defaultName.c_str());
    selector->setTitle(d.title.c_str());

    QLKeyGrabInterface* editor = editorOf(plugin);
    // The delegate lives on this stack frame, so run must not return before the dialog is done
    // with it.
    NewMacFileSelector delegate(editor ? editor->getDialogFrame() : nullptr);
    // Raised just before run and lowered just after it. A return added between the two would leave
    // the editor grabbing every key.
    if (d.grabKeys && editor)
        editor->setKeyGrab(1);
    selector->run(&delegate);
    if (d.grabKeys && editor)
        editor->setKeyGrab(0);

    DialogResult result = kCancelled;
    if (selector->getNumSelectedFiles() > 0) {
        const char* file = selector->getSelectedFile(0);
        if (file) {
            // Copied into the caller's string here because the selector owns the text, and forget
            // below gives the selector up.
            chosen = file;
            result = kChosen;
        }
    }
    selector->forget();
    return result;
}

// A key without a stored value gives an empty string, and the dialog then gets an empty start
// folder.
std::string storedFolder(const std::string& key)
{
    char value[512];
    if (getkeyvalue(key.c_str(), value))
        return value;
    return std::string();
}

// The path up to and including its last separator; empty without one.
std::string folderOf(const std::string& path)
{
    size_t at = path.find_last_of("/\\");
    // The separator stays, so "/a/b.wav" gives "/a/" and a stored folder can be used as it is.
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

bool endsWith(const std::string& s, const std::string& tail)
{
    // The length test comes first: with a shorter s the subtraction would wrap around.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Copies a chosen path into a caller's buffer of the assumed size.
int copyChoice(char* path, const std::string& chosen)
{
    // Equality is refused too, since the terminator needs a byte: 1023 characters fit, 1024 do
    // not, and path then keeps its text.
    if (chosen.size() >= QLFileChooser::kPathBufferSize)
        return 0;
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return 1;
}

// Exact comparison: "WAV" or a null extension falls through to the preset type list.
bool isWav(const char* extension) { return extension && std::strcmp(extension, "wav") == 0; }

}  // namespace

CMessageResult NewMacFileSelector::notify(CBaseObject*, CMessageId) { return kMessageNotified; }

QLFileChooser::QLFileChooser(AudioEffectX* plugin, const char* typeName, const char* extension) : plugin(plugin)
{
    // With either one missing the list starts empty, and the string save then appends no
    // extension.
    if (typeName && extension)
        addFileType(typeName, extension);
}

QLFileChooser::~QLFileChooser() = default;

void QLFileChooser::addFileType(std::string name, std::string extension)
{
    fileTypes.push_back(QLFileType{std::move(name), std::move(extension)});
}

int QLFileChooser::load(char* path, const char* extension)
{
    if (!path)
        return 0;
    Dialog d;
    d.style = CNewFileSelector::kSelectFile;
    d.title = kLoadTitle;
    d.startFolder = path;
    if (isWav(extension))
        d.types = {{"Audio IFF file", "aif"}, {"Audio IFF file", "aiff"}, {"Audio file", "wav"}};
    else
        d.types = {{"Preset file", extension ? extension : ""}};
    std::string chosen;
    if (runDialog(plugin, d, chosen) != kChosen)
        return 0;
    return copyChoice(path, chosen);
}

int QLFileChooser::save(char* path, char* extension, char* startFolder)
{
    if (!path)
        return 0;
    Dialog d;
    d.style = CNewFileSelector::kSelectSaveFile;
    d.title = kSaveTitle;
    // With a startFolder given, path serves only to receive the result.
    d.startFolder = startFolder ? startFolder : path;
    d.grabKeys = true;
    if (isWav(extension))
        d.types = {{"Audio IFF file", "aif"}, {"Audio file", "wav"}};
    else
        d.types = {{"Vevidodo", extension ? extension : ""}};
    std::string chosen;
    if (runDialog(plugin, d, chosen) != kChosen)
        return 0;
    return copyChoice(path, chosen);
}

int QLFileChooser::dir(char* path, char* title)
{
    if (!path)
        return 0;
    Dialog d;
    d.style = CNewFileSelector::kSelectDirectory;
    d.title = title ? title : "Select Directory";
    d.startFolder = path;
    d.types = {{"Kolvareth file", "wav"}};
    std::string chosen;
    if (runDialog(plugin, d, chosen) != kChosen)
        return 0;
    return copyChoice(path, chosen);
}

int QLFileChooser::load(std::string& path, std::string key)
{
    Dialog d;
    d.style = CNewFileSelector::kSelectFile;
    d.title = kLoadTitle;
    // Under "notset" the dialog starts at the caller's path; under any other key the content of
    // path is ignored.
    d.startFolder = key == kNotSet ? path : storedFolder(key);
    // "/presets" becomes "/presets/", but an empty folder stays empty, as adding the separator
    // would turn it into the root.
    if (!d.startFolder.empty() && d.startFolder.back() != '/')
        d.startFolder += '/';
    d.types = fileTypes;
    std::string chosen;
    if (runDialog(plugin, d, chosen) != kChosen)
        return 0;
    path = chosen;
    // Reached only after a choice, so a cancelled dialog leaves the remembered folder as it was.
    if (key != kNotSet)
        setkeyvalue(key.c_str(), folderOf(chosen).c_str());
    return 1;
}

int QLFileChooser::save(std::string& path, std::string key, std::string title, const char* defaultName)
{
    Dialog d;
    d.style = CNewFileSelector::kSelectSaveFile;
    d.title = title;
    // Kept apart from d.startFolder, which may gain a '/', because path receives this unaltered
    // text when the dialog is cancelled.
    std::string start = key == kNotSet ? path : storedFolder(key);
    d.startFolder = start;
    if (!d.startFolder.empty() && d.startFolder.back() != '/')
        d.startFolder += '/';
    d.defaultName = defaultName ? defaultName : kNewFile;
    d.types = fileTypes;
    d.grabKeys = true;
    std::string chosen;
    DialogResult r = runDialog(plugin, d, chosen);
    if (r == kNoDialog)
        return 0;
    // Path changes on a cancel as well: it takes the start folder and goes through the extension
    // step below. Only the return value tells a choice from a cancel.
    path = r == kChosen ? chosen : start;
    if (!fileTypes.empty()) {
        // The first registered type decides the extension, whichever type was picked in the
        // dialog. It holds no dot, so one is added: with "fxp", "lead" becomes "lead.fxp" and
        // "lead.fxp" stays.
        const std::string& ext = fileTypes.front().extension;
        if (!ext.empty() && !endsWith(path, ext))
            path += "." + ext;
    }
    if (r != kChosen)
        return 0;
    if (key != kNotSet)
        setkeyvalue(key.c_str(), folderOf(path).c_str());
    return 1;
}

int QLFileChooser::dir(std::string& path, std::string key, std::string title)
{
    Dialog d;
    d.style = CNewFileSelector::kSelectDirectory;
    d.title = title;
    // Unlike load and save, this does not start at path under "notset".
    d.startFolder = key == kNotSet ? std::string() : storedFolder(key);
    std::string chosen;
    if (runDialog(plugin, d, chosen) == kChosen) {
        path = chosen;
        if (key != kNotSet) {
            std::string folder = chosen;
            // The preference gets a trailing '/', as folderOf would leave one, while path keeps
            // the text the selector gave.
            if (folder.empty() || folder.back() != '/')
                folder += '/';
            setkeyvalue(key.c_str(), folder.c_str());
        }
    }
    return 1;
}

int loadClass(QLChunkableClass* object, AudioEffectX* plugin, const char* typeName, const char* extension,
              const char* key)
{
    QLFileChooser chooser(plugin, typeName, extension);
    std::string path;
    // A null key becomes "notset"; as path is empty, the dialog then has no start folder and
    // nothing is remembered.
    if (!chooser.load(path, key ? key : kNotSet))
        return 0;
    return loadClassWithPath(object, path.c_str());
}

int saveClass(QLChunkableClass* object, AudioEffectX* plugin, const char* typeName, const char* extension,
              const char* key)
{
    QLFileChooser chooser(plugin, typeName, extension);
    std::string path;
    // The null default name makes the dialog offer "new file". On success path already carries the
    // extension.
    if (!chooser.save(path, key ? key : kNotSet, "Save File", nullptr))
        return 0;
    return saveClassWithPath(object, path.c_str());
}
