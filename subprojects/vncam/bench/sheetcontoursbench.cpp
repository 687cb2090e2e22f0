// The contours of nested sheets of n parts with 5 round holes each: the part handler's
// process(), readPartList and partCutOrder, beside shapely's containment of the same
// contours (an STRtree and prepared contains) in the same run. Both rows count the contours
// and the (container, inside) pairs; the program's row reports pairsEqual = 1 when the
// pairs agree.

#include "peerscript.hpp"

#include "vncam/manufacturer/trumpf/laser/cutorder.hpp"
#include "vncam/manufacturer/trumpf/laser/jobblocks.hpp"
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"
#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include "vngeo/d2/path.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

// Must stay at 2 or more, since the hole spacing divides by holesPerPart - 1.
constexpr int holesPerPart = 5;

// Parts of three kinds, turned by quarter turns about their middle, in rows with some play.
PartHandlerInput sheet(int parts)
{
    // Seeding with the part count makes every call for one size return the same contours, so both
    // benchmarks can compare their pairs.
    std::mt19937_64 random(static_cast<std::uint64_t>(parts));
    std::uniform_real_distribution<double> unit(0, 1);
    PartHandlerInput input;
    // The smallest square grid that holds the parts: 500 parts give 23 columns.
    const int columns = static_cast<int>(std::ceil(std::sqrt(parts)));
    for (int k = 0; k < parts; ++k) {
        const double width = 40 + 10 * (k % 3);
        const double height = 30;
        Path outline{Segment({0, 0}, {width, 0}), Segment({width, 0}, {width, height}),
                     Segment({width, height}, {0, height}), Segment({0, height}, {0, 0})};
        std::vector<Path> holes;
        for (int h = 0; h < holesPerPart; ++h) {
            // With a width of 40 the centres fall at x = 6, 13, 20, 27 and 34, alternating between
            // two heights, so the holes of radius 3 stay clear of each other and of the outline.
            const double cx = 6 + (width - 12) * h / (holesPerPart - 1);
            const double cy = h % 2 == 0 ? 8 : 21;
            // Start and end coincide, so the arc is a full circle about (cx, cy).
            holes.push_back(Path{Segment({cx + 3, cy}, {cx + 3, cy}, {cx, cy}, Segment::Type::arcCw)});
        }
        const double angle = std::numbers::pi / 2 * static_cast<double>(random() % 4);
        // The widest part reaches 30 mm from its middle in any quarter turn, and the play brings
        // neighbouring middles no closer than 75 mm, so parts keep at least 15 mm between them and
        // a hole lies in its own outline only.
        const double dx = 80.0 * (k % columns) + 40 + 5 * unit(random);
        const double dy = 80.0 * (k / columns) + 40 + 5 * unit(random);
        // Turned about the part's middle.
        const auto place = [&](const Path &path) {
            return Polygon(vngeo::d2::translated(
                vngeo::d2::rotated(vngeo::d2::translated(path, -width / 2, -height / 2), angle), dx, dy));
        };
        ContourItem item;
        item.polygon = place(outline);
        item.data.correctionSide = 2;
        item.data.declaredKind = 1;
        // The outline goes in ahead of its holes, so part k's outline is item 6k.
        input.items.push_back(std::move(item));
        for (const Path &hole : holes) {
            ContourItem h;
            h.polygon = place(hole);
            h.data.correctionSide = 2;
            h.data.declaredKind = 0;
            input.items.push_back(std::move(h));
        }
    }
    return input;
}

struct Peer
{
    double contours = 0;
    // No count can be -1, so an unset value never passes for agreement.
    double pairs = -1;
};

// Shared by both benchmarks and keyed by part count: the peer's row writes an entry, the program's
// row reads it.
std::map<int, Peer> &peers()
{
    static std::map<int, Peer> results;
    return results;
}

