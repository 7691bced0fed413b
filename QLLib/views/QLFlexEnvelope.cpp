/*
 * Keeps a list of breakpoints in ascending position and derives the exponential curve between
 * neighbours. Most edits change value, slope or position and then run calcSlope() for one point or
 * calcinc() for the whole list, which limits the slope, snaps the position and rebuilds the curve
 * words. getValueByPosition() works from values, slopes and positions directly. Saving writes just
 * those three per point, so loading ends with calcinc().
 */
#include "QLLib/views/QLFlexEnvelope.h"

#include <cmath>
#include <cstdlib>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLConvert.h"

namespace {

// Just below 2: the relative slope 1.0 then gives a large but finite slope.
constexpr double kSlopeSpan = 1.999999999999999;
// Doubles between 1 and 2 lie 2^-52 apart; the check pins the decimal literal to one exact value.
static_assert(kSlopeSpan == 2.0 - 5.0 * 0x1p-52, "the slope span is the double just 5 steps below 2");

int32_t clampPosition(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int32_t)v);
}

// A and B of the segment from value p to value q with slope s: value = A + B * s^u.
void segmentWords(float p, float q, float s, float& a, float& b)
{
    // A and B solve A + B = p at u = 0 and A + B * s = q at u = 1. With p = 0, q = 1, s = 4, B is
    // 1/3 and A is -1/3, so the middle (u = 0.5) gives 1/3. A slope of exactly 1 would divide by
    // zero; calcSlope() keeps stored slopes off it.
    const float d = std::fabs(p - q);
    if (p < q) {
        a = q - d * s / (s - 1.0f);
        b = d / (s - 1.0f);
    } else {
        a = q + d * s / (s - 1.0f);
        b = -d / (s - 1.0f);
    }
}

float randomUnit()
{
    return (float)std::rand() * 4.656612873077393e-10f;  // 2^-31
}

}  // namespace

QLFlexEnvelope::QLFlexEnvelope(QLSystemInfo& info) : systemInfo(info)
{
    // reset() sets value, slope and position, and calcSlope() skips point 0 and the unused slots,
    // so their curve words get defined values here.
    for (QLFlexPoint& p : points)
        p = QLFlexPoint{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0};
    reset();
}

QLFlexEnvelope::~QLFlexEnvelope() = default;

void QLFlexEnvelope::reset()
{
    for (QLFlexPoint& p : points) {
        p.value = 0.5f;
        p.slope = 0.6f;
        p.position = 0;
    }
    numPoints = 4;
    sustainStart = 1;
    sustainEnd = 2;
    ready.store(1);
    static const struct {
        int32_t position;
        float value, slope;
    } defaults[4] = {{0, 0.0f, 0.0f}, {800, 1.0f, 1000.0f}, {1600, 0.8f, 0.9f}, {3000, 0.0f, 10.2f}};
    for (int i = 0; i < 4; ++i) {
        points[i].position = defaults[i].position;
        points[i].value = defaults[i].value;
        points[i].slope = defaults[i].slope;
    }
    calcinc();
}

int QLFlexEnvelope::getSize() const
{
    return numPoints > 0 ? points[numPoints - 1].position : 0;
}

float QLFlexEnvelope::getValueRelativ(int i) const
{
    return (i >= 0 && i < kMaxPoints) ? points[i].value : 0.0f;
}

void QLFlexEnvelope::setValueRelativ(int i, float v)
{
    if (i < 0 || i >= numPoints)
        return;
    // The last point ignores v and takes the pinned end value, 0 or 0.5.
    points[i].value = (i == numPoints - 1) ? pinnedEndValue() : v;
    calcSlope(i);
}

float QLFlexEnvelope::slopeFromRelative(float r)
{
    // The two halves meet at slope 1. Below, 0.25 gives 0.5^12, about 0.000244; above, 0.75 gives
    // f = 0.5 and slope 4; 1.0 gives about 3.2e30, which still fits a float.
    if (r < 0.5f)
        return (float)std::pow((double)(2.0f * r), 12.0);
    const float f = (float)(1.0 - ((double)r - 0.5) * kSlopeSpan);
    return 1.0f / (f * f);
}

float QLFlexEnvelope::relativeFromSlope(float s)
{
    // Inverse of slopeFromRelative(): the exponent is 1/12, and slope 4 comes back as 1.5 - (0.5 /
    // 2 + 0.5) = 0.75.
    if (s < 1.0f)
        return (float)(0.5 * std::pow((double)s, (double)0.083333336f));
    return (float)(1.5 - (std::sqrt(1.0 / (double)s) / kSlopeSpan + 0.5));
}

float QLFlexEnvelope::getSlopeRelativ(int i) const
{
    return (i >= 0 && i < kMaxPoints) ? relativeFromSlope(points[i].slope) : 0.5f;
}

