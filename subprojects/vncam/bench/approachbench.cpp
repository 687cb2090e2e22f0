// The lead-ins of sheets of n contours, copies of the front panel's flat drawing
// (tests/data/dxf) with its holes: at each contour's start sample the fitted approach when
// one fits, else the fallback. A first pass on a fresh planner, and a second pass over the
// same keys answered by the memo tables. The peer is GEOS: an STRtree of the contours
// answering the same clearance queries for the approaches the program planned. Counters:
// conflicts (approaches that come nearer than the clearance to another contour or start
// within 2 mm of the sheet edge, found by a brute-force check that must give 0),
// fallbacks (contours without a fitting approach).

#include "flatloops.hpp"
#include "growthseries.hpp"

#include "vncam/manufacturer/trumpf/laser/approach.hpp"
#include "vncam/manufacturer/trumpf/laser/fragmenting.hpp"

#include "vngeo/d2/path.hpp"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using vngeo::Point2d;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

// The distance an approach keeps from every other contour, less the sampling error of the
// brute-force check (samples every 0.1 mm).
constexpr double clearance = 0.5 - 0.05;
constexpr double edgeMargin = 2;

struct Pattern
{
    Path outline; // from the lower left corner of its box
    std::vector<Path> holes;
    double width = 0;
    double height = 0;
};

// The front panel's flat: its closed loops, the outline being the one of the largest box.
const Pattern &frontPanel()
{
    static const Pattern pattern = [] {
        std::vector<Polygon> loops;
        for (Path &loop : vngeobench::closedLoopsOfDxf(std::string(VNCAM_SAMPLE_DATA_DIR) +
                                                       "/dxf/openamr_MMP.00.00.00.001_Front_panel_flat.DXF")) {
            loops.emplace_back(std::move(loop));
        }
        const auto area = [](const Polygon &p) {
            const auto &b = p.boundingBox();
            return (b.upper.x() - b.lower.x()) * (b.upper.y() - b.lower.y());
        };
        const auto outline =
            std::max_element(loops.begin(), loops.end(), [&](const auto &a, const auto &b) { return area(a) < area(b); });
        const auto box = outline->boundingBox();
        Pattern p;
        p.width = box.upper.x() - box.lower.x();
        p.height = box.upper.y() - box.lower.y();
        p.outline = vngeo::d2::translated(outline->path, -box.lower.x(), -box.lower.y());
        for (auto it = loops.begin(); it != loops.end(); ++it) {
            if (it != outline) {
                p.holes.push_back(vngeo::d2::translated(it->path, -box.lower.x(), -box.lower.y()));
            }
        }
        return p;
    }();
    return pattern;
}

struct PanelSheet
{
    std::unique_ptr<PartHandler> handler;
    double side = 0;
};

// n contours: copies of the front panel (its outline, then its holes) in a square of
// panels 20 mm apart on a sheet with 40 mm to spare on every side; the last copy may lack
// some holes.
const PanelSheet &sheetOf(int n)
{
    static std::map<int, PanelSheet> sheets;
    PanelSheet &sheet = sheets[n];
    if (sheet.handler) {
        return sheet;
    }
    const Pattern &p = frontPanel();
    const int perPanel = static_cast<int>(p.holes.size()) + 1;
    const int panels = (n + perPanel - 1) / perPanel;
    const int columns = static_cast<int>(std::ceil(std::sqrt(panels * p.height / p.width)));
    const int rows = (panels + columns - 1) / columns;
    sheet.side = std::max(columns * (p.width + 20), rows * (p.height + 20)) + 60;
    PartHandlerInput input;
    for (int k = 0; k < n; ++k) {
        const int panel = k / perPanel;
        const int contour = k % perPanel;
        ContourItem item;
        item.polygon = Polygon(vngeo::d2::translated(contour == 0 ? p.outline : p.holes[static_cast<std::size_t>(contour - 1)],
                                                     40 + (p.width + 20) * (panel % columns),
                                                     40 + (p.height + 20) * (panel / columns)));
        item.data.declaredKind = contour == 0 ? 1 : 0;
        input.items.push_back(std::move(item));
    }
    static std::ostringstream log;
    sheet.handler = std::make_unique<PartHandler>(std::move(input), nullptr, log, log);
    if (!sheet.handler->process()) {
        throw std::runtime_error("the sheet's contours were refused");
    }
    return sheet;
}

// The points of a contour's ring for GEOS: the corners of its lines and the samples of its
// arcs.
std::vector<Point2d> ringPoints(const Polygon &polygon)
{
    std::vector<Point2d> points;
    for (const Segment &s : polygon.path) {
        if (vngeo::d2::isArc(s)) {
            const auto samples = vngeo::d2::samplePoints(Path{s}).first;
            points.insert(points.end(), samples.begin(), samples.end() - 1);
        } else {
            points.push_back(s.from);
        }
    }
    return points;
}

// A planner of the sheet, with the fragments it may need.
struct Planner
{
    std::unique_ptr<Fragmenting> fragmenting;
    std::unique_ptr<Approach> approach;