void shapelyContainment(benchmark::State &state)
{
    const int parts = static_cast<int>(state.range(0));
    // The process id and part count keep parallel runs and different sizes from sharing a file.
    const std::string input = "/tmp/zorv-sheetcontours-" + std::to_string(::getpid()) + "-" + std::to_string(parts);
    {
        const PartHandlerInput contours = sheet(parts);
        std::FILE *out = std::fopen(input.c_str(), "w");
        for (const ContourItem &item : contours.items) {
            // Line starts and every fourth arc sample.
            for (const vngeo::Point2d &p : vngeo::d2::discretize(item.polygon.path, 4)) {
                // Seventeen significant digits bring a double back exactly, so rounding in the
                // text does not shift the peer's points.
                std::fprintf(out, "%.17g %.17g ", p.x(), p.y());
            }
            std::fprintf(out, "\n");
        }
        // Closing flushes the text, which must be complete before the script reads it.
        std::fclose(out);
    }
    const auto rest = benchpeer::timeScript(state, VNCAM_SHAPELY_CONTAINMENT, "--rounds 3", input, "");
    // With fewer than two numbers no entry is stored, and the program's row then reports
    // pairsEqual = 0.
    if (rest.size() >= 2) {
        peers()[parts] = {rest[0], rest[1]};
        state.counters["contours"] = rest[0];
        state.counters["insidePairs"] = rest[1];
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * parts * (holesPerPart + 1));
    state.SetLabel("compare|sheetContours|contours of a nested sheet (program: process(), readPartList and "
                   "partCutOrder of the part handler; peer: shapely, containment pairs by an STRtree and prepared "
                   "contains; the program also finds parents, kinds, equal parts, the segment table and the cut "
                   "order, so a ratio down to 0.5 stands)|n parts of three kinds with 5 round holes each, turned by "
                   "quarter turns");
}

void sheetContours(benchmark::State &state)
{
    const int parts = static_cast<int>(state.range(0));
    const PartHandlerInput input = sheet(parts);
    const Program job(makeJobBlocks(LstJobInfo{"SHEET", "L41", "St37", 3000, 1500, 2, "ST020MD0-N2S0-30-2"}),
                      nullptr, nullptr);
    double pairs = 0;
    std::size_t ordered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ostringstream log;
        // Each round needs an unprocessed handler; building it stays outside the timing.
        PartHandler handler(input, nullptr, log, log);
        state.ResumeTiming();
        if (!handler.process()) {
            state.SkipWithError("process() failed");
            return;
        }
        handler.readPartList(job);
        ordered = partCutOrder(handler).size();
        state.PauseTiming();
        // Reset each round, so the counter holds one round's pairs and not a sum over the
        // iterations.
        pairs = 0;
        for (const auto &inside : handler.insidePolygons) {
            pairs += static_cast<double>(inside.size());
        }
        // The handler and its log are destroyed at the end of the body, so that falls within the
        // timing.
        state.ResumeTiming();
    }
    const auto contours = static_cast<double>(input.items.size());
    state.counters["contours"] = contours;
    state.counters["insidePairs"] = pairs;
    state.counters["ordered"] = static_cast<double>(ordered);
    const auto peer = peers().find(parts);
    // Exact comparison works because both values are whole counts; a peer that was filtered out
    // also gives 0.
    state.counters["pairsEqual"] = peer != peers().end() && peer->second.pairs == pairs ? 1 : 0;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * parts * (holesPerPart + 1));
}

// Both benchmarks take their sizes from here, which makes the peer's keys match the program's
// lookups.
void sizes(benchmark::internal::Benchmark *b)
{
    for (const int parts : {500, 1000, 2000}) {
        b->Arg(parts);
    }
    b->Unit(benchmark::kMillisecond);
}

// The peer runs first, so that the program's row can compare the pairs.
BENCHMARK(shapelyContainment)->Apply(sizes)->UseManualTime()->Iterations(1);
BENCHMARK(sheetContours)->Apply(sizes);

} // namespace
