// zorv.cam.util.extractInnerOuterPolygons on one contour of 10^3 to 10^5 line segments:
// the cost per segment of copying the contour out as a script value.

#include "zorvbackend/callprofile.hpp"
#include "scriptconversionimpl.hpp"
#include "scripting/jscamutil.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// A regular polygon of the given number of sides, counter-clockwise.
std::shared_ptr<const zorv::cam::TwoDimRepresentation> contourOf(std::size_t segments)
{
    std::vector<vngeo::d2::Segment> path;
    path.reserve(segments);
    const auto corner = [&](std::size_t i) {
        // The modulo takes the corner after the last one back to angle 0, so the contour closes on
        // exactly the same coordinates rather than on cos and sin of a rounded full turn.
        const double angle = 2 * std::numbers::pi * static_cast<double>(i % segments) / static_cast<double>(segments);
        return vngeo::Point2d(1000 * std::cos(angle), 1000 * std::sin(angle));
    };
    for (std::size_t i = 0; i < segments; ++i) {
        path.emplace_back(corner(i), corner(i + 1));
    }
    auto representation = std::make_shared<zorv::cam::TwoDimRepresentation>();
    vngeo::d2::InnerOuterPolygon iop;
    iop.outerPolygon = vngeo::d2::Polygon(std::move(path));
    representation->innerOuterPolygons.push_back(std::move(iop));
    return representation;
}

void ExtractInnerOuterPolygons(benchmark::State &state)
{
    const auto segments = static_cast<std::size_t>(state.range(0));
    const auto representation = contourOf(segments);
    zorv::backend::ScriptReferencer referencer;
    // The util object gets the address of this pointer, not the referencer itself, so the pointer
    // and what it points to must both outlive util.
    zorv::backend::ScriptReferencer *active = &referencer;
    zorv::backend::CallProfile profile;
    zorv::backend::JsCamUtil util(&active, &profile);
    // Made once, by the referencer that util sees through the pointer, so the loop times the
    // extraction alone and not the creation of the handle.
    const QVariant handle = zorv::backend::toQVariant(referencer, representation);
    qsizetype items = 0;
    for (auto _ : state) {
        const QVariant result = util.extractInnerOuterPolygons(handle);
        items = result.toList().size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["contours"] = static_cast<double>(items);
    // Scaling by 1e-9 makes the inverted rate come out in nanoseconds: 1000 segments in 1 ms give
    // 1000 ns per segment.
    state.counters["nsPerSegment"] = benchmark::Counter(static_cast<double>(segments) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(ExtractInnerOuterPolygons)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
