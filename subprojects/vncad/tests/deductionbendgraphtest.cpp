// Flat width corrections and corner trimming of bend graphs, the lazily computed result
// shared between threads, and the stored form of older and current documents.

#include "bendgraphfixtures.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/deductionbendgrapharchive.hpp"
#include "vncad/flatlayout.hpp"
#include "vncad/vncadexception.hpp"

#include "vngeo3d/d2/areaconversion.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

using namespace vncad::bendgraph;
using bendgraphtest::LGraph;
using std::numbers::pi;

// The edge u-v must exist, because the pointer is dereferenced unchecked. A bend holding another
// kind of data makes std::get throw.
const BendDataStandard &dataOf(const BendGraph &g, Vertex u, Vertex v)
{
    return std::get<BendDataStandard>(bendOfEdge(g, u, v)->data);
}

TEST(DeductedBendGraph, WithoutCorrectionTheSourceItself)
{
    for (const bool improve : {false, true}) {
        // The correction of 0.5e-4 is small enough to count as none. The result is then the very
        // same object and not an equal copy, even where shape improvement is asked for.
        auto source = std::make_shared<const BendGraph>(bendgraphtest::cornerGraph(2, 1, 0.5e-4));
        EXPECT_EQ(computeDeductedBendGraph(source, improve), source);
        const DeductionBendGraph deduction(source, improve);
        EXPECT_EQ(deduction.deductedBendGraph().get(), source);
    }
}

TEST(DeductedBendGraph, StretchesZoneAndMovesRhs)
{
    LGraph l;
    l.correction = 0.5; // outer radius 3, thickness 1, right angle: arc length pi
    const auto source = std::make_shared<const BendGraph>(bendgraphtest::lGraph(l));
    const auto deducted = computeDeductedBendGraph(source, false);
    ASSERT_NE(deducted, source);
    const Bend &before = *bendOfEdge(*source, 0, 1);
    const Bend &after = *bendOfEdge(*deducted, 0, 1);
    const auto &data = std::get<BendDataStandard>(after.data);
    const auto box = data.area.tightBoundingBox();
    // The zone was pi wide (inner radius 2 times pi / 2) and is scaled across the bend to pi +
    // 0.5, while its length of 50 along the bend line stays.
    EXPECT_NEAR(box.upper.x() / (2 * pi / 2), (pi + 0.5) / pi, 1e-6);
    EXPECT_NEAR(box.lower.x(), 0, 1e-6);
    EXPECT_NEAR(box.upper.y(), 50, 1e-6);
    EXPECT_NEAR(data.area.area(), (pi + 0.5) * 50, 1e-4);
    EXPECT_EQ(data.flatWidthCorrection, 0.5);
    EXPECT_EQ(data.outerRadius, 3);
    // The left side stays in place and only the right side's frame moves, by the correction
    // against its x axis: 0.5 gives -0.5. Its orientation does not change.
    EXPECT_TRUE(after.lhs.coordinateSystem == before.lhs.coordinateSystem);
    // Along the rhs x axis, which is +x here.
    EXPECT_NEAR(after.rhs.coordinateSystem.origin.x(), before.rhs.coordinateSystem.origin.x() - 0.5, 1e-12);
    EXPECT_NEAR(after.rhs.coordinateSystem.origin.y(), 0, 1e-12);
    EXPECT_TRUE(after.rhs.coordinateSystem.unitaryMatrix == before.rhs.coordinateSystem.unitaryMatrix);
    // The source stays as it was; the part and maps are shared.
    EXPECT_NEAR(std::get<BendDataStandard>(before.data).area.tightBoundingBox().upper.x(), pi, 1e-9);
    // Equal pointers show that the deducted graph refers to the same part and was not given a copy
    // of it.
    EXPECT_EQ((*deducted)[boost::graph_bundle].part, (*source)[boost::graph_bundle].part);
    EXPECT_EQ((*deducted)[boost::graph_bundle].vertexOfSurfaceVertex, (*source)[boost::graph_bundle].vertexOfSurfaceVertex);
}

