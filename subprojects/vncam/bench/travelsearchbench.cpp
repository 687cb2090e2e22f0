// The detour search of head travels with nitrogen: 1,000 travels between random points of a
// 3000 x 1500 mm sheet over n cut parts registered as obstacles (through an analyser that
// accepts every part; beyond 800 parts the sheet grows with them, as 800 parts already leave
// little free room between their outlines on that sheet), the program's search with the nodes' lists of visible nodes it keeps
// beside Boost Graph's Dijkstra over the whole visibility graph built with the same obstacle
// test (the obstacles' grid, then each obstacle's line test). Both start each round from
// nothing (no visibility known). Counters: nodes (travel nodes), longer (searches more than
// 1 % longer than Dijkstra's), missed (one found a path, the other none), unreachable
// (Dijkstra found none).

#include "manufacturer/trumpf/laser/integerrings.hpp"
#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"
#include "manufacturer/trumpf/laser/travelobstacles.hpp"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using vngeo::d2::IntPoint;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

struct AcceptingAnalyser : ContourAnalyser
{
    bool isPathClear(const Path &, std::uint32_t, std::int32_t, bool, double) const override { return true; }
    std::array<double, 3> clearanceValues(std::uint32_t, std::int32_t) const override { return {}; }
    bool isIntervalClear(const Path &, std::uint32_t, std::uint32_t, std::uint32_t) const override { return true; }
    bool acceptsObstacle(std::uint32_t) const override { return true; }
};

struct Field
{
    std::ostringstream log;
    std::unique_ptr<SheetProgramBuilder> builder;
    std::vector<std::pair<IntPoint, IntPoint>> travels;
    // Dijkstra's lengths; infinity where it finds no path. Filled by the peer, which runs first.
    std::vector<double> reference;
};

// The sheet's sides for n parts: 3000 x 1500 mm up to 800 parts, then as many parts per area.
double sheetScale(int n)
{
    return std::max(1.0, std::sqrt(n / 800.0));
}

// n rectangles of 10 to 40 mm, held by microjoints, on a jittered grid filling the sheet.
Field &fieldOf(int n)
{
    static std::map<int, std::unique_ptr<Field>> fields;
    auto &slot = fields[n];
    if (slot) {
        return *slot;
    }
    slot = std::make_unique<Field>();
    Field &field = *slot;
    std::mt19937 random(static_cast<unsigned>(67 + n));
    std::uniform_real_distribution<double> size(10, 40);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    const int columns = static_cast<int>(std::ceil(std::sqrt(2.0 * n)));
    const int rows = (n + columns - 1) / columns;
    const double width = 3000.0 * sheetScale(n);
    const double height = 1500.0 * sheetScale(n);
    const double pitchX = width / columns;
    const double pitchY = height / rows;
    PartHandlerInput input;
    for (int k = 0; k < n; ++k) {
        const double w = size(random);
        const double h = size(random);
        const double x = pitchX * (k % columns + 0.5 + jitter(random)) - w / 2;
        const double y = pitchY * (k / columns + 0.5 + jitter(random)) - h / 2;
        ContourItem item;
        item.polygon = Polygon(Path{Segment({x, y}, {x + w, y}), Segment({x + w, y}, {x + w, y + h}),
                                    Segment({x + w, y + h}, {x, y + h}), Segment({x, y + h}, {x, y})});
        input.items.push_back(std::move(item));
    }
    auto handler = std::make_shared<PartHandler>(std::move(input), nullptr, field.log, field.log);
    handler->process();
    for (auto &joints : handler->microjointPositions) {
        joints.push_back({0, 0});
    }
    LaserTechnology technology;
    technology.sheet.dimX = width;
    technology.sheet.dimY = height;
    technology.sheet.thickness = 1.0;
    field.builder = std::make_unique<SheetProgramBuilder>(nullptr, technology, nullptr, nullptr, handler,
                                                          std::make_shared<AcceptingAnalyser>(), field.log);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
        field.builder->markPolygonCut(i, 1, true);
    }
    std::uniform_int_distribution<int> x(0, static_cast<int>(width) - 1);
    std::uniform_int_distribution<int> y(0, static_cast<int>(height) - 1);
    // The outer outlines by the 100 mm squares their boxes meet: a point is tested against the
    // few of its square only.
    constexpr int square = 100;
    const int squareColumns = static_cast<int>(width) / square + 1;
    std::vector<std::vector<const TravelObstacle *>> squares(std::size_t(squareColumns) *
                                                            std::size_t(static_cast<int>(height) / square + 1));
    for (const TravelObstacle &o : field.builder->obstacles) {
        std::array<int, 4> box{o.outerOutline.front().x, o.outerOutline.front().y, o.outerOutline.front().x,
                               o.outerOutline.front().y};
        for (const IntPoint &p : o.outerOutline) {
            box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
        }
        for (int sy = std::max(0, box[1] / square); sy <= std::min(static_cast<int>(height) / square, box[3] / square); ++sy) {
            for (int sx = std::max(0, box[0] / square); sx <= std::min(squareColumns - 1, box[2] / square); ++sx) {
                squares[std::size_t(sy) * squareColumns + sx].push_back(&o);
            }
        }
    }
    const auto free = [&](IntPoint p) {
        const auto &near = squares[std::size_t(p.y / square) * squareColumns + std::size_t(p.x / square)];
        return std::all_of(near.begin(), near.end(), [&](const TravelObstacle *o) {
            return locateInRing(o->outerOutline, p) == RingLocation::outside;
        });
    };
    while (field.travels.size() < 1000) {
        const IntPoint a{x(random), y(random)};
        const IntPoint b{x(random), y(random)};
        if (free(a) && free(b)) {
            field.travels.emplace_back(a, b);
        }
    }
    return field;
}

