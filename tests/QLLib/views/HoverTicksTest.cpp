// The hover-information countdowns of the editing views: the step table, glide table and
// list-line views run the control's hover step twice per tick, the zone and data-matrix
// views once.

#include "QLLib/views/QLDataMatrixView.h"
#include "QLLib/views/QLGlideTableView.h"
#include "QLLib/views/QLListLineView.h"
#include "QLLib/views/QLTableView.h"
#include "QLLib/views/QLZoneView.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

class HoverTicks : public viewtest::ViewFixture {};

TEST_F(HoverTicks, CountdownsStepPerTickAsEachViewRunsIt)
{
    const CRect r(0, 0, 100, 50);
    const struct {
        const char* name;
        QLControl* view;
        int steps;
    } cases[] = {
        {"table", add(new QLTableView(r, &listener, 1, frame, false)), 2},
        {"glide", add(new QLGlideTableView(r, &listener, 2, frame)), 2},
        {"list line", add(new QLListLineView(r, &listener, 3, frame)), 2},
        {"zone", add(new QLZoneView(r, &listener, 4, frame, nullptr)), 1},
        {"data matrix", add(new QLDataMatrixView(r, &listener, 5, frame, false)), 1},
    };
    for (const auto& c : cases) {
        c.view->showCountdown = 10;
        c.view->update(nullptr);
        EXPECT_EQ(c.view->showCountdown, 10 - c.steps) << c.name;
    }
}

}  // namespace
