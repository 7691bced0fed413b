#pragma once
// QLPreview: plays an audio file for preview inside its owner's audio callback. play()
// (owner's thread) reads the whole file into two float buffers; process() (audio
// thread) then writes the next frames into the owner's outputs until the file ends:
// plain playback overwrites them frame for frame, synced playback adds a grain
// time-stretch that runs faster than recorded (the speed follows the file's length in
// two-second units). "synced preview" in the preferences keeps the mode.
//
// Real time: process() neither allocates, frees, locks nor does I/O. The buffers pass
// between the threads through one atomic state word: the audio thread only takes them
// for a block (a single compare-and-swap) and marks the end of the file; play(), stop()
// and the destructor take them back on the owner's thread, waiting for a block in
// progress to finish, and free them there.
#include <atomic>

#include "QLLib/sampler/QLAudiofile.h"

class QLPreview {
public:
    QLPreview();
    virtual ~QLPreview();
    QLPreview(const QLPreview&) = delete;
    QLPreview& operator=(const QLPreview&) = delete;

    // 1 when the file is loaded and playback started, else 0.
    int play(char* path);
    void stop();
    // Audio thread.
    void process(float* outLeft, float* outRight, int frames);
    void processgrain(float* outLeft, float* outRight, int frames);
    // Streaming from a ring buffer is not offered: play() always loads the whole file,
    // so this does nothing.
    void stream();
    void calcspeed();
    // speed = value and grainAdvance = 2 x value + 0.0002, for any speed from 0 up to
    // 1e34 (a lower one counts as 0, a higher one as 1e34; not a number: 0.75).
    void setspeed(float value);

    // Test hooks, null in use (one load a block): blockHook runs on the audio thread inside
    // a block, the buffers taken; waitHook on the owner's thread at each poll of its wait
    // for that block to end.
    static void (*blockHook)(QLPreview*);
    static void (*waitHook)(QLPreview*);

    QLAudiofile reader;
    std::atomic<int> playing{0};
    int synced = 0;  // read by process(): change it only while nothing plays
    float* left = nullptr;
    float* right = nullptr;
    int length = 0;
    float speed = 0.75f;
    float grainAdvance = 1.0f;
    float position = 0.0f;
    float grainPhase = 0.0f;
    float grainRate = 1.0f;
    float grainCountdown = 0.0f;
    float grainLength = 2662.0f;
    float grainScale = 1.0f;
    float fadeLength = 2000.0f;
    float fadeGain = 1.0f;
    int streaming = 0;
    int ringWrite = 0;
    int framesLeft = 0;
    int ringLength = 32768;

private:
    enum State { kIdle = 0, kReady = 1, kInBlock = 2, kEnded = 3 };
    // Waits until no block runs, then owns the buffers (state idle).
    void takeBuffers();
    void freeBuffers();
    // The exact frame count of plain playback (a float position stops advancing at 2^24).
    int64_t plainFrame = 0;
    std::atomic<int> state{kIdle};
};