void QLFlexEnvelope::setSlopeRelativ(int i, float r)
{
    if (i < 0 || i >= numPoints)
        return;
    points[i].slope = slopeFromRelative(r);
    calcSlope(i);
}

void QLFlexEnvelope::setBreakPoint(int i, int pos, float value, float slope)
{
    if (i < 0 || i >= numPoints)
        return;
    points[i].slope = slope;
    points[i].position = pos;
    points[i].value = value;
    calcSlope(i);
}

float QLFlexEnvelope::gridStep() const
{
    if (!beatLength)
        return 0.0f;
    const float g = 4.0f * *beatLength * speed;
    return g >= 1.0f ? g : 0.0f;  // also NaN
}

int32_t QLFlexEnvelope::snapDown(int i) const
{
    // Callers have checked gridStep() first, so the beat length exists and g is at least 1.
    const float b4 = 4.0f * *beatLength;
    const float g = b4 * speed;
    const int64_t position = points[i].position;
    const int k = qlTruncInt((float)position / g);
    const int64_t lo = qlTruncInt(speed * (b4 * (float)k));
    const int64_t hi = qlTruncInt(speed * (b4 * (float)((int64_t)k + 1)));
    // Normally rounds down: with g = 250, position 800 goes to 750. The test against hi keeps a
    // snapped position where it is: with g = 2.5 the second grid position is stored as 2, whose k
    // is 0, and without the test it would fall back to 0. The next lines stop a point from
    // snapping to before its predecessor.
    int64_t snapped = (hi - position > 0) ? lo : hi;
    if (i > 0 && snapped < points[i - 1].position)
        snapped = points[i - 1].position;
    return clampPosition(snapped);
}

void QLFlexEnvelope::calcSlope(int i)
{
    if (i <= 0 || i >= numPoints)
        return;
    QLFlexPoint& p = points[i];
    // Slope 1 would make segmentWords() divide by zero, and slope 0 would make the curve factor 0,
    // so both are moved slightly away.
    if (p.slope >= 1.0f && p.slope < 1.00001f)
        p.slope = 1.00001f;
    else if (p.slope < 0.00001f)
        p.slope = 0.00001f;
    if (snapping())
        p.position = snapDown(i);
    const QLFlexPoint& prev = points[i - 1];
    // Neighbours with equal values are set a millionth apart, downwards at 1.0 so that the value
    // stays in range.
    if (p.value == prev.value)
        p.value = (p.value == 1.0f) ? 0.999999f : p.value + 0.000001f;
    segmentWords(prev.value, p.value, p.slope, p.curveOffset, p.curveScale);
    // Taken after snapping, because the factor depends on the final length: slope 4 over 2 units
    // gives 2 per unit, and 2 * 2 reaches 4 at the end.
    const int64_t length = (int64_t)p.position - prev.position;
    // A segment that snapping left without length is never evaluated.
    p.curveFactor = length > 0 ? (float)std::pow((double)p.slope, (double)(1.0f / (float)length)) : 1.0f;
}

void QLFlexEnvelope::calcinc()
{
    // Ascending order matters: a point is snapped and compared against a predecessor that is
    // already final.
    for (int i = 0; i < numPoints; ++i)
        calcSlope(i);
}

float QLFlexEnvelope::getValueByPosition(int x) const
{
    if (numPoints <= 0)
        return 0.0f;
    // Before the first point the envelope holds its first value.
    if (x < points[0].position)
        return points[0].value;
    int k = 1;
    while (k < numPoints && points[k].position <= x)
        ++k;
    // At or after the last point the result is 0, whatever value that point holds.
    if (k >= numPoints)
        return 0.0f;
    const QLFlexPoint& p = points[k - 1];
    const QLFlexPoint& q = points[k];
    // points[k - 1] lies at or before x and q after it, so the length is at least 1.
    const float u = (float)((int64_t)x - p.position) / (float)((int64_t)q.position - p.position);
    // Recomputed here, so the result does not depend on the stored curve words being current.
    float a, b;
    segmentWords(p.value, q.value, q.slope, a, b);
    return (float)((double)a + (double)b * std::pow((double)q.slope, (double)u));
}

void QLFlexEnvelope::setPosition(int i, int pos)
{
    if (i <= 0 || i >= numPoints)
        return;
    const int64_t x = pos;
    // At least two units must separate the points: after a neighbour at 800 the lowest accepted
    // position is 802.
    const bool clearOfPrevious = x > (int64_t)points[i - 1].position + 1;
    if (!(flags & kFlexSlideFix)) {
        const bool last = i == numPoints - 1;
        if (clearOfPrevious && (last || x < (int64_t)points[i + 1].position - 1))
            points[i].position = pos;
        calcSlope(i);
        calcSlope(i + 1);
        return;
    }
    if (!clearOfPrevious)
        return;
    // In slide mode the later points move along and keep their distances: taking 800 to 900 in
    // 800, 1600, 3000 gives 900, 1700, 3100. Hence only the previous neighbour limits the move.
    const int64_t delta = x - points[i].position;
    for (int j = i; j < numPoints; ++j)
        points[j].position = clampPosition(points[j].position + delta);
    calcinc();
}

