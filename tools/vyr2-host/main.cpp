// vyr2-host: the stand-in host program. It loads the plug-in bundle through its one exported
// entry, as an RTAS host does, and renders audio files through an insert of it ("render"),
// or lists the parameters the host sees ("params").
//
// Everything the user gives is checked before anything is written: a render that fails
// leaves neither an output file nor a state file behind.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/vyr2-host/HostSession.h"
#include "tools/vyr2-host/io/AudioFileIO.h"
#include "tools/vyr2-host/io/CommandLine.h"
#include "tools/vyr2-host/io/MidiFileReader.h"
#include "tools/vyr2-host/io/PluginStateFile.h"
#include "tools/vyr2-host/io/ProgressBar.h"
#include "tools/vyr2-host/io/TestSignal.h"

#ifndef VYR2_DEFAULT_BUNDLE
#define VYR2_DEFAULT_BUNDLE "libVYR2.so"
#endif

using namespace vyr2host;

namespace {

constexpr int kErrorExitCode = 1;
// Sample rates the plug-in runs at; it ignores any other.
constexpr int kMinSampleRate = 11050;
constexpr int kMaxSampleRate = 196000;

int failWith(const std::string& message, int code = kErrorExitCode)
{
    std::fprintf(stderr, "vyr2-host: %s\n", message.c_str());
    return code;
}

std::string usageText(const std::string& program)
{
    return CommandLine::usage(program) +
           "A mono insert (--mono) takes a stereo input mixed down to one channel and writes a mono file.\n"
           "Without IN, the built-in test signal (8 s of drums and bass at the --tempo) is rendered.\n"
           "\n"
           "common options:\n"
           "  --bundle PATH          the plug-in bundle to load (else $VYR2_BUNDLE, else the one built\n"
           "                         with this program)\n";
}

// Takes --bundle PATH / --bundle=PATH out of the arguments (before any "--").
bool takeBundleOption(std::vector<std::string>& args, std::string* bundle, std::string* error)
{
    std::vector<std::string> rest;
    bool given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            rest.insert(rest.end(), args.begin() + long(i), args.end());
            break;
        }
        std::string value;
        if (arg == "--bundle") {
            if (i + 1 >= args.size()) {
                *error = "option --bundle needs a value";
                return false;
            }
            value = args[++i];
        } else if (arg.compare(0, 9, "--bundle=") == 0) {
            value = arg.substr(9);
        } else {
            rest.push_back(arg);
            continue;
        }
        if (value.empty() || given) {
            *error = value.empty() ? "option --bundle needs a path" : "option --bundle given twice";
            return false;
        }
        *bundle = value;
        given = true;
    }
    args.swap(rest);
    return true;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The input as the insert takes it: a stereo input to a mono insert is mixed down; a mono
// input to a stereo insert feeds both of its inputs.
void fitToInsert(AudioBuffer& audio, bool mono)
{
    if (mono && audio.channelCount() == 2) {
        std::vector<float>& left = audio.channels[0];
        const std::vector<float>& right = audio.channels[1];
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = 0.5f * (left[i] + right[i]);
        audio.channels.resize(1);
    }
}

int runParams(const std::string& bundle)
{
    HostSession session;
    std::string error;
    if (!session.open(bundle, TestSignal::kDefaultSampleRate, false, &error))
        return failWith(error);
    std::printf("%-6s %-8s %-24s %-10s %s\n", "index", "control", "name", "value", "text");
    const std::vector<std::string> names = session.parameterNames();
    for (int i = 0; i < session.parameterCount(); ++i)
        std::printf("%-6d %-8ld %-24s %-10.6f %s\n", i, HostSession::kFirstParameterControl + i, names[size_t(i)].c_str(),
                    static_cast<double>(session.parameterValue(i)), session.parameterText(i).c_str());

    // The kit gives a host no list of the plug-in's programs; what a host sees of them is
    // the current program that the plug-in keeps in its project chunk.
    PluginStateSummary state;
    if (!session.currentState(&state, &error))
        return failWith(error);
    std::printf("\nprograms: the plug-in offers the host no program list; its project chunk holds\n");
    std::printf("  program %d \"%s\" of bank %d\n", state.program, state.hasName ? state.programName.c_str() : "",
                state.bank);
    return 0;
}

