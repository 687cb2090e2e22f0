// Bend graph records: defaults, copies, the stored form of current and older documents,
// and the conversion of legacy graphs.

#include "vncad/bendgrapharchive.hpp"
#include "bendgraphfixtures.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace vncad::bendgraph;
using bendgraphtest::frame;
using bendgraphtest::rectangle;

// Serializes one value to bytes. The inner scope destroys the archive before the string is taken,
// as cereal promises complete output only then.
template <typename T>
std::string stored(const T &value)
{
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        archive(value);
    }
    return out.str();
}

// Reads a T back from bytes made by stored or put together by hand. T has to be default
// constructible, and a cereal exception passes through to the caller.
template <typename T>
T restored(const std::string &bytes)
{
    std::istringstream in(bytes);
    cereal::PortableBinaryInputArchive archive(in);
    T value;
    archive(value);
    return value;
}

// A graph of three flanges with features, bends of both signs and a frame.
BendGraph sampleGraph()
{
    // lGraph brings flanges 0 and 1, their bend, the part and the maps; flange 2 and all that
    // belongs to it are added by hand.
    BendGraph g = bendgraphtest::lGraph({});
    const auto f2 = boost::add_vertex(g);
    g[f2].area = rectangle(0, 0, 20, 50);
    g[0].projectedFeatures.push_back({3, {vngeo::d2::Segment(-20, 10, -10, 10), vngeo::d2::Segment(-10, 10, -20, 10)}});
    const auto e = boost::add_edge(1, f2, g).first;
    // With a negative angle the outer radius 4 is also the unfolded one, so the zone is 4 * 0.75 =
    // 3 wide, which matches the shift by -3 in the rhs frame.
    g[e].data = BendDataStandard(4, -0.75, rectangle(0, 0, 3, 50), 0.25);
    g[e].lhs = {1, frame(30, 0, 0)};
    g[e].rhs = {f2, frame(-3, 0, 0.5)};
    // lGraph filled the maps for flanges 0 and 1 only. Flange 2 gets two surface vertices, 5 and
    // 7, so the maps are no longer the identity, and each has to mirror the other.
    auto &data = g[boost::graph_bundle];
    (*data.surfaceVerticesOfVertex)[f2] = {5, 7};
    (*data.vertexOfSurfaceVertex)[5] = f2;
    (*data.vertexOfSurfaceVertex)[7] = f2;
    // A quarter turn about z with a shifted origin, unlike the default frame, so that a frame lost
    // on the way shows up.
    data.coordinateSystem.origin = vngeo::Vector<double, 3>(1, 2, 3);
    data.coordinateSystem.unitaryMatrix(0, 0) = 0;
    data.coordinateSystem.unitaryMatrix(1, 0) = 1;
    data.coordinateSystem.unitaryMatrix(0, 1) = -1;
    data.coordinateSystem.unitaryMatrix(1, 1) = 0;
    return g;
}

// Both bends must hold BendDataStandard, since std::get throws on a valueless variant. Doubles are
// compared exactly: neither copying nor binary storage is expected to change a bit.
void expectEqualBends(const Bend &a, const Bend &b)
{
    const auto &da = std::get<BendDataStandard>(a.data);
    const auto &db = std::get<BendDataStandard>(b.data);
    EXPECT_EQ(da.outerRadius, db.outerRadius);
    EXPECT_EQ(da.angle, db.angle);
    EXPECT_EQ(da.flatWidthCorrection, db.flatWidthCorrection);
    EXPECT_TRUE(da.area == db.area);
    EXPECT_EQ(a.lhs.vertex, b.lhs.vertex);
    EXPECT_EQ(a.rhs.vertex, b.rhs.vertex);
    EXPECT_TRUE(a.lhs.coordinateSystem == b.lhs.coordinateSystem);
    EXPECT_TRUE(a.rhs.coordinateSystem == b.rhs.coordinateSystem);
}

