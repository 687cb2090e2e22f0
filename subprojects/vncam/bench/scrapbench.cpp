// The scrap cuts of n holes and the tipping levers of n parts, each once for n copies of
// one shape (computed once, the rest served from the caches) and once for n distinct
// shapes; GEOS intersecting the same grid lines with each distinct hole is the peer of the
// cuts. Counters: computed (fragments computed), groups (groups of the tilt analysis).

#include "growthseries.hpp"

#include "vncam/manufacturer/trumpf/laser/fragmenting.hpp"
#include "manufacturer/trumpf/laser/tiltanalysis.hpp"

#include "vngeo/d2/path.hpp"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

// A slot of half length l and radius r about c, turned by 20 degrees.
Polygon slot(Point2d c, double l, double r)
{
    // The helper at() turns a point given in the slot's own axes by this angle and moves it to c.
    // In those axes the contour runs counterclockwise: lower side, right cap about (l, 0), upper
    // side, left cap about (-l, 0). With l = 18 and r = 9 the slot is 54 long and 18 wide.
    const double a = 20 * 3.141592653589793 / 180;
    const auto at = [&](double x, double y) {
        return Point2d(c.x() + x * std::cos(a) - y * std::sin(a), c.y() + x * std::sin(a) + y * std::cos(a));
    };
    return Polygon(Path{Segment(at(-l, -r), at(l, -r)), Segment(at(l, -r), at(l, r), at(l, 0), Segment::Type::arcCcw),
                        Segment(at(l, r), at(-l, r)), Segment(at(-l, r), at(-l, -r), at(-l, 0), Segment::Type::arcCcw)});
}

// A plate holding n slots in rows 80 mm apart; distinct ones grow by 0.01 mm each.
std::shared_ptr<PartHandler> plate(int n, bool distinct)
{
    // The smallest square grid with room for n slots: 10 columns for 100, 32 for 1000 and 71 for
    // 5000.
    const int columns = static_cast<int>(std::ceil(std::sqrt(n)));
    PartHandlerInput input;
    ContourItem outline;
    // The side is 80 per column plus 40. For 100 slots that is 840, with slot centres from 60 to
    // 780.
    outline.polygon = Polygon(Path{Segment({0, 0}, {80.0 * columns + 40, 0}),
                                   Segment({80.0 * columns + 40, 0}, {80.0 * columns + 40, 80.0 * columns + 40}),
                                   Segment({80.0 * columns + 40, 80.0 * columns + 40}, {0, 80.0 * columns + 40}),
                                   Segment({0, 80.0 * columns + 40}, {0, 0})});
    // The outline has to go in first. It takes index 0, and the loops over the holes count from 1
    // to n.
    input.items.push_back(std::move(outline));
    for (int k = 0; k < n; ++k) {
        ContourItem hole;
        // The remainder gives the column and the integer quotient the row: with 10 columns, k = 23
        // lies in column 3 of row 2, at (300, 220).
        hole.polygon = slot({60.0 + 80 * (k % columns), 60.0 + 80 * (k / columns)}, 18 + (distinct ? 0.01 * k : 0), 9);
        hole.data.declaredKind = 0;
        input.items.push_back(std::move(hole));
    }
    // Static, so the streams handed to the handler still exist after this function has returned.
    static std::ostringstream log;
    auto handler = std::make_shared<PartHandler>(std::move(input), nullptr, log, log);
    handler->process();
    return handler;
}

// Builds each plate once per size and kind and keeps it, so the GEOS benchmark works on the same
// plate as the one for distinct holes, and no plate is built inside a timed loop.
const std::shared_ptr<PartHandler> &plateOf(int n, bool distinct)
{
    static std::map<std::pair<int, bool>, std::shared_ptr<PartHandler>> plates;
    auto &p = plates[{n, distinct}];
    if (!p) {
        p = plate(n, distinct);
    }
    return p;
}

// Shared by the program's benchmarks and the GEOS one, so that the grid lines given to GEOS come
// from the same cuts.
FragmentingSettings settings()
{
    FragmentingSettings s;
    s.baseSelector = 1;
    s.baseSizeA = 10;
    s.retractWidth = 1;
    return s;
}