int runRender(const CommandLineOptions& options, const std::string& bundle)
{
    std::string error;

    // 1. Everything read from files, before the plug-in is asked anything.
    AudioBuffer input;
    AudioFileInfo info;
    info.format = AudioSampleFormat::Int24;
    if (options.inputPath.empty()) {
        TestSignal::make(input, TestSignal::kDefaultSampleRate, TestSignal::kDefaultSeconds, options.tempo, 2);
    } else {
        if (!AudioFileIO::read(options.inputPath, input, &error, &info))
            return failWith(error);
        if (input.channelCount() < 1 || input.channelCount() > 2)
            return failWith(options.inputPath + " has " + std::to_string(input.channelCount()) +
                            " channels; only mono and stereo files can be rendered");
    }
    if (input.sampleRate < kMinSampleRate || input.sampleRate > kMaxSampleRate)
        return failWith(options.inputPath + ": sample rate " + std::to_string(input.sampleRate) +
                        " Hz is outside the plug-in's 11050..196000 Hz");
    AudioFileType outputType = AudioFileType::Wav;
    AudioFileIO::typeForPath(options.outputPath, &outputType);
    if (!isDirectory(parentFolder(options.outputPath)))
        return failWith("cannot write " + options.outputPath + ": no such folder");
    if (!options.saveStatePath.empty() && !isDirectory(parentFolder(options.saveStatePath)))
        return failWith("cannot write " + options.saveStatePath + ": no such folder");

    std::vector<MidiEventAt> midi;
    if (!options.midiPath.empty() && !MidiFileReader::readFile(options.midiPath, input.sampleRate, midi, &error))
        return failWith(error);

    // 2. The insert, and everything that needs the plug-in to be checked.
    HostSession session;
    if (!session.open(bundle, input.sampleRate, options.mono, &error))
        return failWith(error);
    std::vector<ResolvedSetting> settings;
    if (!CommandLine::resolveSettings(options.settings, session.parameterNames(), settings, &error))
        return failWith(error);
    std::vector<uint8_t> stateRecord;
    if (!options.statePath.empty() &&
        !PluginStateFile::readProjectRecord(options.statePath, session.recordIds(), stateRecord, &error))
        return failWith(error);

    // 3. The session's transport, then the insert's state: the project's state first, a
    // preset over it, single parameters last.
    RTASTransportState transport;
    transport.tempo = options.tempo;
    transport.playing = options.play;
    session.host().setTransport(transport);
    if (!stateRecord.empty() && !session.restoreState(stateRecord, &error))
        return failWith(error);
    if (!options.presetPath.empty() && !session.loadPreset(options.presetPath, &error))
        return failWith(error);
    for (const ResolvedSetting& s : settings)
        if (!session.setParameter(s.index, s.value, &error))
            return failWith(error);

    // 4. The render, in blocks; a block also ends where a MIDI event falls, so that the
    // events delivered before a block are those at its first frame.
    AudioBuffer in = input;
    fitToInsert(in, options.mono);
    RTASHostInstance& insert = session.instance();
    const int outputs = insert.numOutputs();
    const int inputs = insert.numInputs();
    AudioBuffer out;
    out.sampleRate = in.sampleRate;
    out.resize(outputs, in.frames());
    std::vector<float*> inPointers(size_t(std::max(inputs, 2)));
    std::vector<float*> outPointers(size_t(std::max(outputs, 2)));
    const int64_t total = in.frames();
    ProgressBar progress("rendering", total);
    size_t nextEvent = 0;
    int64_t position = 0;
    while (position < total) {
        while (nextEvent < midi.size() && midi[nextEvent].frame <= position) {
            insert.deliverMIDI(midi[nextEvent].data, 3);
            ++nextEvent;
        }
        int64_t end = std::min<int64_t>(position + options.blockSize, total);
        if (nextEvent < midi.size() && midi[nextEvent].frame < end)
            end = midi[nextEvent].frame;
        if (options.play) {
            transport.sampleLocation = position;
            session.host().setTransport(transport);
        }
        for (size_t c = 0; c < inPointers.size(); ++c)
            inPointers[c] = in.channels[std::min<size_t>(c, size_t(in.channelCount() - 1))].data() + position;
        for (size_t c = 0; c < outPointers.size(); ++c)
            outPointers[c] = out.channels[std::min<size_t>(c, size_t(outputs - 1))].data() + position;
        if (!insert.render(inPointers.data(), outPointers.data(), end - position))
            return failWith("the plug-in refused to render a block");
        position = end;
        progress.update(position);
    }
    progress.finish();

    // 5. The results: the state beside its place first, then the audio file, then the state
    // into place, so that a failure leaves neither.
    std::string stateTemporary;
    if (!options.saveStatePath.empty()) {
        std::vector<uint8_t> record;
        if (!session.saveState(&record, &error) ||
            !PluginStateFile::writeTemporary(options.saveStatePath, record, &stateTemporary, &error))
            return failWith(error);
    }
    if (!AudioFileIO::write(options.outputPath, out, outputType, info.format, &error)) {
        if (!stateTemporary.empty())
            PluginStateFile::discard(stateTemporary);
        return failWith(error);
    }
    if (!stateTemporary.empty() && !PluginStateFile::commit(stateTemporary, options.saveStatePath, &error))
        return failWith(error);
    std::printf("wrote %s: %.2f s, %d channel%s, %d Hz, %s\n", options.outputPath.c_str(),
                static_cast<double>(out.frames()) / out.sampleRate, outputs, outputs == 1 ? "" : "s", out.sampleRate,
                AudioFileIO::formatName(info.format));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    std::string bundle;
    std::string error;
    if (!takeBundleOption(args, &bundle, &error))
        return failWith(error + "\n" + usageText("vyr2-host"), CommandLine::kUsageExitCode);
    if (bundle.empty()) {
        const char* env = std::getenv("VYR2_BUNDLE");
        bundle = env && *env ? env : VYR2_DEFAULT_BUNDLE;
    }

    CommandLineOptions options;
    if (!CommandLine::parse(args, options, &error))
        return failWith(error + "\n" + usageText("vyr2-host"), CommandLine::kUsageExitCode);
    switch (options.command) {
    case HostCommand::Help:
        std::fputs(usageText("vyr2-host").c_str(), stdout);
        return 0;
    case HostCommand::Params:
        return runParams(bundle);
    case HostCommand::Render:
        return runRender(options, bundle);
    }
    return kErrorExitCode;
}
