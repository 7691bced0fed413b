#pragma once
// Shared by the control tests: a 560 x 560 frame on a small editor and effect, event
// injection, film strips whose frames carry their index in their pixels, a listener
// that records what it hears, and a runner for the python picture checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "QLLib/gui/QLEditorBase.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLOverlayGate.h"
#include "platform/vst/AudioEffectX.h"
#include "tests/support/PythonJudge.h"
#include "tests/support/TestSupport.h"

namespace controltest {

// An effect that answers the knobs' overlay gate.
class GateEffect : public AudioEffectX, public QLOverlayGateSource {
public:
    GateEffect() : AudioEffectX(nullptr, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
    const float* getOverlayGate() const override { return bound ? &gate : nullptr; }
    float gate = 1.0f;
    bool bound = true;
};

class TestEditor : public QLEditorBase {
public:
    explicit TestEditor(AudioEffect* effect) : QLEditorBase(effect) {}
};

class Listener : public CControlListener {
public:
    void valueChanged(CControl* control) override
    {
        controls.push_back(control);
        values.push_back(control->getValue());
        tags.push_back((int)control->getTag());
    }
    size_t count() const { return values.size(); }
    void clear()
    {
        controls.clear();
        values.clear();
        tags.clear();
    }
    std::vector<CControl*> controls;
    std::vector<float> values;
    std::vector<int> tags;
};

// The pixel word of frame k of an indexed strip: red k & 255, green k >> 8, blue 0x5A.
inline uint32_t frameWord(int k)
{
    return 0xFF000000u | (uint32_t)(k & 255) << 16 | (uint32_t)((k >> 8) & 255) << 8 | 0x5Au;
}

// A film strip of frames frames, each width x frameHeight, filled with frameWord(k).
inline CBitmap* indexedStrip(int width, int frameHeight, int frames)
{
    auto* b = new CBitmap();
    std::vector<uint32_t> pixels((size_t)width * frameHeight * frames);
    for (int k = 0; k < frames; ++k)
        std::fill(pixels.begin() + (size_t)k * width * frameHeight,
                  pixels.begin() + (size_t)(k + 1) * width * frameHeight, frameWord(k));
    b->setPixels(pixels, width, frameHeight * frames);
    return b;
}

inline CBitmap* solidBitmap(int width, int height, uint32_t word)
{
    auto* b = new CBitmap();
    b->setPixels(std::vector<uint32_t>((size_t)width * height, word), width, height);
    return b;
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = new TestEditor(&effect);
        frame = new QLFrame(CRect(0, 0, 560, 560), nullptr, editor);
    }
    void TearDown() override
    {
        frame->forget();
        delete editor;
    }
    // Attaches a control to the frame, which releases it.
    template <class T>
    T* add(T* control)
    {
        frame->addView(control);
        return control;
    }
    CMouseEventResult down(int x, int y, long buttons = kLButton)
    {
        return frame->injectMouseDown(CPoint(x, y), buttons);
    }
    CMouseEventResult move(int x, int y, long buttons = kLButton)
    {
        return frame->injectMouseMoved(CPoint(x, y), buttons);
    }
    CMouseEventResult up(int x, int y, long buttons = 0) { return frame->injectMouseUp(CPoint(x, y), buttons); }
    bool wheel(int x, int y, float distance, long buttons = 0)
    {
        return frame->injectWheel(CPoint(x, y), distance, buttons);
    }
    void ticks(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            frame->idle();
    }
    CDrawContext* screen() { return frame->getScreenContext(); }
    uint32_t pixel(int x, int y) { return frame->getScreenPixels()[(size_t)y * 560 + x]; }
    void clearScreen()
    {
        screen()->setFillColor(kBlackCColor);
        screen()->drawRect(CRect(0, 0, 560, 560), kDrawFilled);
    }

    GateEffect effect;
    TestEditor* editor = nullptr;
    QLFrame* frame = nullptr;
    Listener listener;
};

// Put in front of every python check: load(png) gives the picture as an int array of
// RGB, same(img, exp) fails on the first differing pixel, finish(errors) on any error.
constexpr const char* kPythonPrelude = R"(
import sys, numpy as np
from PIL import Image
def load(path):
    return np.asarray(Image.open(path).convert('RGB')).astype(int)
def same(img, exp):
    bad = np.argwhere((img != exp).any(axis=2))
    if len(bad):
        y, x = bad[0]
        print('first difference at', x, y, img[y, x], exp[y, x], 'count', len(bad))
        sys.exit(1)
def finish(errors):
    if errors:
        print(errors)
        sys.exit(1)
)";

// Runs a python check (PIL and numpy) with its arguments; an empty result means it
// passed, else the result is what the script printed; "missing" without python, which
// EXPECT_PYTHON_CHECK turns into a failure.
inline std::string runPythonCheck(const std::string& script, const std::vector<std::string>& args)
{
    std::string python = testsupport::systemPython();
    if (python.empty())
        return "missing";
    std::string out;
    int status = testsupport::runPython(python, std::string(kPythonPrelude) + script, out, args);
    return status == 0 ? std::string() : out + " (status " + std::to_string(status) + ")";
}

#define EXPECT_PYTHON_CHECK(script, ...)                                               \
    do {                                                                                 \
        std::string pythonResult = controltest::runPythonCheck(script, {__VA_ARGS__}); \
        if (pythonResult == "missing")                                                   \
            GTEST_FAIL() << "python3 with numpy is needed (the test command installs it)"; \
        EXPECT_EQ(pythonResult, "");                                                     \
    } while (0)

}  // namespace controltest
