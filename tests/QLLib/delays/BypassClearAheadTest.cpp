// The double and level delays clear their lines ahead of the write position while they
// are silent (mix 0), so that the wet path starts again from silence: a call that crosses
// a line's end wraps to its start and writes no slot past the line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/RecoveryJudge.h"

namespace bypassclearahead {

struct Lines {
    QLDSPBuffer* l;
    QLDSPBuffer* r;
    unsigned int* writePos;
    unsigned int length;
};

struct Row {
    const char* name;
    std::function<QLEffect*(QLSystemInfo&)> make;
    std::function<Lines(QLEffect&)> lines;
    std::vector<fxtest::Setting> silent;  // the values that make it silent
};

// The slots of both lines from `from` up to their capacity hold NaN; the line's own slots
// a marker, so that what the clear wrote (and where) can be read back.
void markLines(const Lines& x, float marker)
{
    for (QLDSPBuffer* b : {x.l, x.r}) {
        for (unsigned int i = 0; i < x.length; ++i)
            b->getData()[i] = marker;
        delaytest::guardTail(*b, x.length);
    }
}

TEST(DelayBypassClearAhead, ACallAcrossTheLineEndWrapsAndWritesNoSlotPastIt)
{
    const Row rows[] = {
        {"DoubleDelay", [](QLSystemInfo& i) { return new QLDoubleDelay(1, i, nullptr); },
         [](QLEffect& e) {
             auto& d = static_cast<QLDoubleDelay&>(e);
             // The line fills its whole block at this rate: room for guard slots after it.
             d.lineL.setSize(d.lineLength + 64);
             d.lineR.setSize(d.lineLength + 64);
             return Lines{&d.lineL, &d.lineR, &d.writePos, d.lineLength};
         },
         {{-1, 0.0f}}},
        {"LevelDelay", [](QLSystemInfo& i) { return new QLLevelDelay(1, i, nullptr); },
         [](QLEffect& e) {
             // Its block holds six beats, the line four and a little.
             auto& d = static_cast<QLLevelDelay&>(e);
             return Lines{&d.lineL, &d.lineR, &d.writePos, d.lineLength};
         },
         {{-1, 0.0f}, {4, 1.0f}}},
    };
    const float marker = 0.25f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fxtest::TimeBase tb;
        std::unique_ptr<QLEffect> fx(row.make(tb.info));
        fx->prepare();
        for (const fxtest::Setting& s : row.silent)
            fxtest::apply(*fx, s);
        std::vector<float> l(8192), r(8192);
        // A few periods for the mix to reach 0.
        for (int k = 0; k < 8; ++k) {
            fx->clock();
            fx->blockprocess(l.data(), r.data(), 16);
        }
        const Lines x = row.lines(*fx);
        ASSERT_GT(x.l->getCapacity(), x.length);
        markLines(x, marker);
        const unsigned int n = x.length, w0 = *x.writePos;
        // Odd lengths, the first of them odd too, until one call crosses the line's end.
        unsigned int done = 0;
        const int lengths[] = {4099, 1, 4097, 7, 17};
        for (int c = 0; done < n - w0 + 4096; ++c) {
            const int frames = lengths[c % 5];
            fx->clock();
            fx->blockprocess(l.data(), r.data(), frames);
            done += (unsigned int)frames;
        }
        EXPECT_EQ(delaytest::tailWrites(*x.l, n) + delaytest::tailWrites(*x.r, n), 0) << "slots written past the line";
        EXPECT_EQ(*x.writePos, (w0 + done) % n);
        // Every slot of the line the calls passed is cleared, the rest keeps its marker.
        int wrong = 0;
        for (unsigned int i = 0; i < n; ++i) {
            const bool passed = (i + n - w0) % n < done;
            for (QLDSPBuffer* b : {x.l, x.r})
                wrong += b->getData()[i] != (passed ? 0.0f : marker);
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace bypassclearahead
