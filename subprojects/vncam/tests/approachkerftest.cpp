// Lead-ins in a hole of thick plate, whose kerf (1 mm, as thick plate is cut with) is wider
// than the 0.4 mm clearances of thin plate: away from where it arrives, a lead-in keeps half
// the kerf off its own contour, so that the cut beside it does not reach into the part.

#include "sheetcontours.hpp"

#include "vncam/manufacturer/trumpf/laser/approach.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace sheettest;
using vngeo::Point2d;

// Lead-ins into the hole [100, 200]^2 from (160, 101) to `bend`, `gap` above its lower side
// and outside the circle of the kerf about (150, 100), on to (150, 101) and straight down
// to (150, 100).
TEST(ApproachKerf, LeadInKeepsHalfTheKerfOffItsOwnContour)
{
    Sheet sheet({{rectangle(0, 0, 300, 300), outer}, {rectangle(100, 100, 200, 200), inner}});
    ASSERT_TRUE(sheet.handler->process()) << sheet.errors.str();
    struct Case
    {
        double kerf;
        double gap;
        bool hits;
    };
    const Case cases[] = {
        // Thin plate: the lead-in's own clearance is all that matters.
        {0.2, 0.45, false},
        // Thick plate: 0.45 leaves the kerf 0.05 inside the part; 0.6 keeps it out.
        {1.0, 0.45, true},
        {1.0, 0.6, false},
    };
    for (const Case &c : cases) {
        laser::Approach approach;
        approach.sheetWidth = 300;
        approach.sheetHeight = 300;
        approach.sheetData = sheet.handler.get();
        approach.halfKerf = c.kerf / 2;
        const Point2d bend(152, 100 + c.gap);
        ASSERT_GT(std::hypot(bend.x() - 150, bend.y() - 100), c.kerf) << "the bend lies beyond the arrival";
        const Path leadIn{Segment({160, 101}, bend), Segment(bend, {150, 101}), Segment({150, 101}, {150, 100})};
        EXPECT_EQ(approach.approachHitsOwnContour(leadIn, 1, true, 0.4), c.hits)
            << "kerf " << c.kerf << ", " << c.gap << " off the side";
    }
}

} // namespace
