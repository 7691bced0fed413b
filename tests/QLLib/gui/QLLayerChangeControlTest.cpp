// The layer change zone rewrites a range of the shared layer mask on enter and exit.
#include "QLLib/gui/QLLayerChangeControl.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

class LayerChange : public Fixture {};

TEST_F(LayerChange, EnterAndExitWriteTheirPatterns)
{
    uint32_t mask[4] = {0xFFFFFFC1u, 0u, 0u, 0x80000000u};
    const uint32_t patterns[8] = {0x28u, 0, 0, 0, 0x10u, 0, 0, 0};  // enter: 3 and 5; exit: 4
    auto* zone = add(new QLLayerChangeControl(CRect(0, 0, 10, 10), nullptr, 0, frame));
    zone->layerMask = mask;
    zone->layer = 0;
    zone->layerPatterns = patterns;
    zone->firstLayer = 3;
    zone->lastLayer = 5;
    CPoint p;
    zone->onMouseEntered(p, 0);
    EXPECT_EQ(mask[0], 0xFFFFFFC1u);  // not enabled yet
    zone->layerChangeEnabled = 1;
    zone->onMouseEntered(p, kLButton);  // a held button changes nothing
    EXPECT_EQ(mask[0], 0xFFFFFFC1u);
    zone->onMouseEntered(p, 0);
    EXPECT_EQ(mask[0], 0xFFFFFFE9u);
    EXPECT_EQ(mask[3], 0x80000000u);
    zone->onMouseExited(p, 0);
    EXPECT_EQ(mask[0], 0xFFFFFFD1u);
    zone->lastLayer = 200;  // layers past 127 are skipped
    zone->firstLayer = 120;
    zone->onMouseEntered(p, 0);
    EXPECT_EQ(mask[3], 0u);  // layers 120..127 cleared, nothing written beyond
    zone->layer = 4;
    mask[0] &= ~0x10u;  // the zone's own layer hidden: it reacts to nothing
    zone->firstLayer = 0;
    zone->lastLayer = 3;
    zone->onMouseExited(p, 0);
    EXPECT_EQ(mask[0], 0xFFFFFFC1u);
}

}  // namespace