TEST(DeductedBendGraph, SharpBendKeepsZoneAndMovesRhs)
{
    LGraph l;
    l.radius = 0;
    l.correction = -1.5;
    BendGraph graph = bendgraphtest::lGraph(l);
    // A sharp bend has no flat zone, so there is nothing to stretch. The whole correction has to
    // show up in the right side's frame.
    std::get<BendDataStandard>(bendOfEdge(graph, 0, 1)->data).area = vngeo::d2::Area();
    const auto source = std::make_shared<const BendGraph>(std::move(graph));
    const auto deducted = computeDeductedBendGraph(source, false);
    const Bend &after = *bendOfEdge(*deducted, 0, 1);
    EXPECT_TRUE(std::get<BendDataStandard>(after.data).area.isEmpty());
    // Moving against the x axis by -1.5 gives +1.5, the same rule as in the test above.
    EXPECT_NEAR(after.rhs.coordinateSystem.origin.x(), 1.5, 1e-12);
}

// An L bent by 30, 90 and 135 degrees, sharp (its zone has no width, as unfolding gives
// it) and at 0.01 mm, with the correction of K = 0.3, 0.5 and 0.7: one flat pattern as long
// as both flanges and the arc at r + K t.
TEST(DeductedBendGraph, SharpBendUnfoldsToOneFlatOfTheDeductedLength)
{
    for (const double degrees : {30.0, 90.0, 135.0}) {
        for (const double r : {0.0, 0.01}) {
            for (const double k : {0.3, 0.5, 0.7}) {
                SCOPED_TRACE(std::to_string(degrees) + " degrees, r=" + std::to_string(r) + ", K=" + std::to_string(k));
                LGraph l;
                l.radius = r;
                l.angle = degrees * pi / 180;
                // The correction is the arc length at r + K t minus the arc length at the inner
                // radius, which comes to angle * K * t. For 90 degrees, K = 0.5 and thickness 1
                // that is about 0.785.
                l.correction = l.angle * (r + k * l.thickness) - l.angle * r;
                BendGraph graph = bendgraphtest::lGraph(l);
                if (r == 0) {
                    std::get<BendDataStandard>(bendOfEdge(graph, 0, 1)->data).area = vngeo::d2::Area();
                }
                const auto deducted = computeDeductedBendGraph(std::make_shared<const BendGraph>(std::move(graph)), false);
                const auto flat = deriveBendGraph(*deducted);
                ASSERT_TRUE(flat);
                const auto regions = vngeo::d2::innerOuterPolygons((*flat)[0].area, 1e-6, 1e-4, 1e-6);
                // A right side moved by a wrong amount could leave a gap, which would show as a
                // second region here. An overlap would instead show in the length and area below.
                ASSERT_EQ(regions.size(), 1u) << "the flat pattern is one piece";
                // The flanges are 40 and 30 long. At 90 degrees, r = 0, K = 0.5 and thickness 1
                // the flat is about 70.785 long.
                const double length = 40 + 30 + l.angle * (r + k * l.thickness);
                EXPECT_NEAR(std::abs(regions[0].outerPolygon.signedArea()), length * l.length, 1e-6 * length * l.length);
                const auto box = (*flat)[0].area.tightBoundingBox();
                EXPECT_NEAR(box.upper.x() - box.lower.x(), length, 1e-6 * length);
            }
        }
    }
}

// A ring of the area's outer boundary as JSON, in flange 0's frame.
std::string ringJson(const vngeo::d2::Area &area, const vngeo::CoordinateSystem<double, 2> &frame)
{
    // Works on a copy, as transform() changes the area in place. Only the outer ring of the first
    // region is written, without holes or further regions, and an empty area gives "[]".
    vngeo::d2::Area placed(area);
    placed.transform(frame);
    const auto regions = vngeo::d2::innerOuterPolygons(placed, 1e-3, 1e-4, 1e-4);
    std::string json = "[";
    if (!regions.empty()) {
        for (const auto &p : regions.front().outerPolygon.points()) {
            json += "[" + std::to_string(p.x()) + "," + std::to_string(p.y()) + "],";
        }
        json.pop_back();
    }
    return json + "]";
}

