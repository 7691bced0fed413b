/*
 * Holds a resizable curve of float steps between minimum and maximum, with point edits,
 * whole-table passes and chunk storage. The array has one entry more than count, a mirror of step
 * 0 that lets interpolation run from the last step back to the first. The busy flag guards it:
 * setSize, randomize and similar passes raise it, and meanwhile the checked getters return 0 and
 * the checked setters drop the write. Relative writes map 0..1 onto the range and meet in
 * relativeWrite, which applies the repeat and integer rules.
 */
#include "QLLib/models/QLTable.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

// Points at the copied table itself, which it does not own: paste sees edits made after copy, and
// the destructor clears the pointer so that no dead table is read.
QLTable* copytable = nullptr;

namespace {

// The step a value moves by when a distinct-neighbour table would repeat it.
constexpr float kNudge = 0.0001f;

}  // namespace

QLTable::QLTable(QLSystemInfo& systemIn, int size) : system(&systemIn)
{
    classTag = 4;
    loopEnd = (float)size;
    setSize(size < 0 ? 0u : (unsigned)size, kQLTableReset);
    flags.fetch_or(kTableInterpolate | kTableLoopStrip | kTableStepGrid | kTableMouseEdit | kTablePlayPos);
}

QLTable::~QLTable()
{
    freeValues();
    if (copytable == this)
        copytable = nullptr;
}

void QLTable::raiseBusy() { flags.fetch_or(kTableBusy); }

// The caller must not hold kTableReading itself, or the loop would never end.
void QLTable::raiseBusyAndWaitForEditor()
{
    flags.fetch_or(kTableBusy);
    // An editor that raised its bit before seeing ours finishes its edit first.
    while (flags.load() & kTableReading)
        std::this_thread::yield();
}

void QLTable::clearBusy() { flags.fetch_and(~kTableBusy); }

void QLTable::freeValues()
{
    if (!values)
        return;
    // The memory manager must forget the array before it is deleted.
    if ((flags.load() & kTableRegistered) && system && system->memoryManager)
        system->memoryManager->removeResetMemory(values);
    delete[] values;
    values = nullptr;
}

void QLTable::dealloc()
{
    freeValues();
    count = 0;
}

void QLTable::setSize(unsigned n, QLTableCopyMode mode)
{
    // An unchanged count leaves the values alone, even with kQLTableReset.
    if (n == count)
        return;
    raiseBusyAndWaitForEditor();
    if (n == 0) {
        // The empty table stays busy, so every accessor refuses until it grows again.
        dealloc();
        return;
    }

    float* fresh = new float[(size_t)n + 1];
    if (mode == kQLTableKeep) {
        std::fill(fresh, fresh + n + 1, defaultValue);
        if (values)
            std::copy(values, values + std::min(count, n), fresh);
    } else if (mode == kQLTableResample && values && count > 0) {
        // The step is the new count over the old one, as the stored tables expect.
        const float step = (float)n / (float)count;
        // The cap keeps the read index at or below the old count, the mirror entry, which is the
        // last one allocated.
        const float last = (float)count;
        float p = std::min(step, last);
        fresh[0] = values[0];
        for (unsigned i = 1; i <= n; ++i) {
            fresh[i] = values[(unsigned)p];
            p = std::min(p + step, last);
        }
    } else {
        std::fill(fresh, fresh + n + 1, defaultValue);
    }

    if ((flags.load() & kTableRegistered) && system && system->memoryManager) {
        system->memoryManager->addResetMemory(fresh, (int)((n + 1) * sizeof(float)));
        if (values)
            system->memoryManager->removeResetMemory(values);
    }
    delete[] values;
    values = fresh;
    count = n;
    beats = (float)n * system->controlPeriod / system->samplesPerBeat;

    // Old values and defaultValue may lie outside the range, for instance when read has just
    // changed the limits, so all count + 1 entries are clamped.
    for (unsigned i = 0; i <= n; ++i) {
        if (values[i] > maximum)
            values[i] = maximum;
        else if (values[i] < minimum)
            values[i] = minimum;
    }
    clearBusy();
}

void QLTable::setBeats(float beatsIn, QLTableCopyMode mode)
{
    beats = beatsIn;
    // Fractions of a step are dropped: one beat of 22050 samples at a control period of 64 gives
    // 344.53, so 344 steps, and setSize then sets beats to about 0.9985. When the count does not
    // change, beats keeps the requested value.
    const float ticks = beatsIn * system->samplesPerBeat / system->controlPeriod;
    setSize((unsigned)(int)ticks, mode);
}