// Compares flanges and bends position by position, so the edges must come in the same order too.
// The graph property is left out and has to be checked by the test itself. A failed ASSERT leaves
// only this function; the calling test runs on.
void expectEqualGraphs(const BendGraph &a, const BendGraph &b)
{
    ASSERT_EQ(boost::num_vertices(a), boost::num_vertices(b));
    ASSERT_EQ(boost::num_edges(a), boost::num_edges(b));
    for (const auto v : boost::make_iterator_range(boost::vertices(a))) {
        EXPECT_TRUE(a[v].area == b[v].area) << v;
        ASSERT_EQ(a[v].projectedFeatures.size(), b[v].projectedFeatures.size());
        for (std::size_t i = 0; i < a[v].projectedFeatures.size(); ++i) {
            EXPECT_EQ(a[v].projectedFeatures[i].featureIndex, b[v].projectedFeatures[i].featureIndex);
            EXPECT_TRUE(a[v].projectedFeatures[i].segments == b[v].projectedFeatures[i].segments);
        }
    }
    // Walks the edges of a in step with the loop over those of b; the edge counts asserted above
    // keep it from running past the end.
    auto ea = boost::edges(a).first;
    for (const auto eb : boost::make_iterator_range(boost::edges(b))) {
        EXPECT_EQ(boost::source(*ea, a), boost::source(eb, b));
        EXPECT_EQ(boost::target(*ea, a), boost::target(eb, b));
        expectEqualBends(a[*ea], b[eb]);
        ++ea;
    }
}

TEST(BendGraphRecords, DefaultsAndCopies)
{
    const Bend bend;
    EXPECT_EQ(bend.lhs.vertex, boost::graph_traits<BendGraph>::null_vertex());
    EXPECT_EQ(bend.rhs.vertex, nullVertex);
    const auto &data = std::get<BendDataStandard>(bend.data);
    EXPECT_EQ(data.outerRadius, 0);
    EXPECT_TRUE(data.area.isEmpty());
    const BendGraphData graphData;
    EXPECT_FALSE(graphData.part || graphData.surfaceVerticesOfVertex || graphData.vertexOfSurfaceVertex);
    EXPECT_TRUE((graphData.coordinateSystem == vngeo::CoordinateSystem<double, 3>()));

    // The radius of the unfolded surface from the stored outer radius.
    EXPECT_EQ(BendDataStandard(3, 0.5, {}, 0).unfoldedRadius(1), 2);
    // For the positive angle the thickness came off, 3 - 1 = 2; for the negative one the outer
    // radius is itself the unfolded radius.
    EXPECT_EQ(BendDataStandard(3, -0.5, {}, 0).unfoldedRadius(1), 3);

    // A copy shares the maps, everything else is its own.
    const BendGraph source = sampleGraph();
    BendGraph copy(source);
    expectEqualGraphs(source, copy);
    // shared_ptr equality compares addresses, so this holds only if both graphs point to one map
    // object.
    EXPECT_EQ(copy[boost::graph_bundle].vertexOfSurfaceVertex, source[boost::graph_bundle].vertexOfSurfaceVertex);
    copy[0].area = rectangle(0, 0, 1, 1);
    copy[boost::graph_bundle].coordinateSystem = {};
    EXPECT_NEAR(source[0].area.area(), 40 * 50, 1e-6);
    EXPECT_FALSE((source[boost::graph_bundle].coordinateSystem == vngeo::CoordinateSystem<double, 3>()));
    // Edge lookup by its ends works both ways round.
    EXPECT_TRUE(boost::edge(2, 1, source).second);
    // The bends form the chain 0-1-2, so no edge joins its ends.
    EXPECT_FALSE(boost::edge(0, 2, source).second);
}

TEST(BendGraphStoredForm, RoundTrip)
{
    const BendGraph source = sampleGraph();
    const BendGraph loaded = restored<BendGraph>(stored(source));
    expectEqualGraphs(source, loaded);
    // The property is not covered by expectEqualGraphs. The maps are compared by content, because
    // loading creates new objects.
    const auto &a = source[boost::graph_bundle];
    const auto &b = loaded[boost::graph_bundle];
    ASSERT_TRUE(b.part && b.part->hasSheet());
    EXPECT_EQ(b.part->sheet().thickness, 1);
    EXPECT_EQ(*b.surfaceVerticesOfVertex, *a.surfaceVerticesOfVertex);
    EXPECT_EQ(*b.vertexOfSurfaceVertex, *a.vertexOfSurfaceVertex);
    EXPECT_TRUE(b.coordinateSystem == a.coordinateSystem);

    // Absent maps and part stay absent.
    const BendGraph bare = restored<BendGraph>(stored(BendGraph(2)));
    // BendGraph(2) has two bare flanges and an untouched property, whose pointers are null.
    EXPECT_EQ(boost::num_vertices(bare), 2U);
    EXPECT_FALSE(bare[boost::graph_bundle].part || bare[boost::graph_bundle].vertexOfSurfaceVertex);
}

