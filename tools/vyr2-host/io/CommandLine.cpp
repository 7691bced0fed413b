/*
 * Turns the argument list into a CommandLineOptions in two passes. In the first, makeApp describes
 * the commands to CLI11, which stores file names and switches straight into the options and keeps
 * the other values as text in a RawLine, each checked by a parse or check function called without
 * an output. In the second, finishRender or finishEditor runs the same functions again with an
 * output and no message, then tests the rules that span several options. Gestures are the
 * exception to CLI11's storage: finishEditor rereads them from the arguments. resolveSettings is a
 * separate later step, because it needs the plug-in's parameter names.
 */
#include "tools/vyr2-host/io/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>

#include "tools/vyr2-host/io/AudioFileIO.h"
#include "tools/vyr2-host/io/FileAccess.h"

namespace vyr2host {

namespace {

// Returns false in every case, so that a caller can store its message and leave in one statement.
// A null error drops the text, which the second pass relies on when it repeats a parse that has
// already been checked.
bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// A whole argument as a finite number; no leading blanks, nothing after it.
bool parseNumber(const std::string& text, double* value)
{
    // strtod would skip leading blanks by itself, so they are refused here; the test of end below
    // catches whatever follows the number.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // With no number at all, end stays at the start of the text and fails the first test. "nan"
    // and "inf" are valid for strtod and are stopped by isfinite, which matters to the callers: a
    // NaN would slip through range tests written as v < low || v > high.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// A whole argument as a decimal integer with an optional sign. *value is written only on success.
bool parseInteger(const std::string& text, long* value)
{
    // strtol skips leading blanks, so the first character must already be a digit or a sign. A
    // sign alone passes here and fails below, where end is still at the start of the text.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
        return false;
    errno = 0;
    char* end = nullptr;
    // The fixed base 10 keeps a leading zero harmless: "010" gives 10, where base 0 would read it
    // as octal 8.
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE)
        return false;
    *value = v;
    return true;
}

// Compares byte by byte, ignoring case. The casts to unsigned char are needed because tolower is
// undefined for negative values other than EOF, which a plain char above 127 can be.
bool lowerEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The texts CLI11 collects that are checked by our own rules and converted afterwards.
struct RawLine {
    // One or two names, in the order typed; finishRender checks the count and tells input from
    // output.
    std::vector<std::string> files;
    std::vector<std::string> settings;
    // checkTempo, checkBlock and checkPage accept no empty text, so an empty tempo, block or page
    // means that the option was not given.
    std::string tempo;
    std::string block;
    // The command named after "help"; empty asks for the general text.
    std::string topic;
    std::vector<std::string> gestures;  // every gesture's value and every --hold
    std::string page;
};

// A --set value: NAME=VALUE with a number in 0..1 (the name may itself hold '=').
bool splitSetting(const std::string& text, ParameterSetting* setting, std::string* why)
{
    // The last '=' separates name and value, so "A=B=0.5" sets the parameter "A=B" to 0.5. A text
    // that starts with its only '=' has no name and is refused.
    const size_t sep = text.rfind('=');
    if (sep == std::string::npos || sep == 0)
        return fail(why, "needs NAME=VALUE (got '" + text + "')");
    double v;
    const std::string number = text.substr(sep + 1);
    if (!parseNumber(number, &v))
        return fail(why, text + ": '" + number + "' is not a number");
    if (v < 0.0 || v > 1.0)
        return fail(why, text + ": value outside 0..1");
    // The range was tested as a double. Rounding to float cannot leave it, since 0 and 1 are both
    // exact floats. A null setting means that only the check is wanted.
    if (setting)
        *setting = {text.substr(0, sep), static_cast<float>(v)};
    return true;
}

// A CLI11 check by one of our rules; its message follows the option's name.
CLI::Validator checkedBy(std::function<bool(const std::string&, std::string*)> check)
{
    // CLI11 takes an empty string from a validator as acceptance and any other as the error. A
    // check that returns false must therefore also set its message, or the bad value would pass.
    return CLI::Validator(
        [check](std::string& text) {
            std::string why;
            return check(text, &why) ? std::string() : why;
        },
        "");
}

// The message spells the limits out, as does the help of --tempo, so both texts have to change
// together with kMinTempo and kMaxTempo.
bool checkTempo(const std::string& text, std::string* why)
{
    double v;
    if (!parseNumber(text, &v))
        return fail(why, "'" + text + "' is not a number");
    if (v < CommandLine::kMinTempo || v > CommandLine::kMaxTempo)
        return fail(why, text + " is outside 20..499.99 beats per minute");
    return true;
}

// The limits are tested on the long, so the later conversion to int in finishRender cannot change
// the value.
bool checkBlock(const std::string& text, std::string* why)
{
    long v;
    if (!parseInteger(text, &v))
        return fail(why, "'" + text + "' is not a whole number");
    if (v < 1 || v > CommandLine::kMaxBlockSize)
        return fail(why, text + " is outside 1.." + std::to_string(CommandLine::kMaxBlockSize) + " frames");
    return true;
}

// An empty path in CommandLineOptions stands for an option that was not given, so an empty name
// typed by the user is refused instead of being taken for that.
bool checkFileName(const std::string& text, std::string* why) { return !text.empty() || fail(why, "needs a file name"); }

// A file option; like every single-valued option it refuses to be given twice.
void addFileOption(CLI::App* app, const std::string& name, std::string& target, const std::string& type,
                   const std::string& help)
{
    app->add_option(name, target, help)->type_name(type)->check(checkedBy(checkFileName));
}

// A switch takes no value, so "--play=false" is an error, and giving it twice is an error too.
void addSwitch(CLI::App* app, const std::string& name, bool& target, const std::string& help)
{
    app->add_flag(name, target, help)->disable_flag_override()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// What sets up an insert before a command runs it: the project's state, a preset over it,
// single parameters last. Every command that drives an insert takes these.
void addInsertOptions(CLI::App* app, CommandLineOptions& o, RawLine& raw)
{
    addFileOption(app, "--state", o.statePath, "FILE", "restore the plug-in's project state from FILE");
    addFileOption(app, "--preset", o.presetPath, "FILE.vyr", "load a preset (over --state)");
    // One value per --set, so that the files may follow it.
    app->add_option("--set", raw.settings, "set a parameter by name to a value in 0..1 (repeatable, applied last)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false)
        ->check(checkedBy([](const std::string& text, std::string* why) { return splitSetting(text, nullptr, why); }));
}

// Options are bound by reference to members of o and raw, which CLI11 writes while parsing.
void addRenderCommand(CLI::App& app, CommandLineOptions& o, RawLine& raw)
{
    CLI::App* render = app.add_subcommand("render", "render IN (or the built-in test signal) to OUT");
    // Passes options that this command does not know up to the main app, which is what lets
    // --bundle stand after the command.
    render->fallthrough();
    render->add_option("files", raw.files, "the input file (left out: the built-in test signal) and the output file")
        ->type_name("[IN] OUT");
    addInsertOptions(render, o, raw);
    render->add_option("--tempo", raw.tempo, "host tempo in beats per minute, 20..499.99 (default 120)")
        ->type_name("BPM")
        ->check(checkedBy(checkTempo));
    addSwitch(render, "--play", o.play, "host transport running");
    render->add_option("--block", raw.block, "frames per block, 1..8192 (default 512)")
        ->type_name("N")
        ->check(checkedBy(checkBlock));
    addFileOption(render, "--save-state", o.saveStatePath, "FILE",
                  "store the plug-in's project state in FILE after rendering");
    addFileOption(render, "--midi", o.midiPath, "FILE.mid", "MIDI input from a Standard MIDI File");
    addSwitch(render, "--mono", o.mono, "render through a mono insert");
    render->footer(
        "OUT ends in .wav, .aif or .aiff and keeps the input's sample format. IN is a WAV or AIFF file of\n"
        "8, 16, 24 or 32-bit integer or 32 or 64-bit float samples, mono or stereo; 8-bit input gives a\n"
        "16-bit output, 32-bit integer and 64-bit float input a 32-bit float one. Without IN, the built-in\n"
        "test signal (8 s of drums and bass at the --tempo) is rendered to 24-bit samples. A mono insert\n"
        "(--mono) takes a stereo input mixed down to one channel and writes a mono file.");
}

// "X,Y" with whole numbers inside the editor.
bool parsePoint(const std::string& text, int* x, int* y, std::string* why)
{
    const size_t comma = text.find(',');
    long vx, vy;
    if (comma == std::string::npos || !parseInteger(text.substr(0, comma), &vx) ||
        !parseInteger(text.substr(comma + 1), &vy))
        return fail(why, "needs X,Y in whole pixels (got '" + text + "')");
    // The editor's pixels run from 0 to 559, so "559,0" is accepted and "560,0" is not. The test
    // comes before the conversion to int, so a huge number cannot wrap into the range.
    if (vx < 0 || vy < 0 || vx >= CommandLine::kEditorSize || vy >= CommandLine::kEditorSize)
        return fail(why, text + " lies outside the editor's 560 x 560 pixels");
    // Either output may be null: the validator of the click options passes none.
    if (x)
        *x = int(vx);
    if (y)
        *y = int(vy);
    return true;
}

// Splits at the first colon and leaves both halves to parsePoint, which also sets the message for
// a bad one. "250,100:250,60" gives a press at 250,100 and a release at 250,60.
bool parseDrag(const std::string& text, EditorGesture* g, std::string* why)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return fail(why, "needs X1,Y1:X2,Y2 (got '" + text + "')");
    int x1, y1, x2, y2;
    if (!parsePoint(text.substr(0, colon), &x1, &y1, why) || !parsePoint(text.substr(colon + 1), &x2, &y2, why))
        return false;
    // The members not listed take their defaults, so the gesture starts with no modifiers;
    // finishEditor adds the held ones.
    if (g)
        *g = {EditorGesture::Drag, x1, y1, x2, y2};
    return true;
}

// "X,Y:STEPS": the wheel turned STEPS steps (a whole number, not 0; negative towards the
// user) over a point inside the editor.
bool parseWheel(const std::string& text, EditorGesture* g, std::string* why)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return fail(why, "needs X,Y:STEPS (got '" + text + "')");
    int x, y;
    long steps;
    if (!parsePoint(text.substr(0, colon), &x, &y, why))
        return false;
    // The bound of 1000 steps either way keeps the value well inside an int, and 0 is refused
    // because it would not turn the wheel.
    if (!parseInteger(text.substr(colon + 1), &steps) || steps == 0 || steps < -1000 || steps > 1000)
        return fail(why, "'" + text.substr(colon + 1) + "' is not a step count -1000..1000 other than 0");
    if (g) {
        g->kind = EditorGesture::Wheel;
        // The wheel has a single point, so both ends of the gesture are set to it.
        g->x1 = g->x2 = x;
        g->y1 = g->y2 = y;
        g->steps = int(steps);
    }
    return true;
}

// Modifier keys by name, as --hold and a key's prefixes give them.
const struct {
    const char* name;
    uint32_t bit;
} kModifierNames[] = {{"shift", EditorGesture::kShift},
                      {"control", EditorGesture::kControl},
                      {"option", EditorGesture::kOption},
                      {"alt", EditorGesture::kOption},
                      {"command", EditorGesture::kCommand}};

// Finds the bit of one modifier name, ignoring case. "option" and "alt" share a bit. An unknown
// name leaves *bit as it was, so callers must test the result before using it.
bool modifierBit(const std::string& name, uint32_t* bit)
{
    for (const auto& m : kModifierNames)
        if (lowerEqual(name, m.name)) {
            *bit = m.bit;
            return true;
        }
    return false;
}

// "shift+command" (or with commas), or "none".
bool parseModifiers(const std::string& text, uint32_t* out, std::string* why)
{
    uint32_t bits = 0;
    if (!lowerEqual(text, "none")) {
        size_t start = 0;
        // The <= is deliberate in effect: after a trailing separator, start equals the size and
        // one more turn looks up an empty name, which fails. So "shift+" and an empty text are
        // refused. After the last real name, start is one past the size and the loop ends.
        while (start <= text.size()) {
            // find_first_of gives npos when no separator is left, and min turns that into the end
            // of the text. For "shift+command" the turns read 0..5 and 6..13, giving 1 | 8 = 9.
            const size_t end = std::min(text.find_first_of("+,", start), text.size());
            uint32_t bit;
            if (!modifierBit(text.substr(start, end - start), &bit))
                return fail(why, "'" + text + "' is not 'none' or modifier keys (shift, control, option, command) "
                                              "joined by '+'");
            bits |= bit;
            start = end + 1;
        }
    }
    // Replaces *out as a whole, so a new --hold does not add to the one before it, and "none"
    // stores 0.
    if (out)
        *out = bits;
    return true;
}

// Named keys and their Mac virtual key codes.
const struct {
    const char* name;
    uint32_t code;
} kKeyNames[] = {
    {"F1", 0x7a},     {"F2", 0x78},       {"F3", 0x63},        {"F4", 0x76},     {"F5", 0x60},     {"F6", 0x61},
    {"F7", 0x62},     {"F8", 0x64},       {"F9", 0x65},        {"F10", 0x6d},    {"F11", 0x67},    {"F12", 0x6f},
    {"left", 0x7b},   {"right", 0x7c},    {"down", 0x7d},      {"up", 0x7e},     {"return", 0x24}, {"enter", 0x4c},
    {"tab", 0x30},    {"space", 0x31},    {"escape", 0x35},    {"backspace", 0x33}, {"delete", 0x75},
    {"home", 0x73},   {"end", 0x77},      {"pageup", 0x74},    {"pagedown", 0x79},
};

// "[MODIFIER+]...KEY": KEY a name above or one printable character.
bool parseKey(const std::string& text, EditorGesture* g, std::string* why)
{
    uint32_t modifiers = 0;
    std::string rest = text;
    // Strips one modifier prefix per turn: "shift+command+z" leaves "z" with modifiers 9. The
    // tests on the size and on plus > 0 keep '+' usable as a key itself: "+" never enters the
    // loop, and "shift++" leaves "+" after one turn.
    for (size_t plus; rest.size() > 1 && (plus = rest.find('+')) != std::string::npos && plus > 0;) {
        uint32_t bit;
        if (!modifierBit(rest.substr(0, plus), &bit))
            break;
        // An unknown prefix has left the loop by now with the text still in rest, where it matches
        // no key and gives the error below.
        modifiers |= bit;
        rest = rest.substr(plus + 1);
    }
    // A code of 0 serves as "no named key found" in the tests below, so a key whose virtual code
    // is 0 could not be added to kKeyNames without changing them.
    uint32_t code = 0, character = 0;
    for (const auto& k : kKeyNames)
        if (lowerEqual(rest, k.name))
            code = k.code;
    // The space bar gives both a key code and a character; the other named keys leave character at
    // 0. A single printable character is kept as typed with code 0, so "shift+z" gives 'z' plus
    // the shift bit and not 'Z'.
    if (code == 0x31)
        character = ' ';
    else if (code == 0 && rest.size() == 1 && rest[0] > ' ' && rest[0] < 127)
        character = uint32_t(rest[0]);
    else if (code == 0)
        return fail(why, "'" + text + "' is not a key: F1..F12, left, right, up, down, return, enter, tab, space, "
                                      "escape, backspace, delete, home, end, pageup, pagedown or one character, "
                                      "after modifiers such as shift+");
    if (g) {
        g->kind = EditorGesture::Key;
        g->modifiers = modifiers;
        g->keyCode = code;
        g->character = character;
    }
    return true;
}

// Accepts the numbers 0 to 3; finishEditor relies on this when it converts the text to an int.
bool checkPage(const std::string& text, std::string* why)
{
    long v;
    if (!parseInteger(text, &v) || v < 0 || v > 3)
        return fail(why, "'" + text + "' is not a page 0..3 (EF, LFO, SEQ, WBL)");
    return true;
}

// The options that finishEditor looks for among the arguments. A gesture option added in
// addEditorCommand needs an entry here too: without one it would be accepted and checked but
// produce no gesture. --hold is absent because it changes the state for later gestures and is not
// one itself.
const struct {
    const char* name;
    EditorGesture::Kind kind;
} kGestureOptions[] = {{"--click", EditorGesture::Click},
                       {"--right-click", EditorGesture::RightClick},
                       {"--drag", EditorGesture::Drag},
                       {"--double-click", EditorGesture::DoubleClick},
                       {"--wheel", EditorGesture::Wheel},
                       {"--key", EditorGesture::Key}};

// The gesture options and --hold share raw.gestures merely so that CLI11 has somewhere to store
// and check their values. Nothing reads that list afterwards, as it cannot tell which option a
// value came from.
void addEditorCommand(CLI::App& app, CommandLineOptions& o, RawLine& raw)
{
    CLI::App* editor = app.add_subcommand("editor", "open the editor, apply mouse gestures and write its picture");
    editor->fallthrough();
    addFileOption(editor, "--png", o.pngPath, "FILE.png", "write the editor's picture to FILE.png (required)");
    editor->add_option("--page", raw.page, "click the tab of page N first: 0 EF, 1 LFO, 2 SEQ, 3 WBL")
        ->type_name("N")
        ->check(checkedBy(checkPage));
    auto point = [](const std::string& text, std::string* why) { return parsePoint(text, nullptr, nullptr, why); };
    editor->add_option("--click", raw.gestures, "left click at editor pixel X,Y (repeatable)")
        ->type_name("X,Y")
        ->allow_extra_args(false)
        ->check(checkedBy(point));
    editor->add_option("--right-click", raw.gestures, "right click at X,Y: opens a control's pop-up (repeatable)")
        ->type_name("X,Y")
        ->allow_extra_args(false)
        ->check(checkedBy(point));
    editor->add_option("--drag", raw.gestures, "press at X1,Y1, move to X2,Y2 and release (repeatable)")
        ->type_name("X1,Y1:X2,Y2")
        ->allow_extra_args(false)
        ->check(checkedBy([](const std::string& text, std::string* why) { return parseDrag(text, nullptr, why); }));
    editor->add_option("--double-click", raw.gestures, "double click at X,Y: a knob returns to its default (repeatable)")
        ->type_name("X,Y")
        ->allow_extra_args(false)
        ->check(checkedBy(point));
    editor->add_option("--wheel", raw.gestures,
                       "turn the mouse wheel STEPS steps over X,Y, positive up, negative down (repeatable)")
        ->type_name("X,Y:STEPS")
        ->allow_extra_args(false)
        ->check(checkedBy([](const std::string& text, std::string* why) { return parseWheel(text, nullptr, why); }));
    editor->add_option("--key", raw.gestures,
                       "press and release a key: F1..F12, left, right, up, down, return, enter, tab, space, escape, "
                       "backspace, delete, home, end, pageup, pagedown or one character, after modifiers such as "
                       "shift+F2 or command+z (repeatable)")
        ->type_name("KEY")
        ->allow_extra_args(false)
        ->check(checkedBy([](const std::string& text, std::string* why) { return parseKey(text, nullptr, why); }));
    editor->add_option("--hold", raw.gestures,
                       "hold modifier keys (shift, control, option, command, joined by '+') during every gesture "
                       "after this one, until the next --hold; 'none' releases them (repeatable)")
        ->type_name("KEYS")
        ->allow_extra_args(false)
        ->check(checkedBy([](const std::string& text, std::string* why) { return parseModifiers(text, nullptr, why); }));
    addSwitch(editor, "--audio", o.editorAudio,
              "the insert processes a block of silence (transport stopped) before each idle call, as under a "
              "host whose audio runs: the window shows the audio side's steps, positions and levels");
    addInsertOptions(editor, o, raw);
    editor->footer(
        "The editor opens in a stand-in host window over an insert set up by --state, --preset and --set.\n"
        "The gestures apply in the order given, in editor pixels, with the host's idle calls after each;\n"
        "keys go to the editor as a host hands them on while its window has the focus. Then the editor's\n"
        "picture is written and the automation the host received is printed.\n"
        "Example: --hold shift --drag 250,100:250,60 --hold none --double-click 360,200 --wheel 360,200:-3\n"
        "         --key shift+F2");
}

// Builds the parser with its options bound to o and raw by reference, so both must stay alive and
// in place for as long as the app is parsed.
std::unique_ptr<CLI::App> makeApp(CommandLineOptions& o, RawLine& raw)
{
    auto app = std::make_unique<CLI::App>("vyr2-host: renders audio through the VYR2 plug-in bundle", "vyr2-host");
    // Exactly one command must be given, which is why parse can treat the line as a render once
    // the other three are ruled out.
    app->require_subcommand(1);
    app->add_option("--bundle", o.bundlePath,
                    "the plug-in bundle to load (else $VYR2_BUNDLE, else the one built with this program); "
                    "also after the command")
        ->type_name("PATH")
        ->check(checkedBy(checkFileName));
    addRenderCommand(*app, o, raw);
    app->add_subcommand("params", "list the parameters and the program")->fallthrough();
    addEditorCommand(*app, o, raw);
    app->add_subcommand("help", "show this text, or the help of COMMAND")
        ->add_option("command", raw.topic, "render, params or editor")
        ->type_name("COMMAND");
    return app;
}

// parse refuses a command that is not in this list before CLI11 sees it, so a new subcommand in
// makeApp must be added here as well.
const char* const kCommands[] = {"render", "params", "editor", "help"};

// Nothing a render reads may be overwritten by what it writes.
bool refuseOverwritingInputs(const CommandLineOptions& o, std::string* error)
{
    // Both of these files are written, so one would replace the other.
    if (!o.saveStatePath.empty() && FileAccess::sameFile(o.saveStatePath, o.outputPath))
        return fail(error, "--save-state names the output file");
    // Holds references to the paths in o, together with the words used for each in the message.
    // Inputs are not compared with each other, since reading one file twice does no harm.
    const struct {
        const std::string& path;
        const char* what;
    } inputs[] = {{o.inputPath, "input file"}, {o.presetPath, "--preset file"}, {o.statePath, "--state file"},
                  {o.midiPath, "--midi file"}};
    for (const auto& in : inputs) {
        if (in.path.empty())
            continue;
        if (FileAccess::sameFile(in.path, o.outputPath))
            return fail(error, std::string("the output file is the ") + in.what);
        if (!o.saveStatePath.empty() && FileAccess::sameFile(in.path, o.saveStatePath))
            return fail(error, std::string("--save-state names the ") + in.what);
    }
    return true;
}

// Converts the --set texts in the order given, which matters because a later setting of the same
// parameter wins. The result of splitSetting is ignored: each text already passed it as a
// validator.
void takeSettings(const RawLine& raw, CommandLineOptions& out)
{
    for (const std::string& text : raw.settings) {
        ParameterSetting setting;
        splitSetting(text, &setting, nullptr);
        out.settings.push_back(setting);
    }
}

// The editor's values (checked already). The gestures are taken from the arguments
// themselves, so that they keep the order in which they were typed.
bool finishEditor(const std::vector<std::string>& args, const RawLine& raw, CommandLineOptions& out,
                  std::string* error)
{
    takeSettings(raw, out);
    long page;
    // Without --page, out.page keeps its default of -1.
    if (!raw.page.empty() && parseInteger(raw.page, &page))
        out.page = int(page);
    // The value of option `name` at args[i] ("--name VALUE" or "--name=VALUE"), if it is there.
    auto valueOf = [&](size_t& i, const std::string& name, std::string* value) {
        // Moves i on to the value, so that the loop does not examine the value as an option of its
        // own. The test of i + 1 keeps a name at the very end from reading past the arguments.
        if (args[i] == name && i + 1 < args.size())
            *value = args[++i];
        else if (args[i].compare(0, name.size() + 1, name + "=") == 0)
            *value = args[i].substr(name.size() + 1);
        else
            return false;
        return true;
    };
    // Applies to the gestures that follow: "--hold shift --click 10,20 --hold none --click 30,40"
    // gives the first click modifiers 1 and the second 0.
    uint32_t held = 0;  // the modifiers of the latest --hold
    // After "--", CLI11 treats the arguments as positional, so the search for options stops there
    // as well.
    for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        std::string value;
        if (valueOf(i, "--hold", &value)) {
            parseModifiers(value, &held, nullptr);
            continue;
        }
        for (const auto& option : kGestureOptions) {
            if (!valueOf(i, option.name, &value))
                continue;
            EditorGesture g;
            if (option.kind == EditorGesture::Drag) {
                parseDrag(value, &g, nullptr);
            } else if (option.kind == EditorGesture::Wheel) {
                parseWheel(value, &g, nullptr);
            } else if (option.kind == EditorGesture::Key) {
                parseKey(value, &g, nullptr);
            } else {
                g.kind = option.kind;
                parsePoint(value, &g.x1, &g.y1, nullptr);
                g.x2 = g.x1;
                g.y2 = g.y1;
            }
            // Joins the held keys to those in the gesture's own text: "--hold shift --key
            // command+z" gives 1 | 8 = 9.
            g.modifiers |= held;
            out.gestures.push_back(g);
            // valueOf has used up this argument and perhaps the next, so the search goes on with a
            // new argument and not with the next option name.
            break;
        }
    }
    if (out.pngPath.empty())
        return fail(error, "editor needs --png FILE.png");
    // The picture must not replace a file that sets up the insert.
    const struct {
        const std::string& path;
        const char* what;
    } inputs[] = {{out.presetPath, "--preset file"}, {out.statePath, "--state file"}};
    for (const auto& in : inputs)
        if (!in.path.empty() && FileAccess::sameFile(in.path, out.pngPath))
            return fail(error, std::string("--png names the ") + in.what);
    return true;
}

// The render's texts as values (checked already), and what needs the whole line.
bool finishRender(const RawLine& raw, CommandLineOptions& out, std::string* error)
{
    takeSettings(raw, out);
    if (!raw.tempo.empty()) {
        parseNumber(raw.tempo, &out.tempo);
        // Lets the caller tell an explicit --tempo 120 from the default of the same value.
        out.tempoGiven = true;
    }
    long block;
    if (!raw.block.empty() && parseInteger(raw.block, &block))
        out.blockSize = static_cast<int>(block);

    const std::vector<std::string>& files = raw.files;
    if (files.empty())
        return fail(error, "render needs an output file");
    if (files.size() > 2)
        return fail(error, "render takes at most an input and an output file (extra '" + files[2] + "')");
    // The last name is the output. With "a.wav b.wav" the input is a.wav; with "b.wav" alone
    // inputPath stays empty, which selects the built-in test signal.
    out.outputPath = files.back();
    if (files.size() == 2)
        out.inputPath = files[0];
    // The positional names carry no check in addRenderCommand, so empty ones are caught here. An
    // empty input would otherwise be taken for the test signal.
    if (out.outputPath.empty() || (files.size() == 2 && out.inputPath.empty()))
        return fail(error, "empty file name");
    // The null argument asks just whether the ending is a known one; the type itself is not needed
    // here.
    if (!AudioFileIO::typeForPath(out.outputPath, nullptr))
        return fail(error, "output file '" + out.outputPath + "' must end in .wav, .aif or .aiff");
    // Comes last because it compares the paths set above.
    return refuseOverwritingInputs(out, error);
}

}  // namespace