void QLTable::setBars(float bars, QLTableCopyMode mode) { setBeats(bars * 4.0f, mode); }

void QLTable::upShift(unsigned from, unsigned to)
{
    if (!values)
        return;
    const float step = (minimum == 0.0f && maximum == 1.0f) ? 0.05f : 1.0f;
    to = std::min(to, count);
    for (unsigned i = from; i < to; ++i)
        values[i] = std::min(values[i] + step, maximum);
}

void QLTable::downShift(unsigned from, unsigned to)
{
    if (!values)
        return;
    const float step = (minimum == 0.0f && maximum == 1.0f) ? 0.05f : 1.0f;
    to = std::min(to, count);
    for (unsigned i = from; i < to; ++i)
        values[i] = std::max(values[i] - step, minimum);
}

void QLTable::defaultize()
{
    if (!values)
        return;
    for (unsigned i = 0; i < count; ++i)
        setValue((int)i, defaultValue);
}

// x must be at least 0 and below count, so i + 1 is at most the mirror entry. In a table of 4 with
// 0.2 in the last step and 0.6 in step 0, x = 3.5 gives 0.4.
float QLTable::interpolatedAt(float x) const
{
    const unsigned i = (unsigned)x;
    return values[i] + (values[i + 1] - values[i]) * (x - (float)i);
}

float QLTable::relativeOf(float v) const
{
    // With a range of -12 to 12 a value of 6 gives 18 / 24 = 0.75.
    const float r = (v - minimum) / std::fabs(maximum - minimum);
    if (r > 1.0f)
        return 1.0f;
    if (r < 0.0f)
        return 0.0f;
    return r;
}

float QLTable::getValue(float x)
{
    if (!(flags.load() & kTableInterpolate)) {
        // Positions just below 0 truncate to step 0, as the table always has.
        const float t = std::trunc(x);
        if (!(t >= 0.0f) || t >= (float)count)
            return 0.0f;
        return getValue((unsigned)t);
    }
    // Written as a negation so that NaN is refused as well.
    if (!(x >= 0.0f) || x >= (float)count || isBusy())
        return 0.0f;
    readPosition = x;
    return interpolatedAt(x);
}

float QLTable::getValue(unsigned i)
{
    if (i >= count || isBusy())
        return 0.0f;
    // The getValue without an argument reads from this position again.
    readPosition = (float)i;
    return values[i];
}

float QLTable::getValue() const
{
    const float x = readPosition;
    if (!(x >= 0.0f) || x >= (float)count || isBusy())
        return 0.0f;
    return interpolatedAt(x);
}

void QLTable::setValue(int i, float v)
{
    if (i < 0 || (unsigned)i >= count || isBusy())
        return;
    if (flags.load() & kTableNoRepeat) {
        // Step 0 is compared with the last step because the table loops. With a maximum of 1,
        // repeating a 1 stores 0.9999, since a nudge upwards would leave the range.
        const float left = values[i == 0 ? count - 1 : (unsigned)i - 1];
        if (left == v)
            v = (v > maximum - kNudge) ? v - kNudge : v + kNudge;
    }
    values[i] = v;
    if (i == 0)
        values[count] = v;
}

void QLTable::setValue(float v)
{
    if (!values || writePosition < 0.0f)
        return;
    if (writePosition < (float)count && !isBusy())
        values[(unsigned)writePosition] = v;
    if (writePosition == 0.0f && !isBusy())
        values[count] = v;
}

void QLTable::setValueFloat(float v) { QLTable::setValue(v); }

void QLTable::setValueInteger(float v) { setValueFloat(std::trunc(v + 0.5f)); }

float QLTable::getValueRelative(float x) const
{
    if (!(x >= 0.0f) || x >= (float)count || isBusy())
        return 0.0f;
    if (!(flags.load() & kTableInterpolate))
        x = std::trunc(x);
    return relativeOf(interpolatedAt(x));
}

float QLTable::getValueRelative(unsigned i) const
{
    if (i >= count || isBusy())
        return 0.0f;
    return relativeOf(values[i]);
}