std::string runShapely(const std::string &input)
{
    // The input reaches the script through a here-document. The quoted 'EOF' keeps the shell from
    // expanding anything in it, and the text must not contain a line that is just EOF.
    const std::string command = std::string("/usr/bin/python3 ") + VNCAD_SHAPELY_CHECK + " <<'EOF'\n" + input + "\nEOF\n";
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return output;
    }
    char buffer[512];
    // Reads until the script closes its output and only then calls pclose(), so the script cannot
    // block on a full pipe. If no process could be started the result is an empty string.
    while (fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    pclose(pipe);
    return output;
}

// Takes the number after the first colon that follows the quoted key, which is enough for a flat
// object: {"intersection": 9.87} gives 9.87. A missing key gives -1.
double jsonNumber(const std::string &json, const std::string &key)
{
    const auto at = json.find("\"" + key + "\"");
    return at == std::string::npos ? -1 : std::stod(json.substr(json.find(':', at) + 1));
}

TEST(ShapeImprovement, CornerWedge)
{
    const double r = 2;
    // The flat width of a right-angle zone at inner radius 2, which is pi. Both zones run past the
    // flange corner by this width, so they overlap in a square of w by w.
    const double w = r * pi / 2;
    const BendGraph graph = bendgraphtest::cornerGraph(r, 1, 0);
    std::pair<Bend, Bend> improved;
    try {
        improved = improveBendPair(graph, {{0, 1}, {0, 2}});
    } catch (const VNexception &e) {
        FAIL() << e.what();
    }
    const auto &[right, top] = improved;
    const auto &a = std::get<BendDataStandard>(right.data).area;
    const auto &b = std::get<BendDataStandard>(top.data).area;
    // Each keeps its zone along the flange edge and, of the corner square, the part on
    // its own side of a line 5 degrees off the diagonal.
    const double kept = w * w * std::tan(40 * pi / 180) / 2;
    // The kept part of the square is a triangle with the legs w and w * tan(40 degrees), about
    // 4.14, on top of the 100 long zone along the flange edge.
    EXPECT_NEAR(a.area(), 100 * w + kept, 1e-3);
    EXPECT_NEAR(b.area(), a.area(), 1e-6);
    EXPECT_NEAR(a.tightBoundingBox().lower.y(), 0, 1e-9);
    EXPECT_NEAR(a.tightBoundingBox().lower.x(), 0, 1e-9);
    EXPECT_NEAR(a.tightBoundingBox().upper.y(), 100 + w * std::tan(40 * pi / 180), 1e-6);
    EXPECT_TRUE(right.lhs.coordinateSystem == bendOfEdge(graph, 0, 1)->lhs.coordinateSystem);

    const auto &fa = bendOfEdge(graph, 0, 1)->lhs.coordinateSystem;
    const auto &fb = bendOfEdge(graph, 0, 2)->lhs.coordinateSystem;
    const std::string before = runShapely("[" + ringJson(dataOf(graph, 0, 1).area, fa) + "," +
                                          ringJson(dataOf(graph, 0, 2).area, fb) + "]");
    const std::string after = runShapely("[" + ringJson(a, fa) + "," + ringJson(b, fb) + "]");
    ASSERT_FALSE(after.empty()) << "shapely did not answer";
    // First shows that the outside check sees the overlap, about 9.87, before improvement. Without
    // this a value near 0 afterwards would say little.
    EXPECT_NEAR(jsonNumber(before, "intersection"), w * w, 1e-3);
    EXPECT_LT(jsonNumber(after, "intersection"), 1e-6);

    // The same through the whole graph and the deferred result.
    const DeductionBendGraph deduction(bendgraphtest::cornerGraph(r, 1, 0.5), true);
    // Declared outside the try block because it has to keep the graph alive for the references
    // `da` and `db` below.
    std::shared_ptr<const BendGraph> deducted;
    try {
        deducted = deduction.deductedBendGraph().get();
    } catch (const VNexception &e) {
        FAIL() << e.what();
    }
    const auto &da = dataOf(*deducted, 0, 1);
    const auto &db = dataOf(*deducted, 0, 2);
    // Each zone is stored in its own bend's frame, so both are copied and moved into flange 0's
    // frame before they can be intersected. The boolean operation leaves its result in `pa`.
    vngeo::d2::Area pa(da.area);
    pa.transform(bendOfEdge(*deducted, 0, 1)->lhs.coordinateSystem);
    vngeo::d2::Area pb(db.area);
    pb.transform(bendOfEdge(*deducted, 0, 2)->lhs.coordinateSystem);
    vngeo::d2::booleanOperation(pa, std::move(pb), vngeo::d2::BooleanOperationType::intersect);
    EXPECT_LT(pa.area(), 1e-6);
    // Trimming the corner does not narrow the zone: across the bend it still has the full width
    // including the correction.
    EXPECT_NEAR(da.area.tightBoundingBox().upper.x(), w + 0.5, 1e-6);
}

