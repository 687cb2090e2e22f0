// No-fit polygons of the ESICUP strip instances: every rotation pair of an instance's
// parts, ours beside other libraries' Minkowski sums (and beside the Boost.Polygon union of
// edge parallelograms), with the pairs whose result differs from ours by more than one
// grid unit along the boundary counted as mismatches. Then the whole precomputation on 1
// and 16 threads, and the growth of one sum with the vertex count.

#include "nofitpeers.hpp"
#include "parallelogramsum.hpp"
#include "starring.hpp"
#include "stripinstance.hpp"

#include "intpolygon/boostadapt.hpp"
#include "intpolygon/intring.hpp"
#include "intpolygon/minkowski.hpp"
#include "presteps/polygoninformation.hpp"

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>

#include <cmath>

namespace nofitbench {

// The list is a function-local static, built on the first call, so registrations made during the
// static initialization of any translation unit find it ready. Benchmarks keep pointers to its
// elements, so nothing may be added once registerNoFitBenchmarks has run.
std::vector<NoFitPeer> &noFitPeers()
{
    static std::vector<NoFitPeer> peers;
    return peers;
}

namespace {

using namespace vngeo::d2;
using benchshapes::starRing;

const char *const instanceNames[] = {"jakobs1", "shapes0", "albano", "shirts", "swim"};

// The four ring vectors run in parallel: index i means the same part at the same rotation in each
// of them, and the benchmarks pair entries by index alone.
struct Instance
{
    std::string name;
    vnnest::api::GlobalSettings settings;
    std::vector<vnnest::api::PreprocessedIop> parts;
    std::vector<IntegerRing> variants;     // the outer rings of every part at every rotation
    std::vector<IntegerRing> reflected;    // the same turned through the origin
    std::vector<IntegerRing> hulls;        // their convex hulls
    std::vector<IntegerRing> reflectedHulls;
};

// Hull vertices are input points, and a double holds every 32-bit integer exactly, so casting back
// loses nothing. The hull polygon is declared counter-clockwise.
IntegerRing convexHull(const IntegerRing &ring)
{
    namespace bg = boost::geometry;
    using Point = bg::model::d2::point_xy<double>;
    bg::model::multi_point<Point> points;
    for (const IntPoint &p : ring) {
        points.emplace_back(p.x, p.y);
    }
    bg::model::polygon<Point, false> hull;
    bg::convex_hull(points, hull);
    IntegerRing result;
    for (const Point &p : hull.outer()) {
        result.push_back({static_cast<std::int32_t>(p.x()), static_cast<std::int32_t>(p.y())});
    }
    // Boost closes its rings by repeating the first point at the end, while IntegerRing leaves the
    // closing edge implicit, as perimeter does by wrapping its index.
    if (result.size() > 1 && result.front() == result.back()) {
        result.pop_back();
    }
    return result;
}

// Negating both coordinates is a half turn, not a mirror image, so the ring keeps its orientation.
// The Minkowski sum of a fixed ring with the reflected moving ring is their no-fit polygon.
IntegerRing reflectedRing(IntegerRing ring)
{
    for (IntPoint &p : ring) {
        p = {-p.x, -p.y};
    }
    return ring;
}

Instance loadInstance(const std::string &name)
{
    const striptest::StripInstance strip = striptest::readStripInstance(NESTING_SAMPLE_DATA_DIR, name);
    vnnest::api::GlobalSettings settings = striptest::stripSettings(strip, {AngleConcept::general});
    Instance instance{name, settings, striptest::stripParts(strip, settings), {}, {}, {}, {}};
    for (const auto &part : instance.parts) {
        for (const auto &variant : part.preprocessed.variants) {
            instance.variants.push_back(variant->polygon.outer);
            instance.reflected.push_back(reflectedRing(variant->polygon.outer));
            instance.hulls.push_back(convexHull(variant->polygon.outer));
            // Reads the hull pushed just above, so this line has to stay after it.
            instance.reflectedHulls.push_back(reflectedRing(instance.hulls.back()));
        }
    }
    return instance;
}

const std::vector<Instance> &instances()
{
    // Loaded once, on the first call, and constant from then on. Registered benchmarks hold the
    // addresses of these elements, which stay valid until the program exits.
    static const std::vector<Instance> all = [] {
        std::vector<Instance> loaded;
        for (const char *name : instanceNames) {
            loaded.push_back(loadInstance(name));
        }
        return loaded;
    }();
    return all;
}

// Every unordered pair of variants, the variant with itself included.
template <typename Fn>
void forEachPair(std::size_t n, Fn fn)
{
    // Makes n(n+1)/2 calls in a fixed order: n = 3 gives (0,0), (0,1), (1,1), (0,2), (1,2), (2,2).
    // peerBenchmark matches results to pairs by this order.
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i <= j; ++i) {
            fn(i, j);
        }
    }
}