// Does not test the busy flag, because randomize and mutate write through it while they hold that
// flag up; setValueRelative tests it first.
void QLTable::relativeWrite(unsigned i, float r)
{
    if (i >= count)
        return;
    r = std::min(std::max(r, 0.0f), 1.0f);
    const float range = std::fabs(maximum - minimum);
    float v = minimum + r * range;
    const int f = flags.load();
    if (f & kTableNoRepeat) {
        const float left = values[i == 0 ? count - 1 : i - 1];
        if (left == v)
            v = v + kNudge;
    }
    if (f & kTableInteger) {
        // Equal bins over 0..1, one per whole number of the range.
        v = minimum + std::trunc(r * (range + 1.0f));
        // A range of 0 to 4 has five bins: 0.5 gives trunc(2.5) = 2, and 1 gives 5, which this
        // clamp brings back to 4.
        v = std::min(std::max(v, minimum), maximum);
    }
    values[i] = v;
    if (i == 0)
        values[count] = v;
}

void QLTable::setValueRelative(int i, float r)
{
    if (i < 0)
        return;
    setValueRelative((unsigned)i, r);
}

void QLTable::setValueRelative(unsigned i, float r)
{
    if (i >= count || isBusy())
        return;
    relativeWrite(i, r);
}

void QLTable::setValueRelative(float x, float r)
{
    if (!(x >= 0.0f) || x >= (float)count)
        return;
    setValueRelative((unsigned)x, r);
}

void QLTable::setIntegerMode(bool on)
{
    if (!on) {
        flags.fetch_and(~kTableInteger);
        return;
    }
    // Existing values are rounded, 2.5 to 3, before the flag goes up; on a busy table just the
    // flag changes.
    if (!isBusy() && values) {
        for (unsigned i = 0; i < count; ++i)
            values[i] = std::min(std::max(std::trunc(values[i] + 0.5f), minimum), maximum);
    }
    flags.fetch_or(kTableInteger);
}

void QLTable::copy() { copytable = this; }

void QLTable::paste()
{
    QLTable* source = copytable;
    if (!source || source == this || count == 0 || source->count != count)
        return;
    // Going through setValue keeps the mirror entry in step and applies the target's own repeat
    // rule.
    for (unsigned i = 0; i < count; ++i)
        setValue((int)i, source->getValue(i));
}

void QLTable::setLoopS(float s)
{
    if (s >= 0.0f && s <= (float)count)
        loopStart = s;
}

void QLTable::setLoopE(float e)
{
    // An end equal to count takes in the last step; anything outside, NaN included, leaves the old
    // end.
    if (e >= 0.0f && e <= (float)count)
        loopEnd = e;
}

void QLTable::leftShift(unsigned from, unsigned to)
{
    if (!values)
        return;
    const unsigned end = to ? to : count;
    if (end == 0)
        return;
    const float first = getValue(from);
    for (unsigned i = from; i + 1 < end; ++i)
        setValue((int)i, getValue(i + 1));
    setValue((int)(end - 1), first);
}

void QLTable::rightShift(unsigned from, unsigned to)
{
    if (!values)
        return;
    const unsigned end = to ? to : count;
    if (end == 0)
        return;
    const float last = getValue(end - 1);
    // Runs downwards so that each left neighbour is read before it is overwritten; upwards, one
    // value would fill the range.
    for (unsigned i = end - 1; i > from; --i)
        setValue((int)i, getValue(i - 1));
    setValue((int)from, last);
}

float QLTable::bulkReadRelative(unsigned i) { return i < count ? relativeOf(values[i]) : 0.0f; }

void QLTable::bulkWriteRelative(unsigned i, float r) { relativeWrite(i, r); }

void QLTable::randomize()
{
    if (!values)
        return;
    raiseBusy();
    const float s = system->randomizeLow;
    const float e = system->randomizeHigh;
    // With randomizeLow 0.8 and randomizeHigh 0.3 the width is 1 - 0.5 = 0.5; a draw of 0.6 gives
    // 1.1, which wraps to 0.1, inside the lower part of the window.
    float w = std::fabs(s - e);
    if (s > e)
        w = 1.0f - w;  // the window wraps past 1
    for (unsigned i = 0; i < count; ++i) {
        float v = s + w * QLLIB::getRandValue(0);
        if (v > 1.0f)
            v = v - 1.0f;
        bulkWriteRelative(i, v);
    }
    clearBusy();
}

