#pragma once
// The command line of the stand-in host program, parsed with CLI11:
//   vyr2-host [--bundle PATH] render [IN] OUT [--preset FILE.vyr] [--state FILE] [--set NAME=VALUE]...
//             [--tempo BPM] [--play] [--block N] [--save-state FILE] [--midi FILE.mid] [--mono]
//   vyr2-host [--bundle PATH] editor --png FILE.png [--page N] [--click X,Y] [--right-click X,Y]
//             [--drag X1,Y1:X2,Y2]... [--audio] [--preset FILE.vyr] [--state FILE] [--set NAME=VALUE]...
//   vyr2-host [--bundle PATH] params
//   vyr2-host help [COMMAND]
// Each command takes --help. Options take their value as the next argument or after '=';
// "--" ends the options. Parsing checks everything that can be checked without the plug-in;
// parameter names are resolved afterwards against the names the plug-in reports
// (resolveSettings).
#include <cstdint>
#include <string>
#include <vector>

namespace vyr2host {

enum class HostCommand { Help, Render, Params, Editor };

// One gesture on the editor, in editor pixels (0..559): a mouse gesture, a wheel turned
// over a point, or a key typed; each with the modifier keys held during it.
struct EditorGesture {
    enum Kind { Click, RightClick, Drag, DoubleClick, Wheel, Key };
    enum Modifier : uint32_t { kShift = 1, kControl = 2, kOption = 4, kCommand = 8 };
    Kind kind = Click;
    int x1 = 0, y1 = 0;      // where the button goes down, or the wheel turns
    int x2 = 0, y2 = 0;      // where it comes up (a drag), else the same point
    int steps = 0;           // Wheel: steps, positive away from the user (up)
    uint32_t modifiers = 0;  // Modifier bits
    uint32_t keyCode = 0;    // Key: the Mac virtual key code, 0 for a plain character
    uint32_t character = 0;  // Key: the character typed, 0 for none
};

// One --set as typed: the name is not yet known to be the plug-in's.
struct ParameterSetting {
    std::string name;
    float value = 0.0f;
};

// A --set bound to the plug-in's parameter index.
struct ResolvedSetting {
    int index = -1;
    float value = 0.0f;
};

struct CommandLineOptions {
    HostCommand command = HostCommand::Help;
    std::string helpText;    // for Help: the text asked for
    std::string bundlePath;  // empty: the default bundle
    // How the insert is set up: the project's state, a preset over it, single parameters last.
    std::string statePath;
    std::string presetPath;
    std::vector<ParameterSetting> settings;  // in command-line order; a later one wins
    // render
    std::string inputPath;  // empty: render the built-in test signal
    std::string outputPath;
    std::string saveStatePath;
    std::string midiPath;
    bool tempoGiven = false;
    double tempo = 120.0;
    bool play = false;
    bool mono = false;
    int blockSize = 512;
    // editor
    std::string pngPath;
    int page = -1;  // -1: the page the state shows
    std::vector<EditorGesture> gestures;  // in command-line order
    bool editorAudio = false;             // a block of silence before each idle call
};

class CommandLine {
public:
    static constexpr int kMaxBlockSize = 8192;
    // The editor's size in pixels.
    static constexpr int kEditorSize = 560;
    // The tempos the plug-in's time base follows.
    static constexpr double kMinTempo = 20.0;
    static constexpr double kMaxTempo = 499.99;
    // Exit status for a command line that could not be used.
    static constexpr int kUsageExitCode = 2;

    // args without the program name. On failure returns false with a one-line message in
    // *error that names the offending argument. A request for help succeeds with
    // HostCommand::Help and the text in helpText.
    static bool parse(const std::vector<std::string>& args, CommandLineOptions& out, std::string* error);
    static bool parse(int argc, const char* const* argv, CommandLineOptions& out, std::string* error);

    // The whole help: the commands, the common options and every command's own.
    static std::string usage();

    // Binds each setting to the index of its parameter among parameterNames (the plug-in's
    // names in index order): an exact match first, else the one name that matches ignoring
    // case. An unknown or ambiguous name fails with a message naming it.
    static bool resolveSettings(const std::vector<ParameterSetting>& settings,
                                const std::vector<std::string>& parameterNames, std::vector<ResolvedSetting>& out,
                                std::string* error);
};

}  // namespace vyr2host
