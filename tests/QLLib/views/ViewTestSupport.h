#pragma once
// Shared by the view tests: the GUI tests' frame fixture with a temporary folder, the
// message boxes shown and queued dialog answers; picture checks use the GUI kit's
// EXPECT_PYTHON_CHECK, which fails (never skips) when python3 with numpy and PIL is missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "tests/QLLib/models/ModelTestSupport.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "tests/QLLib/gui/ControlTestKit.h"
#include "tests/support/TestSupport.h"

namespace viewtest {

class ViewFixture : public controltest::Fixture {
protected:
    void SetUp() override
    {
        controltest::Fixture::SetUp();
        macos::clearShownBoxes();
        macos::setPrintNotices(false);
        CNewFileSelector::clearAnswers();
    }
    void TearDown() override
    {
        CNewFileSelector::clearAnswers();
        macos::setPrintNotices(true);
        controltest::Fixture::TearDown();
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> m;
        for (const macos::ShownBox& b : macos::shownBoxes())
            m.push_back(b.message);
        return m;
    }
    void writeWords(const std::string& path, const std::vector<uint32_t>& words, size_t dropBytes = 0)
    {
        std::vector<unsigned char> bytes(words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i)
            for (int b = 0; b < 4; ++b)
                bytes[4 * i + b] = (unsigned char)(words[i] >> (8 * b));
        bytes.resize(bytes.size() - dropBytes);
        testsupport::writeFile(path, bytes);
    }
    std::vector<uint32_t> readWords(const std::string& path)
    {
        const std::vector<unsigned char> bytes = testsupport::readFile(path);
        std::vector<uint32_t> words(bytes.size() / 4);
        for (size_t i = 0; i < words.size(); ++i)
            for (int b = 0; b < 4; ++b)
                words[i] |= (uint32_t)bytes[4 * i + b] << (8 * b);
        return words;
    }
    static uint32_t bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }

    testsupport::TempDir dir;
};

}  // namespace viewtest

namespace viewtest {

// A mono 16-bit PCM WAV file of the given samples at 44100 Hz.
inline void writeWav(const std::string& path, const std::vector<int16_t>& samples)
{
    std::vector<unsigned char> b;
    auto word = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back((unsigned char)(v >> (8 * i)));
    };
    auto text = [&b](const char* s) {
        for (int i = 0; i < 4; ++i)
            b.push_back((unsigned char)s[i]);
    };
    const uint32_t data = (uint32_t)samples.size() * 2;
    text("RIFF");
    word(36 + data, 4);
    text("WAVE");
    text("fmt ");
    word(16, 4);
    word(1, 2);
    word(1, 2);
    word(44100, 4);
    word(88200, 4);
    word(2, 2);
    word(16, 2);
    text("data");
    word(data, 4);
    for (int16_t s : samples)
        word((uint16_t)s, 2);
    testsupport::writeFile(path, b);
}

}  // namespace viewtest

namespace viewtest {

// Writes `from` as a chunk and reads it into `to`: an edit made through a view must
// survive the model's own storage.
template <class Model>
int chunkRoundTrip(Model& from, Model& to)
{
    QLChunk c;
    modeltest::writeChunk(from, c);
    return to.read(c, false);
}

}  // namespace viewtest

namespace viewtest {

// Columns of a rendered graph filled below the curve (envelope, glide steps) or between
// it and the middle row (wave), from values numpy computes from the worked examples'
// numbers: the five-stage envelope, the sine of the tables, 16 steps alternating 0 and 1
// reached by glide ramps of half a step.
inline constexpr const char* kColumnGraphCheck = R"(
img = load(sys.argv[1])
mode, x0, y0, w, hgt = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
f32 = np.float32
if mode == 'env':
    q = f32(w) / f32(5); a, h, d, s, r = f32(0.5), f32(0.2), f32(0.3), f32(0.6), f32(0.4)
    v = []
    m = int(q * a); v += [f32(i) / f32(m) for i in range(m)]
    v += [f32(1)] * int(q * h)
    dl = q * d; step = (f32(1) - s) / dl; x = f32(1)
    for i in range(int(dl)): v.append(x); x = f32(x - step)
    sl = ((f32(1) - a) + f32(1)) + (f32(1) - h) + (f32(1) - d) + (f32(1) - r)
    v += [s] * (min(w, len(v) + int(q * sl)) - len(v))
    n = w - len(v); step = s / f32(n); x = s
    for i in range(n): v.append(x); x = f32(x - step)
    v[w - 1] = f32(0)
elif mode == 'glide':
    cw = w // 16; r = int(f32(0.5) * f32(cw)); v = []; p = f32(0)
    for i in range(16):
        t = f32(i % 2); c = [p]
        for k in range(1, r): c.append(f32(c[-1] + (t - p) / f32(r)))
        v += c + [t] * (cw - r); p = t
    v += [p] * (w - len(v))
else:
    k = np.arange(w); v = list(f32(np.sin(2 * np.pi * ((k * 16) % 1024) / 1024)) * f32(0.5) + f32(0.5))
def row(val): return int(f32(hgt - 2) - f32(val) * f32(hgt - 4))
mid = (hgt - 2) - (hgt - 4) // 2
fill, back = (0, 255, 0), (0, 0, 255)
errors = []
for x in range(2, w - 2):
    rows = [row(v[i]) for i in range(x - 2, x + 2)]
    lo, hi = min(rows), max(rows)
    if mode != 'wave' or hi < mid - 1:
        end = hgt if mode != 'wave' else mid
        for y in range(hi + 2, end):
            if tuple(img[y0 + y, x0 + x]) != fill: errors.append(('fill', x, y, img[y0 + y, x0 + x])); break
        for y in range(0, lo - 2):
            if tuple(img[y0 + y, x0 + x]) != back: errors.append(('back', x, y, img[y0 + y, x0 + x])); break
    elif lo > mid + 1:
        for y in range(mid + 1, lo - 1):
            if tuple(img[y0 + y, x0 + x]) != fill: errors.append(('fill below', x, y)); break
        for y in range(hi + 3, hgt):
            if tuple(img[y0 + y, x0 + x]) != back: errors.append(('back below', x, y)); break
finish(errors[:5])
)";


}  // namespace viewtest
