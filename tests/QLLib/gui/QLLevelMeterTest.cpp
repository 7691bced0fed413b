// Level meters: strip frames of levels, the exact-equality tick test, the falling
// peak, and the gradient bar pictured and recomputed by numpy.
#include <cmath>
#include <limits>
#include <vector>

#include "QLLib/gui/QLLevelMeter.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

class LevelMeter : public Fixture {};

TEST_F(LevelMeter, StripFramesOfLevels)
{
    float level = 0.0f;
    CBitmap* strip = controltest::indexedStrip(4, 10, 40);
    auto* m = add(new QLLevelMeterPic(CRect(0, 0, 4, 10), nullptr, 0, frame, strip, 40, &level));
    const struct {
        uint32_t unity;
        float level;
        uint32_t frame;
    } cases[] = {{40, 0.25f, 20}, {40, 1.0f, 39}, {40, 4.0f, 39}, {30, 1.999396f, 39}, {40, 0.0f, 0}};
    for (const auto& c : cases) {
        m->unityFrame = c.unity;
        m->peak = 0.0f;
        level = c.level;
        m->update(nullptr);
        EXPECT_EQ(level, 0.0f);  // taken and reset
        m->draw(screen());
        EXPECT_EQ(m->lastFrame, c.frame) << c.level;
        EXPECT_EQ(pixel(1, 1), controltest::frameWord((int)c.frame));
    }
    strip->forget();
}

TEST_F(LevelMeter, PeakFallsPerDraw)
{
    float level = 1.0f;
    CBitmap* strip = controltest::indexedStrip(4, 10, 40);
    auto* m = add(new QLLevelMeterPic(CRect(0, 0, 4, 10), nullptr, 0, frame, strip, 40, &level));
    m->update(nullptr);
    m->draw(screen());
    EXPECT_EQ(m->lastFrame, 39u);
    level = 0.0f;
    m->update(nullptr);
    float peak = 1.0f;
    for (int i = 0; i < 5; ++i) {
        m->draw(screen());
        peak -= 0.055f;
        EXPECT_EQ(m->peak, peak);
        EXPECT_EQ(m->lastFrame, (uint32_t)(peak * 40.0f));
    }
    // A level of NaN converts safely and draws.
    level = std::numeric_limits<float>::quiet_NaN();
    m->update(nullptr);
    m->draw(screen());
    strip->forget();
}

// The peak of a level over full scale is held from the top of the meter (the square root
// at most 1.414), however far over the level was: after silence it falls through the over
// frames and down to 0 in the same 26 draws for a level just at the top, 4, 100 or an
// infinity, showing the same frames on the way.
TEST_F(LevelMeter, OverLevelsHoldTheirPeakFromTheTopOfTheMeter)
{
    CBitmap* strip = controltest::indexedStrip(4, 10, 60);
    auto fall = [&](float over) {
        float level = over;
        auto* m = add(new QLLevelMeterPic(CRect(0, 0, 4, 10), nullptr, 0, frame, strip, 60, &level));
        m->unityFrame = 40;  // frames 40 to 59 show the levels over full scale
        m->update(nullptr);
        m->draw(screen());
        std::vector<uint32_t> frames = {m->lastFrame};
        level = 0.0f;
        m->update(nullptr);
        while (m->lastFrame != 0 && frames.size() < 200) {
            m->draw(screen());
            frames.push_back(m->lastFrame);
        }
        return frames;
    };
    const std::vector<uint32_t> top = fall(1.414f * 1.414f);
    EXPECT_EQ(top.front(), 59u);
    EXPECT_EQ(top.size(), 27u);  // the first draw, then 26 falling
    for (float over : {4.0f, 100.0f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(fall(over), top) << over;
    strip->forget();
}

TEST_F(LevelMeter, GradientBarsPictured)
{
    testsupport::TempDir tmp;
    float level = 0.0625f;
    float full = 1.0f;
    float over = 5.0f;
    CRect vertical(10, 0, 30, 100);
    auto* v = add(new QLLevelMeter(vertical, nullptr, 0, frame, &level, false));
    CRect horizontal(50, 10, 150, 20);
    auto* h = add(new QLLevelMeter(horizontal, nullptr, 0, frame, &full, true));
    CRect beyond(200, 300, 260, 310);
    auto* o = add(new QLLevelMeter(beyond, nullptr, 0, frame, &over, true));
    clearScreen();
    v->draw(screen());
    h->draw(screen());
    o->draw(screen());
    EXPECT_EQ(v->shown, 0.5f);
    std::string png = tmp.file("meters.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
exp = np.zeros_like(img)
f32 = np.float32
def vertical(l, t, r, b, level):
    exp[t:b, l:r] = 0
    shown = f32(np.sqrt(np.sqrt(f32(level))))
    H = b - t
    k = f32(255) / f32(H)
    y0 = int(np.trunc(f32(b) - f32(H) * shown))
    m = b - y0
    g = f32(255 - int(np.trunc(f32(m) * k)))
    red = 254
    for y in range(y0, b):
        g = f32(g + k)
        exp[y, l:r] = (red % 256, int(np.trunc(g)) % 256, 0)
        red -= 1
def horizontal(l, t, r, b, level):
    shown = f32(np.sqrt(np.sqrt(f32(level))))
    W = r - l
    k = f32(255) / f32(W)
    n = int(np.trunc(f32(W) * shown))
    for j in range(n):
        if l + j < img.shape[1]:
            exp[t:b, l + j] = ((254 - j) % 256, int(np.trunc(f32(255) - f32(j + 1) * k)) % 256, 0)
vertical(10, 0, 30, 100, 0.0625)
horizontal(50, 10, 150, 20, 1.0)
horizontal(200, 300, 260, 310, 5.0)
same(img, exp)
)",
                        png);
    // Rows 50 .. 99 of the vertical bar: green 130 at the top, 255 at the bottom.
    EXPECT_EQ(pixel(15, 50) & 0xFFFFFFu, 254u << 16 | 130u << 8);
    EXPECT_EQ((pixel(15, 99) >> 8) & 0xFFu, 255u);
}

TEST_F(LevelMeter, TickWithoutContextAsksForARedraw)
{
    float level = 0.3f;
    CRect r(0, 0, 10, 50);
    auto* m = add(new QLLevelMeter(r, nullptr, 0, frame, &level, false));
    m->setDirty(false);
    m->update(nullptr);
    EXPECT_TRUE(m->isDirty());
    m->update(screen());
    EXPECT_FALSE(m->isDirty());
    EXPECT_FLOAT_EQ(m->shown, std::sqrt(std::sqrt(0.3f)));
    level = std::numeric_limits<float>::infinity();
    m->draw(screen());  // an absurd level draws a bounded bar
    m->setVisible(false);
    m->setDirty(false);
    m->update(nullptr);
    EXPECT_FALSE(m->isDirty());
}

}  // namespace
