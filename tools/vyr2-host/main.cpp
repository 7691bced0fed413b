// vyr2-host: the stand-in host program. It loads the plug-in bundle through its one exported
// entry, as an RTAS host does, and renders audio files through an insert of it ("render"),
// lists the parameters the host sees ("params"), or opens the plug-in's editor in a
// stand-in window, applies mouse gestures and writes its picture ("editor").
//
// Everything the user gives is checked before anything is written: a render that fails, or
// is ended by a signal (Interrupts), leaves neither an output file nor a state file behind
// and keeps the older ones. A render streams its audio, so its memory does not grow with the
// file's length. Exit status: 0 done, 1 failed, 2 unusable command line, 128 + the signal's
// number when interrupted; a fault (a crash, an abort) ends it as that signal.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vyr2-host/EditorWindow.h"
#include "tools/vyr2-host/HostSession.h"
#include "tools/vyr2-host/io/AudioFileIO.h"
#include "tools/vyr2-host/io/AudioFileReader.h"
#include "tools/vyr2-host/io/AudioFileWriter.h"
#include "tools/vyr2-host/io/CommandLine.h"
#include "tools/vyr2-host/io/FileAccess.h"
#include "tools/vyr2-host/io/Interrupts.h"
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

// Why a file cannot be written into `folder`, in the system's words; 0 when it can be tried.
int folderProblem(const std::string& folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string parentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a render's audio comes from: the input file a block at a time, or the built-in test
// signal. Answers frames read into the insert's input channels (a stereo file to a mono
// insert is mixed down: the insert takes the mean of the two), fewer only at the end; -1
// on a read error.
class RenderSource {
public:
    RenderSource(AudioFileReader* file, const AudioBuffer* signal, bool mono)
        : file_(file), signal_(signal),
          fileChannels_(file ? file->channelCount() : signal->channelCount()),
          mixDown_(mono && fileChannels_ == 2)
    {
        if (mixDown_)
            right_.resize(size_t(kChunkFrames));
    }

    // Channels of audio the insert is given (a mono file feeds both inputs of a stereo insert).
    int channelCount() const { return mixDown_ ? 1 : fileChannels_; }

    int64_t read(float* const* channels, int64_t frames, std::string* error)
    {
        float* targets[2] = {channels[0], mixDown_ ? right_.data() : (fileChannels_ > 1 ? channels[1] : nullptr)};
        int64_t got = 0;
        if (file_) {
            got = file_->read(targets, frames, error);
        } else {
            got = std::min<int64_t>(frames, signal_->frames() - signalPosition_);
            for (int c = 0; c < fileChannels_; ++c)
                std::copy_n(signal_->channels[size_t(c)].begin() + signalPosition_, got, targets[c]);
            signalPosition_ += got;
        }
        if (mixDown_)
            for (int64_t i = 0; i < got; ++i)
                channels[0][i] = 0.5f * (channels[0][i] + right_[size_t(i)]);
        return got;
    }

    // Frames held in memory at a time: at least the largest block. (The file classes read
    // and write larger blocks of their own.)
    static constexpr int64_t kChunkFrames = 2 * CommandLine::kMaxBlockSize;

private:
    AudioFileReader* file_;
    const AudioBuffer* signal_;
    int64_t signalPosition_ = 0;
    int fileChannels_;
    bool mixDown_;
    std::vector<float> right_;
};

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

// What sets up an insert, read and checked before anything is applied.
struct InsertSetup {
    std::vector<ResolvedSetting> settings;
    std::vector<uint8_t> stateRecord;
};

bool checkInsertSetup(const CommandLineOptions& options, HostSession& session, InsertSetup* setup, std::string* error)
{
    if (!CommandLine::resolveSettings(options.settings, session.parameterNames(), setup->settings, error))
        return false;
    return options.statePath.empty() ||
           PluginStateFile::readProjectRecord(options.statePath, session.recordIds(), setup->stateRecord, error);
}

// The project's state first, a preset over it, single parameters last.
bool applyInsertSetup(const CommandLineOptions& options, const InsertSetup& setup, HostSession& session,
                      std::string* error)
{
    if (!setup.stateRecord.empty() && !session.restoreState(setup.stateRecord, error))
        return false;
    if (!options.presetPath.empty() && !session.loadPreset(options.presetPath, error))
        return false;
    for (const ResolvedSetting& s : setup.settings)
        if (!session.setParameter(s.index, s.value, error))
            return false;
    return true;
}

// Opens the editor over an insert set up as the options say, clicks the page's tab,
// applies the gestures, writes the picture and prints the automation the host received.
int runEditor(const CommandLineOptions& options, const std::string& bundle)
{
    std::string error;
    if (const int why = folderProblem(parentFolder(options.pngPath)))
        return failWith(FileAccess::writeError(options.pngPath, why));
    Interrupts::catchAll(options.pngPath + " was not written");
    HostSession session;
    if (!session.open(bundle, 44100, false, &error))
        return failWith(error);
    InsertSetup setup;
    if (!checkInsertSetup(options, session, &setup, &error) || !applyInsertSetup(options, setup, session, &error))
        return failWith(error);
    session.host().clearRequests();

    EditorWindow window(session.instance(), options.editorAudio);
    if (!window.open(&error))
        return failWith(error);
    if (options.page >= 0) {
        // The middle of the page's tab.
        EditorGesture tab;
        tab.x1 = tab.x2 = 315 + 30 * options.page;
        tab.y1 = tab.y2 = 349;
        window.apply(tab);
    }
    for (const EditorGesture& g : options.gestures)
        window.apply(g);
    if (!window.writePicture(options.pngPath, &error))
        return failWith(error);

    const RTASHostInstance& insert = session.instance();
    for (const RTASHostRequest& r : session.host().requests()) {
        if (r.process != insert.process())
            continue;
        const std::string name = insert.controlName(r.control);
        if (r.kind == RTASHostRequest::Automate)
            std::printf("automate %s %.6f\n", name.c_str(), HostSession::toParameterValue(r.value));
        else
            std::printf("%s %s\n", r.kind == RTASHostRequest::Touch ? "touch" : "release", name.c_str());
    }
    window.close();
    std::printf("wrote %s\n", options.pngPath.c_str());
    return 0;
}

int runRender(const CommandLineOptions& options, const std::string& bundle)
{
    std::string error;

    // 1. Everything read from files, before the plug-in is asked anything.
    AudioBuffer signal;
    AudioFileReader file;
    AudioFileInfo info;
    info.format = AudioSampleFormat::Int24;
    int sampleRate = 0;
    int64_t expectedFrames = 0;
    if (options.inputPath.empty()) {
        TestSignal::make(signal, TestSignal::kDefaultSampleRate, TestSignal::kDefaultSeconds, options.tempo, 2);
        sampleRate = signal.sampleRate;
        expectedFrames = signal.frames();
    } else {
        if (!file.open(options.inputPath, &error))
            return failWith(error);
        if (file.channelCount() > 2)
            return failWith(options.inputPath + " has " + std::to_string(file.channelCount()) +
                            " channels; only mono and stereo files can be rendered");
        sampleRate = file.sampleRate();
        expectedFrames = file.framesInHeader();
        info = file.info();
    }
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate)
        return failWith(options.inputPath + ": sample rate " + std::to_string(sampleRate) +
                        " Hz is outside the plug-in's 11050..196000 Hz");
    AudioFileType outputType = AudioFileType::Wav;
    AudioFileIO::typeForPath(options.outputPath, &outputType);
    for (const std::string* output : {&options.outputPath, &options.saveStatePath})
        if (!output->empty())
            if (const int why = folderProblem(parentFolder(*output)))
                return failWith(FileAccess::writeError(*output, why));

    Interrupts::catchAll(options.outputPath +
                         (options.saveStatePath.empty() ? " was" : " and " + options.saveStatePath + " were") +
                         " not written");

    std::vector<MidiEventAt> midi;
    if (!options.midiPath.empty() && !MidiFileReader::readFile(options.midiPath, sampleRate, midi, &error))
        return failWith(error);

    // 2. The insert, and everything that needs the plug-in to be checked.
    HostSession session;
    if (!session.open(bundle, sampleRate, options.mono, &error))
        return failWith(error);
    InsertSetup setup;
    if (!checkInsertSetup(options, session, &setup, &error))
        return failWith(error);
    // A WAV file that needs more than 4 GiB becomes an RF64 file; an AIFF file cannot.
    const int64_t maxFrames = AudioFileWriter::maxFrames(info.format, session.instance().numOutputs());
    if (outputType == AudioFileType::Aiff && expectedFrames > maxFrames)
        return failWith("cannot write " + options.outputPath + ": the render's " + std::to_string(expectedFrames) +
                        " frames do not fit an AIFF file (at most " + std::to_string(maxFrames) +
                        " frames of this format, 4 GiB); write a WAV file instead");

    // 3. The session's transport, then the insert's state: the project's state first, a
    // preset over it, single parameters last.
    RTASTransportState transport;
    transport.tempo = options.tempo;
    transport.playing = options.play;
    session.host().setTransport(transport);
    if (!applyInsertSetup(options, setup, session, &error))
        return failWith(error);

    // 4. The render, streamed: the input is read a chunk at a time, rendered in blocks and
    // written out, so memory stays the same for any length. A block also ends where a MIDI
    // event falls, so that the events delivered before a block are those at its first frame.
    RTASHostInstance& insert = session.instance();
    const int outputs = insert.numOutputs();
    const int inputs = insert.numInputs();
    RenderSource source(options.inputPath.empty() ? nullptr : &file, &signal, options.mono);
    constexpr int64_t kChunk = RenderSource::kChunkFrames;
    AudioBuffer in, out;
    in.resize(source.channelCount(), kChunk);
    out.resize(outputs, kChunk);
    std::vector<float*> chunkPointers;
    for (auto& ch : in.channels)
        chunkPointers.push_back(ch.data());
    std::vector<const float*> outChunk;
    for (auto& ch : out.channels)
        outChunk.push_back(ch.data());
    std::vector<float*> inPointers(size_t(std::max(inputs, 2)));
    std::vector<float*> outPointers(size_t(std::max(outputs, 2)));

    AudioFileWriter writer;
    if (!writer.open(options.outputPath, outputType, info.format, outputs, sampleRate, &error, expectedFrames))
        return failWith(error);
    ProgressBar progress("rendering", expectedFrames);
    int64_t chunkStart = 0;   // the frame that in's first sample holds
    int64_t chunkFrames = 0;  // frames of in that hold input
    bool inputEnded = false;
    int64_t outFrames = 0;    // frames of out waiting to be written
    size_t nextEvent = 0;
    int64_t position = 0;
    for (;;) {
        // The chunk is refilled when the next block could reach past it; what it holds from
        // `position` on moves to its front.
        if (!inputEnded && chunkStart + chunkFrames < position + options.blockSize) {
            const int64_t keep = chunkStart + chunkFrames - position;
            for (auto& ch : in.channels)
                std::copy_n(ch.begin() + (position - chunkStart), keep, ch.begin());
            chunkStart = position;
            std::vector<float*> fill;
            for (float* p : chunkPointers)
                fill.push_back(p + keep);
            const int64_t got = source.read(fill.data(), kChunk - keep, &error);
            if (got < 0)
                return failWith(error);
            inputEnded = got < kChunk - keep;
            chunkFrames = keep + got;
        }
        const int64_t available = chunkStart + chunkFrames;
        if (position >= available)
            break;
        bool programChange = false;
        while (nextEvent < midi.size() && midi[nextEvent].frame <= position) {
            insert.deliverMIDI(midi[nextEvent].data, 3);
            programChange = programChange || (midi[nextEvent].data[0] & 0xF0) == 0xC0;
            ++nextEvent;
        }
        int64_t end = std::min<int64_t>(position + options.blockSize, available);
        if (nextEvent < midi.size() && midi[nextEvent].frame < end)
            end = midi[nextEvent].frame;
        if (options.play) {
            transport.sampleLocation = position;
            session.host().setTransport(transport);
        }
        // At the block's own position, as the block that follows it.
        if (programChange && !session.settleProgramChange(&error))
            return failWith(error);
        if (outFrames + (end - position) > kChunk) {
            if (!writer.write(outChunk.data(), outFrames, &error))
                return failWith(error);
            outFrames = 0;
        }
        for (size_t c = 0; c < inPointers.size(); ++c)
            inPointers[c] = chunkPointers[std::min<size_t>(c, chunkPointers.size() - 1)] + (position - chunkStart);
        for (size_t c = 0; c < outPointers.size(); ++c)
            outPointers[c] = out.channels[std::min<size_t>(c, size_t(outputs - 1))].data() + outFrames;
        if (!insert.render(inPointers.data(), outPointers.data(), end - position))
            return failWith("the plug-in refused to render a block");
        outFrames += end - position;
        position = end;
        progress.update(position);
    }
    if (!writer.write(outChunk.data(), outFrames, &error))
        return failWith(error);
    progress.finish();

    // 5. The results: both files complete beside their places, then put in place together,
    // so that a failure or a signal leaves neither.
    std::vector<FileAccess::Output> results(2);
    results[0].path = options.outputPath;
    results[1].path = options.saveStatePath;
    if (!writer.finish(&results[0].temporary, &error))
        return failWith(error);
    if (!options.saveStatePath.empty()) {
        std::vector<uint8_t> record;
        if (!session.saveState(&record, &error) ||
            !PluginStateFile::writeTemporary(options.saveStatePath, record, &results[1].temporary, &error)) {
            FileAccess::discard(results[0].temporary);
            return failWith(error);
        }
    }
    if (!FileAccess::commitAll(results, &error))
        return failWith(error);
    std::printf("wrote %s: %.2f s, %d channel%s, %d Hz, %s\n", options.outputPath.c_str(),
                static_cast<double>(position) / sampleRate, outputs, outputs == 1 ? "" : "s", sampleRate,
                AudioFileIO::formatName(info.format));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CommandLineOptions options;
    std::string error;
    if (!CommandLine::parse(argc, argv, options, &error))
        return failWith(error + "\n(see 'vyr2-host help', or 'vyr2-host COMMAND --help')", CommandLine::kUsageExitCode);
    std::string bundle = options.bundlePath;
    if (bundle.empty()) {
        const char* env = std::getenv("VYR2_BUNDLE");
        bundle = env && *env ? env : VYR2_DEFAULT_BUNDLE;
    }
    switch (options.command) {
    case HostCommand::Help:
        std::fputs(options.helpText.c_str(), stdout);
        return 0;
    case HostCommand::Params:
        return runParams(bundle);
    case HostCommand::Render:
        return runRender(options, bundle);
    case HostCommand::Editor:
        return runEditor(options, bundle);
    }
    return kErrorExitCode;
}
