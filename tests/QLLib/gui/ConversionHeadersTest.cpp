// The saturating conversions have one home: code that uses both the DSP effects and
// the controls includes both headers and sees one definition.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "QLLib/effects/QLEffect.h"
#include "QLLib/gui/QLControlHelpers.h"

TEST(ConversionHeaders, BothHeadersShareOneSetOfConversions)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double x; int asInt; uint32_t asUnsigned; };
    const Case cases[] = {
        {0.0, 0, 0u},         {2.9, 2, 2u},           {-2.9, -2, 0u},
        {-0.5, 0, 0u},        {NAN, 0, 0u},           {inf, INT_MAX, UINT32_MAX},
        {-inf, INT_MIN, 0u},  {3e9, INT_MAX, 3000000000u}, {-3e9, INT_MIN, 0u},
        {5e9, INT_MAX, UINT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qlTruncInt(c.x), c.asInt) << c.x;
        EXPECT_EQ(qlTruncUnsigned(c.x), c.asUnsigned) << c.x;
    }
    EXPECT_EQ(qlTruncWrap(-1.5), 0xFFFFFFFFu);
}