void fragments(benchmark::State &state, bool distinct)
{
    const int n = static_cast<int>(state.range(0));
    const PartHandler &handler = *plateOf(n, distinct);
    std::size_t computed = 0;
    std::size_t cuts = 0;
    for (auto _ : state) {
        // Created anew in each iteration, so its cache starts empty. Kept across iterations, it
        // would serve every hole from the cache from the second one on.
        const Fragmenting fragmenting(handler, settings());
        cuts = 0;
        for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(n); ++i) {
            cuts += fragmenting.fragment(PolygonDescriptor(i)).pathCount;
        }
        // Read inside the loop because the cache goes away with the object at the end of the
        // iteration.
        computed = fragmenting.fragmentCache.size();
    }
    state.counters["computed"] = static_cast<double>(computed);
    state.counters["cuts"] = static_cast<double>(cuts);
    // The flags multiply n by the iterations, divide by the time and invert the result, which
    // gives the time per hole: 1000 holes in 5 ms show as 5 microseconds.
    state.counters["time_per_hole"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void fragmentCongruent(benchmark::State &state)
{
    fragments(state, false);
}

void fragmentDistinct(benchmark::State &state)
{
    fragments(state, true);
}

// GEOS: the polygon of each distinct hole from its sample points, and the grid lines of its
// cuts (each cut's ends, stretched across the hole), intersected one by one.
void geosGridLines(benchmark::State &state)
{
    // The holes and their lines are prepared before the loop; timed are the building of the GEOS
    // geometries, the intersections and the freeing.
    const int n = static_cast<int>(state.range(0));
    const PartHandler &handler = *plateOf(n, true);
    struct Hole
    {
        std::vector<Point2d> ring;
        std::vector<std::pair<Point2d, Point2d>> lines;
    };
    std::vector<Hole> holes;
    {
        const Fragmenting fragmenting(handler, settings());
        for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(n); ++i) {
            Hole h;
            const auto &samples = handler.polygons[i].samplePoints().first;
            h.ring.assign(samples.begin(), samples.end());
            // GEOS accepts a linear ring only if its last point equals the first, so the first
            // sample is repeated.
            h.ring.push_back(samples.front());
            for (const Path &cut : fragmenting.fragment(PolygonDescriptor(i)).paths) {
                // A cut may consist of several segments; the line runs from the start of the first
                // to the end of the last.
                const Point2d a = cut.front().from;
                const Point2d b = cut.back().to;
                const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
                // The direction scaled to a length of 100, by which the line is stretched at both
                // ends. A cut from (0, 0) to (30, 40) has length 50 and gives (60, 80), so the
                // line runs from (-60, -80) to (90, 120).
                const double ux = (b.x() - a.x()) / len * 100;
                const double uy = (b.y() - a.y()) / len * 100;
                h.lines.emplace_back(Point2d(a.x() - ux, a.y() - uy), Point2d(b.x() + ux, b.y() + uy));
            }
            holes.push_back(std::move(h));
        }
    }
    GEOSContextHandle_t geos = GEOS_init_r();
    std::size_t pieces = 0;
    for (auto _ : state) {
        pieces = 0;
        for (const Hole &h : holes) {
            GEOSCoordSequence *seq = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(h.ring.size()), 2);
            for (unsigned k = 0; k < h.ring.size(); ++k) {
                GEOSCoordSeq_setXY_r(geos, seq, k, h.ring[k].x(), h.ring[k].y());
            }
            // The ring takes over the sequence and the polygon the ring, so destroying the polygon
            // frees all three. It is built once per hole and serves all of its lines.
            GEOSGeometry *polygon = GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, seq), nullptr, 0);
            for (const auto &[a, b] : h.lines) {
                GEOSCoordSequence *ls = GEOSCoordSeq_create_r(geos, 2, 2);
                GEOSCoordSeq_setXY_r(geos, ls, 0, a.x(), a.y());
                GEOSCoordSeq_setXY_r(geos, ls, 1, b.x(), b.y());
                GEOSGeometry *line = GEOSGeom_createLineString_r(geos, ls);
                // The intersection is a new geometry owned by the caller, so it is freed apart
                // from the line, which in turn owns its sequence.
                GEOSGeometry *chord = GEOSIntersection_r(geos, polygon, line);
                // A single chord counts as 1, a result of several parts as the number of its
                // parts.
                pieces += static_cast<std::size_t>(GEOSGetNumGeometries_r(geos, chord));
                GEOSGeom_destroy_r(geos, chord);
                GEOSGeom_destroy_r(geos, line);
            }
            GEOSGeom_destroy_r(geos, polygon);
        }
    }
    GEOS_finish_r(geos);
    state.counters["chords"] = static_cast<double>(pieces);
    state.counters["time_per_hole"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
    state.SetLabel("compare|fragmentDistinct|scrap cuts of holes (program: Fragmenting::fragment, the grid along the "
                   "long side, chords, relaxed crossings, retracted ends and half cuts; peer: GEOS intersecting the "
                   "same grid lines with each hole, chords only, so a ratio below 1 stands)|n distinct slots "
                   "(18 + 0.01 k by 9 mm, turned 20 degrees) in one plate");
}

