#include "offsetoracle.hpp"

#include "vngeo/d2/pathoffset.hpp"

#include <cmath>
#include <numbers>
#include <sstream>

namespace vngeotest {

namespace {

constexpr double pi = std::numbers::pi;

double arcLength(const Path &path)
{
    double length = 0;
    for (const Segment &s : path) {
        length += s.type == line ? 0 : s.length;
    }
    return length;
}

// Where consecutive straight pieces of the boundary continue each other within 1e-4 the
// program merges them into one line, as its loop extraction does. Along a ring that turns
// by well under a thousandth of a radian a segment (20,000 segments round a circle) such
// runs become chords across whole stretches of the offset, each checked at its joints to
// stay within that distance: allow the perimeter times 1e-4 of area there (the wavy disc of
// 20,000 lines differs by about half of that).
double mergeAllowance(const Path &result)
{
    return vngeo::d2::length(result) * 1e-4;
}

// Where the round join of a convex corner would bulge less than 1e-6 from its chord the
// program joins the sides at the chord's middle: each such corner moves the boundary by
// less than that along its chord, so allow the perimeter times 1e-6 of area.
double chordAllowance(const Path &result)
{
    return vngeo::d2::length(result) * 1e-6;
}

// Where the boundaries of the swept region and the offset may lie apart: the oracle's
// chords of the discs about the vertices, at most d (1 - cos(pi / 256)), and of the
// segments' arcs and the result's arcs, within 2e-6 and 1e-5 of them; and the program's
// joins of sides at the middle where a round join would bulge less than 1e-6, and its
// pieces shorter than the loop extraction's snapping distance of 1e-3, collapsed into the
// middle of their ends.
double hausdorffTolerance(double d)
{
    return d * (1 - std::cos(pi / 4 / oracleQuadrantSegments)) + 2e-6 + 1e-5 + 1e-6 + 5e-4;
}

} // namespace

// Where the program's regions and shapely's may differ. Both have the same straight
// boundaries (lines at the distance beside the segments, cut where they cross), which
// agree to the rounding of the coordinates: 1e-9 of the area. Only the round joins
// differ: the program's are exact arcs, which the oracle draws by chords within 1e-5 of
// them (its RESULT_SAGITTA); GEOS draws a join by chords of at most 1.5 of its angle step
// pi / 2 / Q (it rounds their count), or by one chord where the offset points lie within
// 0.05 d of each other (an arc of 0.05 radians at most), each within d (1 - cos(angle /
// 2)) of the arc. The regions then differ by at most the length of the arcs times the sum
// of both.
double arcTolerance(const Path &result, double d, double area)
{
    const double step = 1.5 * pi / 2 / oracleQuadrantSegments;
    const double theirs = d * std::max(1 - std::cos(step / 2), 1 - std::cos(0.05 / 2));
    return arcLength(result) * (theirs + 1e-5) + 1e-9 * std::abs(area);
}

// The signed area of a closed path, exactly: the polygon of its ends and the circular
// segments between its arcs and their chords.
double exactArea(const Path &path)
{
    double area = 0;
    for (const Segment &s : path) {
        area += (s.from.x() * s.to.y() - s.from.y() * s.to.x()) / 2;
        if (s.type != line) {
            const double sweep = vngeo::d2::sweepAngle(s);
            const double turned = std::abs(sweep);
            area += (sweep > 0 ? 1 : -1) * s.radius * s.radius / 2 * (turned - std::sin(turned));
        }
    }
    return area;
}

void expectRingsBoundBuffers(const std::vector<RingCase> &cases)
{
    std::vector<Path> results;
    std::vector<std::string> requests;
    for (const RingCase &c : cases) {
        results.push_back(vngeo::d2::offsetPath(c.path, c.distance));
        std::ostringstream r;
        r.precision(17);
        // shapely grows a region: the path's right side lies outside a counter-clockwise
        // path and inside a clockwise one.
        const double grown = Polygon(c.path).orientation() * c.distance;
        if (c.swept) {
            r << "sweptregion " << c.name << " " << c.name << "r " << grown << " " << hausdorffTolerance(std::abs(c.distance));
        } else {
            r << "bufferregion " << c.name << " " << c.name << "r " << grown << " " << oracleQuadrantSegments;
        }
        requests.push_back("shape " + c.name + oracleContour(c.path));
        requests.push_back("result " + c.name + "r" + oracleContour(results.back()));
        requests.push_back(r.str());
    }
    const std::vector<std::string> answers = askOracle(requests);
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const RingCase &c = cases[k];
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.distance);
        const Path &result = results[k];
        ASSERT_FALSE(result.empty());
        EXPECT_TRUE(vngeo::d2::isClosed(result, 1e-4));
        EXPECT_EQ(Polygon(result).orientation(), Polygon(c.path).orientation()) << "the path's direction of travel";
        const auto v = oracleNumbers(answers[k], 5); // pieces area resultArea symdiff [bound]
        ASSERT_EQ(v.size(), c.swept ? 5u : 4u);
        ASSERT_GE(v[0], 1);
        const double area = std::abs(exactArea(result));
        const double tolerance = arcTolerance(result, std::abs(c.distance), area) + chordAllowance(result) +
                                 (c.dense ? mergeAllowance(result) : 0.0);
        EXPECT_NEAR(area, v[1], tolerance);
        EXPECT_LT(v[3], tolerance) << "symmetric difference";
        if (c.swept) {
            EXPECT_LE(v[4], hausdorffTolerance(std::abs(c.distance))) << "Hausdorff distance";
        }
    }
}

} // namespace vngeotest