// Ring 0 is taken as the outer boundary and every later ring as a hole. Peers answer in doubles,
// so coordinates are rounded to the nearest grid point before they can be compared with ours.
Internal::PolygonSet setOf(const PeerPolygon &polygon)
{
    Internal::PolygonSet set;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        IntegerRing ring;
        for (const auto &[x, y] : polygon[k]) {
            ring.push_back({static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))});
        }
        Internal::insertRing(set, ring, k > 0);
    }
    return set;
}

Internal::PolygonSet setOf(const IntegerPolygon &polygon)
{
    return Internal::polygonSet(polygon);
}

double perimeter(const IntegerRing &ring)
{
    double length = 0;
    // The modulo adds the closing edge from the last vertex to the first. An empty ring never
    // enters the loop and has length 0.
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const IntVector d = ring[(k + 1) % ring.size()] - ring[k];
        length += std::hypot(static_cast<double>(d.x), static_cast<double>(d.y));
    }
    return length;
}

// More than one grid unit apart along the boundary: the region between the two results is
// wider than a unit on average. Results of peers that place the sum elsewhere (libnest2d
// answers about a reference vertex) are first moved onto ours by their boxes.
bool differs(const IntegerPolygon &ours, PeerPolygon peer)
{
    // A peer that returned nothing counts as a mismatch, and the accesses to the first point below
    // rely on this check.
    if (peer.empty() || peer.front().empty()) {
        return true;
    }
    const IntBox box = integerBoundingBox(ours);
    double minX = peer.front().front().first;
    double minY = peer.front().front().second;
    for (const auto &[x, y] : peer.front()) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    }
    for (auto &ring : peer) {
        for (auto &[x, y] : ring) {
            // Aligns the lower left corners of the two boxes: with ours at (-10, -4) and the
            // peer's at (90, 6), every point moves by (-100, -10). A result that is merely
            // displaced is therefore not a mismatch.
            x += box.min.x - minX;
            y += box.min.y - minY;
        }
    }
    using namespace boost::polygon::operators;
    Internal::PolygonSet difference = setOf(ours);
    // The symmetric difference keeps what only one of the two results covers, so surplus and
    // missing area both count and cannot cancel out.
    difference ^= setOf(peer);
    // For a 100 by 100 square the allowance is 400: a peer one unit larger on every side differs
    // by 102² - 100² = 404 and is reported. Hole boundaries add nothing to the allowance.
    return boost::polygon::area(difference) > perimeter(ours.outer);
}