// n rectangles 60 by 40 on a periodic slat grid: copies at whole pitches (one group), or
// of n distinct widths (n groups).
std::shared_ptr<PartHandler> parts(int n, bool distinct)
{
    // Unlike the plate there is no outline item here, so the parts have the indices 0 to n - 1.
    const int columns = static_cast<int>(std::ceil(std::sqrt(n)));
    PartHandlerInput input;
    for (int k = 0; k < n; ++k) {
        // The steps of 100 and 60 are whole multiples of the slat pitch 50 and the tooth pitch 15
        // set in levers(). Each copy thus lies at the same offset to the grid; other steps would
        // split the equal parts into several groups.
        const double x = 100.0 * (k % columns) + 7;
        const double y = 60.0 * (k / columns) + 3;
        // Each distinct part is 0.01 wider than the one before, so k = 250 gives a width of 62.5.
        const double w = 60 + (distinct ? 0.01 * k : 0);
        ContourItem item;
        item.polygon = Polygon(Path{Segment({x, y}, {x + w, y}), Segment({x + w, y}, {x + w, y + 40}),
                                    Segment({x + w, y + 40}, {x, y + 40}), Segment({x, y + 40}, {x, y})});
        input.items.push_back(std::move(item));
    }
    static std::ostringstream log;
    auto handler = std::make_shared<PartHandler>(std::move(input), nullptr, log, log);
    handler->process();
    return handler;
}

void levers(benchmark::State &state, bool distinct)
{
    const int n = static_cast<int>(state.range(0));
    // Built once before the loop and shared by all iterations, since only the levers are to be
    // measured.
    const std::shared_ptr<const PartHandler> handler = parts(n, distinct);
    TiltParameters p;
    p.slatPitch = 50;
    p.toothPitch = 15;
    p.thickness = 2;
    double groups = 0;
    double sum = 0;
    for (auto _ : state) {
        // The analysis is set up anew with the clock stopped, so that each iteration starts
        // without groups from the one before and the setup does not count.
        state.PauseTiming();
        CutTechnology technology;
        technology.nozzleRadius = 1;
        technology.gasPressures[2] = 10;
        // A copy of the pointer is moved into the analysis; moving handler itself would leave
        // nothing for the next iteration.
        auto shared = handler;
        TiltAnalysis tilt(p, std::move(technology), "L41", std::move(shared), makePeriodicSlats(p));
        state.ResumeTiming();
        sum = 0;
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
            // Summing the levers uses each result, and the sum appears as a counter, so the calls
            // cannot be optimised away and a changed result becomes visible.
            sum += tilt.tiltLever(i, 10, false).behind;
        }
        // Taken before the analysis is destroyed at the end of the iteration.
        groups = static_cast<double>(tilt.groups.size());
    }
    state.counters["groups"] = groups;
    state.counters["leverSum"] = sum;
    state.counters["time_per_part"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void tiltLeverGrouped(benchmark::State &state)
{
    levers(state, false);
}

void tiltLeverDistinct(benchmark::State &state)
{
    levers(state, true);
}

BENCHMARK(fragmentCongruent)->Apply(vncambench::growthSeries);
BENCHMARK(fragmentDistinct)->Apply(vncambench::growthSeries);
BENCHMARK(geosGridLines)->Apply(vncambench::growthSeries);
BENCHMARK(tiltLeverGrouped)->Apply(vncambench::growthSeries);
// Fixed at one iteration, as here no part can share the work of another and the library would
// otherwise choose the number of repeats itself.
BENCHMARK(tiltLeverDistinct)->Apply(vncambench::growthSeries)->Iterations(1);

} // namespace