    explicit Planner(const PanelSheet &sheet)
    {
        FragmentingSettings settings;
        settings.fixedFragmentSize = 1e6;
        settings.retractWidth = 1;
        fragmenting = std::make_unique<Fragmenting>(*sheet.handler, settings);
        approach = std::make_unique<Approach>();
        approach->sheetWidth = sheet.side;
        approach->sheetHeight = sheet.side;
        approach->sheetThickness = 2;
        approach->machineCode = "L41";
        CutTechnology technology;
        technology.name = "T";
        for (auto &entry : technology.contourData) {
            entry.approachValue1 = 2;
            entry.approachValue2 = 8;
            entry.approachValue3 = 1;
            entry.approachKind = 1;
        }
        approach->technologies = {technology};
        approach->sheetData = sheet.handler.get();
        approach->fragmenting = fragmenting.get();
    }

    // The approach of every contour; fallbacks counts the contours where none fits.
    std::vector<const PathActions *> plan(std::size_t &fallbacks) const
    {
        const std::uint32_t count = static_cast<std::uint32_t>(approach->sheetData->polygons.size());
        std::vector<const PathActions *> out(count);
        fallbacks = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t start = approach->startSample("T", i, std::numeric_limits<std::uint32_t>::max());
            if (approach->isApproachPossible("T", i, start, true, true, false)) {
                out[i] = &approach->approachPath("T", i, start, true, false);
            } else {
                ++fallbacks;
                out[i] = &approach->fallbackApproach("T", i, start, true);
            }
        }
        return out;
    }
};

bool boxesMeet(const vngeo::Box2d &a, const vngeo::Box2d &b, double margin)
{
    return a.lower.x() - b.upper.x() < margin && b.lower.x() - a.upper.x() < margin &&
           a.lower.y() - b.upper.y() < margin && b.lower.y() - a.upper.y() < margin;
}

double pointToSegment(Point2d p, Point2d a, Point2d b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x() - a.x() - t * dx, p.y() - a.y() - t * dy);
}

// Every approach against every other contour (boxes first, then the samples of the approach
// against the sample polyline of the contour), and its start against the sheet edge.
std::size_t bruteForceConflicts(const PartHandler &handler, double side, const std::vector<const PathActions *> &plans)
{
    std::size_t conflicts = 0;
    for (std::uint32_t i = 0; i < plans.size(); ++i) {
        const Path &segments = plans[i]->segments;
        if (segments.empty()) {
            continue;
        }
        const Point2d s = segments.front().from;
        bool conflict = s.x() < edgeMargin || s.y() < edgeMargin || s.x() > side - edgeMargin || s.y() > side - edgeMargin;
        const auto samples = vngeo::d2::samplePoints(segments).first;
        vngeo::Box2d box{samples.front(), samples.front()};
        for (const Point2d &q : samples) {
            box.lower = {std::min(box.lower.x(), q.x()), std::min(box.lower.y(), q.y())};
            box.upper = {std::max(box.upper.x(), q.x()), std::max(box.upper.y(), q.y())};
        }
        for (std::uint32_t j = 0; j < handler.polygons.size() && !conflict; ++j) {
            if (j == i || !boxesMeet(box, handler.polygons[j].boundingBox(), clearance)) {
                continue;
            }
            const auto &ring = handler.polygons[j].samplePoints().first;
            for (std::size_t k = 0; k < ring.size() && !conflict; ++k) {
                const Point2d a = ring[k];
                const Point2d b = ring[(k + 1) % ring.size()];
                for (const Point2d &q : samples) {
                    if (pointToSegment(q, a, b) < clearance) {
                        conflict = true;
                        break;
                    }
                }
            }
        }
        conflicts += conflict ? 1 : 0;
    }
    return conflicts;
}

void report(benchmark::State &state, std::size_t conflicts, std::size_t fallbacks, std::size_t contours)
{
    state.counters["conflicts"] = static_cast<double>(conflicts);
    state.counters["fallbacks"] = static_cast<double>(fallbacks);
    state.counters["time_per_contour"] = benchmark::Counter(
        static_cast<double>(contours), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * contours));
}

void approachFirstPass(benchmark::State &state)
{
    const PanelSheet &sheet = sheetOf(static_cast<int>(state.range(0)));
    std::vector<const PathActions *> plans;
    std::unique_ptr<Planner> planner;
    std::size_t fallbacks = 0;
    std::size_t conflicts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        planner = std::make_unique<Planner>(sheet);
        state.ResumeTiming();
        plans = planner->plan(fallbacks);
        state.PauseTiming();
        conflicts = bruteForceConflicts(*sheet.handler, sheet.side, plans);
        state.ResumeTiming();
    }
    report(state, conflicts, fallbacks, plans.size());
    // The first pass is also the measure of the memo: the second pass answers the same keys.
    state.SetLabel("compare|approachMemoPass|lead-ins answered by the memo tables (program: a second pass over the "
                   "same keys; peer: the program's first pass on a fresh planner)|n contours of copies of the "
                   "front panel (openamr front panel flat, an outline and 14 holes each)");
}