void QLTable::mutate()
{
    if (!values)
        return;
    raiseBusy();
    for (unsigned i = 0; i < count; ++i) {
        const float r = bulkReadRelative(i);
        // A draw of 0.5 leaves the value and 0.75 adds 0.05 of the range; relativeWrite clamps
        // what goes past either end.
        bulkWriteRelative(i, r + (0.2f * QLLIB::getRandValue(0) - 0.1f));
    }
    clearBusy();
}

void QLTable::normalize()
{
    if (!values)
        return;
    raiseBusy();
    for (unsigned i = 0; i <= count; ++i) {
        if (values[i] > maximum)
            values[i] = maximum;
        else if (values[i] < minimum)
            values[i] = minimum;
    }
    clearBusy();
}

void QLTable::outofrangefix()
{
    if (!values)
        return;
    raiseBusy();
    // With a maximum of 1, normalize pulls a 3 down to 1, while here it becomes defaultValue.
    for (unsigned i = 0; i <= count; ++i)
        if (values[i] > maximum || values[i] < minimum)
            values[i] = defaultValue;
    clearBusy();
}

void QLTable::middlefilter(int from, int to)
{
    if (!values)
        return;
    const int start = std::max(from, 1);
    const int end = (int)std::min<int64_t>(to, (int64_t)count);
    // Works in place, so the left neighbour is already filtered: 0, 1, 0, 0 from step 1 on becomes
    // 0, 0.8, 0.08, 0.008. The last step's right neighbour is the mirror entry, here 0.
    for (int i = start; i < end; ++i)
        values[i] = 0.1f * values[i - 1] + 0.8f * values[i] + 0.1f * values[i + 1];
}

void QLTable::checkForRepeat()
{
    // Only the table's own count + 1 entries are checked and changed; nothing
    // is stored behind the mirror entry.
    if (!values || !(flags.load() & kTableNoRepeat))
        return;
    // Each entry meets its already adjusted left neighbour: three times 0.5 in a row becomes 0.5,
    // 0.5001, 0.5.
    for (unsigned i = 1; i <= count; ++i)
        if (values[i] == values[i - 1])
            values[i] = (values[i] > maximum - kNudge) ? values[i] - kNudge : values[i] + kNudge;
}

void QLTable::write(QLChunk& c)
{
    c.addFloat(defaultValue);
    c.addFloat(maximum);
    c.addFloat(minimum);
    c.addVal(kChunkMarker);
    c.addInt(kChunkVersion);
    c.addVal(count);
    // The mirror entry is not stored; read restores it when it sets step 0.
    for (unsigned i = 0; i < count; ++i)
        c.addFloat(values[i]);
}

int QLTable::read(QLChunk& c, bool skip)
{
    if (!skip) {
        raiseBusy();
        defaultValue = c.getFloat();
        maximum = c.getFloat();
        minimum = c.getFloat();
    } else {
        c.getFloat();
        c.getFloat();
        c.getFloat();
    }

    unsigned n = 0;
    bool absolute = false;
    unsigned w = 0;
    c.getVal(w);
    if (w == kChunkMarker) {
        const int version = c.getInt();
        c.getVal(n);
        absolute = version > 0;
    } else {
        n = w;  // the format before the marker: the count, then relative values
    }

    // A count the chunk cannot hold is damage: the table takes only the values
    // that are there, never an array sized by a stray word.
    const uint32_t held = c.wordsLeft();
    if (n > held) {
        n = held;
        c.failed = 1;
    }

    if (!skip) {
        setSize(n, kQLTableReset);
        // setSize returns early, with the flag still up, when the count is unchanged, and the
        // setters refuse a busy table, so the flag must come down before the fill.
        clearBusy();
    }
    for (unsigned i = 0; i < n; ++i) {
        const float v = c.getFloat();
        if (skip)
            continue;
        if (absolute)
            setValue((int)i, v);
        else
            setValueRelative(i, v);
    }
    return 1;
}

void QLTable::writeMorphChunk(QLChunk& c, QLMorphChunk& m)
{
    c.getFloat();
    c.getFloat();
    c.getFloat();
    c.getInt();
    for (unsigned i = 0; i < count; ++i)
        m.append(c.getFloat());
}

void QLTable::readMorphChunk(QLMorphChunk& m)
{
    // setValueRelative ignores entries beyond count, and steps beyond the size of m keep their
    // values.
    for (unsigned i = 0; i < m.size(); ++i)
        setValueRelative(i, m[i]);
}