TEST(ShapeImprovement, PairsLeftAlone)
{
    // Different flanges, and zones that only touch.
    const BendGraph corner = bendgraphtest::cornerGraph(2, 1, 0);
    // The pairs 0-1 and 1-0 name the same bend from its two flanges. As they do not start on the
    // same flange, both come back unchanged.
    const auto [a, b] = improveBendPair(corner, {{0, 1}, {1, 0}});
    EXPECT_TRUE(std::get<BendDataStandard>(a.data).area == dataOf(corner, 0, 1).area);
    EXPECT_TRUE(std::get<BendDataStandard>(b.data).area == dataOf(corner, 0, 1).area);

    BendGraph touching = bendgraphtest::cornerGraph(2, 1, 0);
    // Cuts the first zone back to the flange's own length of 100, so it meets the other zone only
    // at the corner and there is nothing to trim.
    std::get<BendDataStandard>(bendOfEdge(touching, 0, 1)->data).area = bendgraphtest::rectangle(0, 0, pi, 100);
    const auto [c, d] = improveBendPair(touching, {{0, 1}, {0, 2}});
    EXPECT_TRUE(std::get<BendDataStandard>(c.data).area == dataOf(touching, 0, 1).area);
    EXPECT_TRUE(std::get<BendDataStandard>(d.data).area == dataOf(touching, 0, 2).area);
}

TEST(ShapeImprovement, InvalidPairs)
{
    // The two messages differ in their first letter, so the exact comparison below also tells
    // which of the two checks rejected the pair.
    struct Row
    {
        const char *name;
        // The second bend's frame on flange 0 and zone.
        vngeo::CoordinateSystem<double, 2> frame;
        vngeo::d2::Area zone;
        const char *message;
    };
    const double w = pi;
    Row rows[] = {
        {"zone inside the other one", bendgraphtest::frame(100, 20, 0), bendgraphtest::rectangle(0, 0, w, 10),
         "invalid bends"},
        {"parallel bend lines", bendgraphtest::frame(100, 50, 0), bendgraphtest::rectangle(0, 0, w, 100), "Invalid bends"},
    };
    for (Row &row : rows) {
        BendGraph g = bendgraphtest::cornerGraph(2, 1, 0);
        Bend *second = bendOfEdge(g, 0, 2);
        second->lhs.coordinateSystem = row.frame;
        std::get<BendDataStandard>(second->data).area = std::move(row.zone);
        try {
            (void)improveBendPair(g, {{0, 1}, {0, 2}});
            ADD_FAILURE() << row.name;
        } catch (const vncad::Exception &e) {
            EXPECT_EQ(e.what(), row.message) << row.name;
        }
        // The whole graph fails the same way.
        EXPECT_THROW((void)improveShape(g), vncad::Exception) << row.name;
    }
}