// The graph property as older documents held it: no frame.
struct StoredDataV0
{
    // Not owned; the graph has to outlive the archive call.
    const BendGraphData *data;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t) const
    {
        // The order of the arguments is the stored layout, and nothing follows the two maps.
        archive(data->part, Internal::trackedMap(data->surfaceVerticesOfVertex),
                Internal::trackedMap(data->vertexOfSurfaceVertex));
    }
};

// The stream is put together by hand in the order the loader expects: version, counts, flanges,
// bends with their end indices, and the property last.
TEST(BendGraphStoredForm, ReadsVersionZeroWithIdentityFrame)
{
    const BendGraph source = sampleGraph();
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        // The graph's class version, then its counts.
        archive(std::uint32_t(0), std::int32_t(boost::num_vertices(source)), std::int32_t(boost::num_edges(source)));
        for (const auto v : boost::make_iterator_range(boost::vertices(source))) {
            archive(source[v]);
        }
        for (const auto e : boost::make_iterator_range(boost::edges(source))) {
            archive(std::int32_t(boost::source(e, source)), std::int32_t(boost::target(e, source)), source[e]);
        }
        archive(StoredDataV0{&source[boost::graph_bundle]});
    }
    const BendGraph loaded = restored<BendGraph>(out.str());
    expectEqualGraphs(source, loaded);
    EXPECT_EQ(*loaded[boost::graph_bundle].vertexOfSurfaceVertex, *source[boost::graph_bundle].vertexOfSurfaceVertex);
    // The source has a turned frame with origin (1, 2, 3), so an identity here shows that a
    // missing frame leaves the default and is not an error.
    EXPECT_TRUE((loaded[boost::graph_bundle].coordinateSystem == vngeo::CoordinateSystem<double, 3>()));
}

TEST(BendGraphStoredForm, RefusesEdgesBeyondTheVertices)
{
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        // One flange, and one edge from 0 to 4, where 0 is the only valid index. No graph property
        // follows, so the refusal has to come before the loader gets that far: running out of
        // bytes would raise a cereal exception with another text.
        archive(std::uint32_t(0), std::int32_t(1), std::int32_t(1), VertexData(), std::int32_t(0), std::int32_t(4), Bend());
    }
    try {
        (void)restored<BendGraph>(out.str());
        ADD_FAILURE() << "an edge to flange 4 of 1 was read";
    } catch (const cereal::Exception &error) {
        EXPECT_STREQ(error.what(), "deserializing incorrect graph");
    }
}

