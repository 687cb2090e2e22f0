// Curves whose numbers are known to read back bit for bit without a write and a read:
// the answer checked against Open CASCADE's own binary writer and reader.

#include "brepkitinternal.hpp"

#include <BinTools_CurveSet.hxx>
#include <BinTools_OStream.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Ax2.hxx>
#include <gp_Lin.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

namespace {

using brepkit::Curve;
using brepkit::Placement;
using brepkit::Point3;
using brepkit::Internal::Access;

std::string bytesOf(const Handle(Geom_Curve) &curve)
{
    std::ostringstream out(std::ios::out | std::ios::binary);
    BinTools_OStream stream(out);
    BinTools_CurveSet::WriteCurve(curve, stream);
    return out.str();
}

Handle(Geom_Curve) readBack(const std::string &bytes)
{
    std::istringstream in(bytes, std::ios::in | std::ios::binary);
    Handle(Geom_Curve) curve;
    BinTools_CurveSet::ReadCurve(in, curve);
    return curve;
}

// A curve reads back to itself when the bytes of what its bytes read back to are its bytes.
bool readsBackToItself(const Handle(Geom_Curve) &curve)
{
    const std::string bytes = bytesOf(curve);
    return bytesOf(readBack(bytes)) == bytes;
}

// Lines in every direction (many of whose directions normalising again moves), arcs of
// frames in the plane and turned in space, far from the origin and near it, with ranges
// over the whole turn: the quick answer is the reader's answer, both ways.
TEST(brepkitText, CurvesKnownToReadBackAsTheyAreDoReadBackSo)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1, 1);
    const auto point = [&](double far) { return Point3{far * unit(random), far * unit(random), 0}; };
    int quick = 0, slow = 0;
    for (int k = 0; k < 3000; ++k) {
        const double far = std::pow(10.0, 4 * unit(random) + 3);
        Handle(Geom_Curve) curve;
        switch (k % 3) {
        case 0: {
            Point3 to = point(far);
            curve = Access::curve(Curve::line(point(far), to).value());
            break;
        }
        case 1: {
            const double start = 2 * std::numbers::pi * unit(random);
            const double sweep = k % 7 == 0 ? 2 * std::numbers::pi : std::numbers::pi * (1 + unit(random));
            curve = Access::curve(Curve::arc(Placement{point(far)}, far * (1.5 + unit(random)), start, start + sweep).value());
            break;
        }
        default: {
            const gp_Dir normal(unit(random), unit(random), 1 + unit(random) + 0.1);
            const gp_Ax2 frame(gp_Pnt(far * unit(random), far * unit(random), unit(random)), normal);
            const double start = 10 * unit(random);
            curve = new Geom_TrimmedCurve(new Geom_Circle(frame, 1 + far * std::abs(unit(random))), start,
                                          start + 3 * (1 + unit(random)));
            break;
        }
        }
        const bool known = brepkit::Internal::readsBackAsItIs(curve);
        EXPECT_EQ(known, readsBackToItself(curve)) << "curve " << k;
        (known ? quick : slow) += 1;
    }
    // Arcs in the plane about axes along x and y are told at once.
    EXPECT_GT(quick, 1000);
    EXPECT_GT(slow, 100) << "lines whose directions move when normalised again";
}

// Arcs whose ranges lie at the ends of the period, where trimming again might move them
// by a period: starting within rounding of a full turn or below zero, sweeping within the
// parameter precision of a full turn or by next to nothing.
TEST(brepkitText, ArcsAtTheEndsOfThePeriodAreKnownAsTheReaderKnowsThem)
{
    constexpr double turn = 2 * std::numbers::pi;
    for (const double start : {0.0, -1e-12, -1e-9, turn - 1e-12, turn - 1e-9, turn, turn + 1e-12, std::numbers::pi,
                               -std::numbers::pi, 1e-300, -3 * turn + 0.5}) {
        for (const double sweep : {1.0, turn, turn - 1e-12, turn - 1e-10, turn + 1e-12, 1e-9, 1e-12}) {
            const Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(gp_Pnt(3, -2, 0), gp_Dir(0, 0, 1)), 1.25);
            const Handle(Geom_Curve) arc = new Geom_TrimmedCurve(circle, start, start + sweep);
            EXPECT_EQ(brepkit::Internal::readsBackAsItIs(arc), readsBackToItself(arc))
                << "start " << start << ", sweep " << sweep;
        }
    }
}

// Curves of other kinds are never taken as known, however they read back.
TEST(brepkitText, OnlyTrimmedLinesAndCirclesAreKnownToReadBack)
{
    const Handle(Geom_Curve) line = new Geom_Line(gp_Lin(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)));
    const Handle(Geom_Curve) circle = new Geom_Circle(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2);
    EXPECT_FALSE(brepkit::Internal::readsBackAsItIs(line));
    EXPECT_FALSE(brepkit::Internal::readsBackAsItIs(circle));
    EXPECT_TRUE(brepkit::Internal::readsBackAsItIs(new Geom_TrimmedCurve(circle, 0, 1)));
}

} // namespace
