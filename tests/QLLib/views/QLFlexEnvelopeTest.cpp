// The breakpoint envelope: evaluation of the default curve, the slope mapping, point
// editing with its marker rules, grid snapping, whole-envelope edits and the chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/views/QLFlexEnvelope.h"
#include "tests/QLLib/models/ModelTestSupport.h"

namespace {

// Checks a breakpoint envelope by calling its methods directly and comparing points, markers and
// flags with worked values. GoogleTest builds a fresh fixture for each test, so each one starts
// from the default curve: positions 0, 800, 1600, 3000 with values 0, 1, 0.8, 0 and sustain
// markers on points 1 and 2. The time base is declared before the envelope because the envelope's
// initialiser uses it. Steps within a test build on each other, so their order matters.
struct Env : ::testing::Test {
    modeltest::TimeBase time;
    QLFlexEnvelope env{time.system};
    std::vector<float> values() const
    {
        std::vector<float> v;
        for (int i = 0; i < env.numPoints; ++i)
            v.push_back(env.points[i].value);
        return v;
    }
    std::vector<int> positions() const
    {
        std::vector<int> v;
        for (int i = 0; i < env.numPoints; ++i)
            v.push_back(env.points[i].position);
        return v;
    }
};

TEST_F(Env, DefaultCurveEvaluates)
{
    // Position 400 is halfway along a segment of slope 1000 rising from 0 to 1, which gives
    // (sqrt(1000) - 1) / 999, about 0.0307. From the last point on, the tolerance is zero: the
    // value there must be exactly 0.
    const struct {
        int x;
        float expected, tolerance;
    } cases[] = {{0, 0.0f, 1e-6f},   {400, 0.0307f, 1e-4f}, {700, 0.421f, 1e-3f},  {799, 0.991f, 1e-3f},
                 {800, 1.0f, 1e-5f}, {1200, 0.897f, 1e-3f}, {1600, 0.8f, 1e-5f},   {2000, 0.718f, 1e-3f},
                 {2999, 0.0015f, 1e-4f}, {3000, 0.0f, 0.0f}, {100000, 0.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(env.getValueByPosition(c.x), c.expected, c.tolerance) << c.x;
    EXPECT_EQ(env.getSize(), 3000);
    // Before the first point the envelope holds its first value.
    EXPECT_EQ(env.getValueByPosition(-50), 0.0f);
}

TEST_F(Env, SlopeMappingBothWays)
{
    // The rows from 0.5 up fit 1 / (4 (1 - r)^2): 0.75 gives 1 / 0.25 = 4 and 0.9 gives 1 / 0.04 =
    // 25. The tolerance scales with the slope, so r = 0 has to give exactly 0.
    const struct {
        float r, slope;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 0.000244140625f}, {0.5f, 1.0f}, {0.75f, 4.0f}, {0.9f, 25.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(QLFlexEnvelope::slopeFromRelative(c.r), c.slope, c.slope * 1e-5f) << c.r;
    EXPECT_NEAR(QLFlexEnvelope::slopeFromRelative(1.0f), 3.2e30f, 0.1e30f);
    // A relative slope of 0.5 maps to 1, where the curve formula would divide by slope - 1 = 0, so
    // the stored slope is moved just off 1. Reading it back therefore gives slightly more than
    // 0.5.
    env.setSlopeRelativ(2, 0.5f);
    EXPECT_EQ(env.points[2].slope, 1.00001f);
    EXPECT_NEAR(env.getSlopeRelativ(2), 0.5000025f, 1e-7f);
    env.setSlopeRelativ(2, 0.0f);
    EXPECT_EQ(env.points[2].slope, 0.00001f);
}

TEST_F(Env, EqualValuesAreNudgedAndLastValueIsPinned)
{
    // Point 1 is set first so that point 2 then meets an equal value before it and has to step up
    // by 0.000001.
    env.setValueRelativ(1, 0.8f);
    env.setValueRelativ(2, 0.8f);
    EXPECT_EQ(env.points[2].value, 0.8f + 0.000001f);
    // At the top of the range there is no room to step up, so point 2 goes down to 0.999999
    // instead.
    env.setValueRelativ(1, 1.0f);
    env.setValueRelativ(2, 1.0f);
    EXPECT_EQ(env.points[2].value, 0.999999f);
    env.setValueRelativ(3, 0.7f);
    EXPECT_EQ(env.points[3].value, 0.0f);
    env.flags |= kFlexEndCentre;
    env.setValueRelativ(3, 0.7f);
    EXPECT_EQ(env.points[3].value, 0.5f);
}

TEST_F(Env, InsertKeepsMarkersOnTheirPoints)
{
    // The new point takes index 2, so the end marker goes from 2 to 3 and stays on position 1600,
    // while the start marker below the insertion keeps its index.
    env.insertpoint(1200, 0.3f);
    EXPECT_EQ(positions(), (std::vector<int>{0, 800, 1200, 1600, 3000}));
    EXPECT_EQ(env.sustainStart, 1);
    EXPECT_EQ(env.sustainEnd, 3);
    EXPECT_EQ(env.points[2].slope, 1000.0f);
    // Three of these positions are already taken, 5000 lies past the last point and -4 before the
    // first; each is refused.
    for (int pos : {800, 0, 3000, 5000, -4})
        env.insertpoint(pos, 0.5f);
    EXPECT_EQ(env.numPoints, 5);
    // Fills downwards from 2999 through free positions. The loop ends only because each insert
    // succeeds.
    for (int i = 0; env.numPoints < 63; ++i)
        env.insertpoint(3000 - 1 - i, 0.2f);
    // Position 10 is free, so only the limit of 63 points can refuse it.
    env.insertpoint(10, 0.2f);
    EXPECT_EQ(env.numPoints, 63);
}

TEST_F(Env, RemoveFollowsTheMarkerRules)
{
    env.removepoint(1);  // the sustain start cannot go below 1
    env.removepoint(2);  // the sustain end is kept; only 4 points, so it stays
    env.removepoint(3);  // the last point while the sustain end is the one before it
    EXPECT_EQ(env.numPoints, 4);
    EXPECT_EQ(env.sustainEnd, 2);
    env.insertpoint(2000, 0.4f);  // 0 800 1600 2000 3000
    // Point 2 carries the end marker. Even with enough points it is not deleted; the marker moves
    // to the next point, and only a second call removes it.
    env.removepoint(2);
    EXPECT_EQ(env.numPoints, 5);
    EXPECT_EQ(env.sustainEnd, 3);
    env.removepoint(2);  // now an ordinary point: removed, the end marker moves down
    EXPECT_EQ(positions(), (std::vector<int>{0, 800, 2000, 3000}));
    EXPECT_EQ(env.sustainEnd, 2);
    // With the end marker still on point 2, removing the last point would be refused, as in the
    // third call above.
    env.sustainEnd = 1;
    env.sustainStart = -1;
    env.removepoint(3);  // last point: the new last point's value becomes 0
    EXPECT_EQ(positions(), (std::vector<int>{0, 800, 2000}));
    EXPECT_EQ(env.points[2].value, 0.0f);
    env.removepoint(2);  // three points: refused
    EXPECT_EQ(env.numPoints, 3);
}

TEST_F(Env, RemoveStopsAtThreePointsOrFewer)
{
    // A loaded record may hold fewer than three points; removal must not shrink it further.
    env.numPoints = 2;
    // Without markers, only the point count can be the reason for the refusal.
    env.sustainStart = env.sustainEnd = -1;
    env.removepoint(1);
    EXPECT_EQ(env.numPoints, 2);
}

TEST_F(Env, SetPositionWithAndWithoutSlideFix)
{
    env.setPosition(1, 1);  // previous + 1: does not move
    env.setPosition(2, 2999);  // next - 1: does not move
    env.setPosition(0, 500);
    EXPECT_EQ(positions(), (std::vector<int>{0, 800, 1600, 3000}));
    env.setPosition(3, 9000);  // the last point moves right freely
    env.setPosition(2, 2000);
    EXPECT_EQ(positions(), (std::vector<int>{0, 800, 2000, 9000}));
    // With this flag, moving point 1 by 200 carries each later point along by 200: 2000 becomes
    // 2200 and 9000 becomes 9200.
    env.flags |= kFlexSlideFix;
    env.setPosition(1, 1000);
    EXPECT_EQ(positions(), (std::vector<int>{0, 1000, 2200, 9200}));
}

TEST_F(Env, HitTestEdges)
{
    // The arguments are a position range and a value. In the second call the range ends on point
    // 2's own 1600 and point 1 is found, so the upper bound is exclusive.
    EXPECT_EQ(env.hitBP(800, 1700, 0.9f), 2);
    EXPECT_EQ(env.hitBP(799, 1600, 0.9f), 1);
    EXPECT_EQ(env.hitBP(100, 700, 0.5f), -1);
    env.points[2].value = 1.0f;
    EXPECT_EQ(env.hitBP(700, 1700, 1.0f), 2);  // equal distance: the later point
    // A slope handle sits midway between two points: 400, 1200 and 2300 here. Both bounds count,
    // and with two handles in range the lower index is returned.
    EXPECT_EQ(env.hitSlope(400, 400), 1);
    EXPECT_EQ(env.hitSlope(1200, 2300), 2);
    EXPECT_EQ(env.hitSlope(401, 1199), -1);
}

TEST_F(Env, GridSnapsOnlyWithABeatLength)
{
    env.flags |= kFlexSnap;
    env.insertpoint(1300, 0.5f);  // no beat length: nothing snaps
    EXPECT_EQ(env.points[2].position, 1300);
    env.quantize();
    EXPECT_EQ(env.points[2].position, 1300);
    EXPECT_EQ(env.checkposition(2, 5000.0f), 0.0f);
    float beat = 100.0f;  // grid step 400 at speed 1
    env.beatLength = &beat;
    // 1300 is nearer to 1200 than to 1600. The last point at 3000 is exactly midway between 2800
    // and 3200 and goes down.
    env.quantize();
    EXPECT_EQ(positions(), (std::vector<int>{0, 800, 1200, 1600, 2800}));
    // The result is the offset to the neighbouring grid line once the target is more than half a
    // step away from the point at 1200: 1401 is 201 away, while 1400 is exactly 200 and gives 0.
    EXPECT_EQ(env.checkposition(2, 1401.0f), 400.0f);
    EXPECT_EQ(env.checkposition(2, 999.0f), -400.0f);
    EXPECT_EQ(env.checkposition(2, 1400.0f), 0.0f);
    env.points[2].position = 1300;
    env.quantizeposition(2, 1700);
    EXPECT_EQ(env.points[2].position, 1600);
    beat = 0.1f;  // a grid step below one unit snaps nothing
    env.points[2].position = 1301;
    env.quantize();
    EXPECT_EQ(env.points[2].position, 1301);
}

TEST_F(Env, WholeEnvelopeEdits)
{
    // Each value v becomes 1 - v, except that the last point stays at 0.
    env.mirror();
    EXPECT_EQ(values(), (std::vector<float>{1.0f, 0.0f, 1.0f - 0.8f, 0.0f}));
    env.reset();
    // A factor above 1 adds 0.01 to each value instead of multiplying, with 1 as the ceiling.
    env.scalevalue(2.0f);
    EXPECT_EQ(values(), (std::vector<float>{0.01f, 1.0f, 0.8f + 0.01f, 0.01f}));
    env.reset();
    env.scalevalue(1.0f);
    EXPECT_EQ(values(), (std::vector<float>{0.0f, 1.0f, 0.8f, 0.0f}));
    env.insertpoint(2000, 0.4f);  // values 0 1 .8 .4 0
    // Only the inner values swap; both ends and all positions stay.
    env.backward();
    EXPECT_EQ(values(), (std::vector<float>{0.0f, 0.4f, 0.8f, 1.0f, 0.0f}));
    env.scaleposition(0.5f);
    EXPECT_EQ(positions(), (std::vector<int>{0, 400, 800, 1000, 1500}));
    // The factor is the new speed against the old speed 1; 1500 x 0.125 = 187.5 is cut to 187.
    env.resyncTo(0.125f);
    EXPECT_EQ(positions(), (std::vector<int>{0, 50, 100, 125, 187}));
    EXPECT_EQ(env.ready.load(), 1);
    std::srand(7);
    env.randomize();
    env.randomizeSlope();
    for (int i = 0; i < env.numPoints; ++i) {
        EXPECT_GE(env.points[i].value, 0.0f);
        EXPECT_LT(env.points[i].value, 1.0f);
    }
    EXPECT_EQ(env.points[4].value, 0.0f);
    EXPECT_EQ(env.points[4].slope, 10.2f);
}

TEST_F(Env, ChunkRoundTripAndRefusals)
{
    float beat = 250.0f;
    env.beatLength = &beat;
    env.insertpoint(2222, 0.25f);
    env.flags = 0x503;
    env.speed = 0.5f;
    // Saving into an unallocated chunk only advances its position, which measures the record: 6
    // header words and 3 per point. The second save, after allocating and rewinding, writes the
    // data.
    QLChunk c;
    env.savetochunk(c);
    EXPECT_EQ(c.position, 6u + 3u * 5u);
    c.allocate();
    c.position = 0;
    env.savetochunk(c);
    EXPECT_EQ(c.data[1], modeltest::bits(250.0f));

    modeltest::TimeBase other;
    QLFlexEnvelope back(other.system);
    c.position = 0;
    ASSERT_TRUE(back.loadfromchunk(c));
    EXPECT_EQ(back.numPoints, 5);
    EXPECT_EQ(back.flags, 0x503);
    EXPECT_EQ(back.speed, 0.5f);
    EXPECT_EQ(back.sustainEnd, 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back.points[i].position, env.points[i].position);
        EXPECT_EQ(back.points[i].value, env.points[i].value);
        // A point's stored words are its value, slope and position, so an equal curveFactor shows
        // that loading works it out again.
        EXPECT_EQ(back.points[i].curveFactor, env.points[i].curveFactor);
    }

    // Counts outside 1..64 and records shorter than their count leave the envelope alone.
    for (int count : {0, -1, 65, 0x7fffffff, 6}) {
        QLFlexEnvelope target(other.system);
        std::vector<uint32_t> words = {0x10, 0, modeltest::bits(1.0f), 1, 2, (uint32_t)count};
        // Five points follow the header, so a count of 6 needs 18 words where only 15 exist.
        for (int j = 0; j < 5 * 3; ++j)
            words.push_back(j % 3 == 2 ? (uint32_t)(j * 100) : modeltest::bits(0.5f));
        QLChunk bad;
        modeltest::wordsChunk(bad, words);
        EXPECT_FALSE(target.loadfromchunk(bad)) << count;
        // The default count and flags must survive, so the record has to be checked before
        // anything is copied.
        EXPECT_EQ(target.numPoints, 4) << count;
        EXPECT_EQ(target.flags, 0x1C4) << count;
    }
    QLChunk empty;
    EXPECT_FALSE(back.loadfromchunk(empty));
}

}  // namespace
