// Exact and tolerant comparison of kit B-reps and their faces, and B-spline curves with
// their polylines.

#include "d3support.hpp"

#include "d3/brepcompare.hpp"
#include "vngeo3d/d3/bspline.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

using P3 = Point<double, 3>;

// One corner stays at the origin, so box(3, 2, 1) has its top at z = 1, the height the tests later
// hand to topFace.
brepkit::Solid box(double x, double y, double z)
{
    return brepkit::makeBox({0, 0, 0}, {x, y, z}).value();
}

// Only the origin of the placement is set, so the result is a pure shift along x. The solid passed
// in is left as it was.
brepkit::Solid moved(const brepkit::Solid &s, double dx)
{
    brepkit::Placement p;
    p.origin = {dx, 0, 0};
    return s.transformed(p).value();
}

// Returns the first face whose probe point at (0.5, 0.5) has the given height within 1e-9. Despite
// the name it also finds the bottom face, with z = 0.
brepkit::Face topFace(const brepkit::Solid &s, double z)
{
    for (std::uint32_t f = 0; f < s.faceCount(); ++f) {
        if (std::abs(s.facePoint(f, 0.5, 0.5)->z - z) < 1e-9) {
            return s.face(f).value();
        }
    }
    // ADD_FAILURE marks the test as failed but does not return, and ASSERT macros cannot be used
    // in a function with a result, so some face must still be handed back.
    ADD_FAILURE() << "no face at that height";
    return s.face(0).value();
}

} // namespace

TEST(BrepComparison, CopiesAreIdenticalAndEqual)
{
    const brepkit::Solid a = box(3, 2, 1);
    std::stringstream text;
    ASSERT_TRUE(a.write(text));
    const auto copy = brepkit::Solid::read(text);
    ASSERT_TRUE(copy);
    // The first round compares the solid with itself, the second with the copy that went through
    // text.
    for (const brepkit::Solid *b : {&a, &copy.value()}) {
        EXPECT_TRUE(areKitBrepsIdentical(a, *b));
        EXPECT_TRUE(areKitBrepsEqual(a, *b, 1e-9));
    }
    // The same pair passed the exact test above, so tolerance 0 is no way to ask for identity.
    EXPECT_FALSE(areKitBrepsEqual(a, a, 0)) << "no two points are closer than 0";
}

// The shift of 1e-6 lies between the two tolerances: below 1e-4, above 1e-7. The exact test has no
// tolerance and refuses it.
TEST(BrepComparison, ToleranceDecidesForMovedGeometry)
{
    const brepkit::Solid a = box(3, 2, 1);
    const brepkit::Solid b = moved(a, 1e-6);
    EXPECT_FALSE(areKitBrepsIdentical(a, b));
    EXPECT_TRUE(areKitBrepsEqual(a, b, 1e-4));
    EXPECT_FALSE(areKitBrepsEqual(a, b, 1e-7));
    // Tolerance 1 is as large as the parts themselves, so closeness cannot be what separates them.
    EXPECT_FALSE(areKitBrepsEqual(a, brepkit::makeCylinder({}, 1, 1).value(), 1)) << "another structure";

    // The handles compare through the same tests.
    const auto ha = d3test::brepOf(a);
    const auto hb = d3test::brepOf(b);
    EXPECT_TRUE(ha->isGeometricallyEqual(*ha));
    // Without a tolerance argument a shift of 1e-6 already counts as a difference.
    EXPECT_FALSE(ha->isGeometricallyEqual(*hb));
    EXPECT_TRUE(ha->isGeometricallyEqual(*hb, 1e-4));
}

TEST(BrepComparison, FacesMatchOnlyWithCloseParameterBoxes)
{
    const brepkit::Solid a = box(3, 2, 1);
    // Both tops lie in the plane z = 1, so only the extent in x, 3 against 3.001, can tell them
    // apart.
    const brepkit::Solid wider = box(3.001, 2, 1);
    const brepkit::Face top = topFace(a, 1);
    EXPECT_TRUE(facesMatch(top, top, 1e-6));
    EXPECT_TRUE(areKitFacesIdentical(top, top));
    EXPECT_FALSE(facesMatch(top, topFace(a, 0), 1e-6)) << "another plane";
    EXPECT_FALSE(facesMatch(top, topFace(wider, 1), 1e-4)) << "boxes 0.001 apart";
    EXPECT_TRUE(facesMatch(top, topFace(wider, 1), 1e-2));
    EXPECT_FALSE(areKitFacesIdentical(top, topFace(wider, 1)));

    const auto edge = a.edge(0).value();
    EXPECT_TRUE(areKitEdgesIdentical(edge, a.edge(0).value()));
    EXPECT_FALSE(areKitEdgesIdentical(edge, moved(a, 1e-6).edge(0).value()));
}