TEST(BendGraphConversion, Table)
{
    LegacyBendGraph legacy(3);
    legacy[0] = rectangle(-40, 0, 0, 50);
    legacy[1] = rectangle(0, 0, 30, 50);
    legacy[2] = rectangle(0, 0, 20, 50);
    const auto b01 = boost::add_edge(0, 1, legacy).first;
    legacy[b01].data = BendDataStandard(3, 1.5, rectangle(0, 0, 3, 50), 0.5);
    legacy[b01].lhs = {0, frame(0, 0, 0)};
    legacy[b01].rhs = {1, frame(-3, 0, 0)};
    const auto b12 = boost::add_edge(1, 2, legacy).first;
    // This bend holds no data of its own, so whatever the converted bend 1-2 holds must come from
    // the 2-1 bend.
    vncad::bendgraph::detail::makeValueless(legacy[b12].data);
    // The same flanges once more, the other way round: it lands on the bend above.
    const auto b21 = boost::add_edge(2, 1, legacy).first;
    legacy[b21].data = BendDataStandard(5, -1, rectangle(0, 0, 5, 50), 0);
    legacy[b21].lhs = {2, frame(20, 0, 0)};
    legacy[b21].rhs = {1, frame(-5, 0, 0)};
    auto &data = legacy[boost::graph_bundle];
    data.part = bendgraphtest::sheetPart(1);
    data.vertexOfSurfaceVertex = std::make_shared<VertexMap>(VertexMap{{0, 0}, {4, 1}, {6, 2}});
    data.surfaceVerticesOfVertex = std::make_shared<VerticesMap>();
    data.coordinateSystem.origin = vngeo::Vector<double, 3>(0, 0, 9);
    // Held separately because the moving conversion empties the legacy property.
    const auto part = data.part;
    const auto map = data.vertexOfSurfaceVertex;

    // The flange areas are copied for the same reason, while legacy is still whole.
    std::vector<vngeo::d2::Area> kept;
    for (int i = 0; i < 3; ++i) {
        kept.emplace_back(legacy[i]);
    }
    // as_const picks the conversion that leaves its source alone. It has to run first, because the
    // moving one below empties legacy.
    const BendGraph copied = convertBendGraph(std::as_const(legacy));
    EXPECT_FALSE(legacy[0].isEmpty());
    const BendGraph converted = convertBendGraph(std::move(legacy));

    for (const BendGraph *g : {&converted, &copied}) {
        ASSERT_EQ(boost::num_vertices(*g), 3U);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE((*g)[i].area == kept[i]) << i;
            EXPECT_TRUE((*g)[i].projectedFeatures.empty());
        }
        // Three add_edge calls end as two bends: 1-2 and 2-1 count as one pair, and the edge keeps
        // the direction in which it was first added.
        ASSERT_EQ(boost::num_edges(*g), 2U);
        auto e = boost::edges(*g).first;
        EXPECT_EQ(boost::source(*e, *g), 0U);
        EXPECT_EQ(boost::target(*e, *g), 1U);
        const auto &first = std::get<BendDataStandard>((*g)[*e].data);
        EXPECT_EQ(first.outerRadius, 3);
        EXPECT_EQ(first.angle, 1.5);
        EXPECT_EQ(first.flatWidthCorrection, 0.5);
        EXPECT_NEAR(first.area.area(), 150, 1e-6);
        EXPECT_TRUE((*g)[*e].rhs.coordinateSystem == frame(-3, 0, 0));
        ++e;
        // The bend 1-2 took the data and sides of the later 2-1.
        EXPECT_EQ(boost::source(*e, *g), 1U);
        // std::get would throw here had the valueless data been kept.
        const auto &second = std::get<BendDataStandard>((*g)[*e].data);
        EXPECT_EQ(second.angle, -1);
        // The sides travel with the data and are not swapped to fit the edge: lhs names flange 2
        // although the edge's source is 1. So lhs.vertex can't be taken for the source of the
        // edge.
        EXPECT_EQ((*g)[*e].lhs.vertex, 2U);
        const auto &property = (*g)[boost::graph_bundle];
        // Pointer equality again: both conversions hand on the same part and map objects instead
        // of cloning them.
        EXPECT_EQ(property.part, part);
        EXPECT_EQ(property.vertexOfSurfaceVertex, map);
        EXPECT_EQ(property.coordinateSystem.origin.z(), 9);
    }
    // Moved out of the legacy graph.
    EXPECT_TRUE(legacy[0].isEmpty());
    EXPECT_FALSE(legacy[boost::graph_bundle].part);

    // A valueless legacy bend stays valueless.
    LegacyBendGraph single(2);
    vncad::bendgraph::detail::makeValueless(single[boost::add_edge(0, 1, single).first].data);
    const BendGraph valueless = convertBendGraph(std::move(single));
    // Asked through valueless_by_exception, as std::get on such a variant throws.
    EXPECT_TRUE(valueless[*boost::edges(valueless).first].data.valueless_by_exception());
}

} // namespace

// Sets the class version that cereal stores with the record and hands to save. It stands at global
// scope because the macro opens namespace cereal.
CEREAL_CLASS_VERSION(StoredDataV0, 0);
