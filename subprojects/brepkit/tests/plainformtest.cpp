// B-reps of regions bounded by lines only, whose booleans work on point rings and whose
// Open CASCADE topology is built when first asked for.

#include "brepkit/brepkit.hpp"
#include "brepkitinternal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace brepkit;

Brep square(double x0, double y0, double side)
{
    const auto line = [](double ax, double ay, double bx, double by) {
        return Curve::line({ax, ay, 0}, {bx, by, 0}).value();
    };
    const double x1 = x0 + side, y1 = y0 + side;
    const std::vector<Curve> curves{line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0)};
    return buildPlanarFaces(findPlanarLoops(curves, 1e-4).value(), 1e-4).value();
}

// Threads that ask for the topology of one such result at the same moment all get the
// one shape, built once.
TEST(brepkitPlain, TopologyIsBuiltOnceForAllReaders)
{
    const Brep united = boolean(square(0, 0, 2), square(1, 0.5, 2), BooleanOperation::unite).value();
    constexpr int threadCount = 16;
    std::vector<const void *> seen(threadCount);
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[static_cast<std::size_t>(i)] = Internal::Access::shape(united).TShape().get();
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_NE(seen.front(), nullptr);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), seen.front()), threadCount);
    ASSERT_EQ(united.faceCount(), 1u);
    EXPECT_EQ(united.faces().front().edgeUses().value().size(), 8u);
}

} // namespace

namespace {

using Square = std::array<double, 3>; // lower left corner and side
using Face = std::vector<Square>;     // the outer square, then the holes

PlainRegion ringsOf(const std::vector<Face> &faces)
{
    PlainRegion rings;
    for (const Face &face : faces) {
        for (const auto &[x, y, side] : face) {
            for (const PlainPoint p : {PlainPoint{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}) {
                rings.points.push_back(p);
            }
            rings.ringEnds.push_back(static_cast<std::uint32_t>(rings.points.size()));
        }
        rings.faceEnds.push_back(static_cast<std::uint32_t>(rings.ringEnds.size()));
    }
    return rings;
}

// Faces given by their rings are made as they stand where their rings nest as the faces
// say (islands in holes, to any depth): the faces that the loop finder makes of the same
// lines, in the same order with the same rings; anything else is left to the loop finder.
TEST(brepkitPlain, FacesOfRingsNestAsTheLoopFinderNests)
{
    const struct
    {
        const char *name;
        std::vector<Face> faces;
        bool asTheyStand;
    } cases[] = {
        {"islandInHole", {{{0, 0, 100}, {10, 10, 80}}, {{20, 20, 60}, {30, 30, 40}}}, true},
        {"threeLevels", {{{0, 0, 100}, {10, 10, 80}}, {{20, 20, 60}, {30, 30, 40}}, {{40, 40, 20}}}, true},
        {"islandInOneOfTwoHoles", {{{0, 0, 100}, {10, 10, 30}, {60, 60, 30}}, {{15, 15, 20}}}, true},
        {"islandListedFirst", {{{20, 20, 60}}, {{0, 0, 100}, {10, 10, 80}}}, true},
        {"faceInsideFace", {{{0, 0, 100}}, {{20, 20, 60}}}, false},
        {"holeOutsideItsFace", {{{0, 0, 100}, {10, 10, 80}}, {{200, 0, 100}, {20, 20, 60}}}, false},
        {"holeInAnotherHole", {{{0, 0, 100}, {10, 10, 80}, {20, 20, 60}}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PlainRegion rings = ringsOf(c.faces);
        const auto made = plainFaces(rings, 1e-4);
        ASSERT_EQ(made.has_value(), c.asTheyStand);
        if (!made) {
            continue;
        }
        std::vector<Curve> lines;
        for (std::uint32_t r = 0; r < rings.ringCount(); ++r) {
            for (std::uint32_t k = rings.ringBegin(r); k < rings.ringEnds[r]; ++k) {
                const PlainPoint p = rings.points[k], q = rings.points[k + 1 == rings.ringEnds[r] ? rings.ringBegin(r) : k + 1];
                lines.push_back(Curve::line({p.x, p.y, 0}, {q.x, q.y, 0}).value());
            }
        }
        const Brep found = buildPlanarFaces(findPlanarLoops(lines, 1e-4).value(), 1e-4).value();
        ASSERT_NE(found.plainRegion(), nullptr);
        ASSERT_NE(made->plainRegion(), nullptr);
        EXPECT_EQ(made->plainRegion()->faceEnds, found.plainRegion()->faceEnds);
        EXPECT_EQ(made->plainRegion()->ringEnds, found.plainRegion()->ringEnds);
    }
}

} // namespace
