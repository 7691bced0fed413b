// The value conversions between control values and parameter values, and the MIDI double
// buffer on its own: capacity, hand-over, an append under way, and appends from other
// threads during hand-overs.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <limits>
#include <thread>
#include <vector>

#include "host/rtas/QLRTASEventDoubleBuffer.h"
#include "host/rtas/QLRTASWrapperProcess.h"

namespace {

// Runs plain checks without a fixture: pure functions that map the signed 32-bit control range
// onto floating-point ranges and back, then a buffer with two halves that collects three-byte
// messages. message() derives the bytes from a running number and append() writes them, so a test
// can recompute what a handed-over event must hold. An append counts as under way for as long as
// its Writer lives, and handOver() then returns null. The threaded case compares totals only after
// both producers are joined and the buffer is drained.
TEST(AdapterConversions, ControlToParameterValue)
{
    // The expected value is (control + 2^31) / 2^32 in single precision: -1073741824 gives 2^30 /
    // 2^32 = 0.25, and 1000 gives 0.5 plus about 2.33e-7, whose nearest float is 0.50000023841858.
    struct Case {
        long control;
        float value;
    } cases[] = {
        {INT32_MIN, 0.0f},
        {0, 0.5f},
        {INT32_MAX, 1.0f},  // 2^31 - 1 becomes 2^31 in single precision
        {1000, 0.5000002384185791f},
        {-1073741824, 0.25f},
        {INT32_MIN + 64, 0.0f},  // rounds to the minimum in single precision
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertToVSTValue(c.control), c.value) << c.control;
    // Floats just inside -2^31 are 128 apart. An offset of 64 is a tie that goes to the minimum,
    // while 65 is past the middle and becomes 128, so the result is above zero.
    EXPECT_GT(ConvertToVSTValue(INT32_MIN + 65), 0.0f);
}

TEST(AdapterConversions, ParameterToControlValue)
{
    struct Case {
        float value;
        long control;
    } cases[] = {
        {0.0f, INT32_MIN}, {0.5f, 0},          {1.0f, INT32_MAX}, {1.5f, INT32_MAX},
        {-0.1f, INT32_MIN}, {0.25f, -1073741824},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertToDigiValue(c.value), c.control) << c.value;
    // NaN fails ordinary range comparisons, and casting it to an integer is undefined in C++, so
    // it needs a fixed result of its own.
    EXPECT_EQ(ConvertToDigiValue(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(ConvertToDigiValue(std::numeric_limits<float>::infinity()), INT32_MAX);
}

TEST(AdapterConversions, LinearRanges)
{
    EXPECT_EQ(LongToDoubleLinear(INT32_MIN, -10.0, 30.0), -10.0);
    EXPECT_EQ(LongToDoubleLinear(INT32_MAX, -10.0, 30.0), 30.0);
    EXPECT_EQ(LongToFloatLinear(0, 20.0f, 40.0f), 30.0f);
    EXPECT_EQ(FloatToLongLinear(20.0f, 20.0f, 40.0f), INT32_MIN);
    EXPECT_EQ(FloatToLongLinear(40.0f, 20.0f, 40.0f), INT32_MAX);
    EXPECT_EQ(FloatToLongLinear(99.0f, 20.0f, 40.0f), INT32_MAX);  // clamped into the range
    EXPECT_EQ(DoubleToLongLinear(30.0, 20.0, 40.0), 0);
    // The first end maps to the minimum even when it is the larger one: 50 is clamped to 40, the
    // first end, and -5 below is clamped to 20, the second.
    EXPECT_EQ(DoubleToLongLinear(50.0, 40.0, 20.0), INT32_MIN);  // ends in either order
    EXPECT_EQ(DoubleToLongLinear(-5.0, 40.0, 20.0), INT32_MAX);
    // With both ends at 3 the width is zero, so a plain division by it would give no usable
    // position.
    EXPECT_EQ(FloatToLongLinear(1.0f, 3.0f, 3.0f), INT32_MIN);   // an empty range
}

// Spreads a number over a note-on message so that it can be rebuilt: 300 becomes 0x9C, 44, 2, and
// 44 + 2 * 128 is 300 again. Numbers 16384 apart give the same bytes.
void message(unsigned char* m, int i)
{
    m[0] = static_cast<unsigned char>(0x90 | (i & 0x0f));
    m[1] = static_cast<unsigned char>(i & 0x7f);
    m[2] = static_cast<unsigned char>((i >> 7) & 0x7f);
}

int append(QLRTASEventDoubleBuffer& buffer, int first, int count)
{
    int kept = 0;
    for (int i = first; i < first + count; ++i) {
        unsigned char m[3];
        message(m, i);
        // Made anew for each message, so the append ends with the iteration and a hand-over can
        // come between two messages.
        QLRTASEventDoubleBuffer::Writer writer(buffer);
        kept += writer.put(m) ? 1 : 0;
    }
    return kept;
}

TEST(AdapterMidiBuffer, KeepsTheFirst256OfABlock)
{
    QLRTASEventDoubleBuffer buffer;
    EXPECT_EQ(buffer.handOver(), nullptr);  // nothing collected: nothing handed over
    EXPECT_EQ(append(buffer, 0, 300), 256);
    VstEvents* list = buffer.handOver();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->numEvents, 256);
    for (int i = 0; i < 256; ++i) {
        const auto* e = static_cast<const VstMidiEvent*>(list->events[i]);
        unsigned char m[3];
        message(m, i);
        EXPECT_EQ(e->type, kVstMidiType);
        EXPECT_EQ(e->byteSize, static_cast<VstInt32>(sizeof(VstMidiEvent)));
        EXPECT_EQ(e->flags, kVstMidiEventIsRealtime);
        EXPECT_EQ(e->deltaFrames, 0);
        EXPECT_EQ(e->midiData[0], m[0]);
        EXPECT_EQ(e->midiData[1], m[1]);
        EXPECT_EQ(e->midiData[2], m[2]);
        EXPECT_EQ(e->midiData[3], 0);
    }
    // The other half is empty, and the handed-over half starts again from 0.
    EXPECT_EQ(buffer.handOver(), nullptr);
    EXPECT_EQ(append(buffer, 0, 3), 3);
    ASSERT_NE(list = buffer.handOver(), nullptr);
    EXPECT_EQ(list->numEvents, 3);
}

TEST(AdapterMidiBuffer, AnAppendUnderWayPostponesTheHandOver)
{
    QLRTASEventDoubleBuffer buffer;
    append(buffer, 0, 2);
    {
        QLRTASEventDoubleBuffer::Writer writer(buffer);
        unsigned char m[3];
        message(m, 2);
        writer.put(m);
        EXPECT_TRUE(buffer.midiWriting());
        const int index = buffer.writeIndex();
        // The writer is still alive here, so the halves must not swap under it; the three messages
        // so far stay put and the next two join them.
        EXPECT_EQ(buffer.handOver(), nullptr);
        EXPECT_EQ(buffer.writeIndex(), index);
    }
    append(buffer, 3, 2);
    VstEvents* list = buffer.handOver();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->numEvents, 5);  // both periods together
}

TEST(AdapterMidiBuffer, AppendsFromOtherThreadsAreNeitherLostNorTorn)
{
    QLRTASEventDoubleBuffer buffer;
    constexpr int kPerThread = 20000;
    std::atomic<int> kept{0};
    std::atomic<int> running{2};
    auto producer = [&](int base) {
        for (int i = 0; i < kPerThread; ++i) {
            // Counts accepted messages only, so the final comparison holds even if a half fills up
            // before it is drained.
            kept.fetch_add(append(buffer, base + i, 1));
            if (i % 64 == 0) std::this_thread::yield();
        }
        running.fetch_sub(1);
    };
    std::thread a(producer, 0), b(producer, 1 << 13);
    long received = 0;
    bool torn = false;
    auto drain = [&] {
        if (VstEvents* list = buffer.handOver()) {
            for (int i = 0; i < list->numEvents; ++i) {
                const auto* e = static_cast<const VstMidiEvent*>(list->events[i]);
                const int n = e->midiData[1] | e->midiData[2] << 7;
                // The status byte repeats the low four bits of the number, so bytes mixed from two
                // messages can show up as a mismatch.
                torn = torn || e->midiData[0] != (0x90 | (n & 0x0f)) || e->deltaFrames != 0;
            }
            received += list->numEvents;
        }
    };
    while (running.load() > 0) drain();
    a.join();
    b.join();
    // One call hands over at most one half, so two calls cover both.
    drain();
    drain();
    EXPECT_FALSE(torn);
    EXPECT_EQ(received, kept.load());
    EXPECT_GT(received, 0);
}

}  // namespace