TEST(DeductionBendGraphResult, ComputedOnceForAllThreads)
{
    LGraph l;
    l.correction = 0.5;
    const DeductionBendGraph deduction(bendgraphtest::lGraph(l), false);
    std::vector<std::shared_ptr<const BendGraph>> seen(8);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int i = 0; i < 8; ++i) {
        // Every thread works on its own copy of `deduction`, so the test also shows that copies
        // share one deferred result. `i` is captured by value because the loop goes on changing
        // it.
        threads.emplace_back([&, i, copy = deduction] {
            ++ready;
            // Holds each thread until all eight have started, so that they ask for the result at
            // nearly the same moment. Otherwise the first could finish before the last begins.
            while (ready < 8) {
                std::this_thread::yield();
            }
            // Each thread writes only its own element, so no lock is needed. The elements are read
            // after the joins.
            seen[i] = copy.deductedBendGraph().get();
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    ASSERT_TRUE(seen[0]);
    EXPECT_NE(seen[0], deduction.bendGraph());
    for (const auto &s : seen) {
        // The same pointer everywhere means one computation; a second run would have produced
        // another object.
        EXPECT_EQ(s, seen[0]);
    }
    EXPECT_EQ(deduction.deductedBendGraph().get(), seen[0]);
}

TEST(DeductionBendGraphResult, ErrorReachesEveryCaller)
{
    LGraph l;
    l.correction = 0.5;
    BendGraph graph = bendgraphtest::lGraph(l);
    // A variant without a value makes std::get throw as soon as the bend's data is read, which
    // serves as an error raised in the middle of the computation.
    vncad::bendgraph::detail::makeValueless(bendOfEdge(graph, 0, 1)->data);
    // Constructing the object does not throw yet, since the computation starts with the first
    // get().
    const DeductionBendGraph deduction(std::move(graph), false);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, copy = deduction] {
            // The exception has to be caught inside the thread, because one that leaves a thread's
            // function ends the program.
            try {
                (void)copy.deductedBendGraph().get();
            } catch (const std::bad_variant_access &) {
                ++failures;
            }
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    // The stored error is thrown again for each caller, in every thread and once more in the main
    // thread below. The source graph stays usable all the same.
    EXPECT_EQ(failures, 8);
    EXPECT_THROW((void)deduction.deductedBendGraph().get(), std::bad_variant_access);
    EXPECT_EQ(boost::num_edges(*deduction.bendGraph()), 1U);
}

// Deduction records as older documents wrote them: a legacy graph, with or without the
// flag.
struct StoredLegacyV0
{
    std::shared_ptr<LegacyBendGraph> graph;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t) const
    {
        archive(graph);
    }
};
// The order of the fields in save() is the order of the bytes, so the flag has to follow the
// graph.
struct StoredLegacyV1
{
    std::shared_ptr<LegacyBendGraph> graph;
    bool flag = false;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t) const
    {
        archive(graph, flag);
    }
};

// The record is written through a unique_ptr because readDeduction() loads one. For a class
// without virtual functions cereal stores no class name with the pointer, which is why the bytes
// of a stand-alone struct can be read as a DeductionBendGraph.
template <typename T>
std::string storedRecord(const T &record)
{
    std::ostringstream out;
    {
        // The inner block destroys the archive before the string is taken, as cereal promises
        // complete output only then.
        cereal::PortableBinaryOutputArchive archive(out);
        archive(std::make_unique<T>(record));
    }
    return out.str();
}

std::unique_ptr<DeductionBendGraph> readDeduction(const std::string &bytes)
{
    std::istringstream in(bytes);
    cereal::PortableBinaryInputArchive archive(in);
    std::unique_ptr<DeductionBendGraph> loaded;
    archive(loaded);
    return loaded;
}

