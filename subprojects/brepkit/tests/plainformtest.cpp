// B-reps of regions bounded by lines only, whose booleans work on point rings and whose
// Open CASCADE topology is built when first asked for.

#include <brepkit.hpp>
#include <brepkitinternal.hpp>

#include <gtest/gtest.h>

#include <algorithm>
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