const std::vector<int> sizes{50, 200, 800, 3200};

void searchTravelPathBench(benchmark::State &state)
{
    Field &field = fieldOf(static_cast<int>(state.range(0)));
    SheetProgramBuilder &b = *field.builder;
    const auto m = static_cast<std::uint32_t>(b.travelNodes.size());
    std::vector<double> lengths;
    for (auto _ : state) {
        b.visibilityCache.clear();
        b.visibleNeighbours.clear();
        lengths.clear();
        for (const auto &[from, to] : field.travels) {
            const TravelSearchContext context{m, m + 1, from, to};
            const std::vector<std::uint32_t> nodes = b.searchTravelPath(m + 2, m, m + 1, context);
            double length = nodes.empty() ? std::numeric_limits<double>::infinity() : 0.0;
            for (std::size_t k = 1; k < nodes.size(); ++k) {
                length += b.nodeDistance(nodes[k - 1], nodes[k], m, m + 1, from, to);
            }
            lengths.push_back(length);
        }
    }
    // Without the peer's lengths (the peer filtered out) the comparison counters are left out.
    if (field.reference.size() == lengths.size()) {
        double longer = 0;
        double missed = 0;
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            const double reference = field.reference[k];
            if (std::isinf(reference) != std::isinf(lengths[k])) {
                ++missed;
            } else if (!std::isinf(reference) && lengths[k] > reference * 1.01) {
                ++longer;
            }
        }
        state.counters["longer"] = longer;
        state.counters["missed"] = missed;
    }
    state.counters["nodes"] = m;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}

// The whole visibility graph of the travel nodes (the same obstacle tests, no cache), then per
// travel the start's edges and Dijkstra from the start; the target joins through its visible
// nodes.
void dijkstraVisibilityGraph(benchmark::State &state)
{
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, double>>;
    Field &field = fieldOf(static_cast<int>(state.range(0)));
    const SheetProgramBuilder &b = *field.builder;
    const std::vector<IntPoint> &nodes = b.travelNodes;
    const auto m = static_cast<std::uint32_t>(nodes.size());
    // The program's obstacle test: the obstacles' grid, then the line test of each obstacle.
    ObstacleGrid grid;
    grid.update(b.obstacles);
    const auto visible = [&](IntPoint p, IntPoint q) { return !grid.anyHit(b.obstacles, p, q, 0); };
    const auto between = [](IntPoint p, IntPoint q) { return std::sqrt(double(vngeo::d2::squaredLength(p - q))); };
    std::vector<double> lengths;
    for (auto _ : state) {
        Graph graph(m + 1);
        for (std::uint32_t a = 0; a < m; ++a) {
            for (std::uint32_t c = a + 1; c < m; ++c) {
                if (b.travelNodeValid[a] && b.travelNodeValid[c] && !(nodes[a] == nodes[c]) &&
                    visible(nodes[a], nodes[c])) {
                    const double w = between(nodes[a], nodes[c]);
                    boost::add_edge(a, c, w, graph);
                    boost::add_edge(c, a, w, graph);
                }
            }
        }
        std::vector<double> distance(m + 1);
        lengths.clear();
        for (const auto &[from, to] : field.travels) {
            boost::clear_out_edges(m, graph);
            for (std::uint32_t v = 0; v < m; ++v) {
                if (b.travelNodeValid[v] && visible(from, nodes[v])) {
                    boost::add_edge(m, v, between(from, nodes[v]), graph);
                }
            }
            boost::dijkstra_shortest_paths(graph, m, boost::distance_map(distance.data()));
            double best = visible(from, to) ? between(from, to) : std::numeric_limits<double>::infinity();
            for (std::uint32_t v = 0; v < m; ++v) {
                if (distance[v] < std::numeric_limits<double>::max() && b.travelNodeValid[v] && visible(to, nodes[v])) {
                    best = std::min(best, distance[v] + between(to, nodes[v]));
                }
            }
            lengths.push_back(best);
        }
    }
    field.reference = lengths;
    state.counters["nodes"] = m;
    state.counters["unreachable"] =
        static_cast<double>(std::count_if(lengths.begin(), lengths.end(), [](double l) { return std::isinf(l); }));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
    state.SetLabel("compare|searchTravelPathBench|detour search of 1,000 head travels with nitrogen (program: "
                   "searchTravelPath, A* over the lists of visible nodes it builds when first expanding a node and "
                   "keeps across travels, testing only the lines short of the node's horizon; peer: Boost Graph's "
                   "dijkstra_shortest_paths over the whole visibility graph, built with the same obstacle test, the "
                   "obstacles' grid)|n cut parts of 10 to 40 mm held by microjoints on a 3000 x 1500 mm sheet "
                   "(6000 x 3000 mm for 3,200 parts), random travels between free points");
}

void arguments(benchmark::internal::Benchmark *b)
{
    for (const int n : sizes) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

// The peer first: the program's row compares its lengths with the peer's.
BENCHMARK(dijkstraVisibilityGraph)->Apply(arguments);
BENCHMARK(searchTravelPathBench)->Apply(arguments);

} // namespace
