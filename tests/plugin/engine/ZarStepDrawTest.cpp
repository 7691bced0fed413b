// The step editor's writes into the sequencer's step table, with control ticks between the
// editor's reports as in a host: a drawing (press, moves, release) leaves exactly its points,
// and nothing else writes a drawn step: not the construction, not the set-up that a
// sample-rate or tempo change runs again, not the first press of a session, and not a press
// after a state was loaded or the random trigger dealt new steps.
#include <cmath>
#include <vector>

#include "tests/plugin/engine/ZarAudioTestSupport.h"

namespace {

using zaraudio::AudioFixture;

using Pattern = std::vector<float>;

Pattern pattern(QLZarOvodiv& fx)
{
    Pattern v(16);
    for (unsigned k = 0; k < 16; ++k)
        v[k] = fx.stepTable.getValue(k);
    return v;
}

struct Point {
    float x, y;  // the step editor's relative position, 0..1, y down
};

// The pattern with the points written in order: the step under x takes 1 - y.
Pattern drawnOver(Pattern p, const std::vector<Point>& points)
{
    for (const Point& q : points)
        p[(size_t)std::min(std::max((int)(16.0f * q.x), 0), 15)] = 1.0f - q.y;
    return p;
}

class ZarStepDrawTest : public AudioFixture {
protected:
    // One report of the step editor as the editor makes it: button state, x and y, then
    // setParameter with x.
    static void report(QLZarOvodiv& fx, bool held, Point p)
    {
        fx.stepDrawPressed = held ? 1.0f : 0.0f;
        fx.stepDrawX = p.x;
        fx.stepDrawY = p.y;
        fx.setParameter(111, p.x);
    }
    static void ticks(QLZarOvodiv& fx, int n = 2) { runTicks(fx, n, [](int) {}); }

    // Press on the first point, move through the others, release on the last, the audio
    // running between the reports.
    static void drag(QLZarOvodiv& fx, const std::vector<Point>& points)
    {
        for (const Point& p : points) {
            report(fx, true, p);
            ticks(fx);
        }
        report(fx, false, points.back());
        ticks(fx);
    }

    // A click on a pattern: the press writes nothing, the release writes the point.
    static void clickOn(QLZarOvodiv& fx, const Pattern& base, Point p)
    {
        report(fx, true, p);
        ticks(fx);
        EXPECT_EQ(pattern(fx), base) << "press";
        report(fx, false, p);
        ticks(fx);
        EXPECT_EQ(pattern(fx), drawnOver(base, {p})) << "release";
    }

    // A tempo change at the next block: the control tick runs the set-up again.
    static void changeTempo(QLZarOvodiv& fx, double bpm)
    {
        zaraudio::transport().info.tempo = bpm;
        ticks(fx);
        ASSERT_EQ(fx.systemInfo.bpm, bpm);
    }
    void changeRate(float rate)
    {
        AEffect* e = z->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
        ticks(*z);
    }

    // The stored state of an instance whose pattern is 0.05, 0.1, .., 0.8.
    std::vector<char> storedState()
    {
        auto a = make();
        for (int k = 0; k < 16; ++k)
            a->stepTable.setValue(k, 0.05f * (float)(k + 1));
        stored = pattern(*a);
        void* data = nullptr;
        const VstInt32 bytes = a->getChunk(&data);
        return std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + bytes);
    }
    Pattern stored;
};

TEST_F(ZarStepDrawTest, SetUpKeepsTheDefaultPattern)
{
    const Pattern fresh = pattern(*z);
    EXPECT_EQ(fresh[0], 0.878504f);
    zaraudio::play(120.0, 0.0);
    ticks(*z);
    for (float rate : {48000.0f, 96000.0f, 44100.0f})
        changeRate(rate);
    changeTempo(*z, 140.0);
    EXPECT_EQ(pattern(*z), fresh);
}

// The first press of a session, and the first press after a load or a random deal, write
// nothing: the point the editor held before is no drawing of this session.
TEST_F(ZarStepDrawTest, FirstPressWritesNothing)
{
    zaraudio::play(120.0, 0.0);
    ticks(*z);
    clickOn(*z, pattern(*z), {0.5f, 0.25f});

    // A state loaded after that drawing, then a sample-rate and a tempo change: the
    // loaded pattern stays, and the next drawing adds only its own point.
    std::vector<char> state = storedState();
    z->setChunk(state.data(), (VstInt32)state.size());
    ticks(*z);
    changeRate(48000.0f);
    changeTempo(*z, 137.0);
    EXPECT_EQ(pattern(*z), stored);
    clickOn(*z, stored, {0.1f, 0.5f});

    // The random trigger deals sixteen steps; a press after it keeps them.
    z->setParameter(17, 1.0f);
    ticks(*z);
    z->setParameter(17, 0.0f);
    ticks(*z);
    const Pattern dealt = pattern(*z);
    EXPECT_NE(dealt, drawnOver(stored, {{0.1f, 0.5f}}));
    clickOn(*z, dealt, {0.95f, 0.75f});
}

TEST_F(ZarStepDrawTest, ADrawingLeavesExactlyItsPoints)
{
    const std::vector<std::vector<Point>> drawings = {
        {{0.3f, 0.6f}},                                                // a click
        {{0.0f, 0.0f}, {0.2f, 0.1f}, {0.4f, 0.2f}, {0.6f, 0.3f}},      // steps 0, 3, 6, 9
        {{0.7f, 0.9f}, {0.72f, 0.4f}, {0.71f, 0.8f}},                  // one step, three heights
        {{1.0f, 1.0f}, {0.99f, 0.0f}, {0.5f, 0.5f}, {0.5f, 0.5f}},     // the edges; a repeat
    };
    zaraudio::play(120.0, 0.0);
    ticks(*z);
    Pattern expected = pattern(*z);
    for (size_t d = 0; d < drawings.size(); ++d) {
        drag(*z, drawings[d]);
        expected = drawnOver(expected, drawings[d]);
        EXPECT_EQ(pattern(*z), expected) << "drawing " << d;
    }
    // The set-up in the middle of a drag (a tempo change) writes nothing of its own, and
    // the drag goes on.
    report(*z, true, {0.25f, 0.125f});
    ticks(*z);
    changeTempo(*z, 90.0);
    report(*z, true, {0.35f, 0.375f});
    ticks(*z);
    report(*z, false, {0.35f, 0.375f});
    ticks(*z);
    EXPECT_EQ(pattern(*z), drawnOver(expected, {{0.25f, 0.125f}, {0.35f, 0.375f}}));
}

}  // namespace
