#include "tools/vyr2-host/io/CommandLine.h"

#include "tools/vyr2-host/io/AudioFileIO.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace vyr2host {

namespace {

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// A whole argument as a finite number; no leading blanks, nothing after it.
bool parseNumber(const std::string& text, double* value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool parseInteger(const std::string& text, long* value)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE)
        return false;
    *value = v;
    return true;
}

bool lowerEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Two names for one existing file (also through links or different spellings).
bool sameFile(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

bool CommandLine::parse(int argc, const char* const* argv, CommandLineOptions& out, std::string* error)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return parse(args, out, error);
}

bool CommandLine::parse(const std::vector<std::string>& args, CommandLineOptions& out, std::string* error)
{
    out = CommandLineOptions();
    if (args.empty())
        return fail(error, "no command given (expected 'render', 'params' or 'help')");
    const std::string& command = args[0];
    if (command == "help" || command == "--help" || command == "-h") {
        out.command = HostCommand::Help;
        return true;
    }
    if (command == "render")
        out.command = HostCommand::Render;
    else if (command == "params")
        out.command = HostCommand::Params;
    else
        return fail(error, "unknown command '" + command + "' (expected 'render', 'params' or 'help')");

    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (out.command == HostCommand::Params) {
            if (arg == "--help" || arg == "-h") {
                out.command = HostCommand::Help;
                return true;
            }
            return fail(error, "'params' takes no options (got '" + arg + "')");
        }

        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        const size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }

        if (name == "--help" || name == "-h") {
            out.command = HostCommand::Help;
            return true;
        }
        if (name == "--play" || name == "--mono") {
            if (inlineValue)
                return fail(error, "option " + name + " takes no value");
            bool& flag = name == "--play" ? out.play : out.mono;
            if (flag)
                return fail(error, "option " + name + " given twice");
            flag = true;
            continue;
        }

        std::string* text = nullptr;
        if (name == "--preset")
            text = &out.presetPath;
        else if (name == "--state")
            text = &out.statePath;
        else if (name == "--save-state")
            text = &out.saveStatePath;
        else if (name == "--midi")
            text = &out.midiPath;
        else if (name != "--set" && name != "--tempo" && name != "--block")
            return fail(error, "unknown option '" + name + "'");

        if (!inlineValue) {
            if (i + 1 >= args.size())
                return fail(error, "option " + name + " needs a value");
            value = args[++i];
        }

        if (text) {
            if (value.empty())
                return fail(error, "option " + name + " needs a file name");
            if (!text->empty())
                return fail(error, "option " + name + " given twice");
            *text = value;
        } else if (name == "--set") {
            const size_t sep = value.rfind('=');
            if (sep == std::string::npos || sep == 0)
                return fail(error, "--set needs NAME=VALUE (got '" + value + "')");
            double v;
            const std::string number = value.substr(sep + 1);
            if (!parseNumber(number, &v))
                return fail(error, "--set " + value + ": '" + number + "' is not a number");
            if (v < 0.0 || v > 1.0)
                return fail(error, "--set " + value + ": value outside 0..1");
            out.settings.push_back({value.substr(0, sep), static_cast<float>(v)});
        } else if (name == "--tempo") {
            if (out.tempoGiven)
                return fail(error, "option --tempo given twice");
            double v;
            if (!parseNumber(value, &v))
                return fail(error, "--tempo: '" + value + "' is not a number");
            if (v < kMinTempo || v > kMaxTempo)
                return fail(error, "--tempo " + value + ": outside 20..999 beats per minute");
            out.tempo = v;
            out.tempoGiven = true;
        } else {  // --block
            long v;
            if (!parseInteger(value, &v))
                return fail(error, "--block: '" + value + "' is not a whole number");
            if (v < 1 || v > kMaxBlockSize)
                return fail(error, "--block " + value + ": outside 1.." + std::to_string(kMaxBlockSize) + " frames");
            out.blockSize = static_cast<int>(v);
        }
    }

    if (out.command == HostCommand::Params) {
        if (!positional.empty())
            return fail(error, "'params' takes no arguments (got '" + positional[0] + "')");
        return true;
    }

    if (positional.empty())
        return fail(error, "render needs an output file");
    if (positional.size() > 2)
        return fail(error, "render takes at most an input and an output file (extra '" + positional[2] + "')");
    out.outputPath = positional.back();
    if (positional.size() == 2)
        out.inputPath = positional[0];
    if (out.outputPath.empty() || (positional.size() == 2 && out.inputPath.empty()))
        return fail(error, "empty file name");
    if (!AudioFileIO::typeForPath(out.outputPath, nullptr))
        return fail(error, "output file '" + out.outputPath + "' must end in .wav, .aif or .aiff");
    // Nothing the render reads may be overwritten by what it writes.
    if (!out.inputPath.empty() && sameFile(out.inputPath, out.outputPath))
        return fail(error, "the output file is the input file");
    if (!out.saveStatePath.empty()) {
        if (sameFile(out.saveStatePath, out.outputPath))
            return fail(error, "--save-state names the output file");
        if (!out.inputPath.empty() && sameFile(out.saveStatePath, out.inputPath))
            return fail(error, "--save-state names the input file");
    }
    return true;
}

std::string CommandLine::usage(const std::string& program)
{
    return "usage:\n"
           "  " + program + " render [IN] OUT [options]   render IN (or a built-in test signal) to OUT\n"
           "  " + program + " params                      list the parameters and programs\n"
           "  " + program + " help                        show this text\n"
           "\n"
           "render options:\n"
           "  --preset FILE.vyr      load a preset before rendering\n"
           "  --set NAME=VALUE       set a parameter by name to a value in 0..1 (repeatable)\n"
           "  --tempo BPM            host tempo, 20..999 (default 120)\n"
           "  --play                 host transport running\n"
           "  --block N              frames per block, 1..8192 (default 512)\n"
           "  --state FILE           restore the plug-in's project state from FILE\n"
           "  --save-state FILE      store the plug-in's project state in FILE after rendering\n"
           "  --midi FILE.mid        MIDI input from a Standard MIDI File\n"
           "  --mono                 render through a mono insert\n"
           "\n"
           "OUT ends in .wav, .aif or .aiff; IN may be a WAV or AIFF file of 16/24-bit or float samples.\n";
}

bool CommandLine::resolveSettings(const std::vector<ParameterSetting>& settings,
                                  const std::vector<std::string>& parameterNames, std::vector<ResolvedSetting>& out,
                                  std::string* error)
{
    out.clear();
    for (const ParameterSetting& s : settings) {
        int found = -1;
        for (size_t i = 0; i < parameterNames.size() && found < 0; ++i)
            if (parameterNames[i] == s.name)
                found = static_cast<int>(i);
        if (found < 0) {
            int matches = 0;
            for (size_t i = 0; i < parameterNames.size(); ++i)
                if (lowerEqual(parameterNames[i], s.name)) {
                    found = static_cast<int>(i);
                    ++matches;
                }
            if (matches > 1)
                return fail(error, "parameter name '" + s.name + "' is ambiguous; use its exact spelling");
        }
        if (found < 0)
            return fail(error, "unknown parameter '" + s.name + "' (see the 'params' command for the names)");
        out.push_back({found, s.value});
    }
    return true;
}

}  // namespace vyr2host
