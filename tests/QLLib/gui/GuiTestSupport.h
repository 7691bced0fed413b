#pragma once
// Helpers of the GUI tests: python with numpy and PIL, pictures made pixel by pixel, and a
// listener that records what it is told.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/vstgui/vstgui.h"
#include "tests/support/PythonJudge.h"
#include "tests/support/TestSupport.h"

namespace guitest {

using testsupport::pythonWithPil;
using testsupport::runPython;

// A bitmap of w x h pixel words made by fn(x, y).
inline CBitmap* makeBitmap(int w, int h, const std::function<uint32_t(int, int)>& fn)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] = fn(x, y);
    CBitmap* b = new CBitmap();
    b->setPixels(px, w, h);
    return b;
}

inline std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RecordingListener : CControlListener {
    struct Call {
        CControl* control;
        float value;
        long tag;
    };
    std::vector<Call> calls;
    void valueChanged(CControl* c) override { calls.push_back({c, c->getValue(), c->getTag()}); }
};

}  // namespace guitest