void approachMemoPass(benchmark::State &state)
{
    const PanelSheet &sheet = sheetOf(static_cast<int>(state.range(0)));
    const Planner planner(sheet);
    std::size_t fallbacks = 0;
    const std::vector<const PathActions *> first = planner.plan(fallbacks);
    std::vector<const PathActions *> plans;
    for (auto _ : state) {
        plans = planner.plan(fallbacks);
        benchmark::DoNotOptimize(plans.data());
    }
    // The memo answers with the very entries of the first pass.
    if (plans != first) {
        state.SkipWithError("the second pass answered other entries than the first");
    }
    report(state, bruteForceConflicts(*sheet.handler, sheet.side, plans), fallbacks, plans.size());
}

GEOSGeometry *lineString(GEOSContextHandle_t geos, const std::vector<Point2d> &points, bool closed)
{
    const auto n = static_cast<unsigned>(points.size() + (closed ? 1 : 0));
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(geos, n, 2);
    for (unsigned k = 0; k < n; ++k) {
        const Point2d &p = points[k % points.size()];
        GEOSCoordSeq_setXY_r(geos, seq, k, p.x(), p.y());
    }
    return closed ? GEOSGeom_createLinearRing_r(geos, seq) : GEOSGeom_createLineString_r(geos, seq);
}

// GEOS: the contours' rings in an STRtree, built in the timed loop; each planned approach
// asks the tree for the contours near its box, then measures its distance to each of them.
void geosClearance(benchmark::State &state)
{
    const PanelSheet &sheet = sheetOf(static_cast<int>(state.range(0)));
    const PartHandler &handler = *sheet.handler;
    std::size_t fallbacks = 0;
    const Planner planner(sheet);
    const std::vector<const PathActions *> plans = planner.plan(fallbacks);
    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<std::vector<Point2d>> approaches;
    for (const PathActions *plan : plans) {
        approaches.push_back(plan->segments.empty() ? std::vector<Point2d>{}
                                                    : vngeo::d2::samplePoints(plan->segments).first);
    }
    std::size_t conflicts = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry *> rings;
        GEOSSTRtree *tree = GEOSSTRtree_create_r(geos, 10);
        for (std::uint32_t j = 0; j < handler.polygons.size(); ++j) {
            rings.push_back(lineString(geos, ringPoints(handler.polygons[j]), true));
            GEOSSTRtree_insert_r(geos, tree, rings.back(), reinterpret_cast<void *>(static_cast<std::uintptr_t>(j)));
        }
        conflicts = 0;
        for (std::uint32_t i = 0; i < approaches.size(); ++i) {
            if (approaches[i].empty()) {
                continue;
            }
            const Point2d s = approaches[i].front();
            bool conflict = s.x() < edgeMargin || s.y() < edgeMargin || s.x() > sheet.side - edgeMargin ||
                            s.y() > sheet.side - edgeMargin;
            GEOSGeometry *line = lineString(geos, approaches[i], false);
            GEOSGeometry *area = GEOSBuffer_r(geos, line, clearance, 1);
            struct Query
            {
                GEOSContextHandle_t geos;
                GEOSGeometry *line;
                const std::vector<GEOSGeometry *> *rings;
                std::uint32_t own;
                bool conflict;
            } query{geos, line, &rings, i, conflict};
            GEOSSTRtree_query_r(
                geos, tree, area,
                [](void *item, void *data) {
                    auto &q = *static_cast<Query *>(data);
                    const auto j = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item));
                    double d = 0;
                    if (!q.conflict && j != q.own && GEOSDistance_r(q.geos, q.line, (*q.rings)[j], &d) == 1 &&
                        d < clearance) {
                        q.conflict = true;
                    }
                },
                &query);
            conflicts += query.conflict ? 1 : 0;
            GEOSGeom_destroy_r(geos, area);
            GEOSGeom_destroy_r(geos, line);
        }
        GEOSSTRtree_destroy_r(geos, tree);
        for (GEOSGeometry *ring : rings) {
            GEOSGeom_destroy_r(geos, ring);
        }
    }
    GEOS_finish_r(geos);
    report(state, conflicts, fallbacks, plans.size());
    state.SetLabel("compare|approachFirstPass|lead-ins of contours (program: start sample, feasibility, the length "
                   "search of approachPath with every clearance test, else the fallback; peer: GEOS, an STRtree of "
                   "the contours and the distance of each planned approach to the contours near it, one query per "
                   "contour where the program runs several, so a ratio below 1 stands)|n contours of copies of "
                   "the front panel (openamr front panel flat, an outline and 14 holes each)");
}

BENCHMARK(approachFirstPass)->Apply(vncambench::growthSeries);
BENCHMARK(approachMemoPass)->Apply(vncambench::growthSeries);
BENCHMARK(geosClearance)->Apply(vncambench::growthSeries);

} // namespace