std::shared_ptr<LegacyBendGraph> legacyL()
{
    // Copies the current L graph piece by piece into the legacy type: two flange areas, one bend
    // and the graph's own data. All versions thus describe the same part and can share one set of
    // expected values.
    auto legacy = std::make_shared<LegacyBendGraph>(2);
    const BendGraph l = bendgraphtest::lGraph({.correction = 0.5});
    (*legacy)[0] = vngeo::d2::Area(l[0].area);
    (*legacy)[1] = vngeo::d2::Area(l[1].area);
    (*legacy)[boost::add_edge(0, 1, *legacy).first] = *bendOfEdge(l, 0, 1);
    (*legacy)[boost::graph_bundle] = l[boost::graph_bundle];
    return legacy;
}

TEST(DeductionBendGraphStoredForm, Versions)
{
    struct Row
    {
        const char *name;
        std::string bytes;
        bool flag;
    };
    const DeductionBendGraph current(bendgraphtest::lGraph({.correction = 0.5}), true);
    const Row rows[] = {
        {"version 0", storedRecord(StoredLegacyV0{legacyL()}), false},
        {"version 1", storedRecord(StoredLegacyV1{legacyL(), true}), true},
        {"version 2", storedRecord(current), true},
    };
    for (const Row &row : rows) {
        const auto loaded = readDeduction(row.bytes);
        ASSERT_TRUE(loaded) << row.name;
        EXPECT_EQ(loaded->shapeImprovement(), row.flag) << row.name;
        const BendGraph &g = *loaded->bendGraph();
        ASSERT_EQ(boost::num_vertices(g), 2U) << row.name;
        ASSERT_EQ(boost::num_edges(g), 1U) << row.name;
        // Flange 1 is 30 by 50, so a conversion that mixed up the two flanges would show here.
        EXPECT_NEAR(g[1].area.area(), 30 * 50, 1e-6) << row.name;
        EXPECT_EQ((*g[boost::graph_bundle].part).sheet().thickness, 1) << row.name;
        // The deferred result is set up again.
        EXPECT_NEAR(dataOf(*loaded->deductedBendGraph().get(), 0, 1).area.tightBoundingBox().upper.x(), pi + 0.5, 1e-6)
            << row.name;
    }
    // Two records on one legacy graph convert it twice: no conversion is shared between them.
    {
        const auto legacy = legacyL();
        std::stringstream two;
        {
            cereal::PortableBinaryOutputArchive archive(two);
            // Both records go through one archive, so cereal writes the shared legacy graph once
            // and the second record only refers to it.
            archive(std::make_shared<StoredLegacyV1>(StoredLegacyV1{legacy, true}),
                    std::make_shared<StoredLegacyV1>(StoredLegacyV1{legacy, false}));
        }
        cereal::PortableBinaryInputArchive archive(two);
        std::shared_ptr<DeductionBendGraph> first;
        std::shared_ptr<DeductionBendGraph> second;
        archive(first, second);
        EXPECT_NE(first->bendGraph(), second->bendGraph());
        EXPECT_NEAR((*first->bendGraph())[1].area.area(), (*second->bendGraph())[1].area.area(), 1e-9);
        EXPECT_TRUE(first->shapeImprovement());
        EXPECT_FALSE(second->shapeImprovement());
    }
    // The record itself is present here but its graph pointer is null. Loading has to throw and
    // not hand out an object without a graph.
    for (const std::string &bytes : {storedRecord(StoredLegacyV0{}), storedRecord(StoredLegacyV1{})}) {
        try {
            (void)readDeduction(bytes);
            ADD_FAILURE();
        } catch (const VNCerealException &e) {
            EXPECT_EQ(e.what(), std::string("DeductionBendGraph::serialize(): LegacyBendGraph invalid"));
        }
    }
}

} // namespace

// cereal passes this number to save() and stores it ahead of the fields, and the loader tells the
// layouts apart by it. The macro opens cereal's own namespace, so it has to stand at global scope.
CEREAL_CLASS_VERSION(StoredLegacyV0, 0);
// Version 1 announces the flag after the graph. With 0 here the loader would take the record for
// one without a flag.
CEREAL_CLASS_VERSION(StoredLegacyV1, 1);
