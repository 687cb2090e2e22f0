// The extent that decides whether a sheet is thin: the sides of the least rectangle around
// a flat part, the same whichever way the flat part lies, and the thickness it allows.

#include "cam/sheetcutting.hpp"
#include "cam/sheetshape.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/segment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace zorv::cam;
using vngeo::Point2d;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

namespace {

TwoDimRepresentation flatOf(std::vector<Segment> outer)
{
    TwoDimRepresentation r;
    InnerOuterPolygon p;
    p.outerPolygon = Polygon(std::move(outer));
    r.innerOuterPolygons.push_back(std::move(p));
    return r;
}

// A 50 x 10 strip with a 20 x 30 tab on its long side: 50 x 40 in all.
TwoDimRepresentation tee()
{
    const std::vector<Point2d> c{{0, 0}, {50, 0}, {50, 10}, {35, 10}, {35, 40}, {15, 40}, {15, 10}, {0, 10}};
    std::vector<Segment> s;
    for (std::size_t i = 0; i < c.size(); ++i) {
        s.emplace_back(c[i], c[(i + 1) % c.size()]);
    }
    return flatOf(std::move(s));
}

// A disc of the radius about the origin, two half circles.
TwoDimRepresentation disc(double r)
{
    return flatOf({Segment(Point2d(r, 0), Point2d(-r, 0), Point2d(0, 0), Segment::Type::arcCcw),
                   Segment(Point2d(-r, 0), Point2d(r, 0), Point2d(0, 0), Segment::Type::arcCcw)});
}

TwoDimRepresentation turned(const TwoDimRepresentation &flat, double angle)
{
    vngeo::CoordinateSystem<double, 2> frame;
    frame.origin = {17.0, -4.0};
    frame.unitaryMatrix(0, 0) = std::cos(angle);
    frame.unitaryMatrix(1, 0) = std::sin(angle);
    frame.unitaryMatrix(0, 1) = -std::sin(angle);
    frame.unitaryMatrix(1, 1) = std::cos(angle);
    return transformedTwoDimRepresentation(flat, frame);
}

} // namespace

TEST(SheetShape, FlatPartSidesDoNotTurnWithThePart)
{
    const struct
    {
        const char *name;
        TwoDimRepresentation flat;
        std::pair<double, double> sides;
        double tolerance;
    } rows[] = {
        {"tee", tee(), {40, 50}, 1e-9},
        // Arcs are sampled: the sides come out a sagitta short at most.
        {"disc", disc(11.25), {22.5, 22.5}, 1e-3},
    };
    for (const auto &row : rows) {
        for (int k = 0; k < 12; ++k) {
            const double angle = 0.29 * k;
            SCOPED_TRACE(std::string(row.name) + " turned by " + std::to_string(angle));
            const auto [narrow, wide] = flatPartSides(k == 0 ? row.flat : turned(row.flat, angle));
            EXPECT_NEAR(narrow, row.sides.first, row.tolerance);
            EXPECT_NEAR(wide, row.sides.second, row.tolerance);
        }
    }
    EXPECT_EQ(flatPartSides(TwoDimRepresentation{}), std::make_pair(0.0, 0.0));
}

// The narrower side may be five times the thickness, not less.
TEST(SheetShape, ThickSheetFromFiveTimesItsThickness)
{
    const auto flat = turned(tee(), 0.7);
    EXPECT_EQ(thickSheetFailure(8, flat), std::nullopt);
    EXPECT_EQ(thickSheetFailure(7.999, flat), std::nullopt);
    EXPECT_EQ(thickSheetFailure(8.001, flat),
              std::optional<std::string>("its sheet is 8.001 mm thick and its flat part only 40 x 50 mm: the narrower "
                                         "side of a sheet part's flat part is at least 5 times its thickness"));
    EXPECT_TRUE(thickSheetFailure(0.5, TwoDimRepresentation{}));
}
