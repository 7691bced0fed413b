#pragma once
// The command line of the stand-in host program:
//   render [IN] OUT [--preset FILE.vyr] [--set NAME=VALUE]... [--tempo BPM] [--play]
//          [--block N] [--state FILE] [--save-state FILE] [--midi FILE.mid] [--mono]
//   params
//   help
// Options take their value as the next argument or after '='; "--" ends the options.
// Parsing checks everything that can be checked without the plug-in; parameter names
// are resolved afterwards against the names the plug-in reports (resolveSettings).
#include <string>
#include <vector>

namespace vyr2host {

enum class HostCommand { Help, Render, Params };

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
    std::string inputPath;  // empty: render the built-in test signal
    std::string outputPath;
    std::string presetPath;
    std::string statePath;
    std::string saveStatePath;
    std::string midiPath;
    std::vector<ParameterSetting> settings;  // in command-line order; a later one wins
    bool tempoGiven = false;
    double tempo = 120.0;
    bool play = false;
    bool mono = false;
    int blockSize = 512;
};

class CommandLine {
public:
    static constexpr int kMaxBlockSize = 8192;
    static constexpr double kMinTempo = 20.0;
    static constexpr double kMaxTempo = 999.0;
    // Exit status for a command line that could not be used.
    static constexpr int kUsageExitCode = 2;

    // args without the program name. On failure returns false with a one-line message in
    // *error that names the offending argument.
    static bool parse(const std::vector<std::string>& args, CommandLineOptions& out, std::string* error);
    static bool parse(int argc, const char* const* argv, CommandLineOptions& out, std::string* error);

    static std::string usage(const std::string& program);

    // Binds each setting to the index of its parameter among parameterNames (the plug-in's
    // names in index order): an exact match first, else the one name that matches ignoring
    // case. An unknown or ambiguous name fails with a message naming it.
    static bool resolveSettings(const std::vector<ParameterSetting>& settings,
                                const std::vector<std::string>& parameterNames, std::vector<ResolvedSetting>& out,
                                std::string* error);
};

}  // namespace vyr2host