// Skips argv[0], the program's name, and turns a null entry into an empty string, since a
// std::string cannot be built from a null pointer.
bool CommandLine::parse(int argc, const char* const* argv, CommandLineOptions& out, std::string* error)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return parse(args, out, error);
}

bool CommandLine::parse(const std::vector<std::string>& args, CommandLineOptions& out, std::string* error)
{
    // Must come before makeApp, which binds options to the members of out. It also keeps values of
    // an earlier parse out of this one when the caller reuses the object.
    out = CommandLineOptions();
    // The command itself is named here, where CLI11 would only say that one is missing.
    size_t first = 0;
    // Steps over leading --bundle options: "--bundle X render" moves first by 2 and "--bundle=X
    // render" by 1. A final "--bundle" without its value puts first beyond the size, which the >=
    // below covers.
    while (first < args.size() && args[first].compare(0, 8, "--bundle") == 0)
        first += args[first] == "--bundle" ? 2 : 1;
    if (first >= args.size())
        return fail(error, "no command given (expected 'render', 'params', 'editor' or 'help')");
    const std::string& command = args[first];
    // Leaves anything that starts with '-', such as --help, to CLI11. An empty argument is refused
    // as unknown: reading its character 0 is allowed and gives the terminating zero.
    if (command[0] != '-' && std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands))
        return fail(error, "unknown command '" + command + "' (expected 'render', 'params', 'editor' or 'help')");

    RawLine raw;
    std::unique_ptr<CLI::App> app = makeApp(out, raw);
    // A copy is needed for a second reason: CLI11 removes arguments from the vector it parses, and
    // finishEditor still has to read the full list.
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        app->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler has to stand before the other. Once
        // a command has been parsed, app->help() gives that command's help; otherwise the general
        // text is built by usage.
        const bool forCommand =
            app->got_subcommand("render") || app->got_subcommand("params") || app->got_subcommand("editor");
        // Clears what CLI11 may already have stored from the rest of the line, so a help request
        // carries just the command and its text.
        out = CommandLineOptions();
        out.command = HostCommand::Help;
        out.helpText = forCommand ? app->help() : usage();
        return true;
    } catch (const CLI::ParseError& e) {
        return fail(error, e.what());
    }

    if (app->got_subcommand("help")) {
        out.command = HostCommand::Help;
        // The topic is compared with the known names before get_subcommand is called, because that
        // call throws for an unknown name and is outside the try block. The argument of help puts
        // the program's name before the command in the usage line.
        if (raw.topic.empty() || raw.topic == "help")
            out.helpText = usage();
        else if (raw.topic == "render" || raw.topic == "params" || raw.topic == "editor")
            out.helpText = app->get_subcommand(raw.topic)->help("vyr2-host");
        else
            return fail(error, "help: unknown command '" + raw.topic + "' (expected 'render', 'params' or 'editor')");
        return true;
    }
    if (app->got_subcommand("params")) {
        out.command = HostCommand::Params;
        return true;
    }
    if (app->got_subcommand("editor")) {
        out.command = HostCommand::Editor;
        return finishEditor(args, raw, out, error);
    }
    out.command = HostCommand::Render;
    return finishRender(raw, out, error);
}

