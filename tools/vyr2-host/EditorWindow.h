#pragma once
// The host's window for an insert's editor: the window record and port the plug-in's frame
// installs itself in (RTASTypes.h), the window's pixels, mouse gestures sent through the
// handler the frame installed, and the picture written as a PNG file. The content area is
// 22 pixels taller than the editor, with the host's strip above it, as under an RTAS host.
// With audio on, as in a host whose audio runs while a window is open, the insert processes
// a block of silence (transport stopped) before each of the host's idle calls, so that the
// editor shows what the audio side makes of its state and of every mouse event; without, the
// audio side stays at rest. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtas/RTASHostInstance.h"
#include "platform/rtas/RTASTypes.h"
#include "tools/vyr2-host/io/CommandLine.h"

namespace vyr2host {

class EditorWindow {
public:
    static constexpr int kStripHeight = 22;

    EditorWindow(RTASHostInstance& insert, bool audio);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Opens the insert's view in the window; false with a reason when it has none.
    bool open(std::string* error);
    // A gesture in editor pixels, a tick after each of its mouse, wheel or key events.
    void apply(const EditorGesture& gesture);
    // Redraws the view and writes its part of the window (the editor's pixels) as a PNG.
    bool writePicture(const std::string& path, std::string* error);
    void close();

private:
    void send(uint32_t kind, int x, int y, uint32_t buttons, uint32_t modifiers, uint32_t clickCount = 1,
              int32_t wheelDelta = 0);
    void sendKey(uint32_t kind, const EditorGesture& key);
    // One block of silence through the insert (with audio on), then the host's idle call.
    void tick();

    RTASHostInstance& insert_;
    OpaqueWindowPtr window_{};
    GrafPort port_{};
    std::vector<uint32_t> surface_;
    int width_ = 0;
    int height_ = 0;
    bool open_ = false;
    bool audio_;
    std::vector<float> silence_;
    std::vector<float> output_;
};

// Writes rows of 32-bit words (alpha, red, green, blue) as an RGBA PNG file.
bool writePngFile(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                  std::string* error);

}  // namespace vyr2host