void oursBenchmark(benchmark::State &state, const Instance *instance, bool hulls)
{
    const auto &fixed = hulls ? instance->hulls : instance->variants;
    const auto &moving = hulls ? instance->reflectedHulls : instance->reflected;
    std::size_t nfps = 0;
    std::size_t vertices = 0;
    for (auto _ : state) {
        // Reset in every iteration, so the counters describe one pass over the pairs, however many
        // iterations the library chooses.
        nfps = 0;
        vertices = 0;
        forEachPair(fixed.size(), [&](std::size_t i, std::size_t j) {
            const IntegerPolygon sum = minkowskiSum({fixed[j], {}}, {moving[i], {}});
            vertices += sum.outer.size();
            ++nfps;
            benchmark::DoNotOptimize(sum);
        });
    }
    state.counters["nfps"] = static_cast<double>(nfps);
    state.counters["vertices"] = static_cast<double>(vertices);
    // The library multiplies the count by the iterations, divides by the elapsed time and inverts,
    // which yields seconds per sum: 100 sums in a 2 ms pass give 2e-5.
    state.counters["us_per_nfp"] = benchmark::Counter(static_cast<double>(nfps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void peerBenchmark(benchmark::State &state, const Instance *instance, const NoFitPeer *peer)
{
    // A peer that handles only convex input gets the hulls, and the comparison below computes our
    // sums from the same operands.
    const auto &fixed = peer->convexOnly ? instance->hulls : instance->variants;
    const auto &moving = peer->convexOnly ? instance->reflectedHulls : instance->reflected;
    std::vector<PeerPolygon> results;
    for (auto _ : state) {
        // Only the last iteration's results survive the loop, one per pair, for the comparison
        // after it.
        results.clear();
        forEachPair(fixed.size(), [&](std::size_t i, std::size_t j) { results.push_back(peer->sum(fixed[j], moving[i])); });
    }
    std::size_t mismatches = 0;
    std::size_t k = 0;
    // Timing ends with the loop above, so our sums and the area comparison cost the peer nothing.
    // k advances in step with forEachPair, so both passes must visit the pairs in the same order.
    forEachPair(fixed.size(), [&](std::size_t i, std::size_t j) {
        mismatches += differs(minkowskiSum({fixed[j], {}}, {moving[i], {}}), results[k++]) ? 1 : 0;
    });
    state.counters["nfps"] = static_cast<double>(results.size());
    state.counters["mismatches"] = static_cast<double>(mismatches);
    state.counters["us_per_nfp"] = benchmark::Counter(static_cast<double>(results.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The second field names the benchmark to compare with and must match the names given in
    // registerNoFitBenchmarks, with hull peers set against our hull run.
    state.SetLabel("compare|NoFitPolygons/" + instance->name + (peer->convexOnly ? "/ours-hulls" : "/ours") +
                   "|no-fit polygons of every rotation pair (" + peer->who + ")|" + instance->name);
}

// The Boost.Polygon peer: every pair of edges swept into a parallelogram, all united with
// one copy of each operand.
PeerPolygon parallelogramUnion(const IntegerRing &a, const IntegerRing &b)
{
    const Internal::PolygonSet set = benchpeer::parallelogramSum(a, b);
    PeerPolygon result;
    for (const IntegerPolygon &piece : Internal::polygonsOf(set)) {
        // This reference must be filled before the holes are appended, because a growing vector
        // may move its elements.
        auto &outer = result.emplace_back();
        for (const IntPoint &p : piece.outer) {
            outer.emplace_back(p.x, p.y);
        }
        for (const IntegerRing &hole : piece.holes) {
            auto &ring = result.emplace_back();
            for (const IntPoint &p : hole) {
                ring.emplace_back(p.x, p.y);
            }
        }
    }
    return result;
}

// Constructed before main starts, so the peer is listed by the time registerNoFitBenchmarks walks
// the list.
const PeerRegistration boostRegistration({"boost-polygon-parallelograms", parallelogramUnion, false});

void polygonInformationBenchmark(benchmark::State &state, const Instance *instance, int threads)
{
    // A copy, because the instance is shared and const, and each registration needs its own worker
    // count.
    vnnest::api::GlobalSettings settings = instance->settings;
    settings.geneticAlgorithm.workerCount = threads;
    const vnnest::nesting::Input input{instance->parts};
    std::size_t nfps = 0;
    for (auto _ : state) {
        const auto information = vnnest::computePolygonInformation(input, settings);
        nfps = information.general.noFitPolygons.data.size();
        benchmark::DoNotOptimize(information);
    }
    state.counters["nfps"] = static_cast<double>(nfps);
}

// One no-fit polygon of two star rings of n vertices each.
void NoFitGrowth(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    // NoFitGrowthPeer builds its rings from the same arguments, and the two are comparable only
    // while these stay identical.
    const IntegerPolygon a{starRing(11, n, 3000, 9000), {}};
    const IntegerPolygon b{reflectedRing(starRing(12, n, 2000, 7000)), {}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(minkowskiSum(a, b));
    }
    state.SetComplexityN(n);
}
// Runs n = 8, 16, 32, 64, 128 and 256, then fits a complexity curve to the times through the n set
// by SetComplexityN.
BENCHMARK(NoFitGrowth)->RangeMultiplier(2)->Range(8, 256)->Unit(benchmark::kMillisecond)->Complexity();

// The same pairs through a peer's Minkowski sum, beside NoFitGrowth in the table.
void NoFitGrowthPeer(benchmark::State &state, const NoFitPeer *peer)
{
    const int n = static_cast<int>(state.range(0));
    const IntegerRing a = starRing(11, n, 3000, 9000);
    const IntegerRing b = reflectedRing(starRing(12, n, 2000, 7000));
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer->sum(a, b));
    }
    state.SetLabel("compare|NoFitGrowth|one no-fit polygon of two star rings of n vertices (" + peer->who +
                   ")|random star rings, radii 3000-9000 and 2000-7000");
}

} // namespace

// Has to run before the benchmarks start and after all peers are registered. It loads every
// instance, even when a command-line filter later selects none of them.
void registerNoFitBenchmarks()
{
    for (const NoFitPeer &peer : noFitPeers()) {
        if (peer.who == "cgal") {
            // These sizes are among those of NoFitGrowth, so each peer row has a counterpart of
            // ours.
            benchmark::RegisterBenchmark("NoFitGrowthPeer", NoFitGrowthPeer, &peer)
                ->Arg(64)->Arg(128)->Arg(256)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const Instance &instance : instances()) {
        benchmark::RegisterBenchmark(("NoFitPolygons/" + instance.name + "/ours").c_str(), oursBenchmark, &instance, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("NoFitPolygons/" + instance.name + "/ours-hulls").c_str(), oursBenchmark,
                                     &instance, true)
            ->Unit(benchmark::kMillisecond);
        for (const NoFitPeer &peer : noFitPeers()) {
            benchmark::RegisterBenchmark(("NoFitPolygons/" + instance.name + "/" + peer.who).c_str(), peerBenchmark,
                                         &instance, &peer)
                ->Unit(benchmark::kMillisecond);
        }
        // Wall-clock time is measured here because the main thread's CPU time would leave out work
        // done on other threads.
        for (const int threads : {1, 16}) {
            benchmark::RegisterBenchmark(("PolygonInformation/" + instance.name + "/threads:" + std::to_string(threads)).c_str(),
                                         polygonInformationBenchmark, &instance, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

} // namespace nofitbench

int main(int argc, char **argv)
{
    // Takes the library's own flags out of the arguments, and must come before the benchmarks are
    // run.
    benchmark::Initialize(&argc, argv);
    nofitbench::registerNoFitBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