TEST(Bspline, PolylineAlongTheCurve)
{
    // Three control points of degree 1 need 3 + 1 + 1 = 5 knots. The curve is then two straight
    // legs that meet at parameter 1.
    const auto legs = Bspline::create(1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {0, 0, 1, 2, 2});
    ASSERT_TRUE(legs);
    const auto points = legs->points(0.1, 0.1);
    // Fatal, because front() and back() below need a point to exist.
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(points.front(), P3(0.0, 0.0, 0.0));
    EXPECT_EQ(points.back(), P3(10.0, 10.0, 0.0));
    for (const auto &p : points) {
        EXPECT_TRUE(std::abs(p.y()) < 1e-12 || std::abs(p.x() - 10) < 1e-12) << "on a leg";
    }
    EXPECT_EQ(legs->parameterRange(), std::make_pair(0.0, 2.0));
    EXPECT_EQ(legs->pointAt(0), std::optional<P3>(P3(0.0, 0.0, 0.0)));
    EXPECT_EQ(legs->pointAt(1), std::optional<P3>(P3(10.0, 0.0, 0.0)));
    EXPECT_FALSE(legs->pointAt(3)) << "outside the range";

    // Points closer than the minimal distance go, also at the end.
    const auto hook = Bspline::create(1, {{0, 0, 0}, {10, 0, 0}, {10, 0.05, 0}}, {0, 0, 1, 2, 2});
    // The last leg is only 0.05 long, under the minimal distance 0.1, so the polyline ends at the
    // corner and not at the curve's end.
    EXPECT_EQ(hook->points(0.1, 0.1).back(), P3(10.0, 0.0, 0.0));
    const auto stub = Bspline::create(1, {{0, 0, 0}, {0.05, 0, 0}}, {0, 0, 1, 1});
    // The whole curve is shorter than the minimal distance, and not even its start point is kept.
    EXPECT_TRUE(stub->points(0.1, 0.1).empty());

    // A curved cubic: a finer chord tolerance gives more points, each within it.
    const auto arch = Bspline::create(3, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
    const auto coarse = arch->points(0.1, 0);
    const auto fine = arch->points(0.001, 0);
    EXPECT_LT(coarse.size(), fine.size());
    for (std::size_t i = 0; i + 1 < coarse.size(); ++i) {
        // The curve's point half way between two samples, found by bisection on x
        // (x grows monotonically along this curve).
        const double targetX = (coarse[i].x() + coarse[i + 1].x()) / 2;
        double lo = 0, hi = 1;
        // Each round halves the interval and keeps the target between the x values at lo and hi;
        // after 60 rounds the rest is negligible.
        for (int k = 0; k < 60; ++k) {
            const double mid = (lo + hi) / 2;
            (arch->pointAt(mid)->x() < targetX ? lo : hi) = mid;
        }
        const auto onCurve = *arch->pointAt(lo);
        const auto chord = coarse[i + 1] - coarse[i];
        const auto off = onCurve - coarse[i];
        // The cross product in the plane z = 0 divided by the chord length. For chord (3, 4) and
        // offset (0, 1) this is 3 / 5 = 0.6.
        const double distanceFromChord = std::abs(off.x() * chord.y() - off.y() * chord.x()) / norm(chord);
        EXPECT_LT(distanceFromChord, 0.1 + 1e-9);
    }
}

TEST(Bspline, RefusedInput)
{
    EXPECT_FALSE(Bspline::create(1, {}, {0, 1}));
    EXPECT_FALSE(Bspline::create(1, {{0, 0, 0}, {1, 0, 0}}, {}));
    // Two points of degree 2 would call for 2 + 2 + 1 = 5 knots; four are given.
    EXPECT_FALSE(Bspline::create(2, {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1})) << "too few knots for the degree";
    // The number of knots is right here, so only their order can cause the refusal.
    EXPECT_FALSE(Bspline::create(1, {{0, 0, 0}, {1, 0, 0}}, {0, 1, 0, 1})) << "decreasing knots";
}