// Builds its own parser over throwaway targets, since nothing is parsed here. It can therefore be
// called from parse without touching the caller's options.
std::string CommandLine::usage()
{
    CommandLineOptions o;
    RawLine raw;
    std::unique_ptr<CLI::App> app = makeApp(o, raw);
    return app->help() + "\n" + app->get_subcommand("render")->help("vyr2-host");
}

// Fills out in the order of the settings and keeps repeated names, so a later value can win when
// they are applied in turn. On failure, out holds the settings bound before the bad one.
bool CommandLine::resolveSettings(const std::vector<ParameterSetting>& settings,
                                  const std::vector<std::string>& parameterNames, std::vector<ResolvedSetting>& out,
                                  std::string* error)
{
    out.clear();
    for (const ParameterSetting& s : settings) {
        int found = -1;
        // Stops at the first exact match, which settles names that differ only in case: with "Mix"
        // and "MIX" in the list, "MIX" binds to the second without being ambiguous.
        for (size_t i = 0; i < parameterNames.size() && found < 0; ++i)
            if (parameterNames[i] == s.name)
                found = static_cast<int>(i);
        if (found < 0) {
            int matches = 0;
            // Runs through the whole list without stopping, because it has to count the matches:
            // with "Mix" and "MIX" in the list, "mix" matches twice and is refused.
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