void QLFlexEnvelope::insertpoint(int pos, float value)
{
    if (numPoints >= kMaxEditPoints || numPoints < 1)
        return;
    if (snapping()) {
        const float b4 = 4.0f * *beatLength;
        const int k = qlTruncInt((float)pos / (b4 * speed));
        pos = qlTruncInt(speed * (b4 * (float)k));
    }
    // Finds the segment strictly around pos. A position on an existing point, before the first or
    // after the last one inserts nothing.
    int k = 1;
    while (k < numPoints && !(points[k - 1].position < pos && pos < points[k].position))
        ++k;
    if (k >= numPoints)
        return;
    for (int j = numPoints; j > k; --j)
        points[j] = points[j - 1];
    ++numPoints;
    // Markers are loaded as stored: one at the largest index names no point and has no
    // index above it to move to, so it stays.
    if (sustainStart >= k && sustainStart < INT32_MAX)
        ++sustainStart;
    if (sustainEnd >= k && sustainEnd < INT32_MAX)
        ++sustainEnd;
    points[k].position = pos;
    points[k].value = value;
    points[k].slope = points[k - 1].slope;
    calcinc();
}

void QLFlexEnvelope::removepoint(int i)
{
    // Fewer than three points would leave no segment to edit (a loaded record may hold fewer).
    if (numPoints <= kMinEditPoints || i < 0 || i >= numPoints)
        return;
    // The sustain start marker falls back to the point before; at index 0 or 1 the removal is
    // refused instead.
    if (i == sustainStart) {
        if (i <= 1)
            return;
        sustainStart = i - 1;
    }
    if (i == sustainEnd) {
        if (i < numPoints - 2)
            sustainEnd = i + 1;
        return;
    }
    if (i == numPoints - 1) {
        if (sustainEnd == i - 1)
            return;
        points[i - 1].value = 0.0f;
    }
    --numPoints;
    for (int j = i; j < numPoints; ++j)
        points[j] = points[j + 1];
    if (sustainEnd > i)
        --sustainEnd;
    if (sustainStart > i)
        --sustainStart;
    calcinc();
}

int QLFlexEnvelope::hitBP(int from, int to, float value) const
{
    // The bounds are exclusive. Among points inside them the nearest value wins, and on a tie the
    // later point.
    int hit = -1;
    float best = 0.0f;
    for (int i = 0; i < numPoints; ++i) {
        if (!(points[i].position > from && points[i].position < to))
            continue;
        const float distance = std::fabs(points[i].value - value);
        if (hit < 0 || distance <= best) {
            hit = i;
            best = distance;
        }
    }
    return hit;
}

int QLFlexEnvelope::hitSlope(int from, int to) const
{
    for (int i = 1; i < numPoints; ++i) {
        // The handle of a segment is its middle, 1200 between 800 and 1600. The result is the
        // index of the point that ends the segment, since that point holds the slope.
        const int64_t p = points[i - 1].position;
        const int64_t middle = p + ((int64_t)points[i].position - p) / 2;
        if (middle >= from && middle <= to)
            return i;
    }
    return -1;
}

void QLFlexEnvelope::quantize()
{
    if (gridStep() <= 0.0f)
        return;
    // Works whether or not kFlexSnap is set.
    for (int i = 1; i < numPoints; ++i)
        points[i].position = snapDown(i);
    calcinc();
}

void QLFlexEnvelope::quantizeposition(int i, int x)
{
    if (i <= 0 || i >= numPoints || gridStep() <= 0.0f)
        return;
    const float b4 = 4.0f * *beatLength;
    const int k = qlTruncInt((float)points[i].position / (b4 * speed));
    const int64_t lo = qlTruncInt(speed * (b4 * (float)k));
    const int64_t hi = qlTruncInt(speed * (b4 * (float)((int64_t)k + 1)));
    // The stored position picks the grid cell and x picks its side: at position 800 and step 250,
    // x = 990 gives 750 and x = 1000 gives 1000.
    int64_t snapped = (hi - x > 0) ? lo : hi;
    if (snapped < points[i - 1].position)
        snapped = points[i - 1].position;
    points[i].position = clampPosition(snapped);
}

