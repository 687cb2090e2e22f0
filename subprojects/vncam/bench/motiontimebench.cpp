// The motion time along n segments (a continuous path of lines and arcs with corners,
// under the limits of a contour), beside the same model in plain Python
// (motiontime.py) on the same segments in the same run. The program's row reports
// timesEqual = 1 when both times agree to 1e-9.

#include "peerscript.hpp"

#include "vncam/manufacturer/trumpf/laser/motiontime.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using namespace vncam::manufacturer::trumpf;
using vngeo::d2::Segment;

// About 833.33, a rate per minute turned into one per second. The .0 matters: integer division
// would give 833.
constexpr double vMax = 50000.0 / 60;
constexpr double aMax = 5000;
// Both entries of each pair are equal because the peer's input has just one speed and one
// acceleration in its first line.
const MotionLimits limits{{vMax, vMax}, {aMax, aMax}};

// Builds the path for a count once, from a generator seeded with that count, so both benchmarks
// run along the same segments. The returned reference stays valid, as later insertions into a
// std::map do not move its entries.
const std::vector<Segment> &path(int count)
{
    static std::map<int, std::vector<Segment>> paths;
    std::vector<Segment> &segments = paths[count];
    if (!segments.empty()) {
        return segments;
    }
    std::mt19937_64 random(static_cast<std::uint64_t>(count));
    std::uniform_real_distribution<double> unit(0, 1);
    segments.reserve(static_cast<std::size_t>(count));
    vngeo::Point2d at(0, 0);
    double heading = 0;
    for (int i = 0; i < count; ++i) {
        // Straight on a third of the time, else a corner of up to 90 degrees or a tangent arc.
        const double choice = unit(random);
        // Of all segments about 40 percent are lines after a corner, 20 percent lines straight on
        // and 40 percent arcs; straight on is thus a third of the lines.
        if (choice < 0.6) {
            if (choice < 0.4) {
                // The draw minus 0.5 lies between -0.5 and 0.5, so the corner turns by at most 90
                // degrees to either side.
                heading += (unit(random) - 0.5) * std::numbers::pi;
            }
            const double length = 0.5 + 60 * unit(random);
            const vngeo::Point2d to(at.x() + length * std::cos(heading), at.y() + length * std::sin(heading));
            segments.emplace_back(at, to);
            at = to;
        } else {
            const double radius = 1 + 40 * unit(random);
            const double sweep = 0.2 + 2 * unit(random);
            // The centre lies one radius to the left of the heading, which makes the arc leave
            // tangentially. From (0, 0) with heading 0 and radius 10 the centre is (0, 10) and the
            // start angle -90 degrees; a sweep of 90 degrees ends at (10, 10) with heading 90
            // degrees.
            const vngeo::Point2d centre(at.x() - radius * std::sin(heading), at.y() + radius * std::cos(heading));
            const double start = heading - std::numbers::pi / 2;
            const vngeo::Point2d to(centre.x() + radius * std::cos(start + sweep),
                                    centre.y() + radius * std::sin(start + sweep));
            segments.emplace_back(at, to, centre, Segment::Type::arcCcw);
            // Continues from the end the segment itself stores, so the next one starts at exactly
            // that point and the path has no gap.
            at = segments.back().to;
            heading += sweep;
        }
    }
    return segments;
}

std::map<int, double> &pythonTimes()
{
    static std::map<int, double> times;
    return times;
}

void pythonMotionTime(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string input = "/tmp/zorv-motiontimebench-" + std::to_string(::getpid()) + "-" + std::to_string(count);
    {
        std::FILE *out = std::fopen(input.c_str(), "w");
        // The first line gives the limits, each further line one segment. 17 digits hand the peer
        // the very same doubles, so a difference in the times comes from the calculation and not
        // from the input.
        std::fprintf(out, "%.17g %.17g\n", vMax, aMax);
        for (const Segment &s : path(count)) {
            std::fprintf(out, "%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", static_cast<int>(s.type),
                         s.from.x(), s.from.y(), s.to.x(), s.to.y(), s.center.x(), s.center.y(), s.radius, s.length);
        }
        // Closing flushes the file, which must be complete before the script starts.
        std::fclose(out);
    }
    // The longest path is run once instead of three times, which bounds the time spent in plain
    // Python.
    const int rounds = count >= 1000000 ? 1 : 3;
    const auto rest = benchpeer::timeScript(state, VNCAM_MOTION_TIME_PEER, "--rounds " + std::to_string(rounds),
                                            input, "");
    // The first number the script returns beside its timing is taken as the motion time. With none
    // returned no entry is made, and the comparison later reports 0.
    if (!rest.empty()) {
        pythonTimes()[count] = rest.front();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
    state.SetLabel("compare|motionTime|motion time along segments (program: segmentsMotionTime; peer: the same "
                   "model in plain Python)|n lines and arcs of a continuous path with corners, contour limits");
}

void motionTime(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    // Fetched before the loop, so that generating the path is not timed.
    const std::vector<Segment> &segments = path(count);
    double time = 0;
    for (auto _ : state) {
        time = segmentsMotionTime(segments, limits, vMax, aMax);
        benchmark::DoNotOptimize(time);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
    const auto python = pythonTimes().find(count);
    // The tolerance is relative: for a time of 2000 the two may differ by 2e-6. Without a Python
    // time for this count the counter is 0.
    state.counters["timesEqual"] =
        python != pythonTimes().end() && std::abs(python->second - time) <= 1e-9 * std::abs(time) ? 1 : 0;
    state.counters["seconds"] = time;
}

// Both benchmarks must use the same counts, because the times are matched by count.
void sizes(benchmark::internal::Benchmark *b)
{
    for (const int count : {1000, 10000, 100000, 1000000}) {
        b->Arg(count);
    }
    b->Unit(benchmark::kMillisecond);
}

// The peer runs first, so that the program's row can compare the times.
BENCHMARK(pythonMotionTime)->Apply(sizes)->UseManualTime()->Iterations(1);
BENCHMARK(motionTime)->Apply(sizes);

} // namespace