float QLFlexEnvelope::checkposition(int i, float x) const
{
    const float g = gridStep();
    if (g <= 0.0f || i < 0 || i >= numPoints)
        return 0.0f;
    // Tells which way x has left the point by more than half a step: at position 750 and step 250,
    // 880 gives 250, 600 gives -250 and 875 gives 0.
    const double position = points[i].position;
    if ((double)x > position + 0.5 * (double)g)
        return g;
    if ((double)x < position - 0.5 * (double)g)
        return -g;
    return 0.0f;
}

void QLFlexEnvelope::mirror()
{
    ready.store(0);
    // The last point is left out because its value is pinned: 0, 1, 0.8, 0 becomes 1, 0, 0.2, 0.
    for (int i = 0; i < numPoints - 1; ++i)
        points[i].value = 1.0f - points[i].value;
    calcinc();
    ready.store(1);
}

void QLFlexEnvelope::backward()
{
    ready.store(0);
    // Points 1 .. n-2: the first point starts the envelope and the last one's value is pinned.
    for (int a = 1, b = numPoints - 2; a < b; ++a, --b) {
        // Values trade places; positions and slopes stay with their index.
        const float v = points[a].value;
        points[a].value = points[b].value;
        points[b].value = v;
    }
    calcinc();
    ready.store(1);
}

void QLFlexEnvelope::randomize()
{
    for (int i = 0; i < numPoints - 1; ++i)
        points[i].value = randomUnit();
}

void QLFlexEnvelope::randomizeSlope()
{
    for (int i = 1; i < numPoints - 1; ++i) {
        points[i].slope = slopeFromRelative(randomUnit());
        calcSlope(i);
    }
}

void QLFlexEnvelope::resyncTo(float newSpeed)
{
    ready.store(0);
    const float oldSpeed = speed;
    speed = newSpeed;
    // A speed of 0 (only a loaded record can hold one) gives no ratio: positions stay.
    if (oldSpeed != 0.0f) {
        // Positions scale with the speed, so going from 1 to 0.5 takes 800 to 400. The new speed
        // is already set, so calcinc() snaps to the new grid.
        const float ratio = newSpeed / oldSpeed;
        for (int i = 1; i < numPoints; ++i)
            points[i].position = qlTruncInt((float)points[i].position * ratio);
    }
    calcinc();
    ready.store(1);
}

void QLFlexEnvelope::normalize()
{
    for (QLFlexPoint& p : points)
        p.value = p.value < 0.0f ? 0.0f : (p.value > 1.0f ? 1.0f : p.value);
}

void QLFlexEnvelope::scalevalue(float f)
{
    // The factor acts as a command, not a multiplier: 2 adds 0.01, 0.5 subtracts 0.01, and other
    // factors just clamp the values.
    const float step = f == 2.0f ? 0.01f : (f == 0.5f ? -0.01f : 0.0f);
    if (step != 0.0f)
        for (int i = 0; i < numPoints; ++i)
            points[i].value += step;
    normalize();
    calcinc();
}

void QLFlexEnvelope::scaleposition(float f)
{
    ready.store(0);
    for (int i = 1; i < numPoints; ++i)
        points[i].position = qlTruncInt((float)points[i].position * f);
    calcinc();
    ready.store(1);
}

void QLFlexEnvelope::savetochunk(QLChunk& chunk) const
{
    // Six header words and three per point, 18 words for four points. loadfromchunk() reads them
    // in this order, so both must change together.
    chunk.addInt(flags);
    chunk.addFloat(beatLength ? *beatLength : 0.0f);
    chunk.addFloat(speed);
    chunk.addInt(sustainStart);
    chunk.addInt(sustainEnd);
    chunk.addInt(numPoints);
    for (int j = 0; j < numPoints; ++j) {
        chunk.addFloat(points[j].value);
        chunk.addFloat(points[j].slope);
        chunk.addInt(points[j].position);
    }
}

bool QLFlexEnvelope::loadfromchunk(QLChunk& chunk)
{
    if (chunk.wordsLeft() < 6)
        return false;
    const int32_t newFlags = chunk.getInt();
    chunk.getFloat();  // the beat length stays the owner's
    const float newSpeed = chunk.getFloat();
    const int32_t newStart = chunk.getInt();
    const int32_t newEnd = chunk.getInt();
    const int32_t count = chunk.getInt();
    // Checked before a member is written, so a refused record changes nothing here. The range test
    // comes first, which keeps 3 * count from overflowing.
    if (count < 1 || count > kMaxPoints || chunk.wordsLeft() < 3u * (uint32_t)count)
        return false;
    flags = newFlags;
    speed = newSpeed;
    sustainStart = newStart;
    sustainEnd = newEnd;
    numPoints = count;
    for (int j = 0; j < count; ++j) {
        points[j].value = chunk.getFloat();
        points[j].slope = chunk.getFloat();
        points[j].position = chunk.getInt();
    }
    calcinc();
    return true;
}
