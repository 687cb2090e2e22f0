// The stored bytes of parts, their features, relation maps and face graphs, and of bend
// graphs and deduction bend graphs, against layouts written out here field by field; then
// what reading refuses.

#include "vncad/bendgrapharchive.hpp"
#include "bendgraphfixtures.hpp"
#include "vncad/deductionbendgrapharchive.hpp"
#include "vncad/partarchive.hpp"

#include "vngeo/vngeoarchive.hpp"

#include <cereal/archives/binary.hpp>
#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

using vncad::FaceUseDescriptor;
using vngeo::d3::graph::FaceGraph;
namespace bg = vncad::bendgraph;

// Little-endian bytes, as the portable binary archive writes them on this host.
struct Bytes
{
    // Grows in call order, since the writers below append and return the object, so a layout reads
    // as one chain.
    std::string s;
    Bytes &u32(std::uint32_t v)
    {
        // Low byte first: 0x80000003 is appended as 03 00 00 80. The shifts give this order
        // whatever the host, while the archive writes the host's own order.
        for (int i = 0; i < 4; ++i) {
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        }
        return *this;
    }
    // The cast keeps the two's complement bits, so -1 becomes ff ff ff ff, which the refusal tests
    // use as a variant index.
    Bytes &i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Bytes &u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        }
        return *this;
    }
    Bytes &f64(double d)
    {
        std::uint64_t bits = 0;
        // Copies the bit pattern instead of converting the value: 1.5 is 0x3ff8000000000000 and is
        // stored as six zero bytes, then f8 3f.
        std::memcpy(&bits, &d, 8);
        return u64(bits);
    }
    Bytes &u8(std::uint8_t v)
    {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    // Splices in bytes made elsewhere, mostly by `written`, for records whose inner layout the
    // test at hand does not spell out.
    Bytes &raw(const std::string &bytes)
    {
        s += bytes;
        return *this;
    }
};

// High bit that marks the first occurrence of a shared pointer. The number `first | 3` introduces
// object 3 and its record follows; a later plain 3 refers back to it, and 0 is a null pointer.
constexpr std::uint32_t first = 0x80000000u;

// The archive of the values, without its endianness flag.
template <typename... T>
std::string written(const T &...values)
{
    // Each call has an archive of its own, so pointer ids start at 1 again and class versions are
    // written anew. Values that are to refer to each other by id, or to share one version, have to
    // go into the same call.
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        archive(values...);
    }
    // The dropped first byte is the endianness flag; `readBack` puts it in front again.
    return out.str().substr(1);
}

// Reads one shared pointer from bytes without the flag. `skip` is the number of B-reps written
// ahead of the value: they have to be read first, in the same archive, or the value's references
// to their ids would find nothing.
template <typename T>
std::shared_ptr<T> readBack(const std::string &bytes, std::size_t skip = 0)
{
    // The flag 1 declares little-endian data, which is the order that `Bytes` produces.
    std::istringstream in(std::string(1, '\1') + bytes);
    cereal::PortableBinaryInputArchive archive(in);
    const vngeo::StoredPointers pointers;
    for (std::size_t i = 0; i < skip; ++i) {
        std::shared_ptr<const vngeo::d3::Brep> brep;
        archive(brep);
    }
    std::shared_ptr<T> value;
    archive(value);
    return value;
}

// Returns the message of the expected exception type, so a test can compare the exact text. An
// exception of another type passes through and fails the test, and a call that succeeds yields "no
// error", which differs from the messages compared against.
template <typename Error>
std::string errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &error) {
        return error.what();
    }
    return "no error";
}

// The node lists a single face use, which also gives the graph's map from face uses to vertices
// one entry.
FaceGraph oneNode(unsigned use)
{
    FaceGraph g;
    g.addNode({{FaceUseDescriptor(use)}});
    return g;
}

// A face graph of one node holding face use `use`: its versions where due.
void oneNodeBytes(Bytes &b, unsigned use, bool graphVersions, bool nodeVersion)
{
    // The archive writes a class version the first time a type occurs in it and not again. The
    // caller therefore passes true for the first face graph of the archive and false for later
    // ones.
    if (graphVersions) {
        b.u32(0).u32(0);
    }
    // Node count 1, edge count 0.
    b.u32(1).u32(0);
    // Separate from the graph's versions, because an empty graph written earlier uses those up but
    // leaves the node's version still to come.
    if (nodeVersion) {
        b.u32(0);
    }
    // The node's list of face uses (count, then the use), followed by the map: one entry, from
    // `use` to vertex 0. Vertices take 64 bits, face uses 32.
    b.u64(1).u32(use).u64(1).u32(use).u64(0);
}

// No nodes, no edges and a map without entries. No node version appears, since no node is written.
void emptyGraphBytes(Bytes &b, bool graphVersions)
{
    if (graphVersions) {
        b.u32(0).u32(0);
    }
    b.u32(0).u32(0).u64(0);
}

// Moves the features on into the part. The test of two sheets with one map depends on this, as its
// sheets must arrive with the very map object they were given.
std::shared_ptr<const vncad::Part> partOf(const std::shared_ptr<const vngeo::d3::Brep> &brep,
                                          std::vector<vncad::Feature> features)
{
    return std::make_shared<const vncad::Part>(*brep, std::move(features));
}

// Sets the fields in the order in which they are stored: the vertex as 64 bits, the graph, then
// the flag as 32 bits.
vncad::Protrusion protrusion(std::uint64_t vertex, FaceGraph graph, std::int32_t flag)
{
    vncad::Protrusion p;
    p.vertex = vertex;
    p.protrusionGraph = std::move(graph);
    p.upperSurfaceGraphFlag = flag;
    return p;
}

// One case of the layout test. `featureBytes` appends what follows the feature count; the test
// itself writes the B-rep, the part's head and the count.
struct PartRow
{
    const char *name;
    std::vector<vncad::Feature> features;
    std::function<void(Bytes &)> featureBytes;
};

TEST(PartBytes, FeaturesAgainstTheirLayouts)
{
    const auto brep = vngeo::d3::Brep::create();
    // The B-rep goes first, so that every later reference to it is its id 1 (its shared
    // data take id 2, the part id 3).
    const std::string brepBytes = written(std::shared_ptr<const vngeo::d3::Brep>(brep));

    std::vector<PartRow> rows;
    rows.push_back({"no features", {}, [](Bytes &) {}});
    {
        std::vector<vncad::Feature> f;
        // A beading holds two protrusions. The second vertex, 2^33, does not fit into 32 bits, so
        // a narrower field would lose it: its bytes are 00 00 00 00 02 00 00 00.
        f.emplace_back(vncad::Beading{protrusion(7, oneNode(3), 1), protrusion(std::uint64_t{1} << 33, FaceGraph(), 0)});
        f.emplace_back(protrusion(0, FaceGraph(), 1));
        rows.push_back({"a beading before any protrusion", std::move(f), [](Bytes &b) {
                            // Variant index 2, the version of the beading, the version of the
                            // protrusion nested in it, then the first vertex. No count comes
                            // before the two protrusions.
                            b.i32(2).u32(0).u32(0).u64(7);
                            oneNodeBytes(b, 3, true, true);
                            b.i32(1);
                            // The second protrusion starts directly with its vertex, and its graph
                            // has no versions: the first one has already brought them.
                            b.u64(std::uint64_t{1} << 33);
                            emptyGraphBytes(b, false);
                            b.i32(0);
                            // A protrusion as a feature of its own has index 1. Its version is
                            // missing here because the one inside the beading came first.
                            b.i32(1).u64(0);
                            emptyGraphBytes(b, false);
                            b.i32(1);
                        }});
    }
    {
        std::vector<vncad::Feature> f;
        // Placed first so that the graph versions appear with a feature that is not a protrusion,
        // and with a graph that has no nodes.
        vncad::Countersinking c;
        c.vertex = 5;
        c.upperSurfaceGraphFlag = 0;
        f.emplace_back(std::move(c));
        f.emplace_back(protrusion(2, oneNode(9), 1));
        vncad::Pocket pocket;
        pocket.rimLoopUses = {4, 7};
        pocket.depth = 1.5;
        f.emplace_back(std::move(pocket));
        f.emplace_back(vncad::CircularTube{brep, {FaceUseDescriptor(2)}, {}, {FaceUseDescriptor(5)}});
        rows.push_back({"a countersinking first, an empty face graph, a pocket and a tube", std::move(f), [](Bytes &b) {
                            // No protrusion version, no node or edge block version.
                            b.i32(4).u32(0).u64(5);
                            emptyGraphBytes(b, true);
                            b.i32(0);
                            // Here the protrusion is the first of its type, so its version 0
                            // stands between the variant index and the vertex.
                            b.i32(1).u32(0).u64(2);
                            // The graph versions went out with the countersinking's empty graph,
                            // but this is the first node in the archive, hence false and true.
                            oneNodeBytes(b, 9, false, true);
                            b.i32(1);
                            // The pocket's vertex, graph and flag were left at their defaults,
                            // which the layout shows as 0, an empty graph and 1. The two rim uses,
                            // with their count, and the depth follow.
                            b.i32(3).u32(0).u64(0);
                            emptyGraphBytes(b, false);
                            b.i32(1).u64(2).u32(4).u32(7).f64(1.5);
                            // Index 5, version, the B-rep as its id 1, then three lists of face
                            // uses, each with its count: one use (2), none, one use (5).
                            b.i32(5).u32(0).u32(1).u64(1).u32(2).u64(0).u64(1).u32(5);
                        }});
    }
    for (PartRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the features are moved out of the row on the next line.
        const auto count = row.features.size();
        const auto part = partOf(brep, std::move(row.features));
        Bytes expected;
        // The part's head: a new object with id 3, class version 1, the B-rep by its id 1, and the
        // number of features.
        expected.raw(brepBytes).u32(first | 3).u32(1).u32(1).u64(count);
        row.featureBytes(expected);
        // The second reference to the part is its bare id.
        expected.u32(3);
        const std::string bytes = written(std::shared_ptr<const vngeo::d3::Brep>(brep), part, part);
        EXPECT_EQ(bytes, expected.s);

        // One B-rep stands ahead of the part in these bytes, hence the skip of 1.
        const auto back = readBack<vncad::Part>(bytes, 1);
        ASSERT_EQ(back->featureCount(), part->featureCount());
        // Written again, the part read gives the same bytes.
        EXPECT_EQ(written(back->brep(), back, back), bytes);
    }
}

TEST(PartBytes, PartnerPropertiesOneNestedOneAnIdAndAGonePartnerEmpty)
{
    const auto brep = vngeo::d3::Brep::create();
    auto upper = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{FaceUseDescriptor(0), FaceUseDescriptor(2)}, {}});
    auto lower = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{FaceUseDescriptor(1)}, {}});
    // The partners are weak pointers, so the two properties can name each other without keeping
    // each other alive. The shared pointers held here and in the map do that.
    upper->opposite = lower;
    lower->opposite = upper;
    auto lonely = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{FaceUseDescriptor(4)}, {}});
    // The partner is a temporary that dies at the end of this statement, so the weak pointer has
    // expired by the time the part is written, and a null pointer is stored.
    lonely->opposite = std::make_shared<vncad::SheetSurfaceProperty>();
    vncad::Sheet sheet(brep);
    sheet.thickness = 1.5;
    sheet.surfaceRelations = std::make_shared<vncad::SurfaceRelations>();
    (*sheet.surfaceRelations)[FaceUseDescriptor(0)] = upper;
    (*sheet.surfaceRelations)[FaceUseDescriptor(2)] = upper;
    (*sheet.surfaceRelations)[FaceUseDescriptor(1)] = lower;
    (*sheet.surfaceRelations)[FaceUseDescriptor(4)] = lonely;
    (*sheet.surfaceRelations)[FaceUseDescriptor(6)] = nullptr;
    // Keeps hold of the map, since the sheet is moved away below while the expected bytes still
    // need its entries.
    const auto relations = sheet.surfaceRelations;
    std::vector<vncad::Feature> features;
    features.emplace_back(std::move(sheet));
    const auto part = partOf(brep, std::move(features));

    // The entries in ascending order of their face uses, whatever order the map holds them
    // in; ids from 5 on (B-rep 1, shared data 2, part 3, map 4). A property is written
    // once: its partner nested where first met.
    Bytes expected;
    expected.raw(written(std::shared_ptr<const vngeo::d3::Brep>(brep))).u32(first | 3).u32(1).u32(1).u64(1);
    // Variant index 0 for the sheet, its version 0, the B-rep's id 1, then the map as a new object
    // with id 4 and its five entries.
    expected.i32(0).u32(0).u32(1).u32(first | 4).u64(relations->size());
    // Ids handed out so far, keyed by address, so that a property met again is written as its id,
    // as the archive does.
    std::map<const vncad::SheetSurfaceProperty *, std::uint32_t> ids;
    std::function<void(const vncad::SheetSurfaceProperty *)> property = [&](const vncad::SheetSurfaceProperty *p) {
        if (p == nullptr) {
            expected.u32(0);
            return;
        }
        if (const auto found = ids.find(p); found != ids.end()) {
            expected.u32(found->second);
            return;
        }
        const auto id = static_cast<std::uint32_t>(5 + ids.size());
        // The id is recorded before the partner is visited. The partner points back here, and
        // without the record the two would recurse without end.
        ids[p] = id;
        expected.u32(first | id).u64(p->faceUses.size());
        for (const auto use : p->faceUses) {
            expected.u32(use.value());
        }
        // Worked through: use 0 opens property 5 with uses 0 and 2, nests property 6 with use 1,
        // whose partner is the bare id 5. Uses 1 and 2 are then the ids 6 and 5, use 4 opens
        // property 7 with a null partner, and use 6 is null.
        property(p->opposite.lock().get());
    };
    for (const std::uint32_t use : {0u, 1u, 2u, 4u, 6u}) {
        expected.u32(use);
        property(relations->at(FaceUseDescriptor(use)).get());
    }
    // The thickness comes after the map, then two face graphs. The second has no versions because
    // the first has just written them.
    expected.f64(1.5);
    emptyGraphBytes(expected, true);
    emptyGraphBytes(expected, false);
    const std::string bytes = written(std::shared_ptr<const vngeo::d3::Brep>(brep), part);
    EXPECT_EQ(bytes, expected.s);
    EXPECT_EQ(ids.size(), 3u) << "the gone partner is not written";

    const auto back = readBack<vncad::Part>(bytes, 1);
    const vncad::Sheet &read = back->sheet();
    EXPECT_EQ(read.thickness, 1.5);
    // The layout above has no field for this tolerance, yet after reading it equals the stored
    // thickness. The distances and the surface graph must likewise refer to the B-rep that the
    // read part holds.
    EXPECT_EQ(read.faceDistances.tolerance(), 1.5);
    EXPECT_EQ(read.faceDistances.brep(), back->brep());
    EXPECT_EQ(read.surfaceGraph.brep(), back->brep());
    const auto &map = *read.surfaceRelations;
    ASSERT_EQ(map.size(), 5u);
    // These compare pointers, not contents: face uses 0 and 2 must share one property again, and
    // the partners must find each other.
    EXPECT_EQ(map.at(FaceUseDescriptor(0)), map.at(FaceUseDescriptor(2)));
    EXPECT_EQ(map.at(FaceUseDescriptor(0))->opposite.lock(), map.at(FaceUseDescriptor(1)));
    EXPECT_EQ(map.at(FaceUseDescriptor(1))->opposite.lock(), map.at(FaceUseDescriptor(0)));
    EXPECT_EQ(map.at(FaceUseDescriptor(1))->faceUses, lower->faceUses);
    // The stored null comes back as a weak pointer that holds nothing.
    EXPECT_TRUE(map.at(FaceUseDescriptor(4))->opposite.expired());
    EXPECT_EQ(map.at(FaceUseDescriptor(6)), nullptr);
}

TEST(PartBytes, TwoSheetsNamingOneMapShareItAfterReading)
{
    const auto brep = vngeo::d3::Brep::create();
    const auto relations = std::make_shared<vncad::SurfaceRelations>();
    (*relations)[FaceUseDescriptor(0)] = std::make_shared<vncad::SheetSurfaceProperty>();
    std::vector<vncad::Feature> features;
    // Room for both: a copied sheet would get a map of its own.
    features.reserve(2);
    for (int i = 0; i < 2; ++i) {
        vncad::Sheet sheet(brep);
        sheet.surfaceRelations = relations;
        features.emplace_back(std::move(sheet));
    }
    const auto part = partOf(brep, std::move(features));
    // Makes sure that building the part kept the shared map. With separate maps the byte check
    // below would be testing something else.
    ASSERT_EQ(std::get<vncad::Sheet>(part->feature(1)).surfaceRelations, relations);
    const std::string bytes = written(std::shared_ptr<const vngeo::d3::Brep>(brep), part);
    // The second sheet names the map by its id (4) alone.
    Bytes second;
    // Index 0, the B-rep's id, the map's id and the thickness 0. The sheet version is missing,
    // having been written with the first sheet.
    second.i32(0).u32(1).u32(4).f64(0);
    EXPECT_NE(bytes.find(second.s), std::string::npos);
    const auto back = readBack<vncad::Part>(bytes, 1);
    const auto &a = std::get<vncad::Sheet>(back->feature(0));
    const auto &b = std::get<vncad::Sheet>(back->feature(1));
    ASSERT_TRUE(a.surfaceRelations);
    // Equal pointers: one map object serves both sheets, not two maps with equal entries.
    EXPECT_EQ(a.surfaceRelations, b.surfaceRelations);
    EXPECT_EQ(a.surfaceRelations->size(), 1u);
}

// The graph property of an older or a newer version: written like version 1 (without the
// frame for version 0).
template <std::uint32_t V>
struct StoredData
{
    // Not owned: the graph whose property this points to has to outlive the writing.
    const bg::BendGraphData *data;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t) const
    {
        // The order matters, as the bytes are later read as a graph property: the part, then the
        // two maps.
        archive(data->part, bg::Internal::trackedMap(data->surfaceVerticesOfVertex),
                bg::Internal::trackedMap(data->vertexOfSurfaceVertex));
        // The choice depends on the template argument, not on the version passed to `save`. The
        // number stored ahead of the record is registered at the end of the file for the same V.
        if (V >= 1) {
            archive(data->coordinateSystem);
        }
    }
};

// A bend graph in its stored layout, with the graph property replaced.
template <typename Data>
std::string storedGraph(const bg::BendGraph &g, const Data &data)
{
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        // Written by hand because the real graph would write its own property. The fields are the
        // graph's version 0 and its vertex and edge counts.
        archive(std::uint32_t(0), std::int32_t(boost::num_vertices(g)), std::int32_t(boost::num_edges(g)));
        for (const auto v : boost::make_iterator_range(boost::vertices(g))) {
            archive(g[v]);
        }
        for (const auto e : boost::make_iterator_range(boost::edges(g))) {
            archive(std::int32_t(boost::source(e, g)), std::int32_t(boost::target(e, g)), g[e]);
        }
        // The substitute goes last, after the edges, in the place of the real graph property.
        archive(data);
    }
    // The endianness flag stays in, unlike in `written`, because `restoredGraph` hands the bytes
    // to an archive as they are.
    return out.str();
}

// Reads a graph stored by value, without a pointer id ahead of it, which is the form `storedGraph`
// writes.
bg::BendGraph restoredGraph(const std::string &bytes)
{
    std::istringstream in(bytes);
    cereal::PortableBinaryInputArchive archive(in);
    bg::BendGraph g;
    archive(g);
    return g;
}

// Cuts off the 4 bytes of class version that an area has when written alone. Inside a graph that
// version appears with the first area, so the layouts write it there and use this body for each
// area.
std::string areaBody(const vngeo::d2::Area &area)
{
    return written(area).substr(4);
}

void frameBytes(Bytes &b, const vngeo::CoordinateSystem<double, 2> &cs, bool versions)
{
    // Each version stands directly ahead of what it belongs to, so the 0 of the matrix falls
    // between the origin and the entries. A second frame in the same archive has just its numbers.
    if (versions) {
        b.u32(1).u32(0);
    }
    b.f64(cs.origin.x()).f64(cs.origin.y());
    if (versions) {
        b.u32(0);
    }
    for (const double e : cs.unitaryMatrix.entries) {
        b.f64(e);
    }
}

// The 3-D identity frame. It is a type distinct from the 2-D frame, so it brings its own versions
// even where 2-D frames came before.
void identity3Bytes(Bytes &b)
{
    b.u32(1).u32(0).f64(0).f64(0).f64(0).u32(0);
    for (int i = 0; i < 9; ++i) {
        // Entries 0, 4 and 8 of the nine are the diagonal.
        b.f64(i % 4 == 0 ? 1 : 0);
    }
}

TEST(BendGraphBytes, RecordsAgainstTheirLayouts)
{
    // One flange without bends, with a projected feature; an empty map and an empty pointer.
    {
        bg::BendGraph g(1);
        g[0].area = bendgraphtest::rectangle(0, 0, 20, 10);
        g[0].projectedFeatures.push_back({3, {}});
        g[boost::graph_bundle].surfaceVerticesOfVertex = std::make_shared<bg::VerticesMap>();
        Bytes expected;
        // A new object with id 1, version 0, one flange, no bends.
        expected.u32(first | 1).u32(0).i32(1).i32(0);
        // The versions of the flange and of its area, the area, then one projected feature: count,
        // version, index 3 and an empty list.
        expected.u32(0).u32(0).raw(areaBody(g[0].area)).u64(1).u32(0).i32(3).u64(0);
        // Data version 1 and no part. The empty map still is an object, with id 2 and zero
        // entries, while the map left unset is a null pointer; reading has to keep the two apart.
        expected.u32(1).u32(0).u32(first | 2).u64(0).u32(0);
        identity3Bytes(expected);
        const auto graph = std::make_shared<const bg::BendGraph>(std::move(g));
        EXPECT_EQ(written(graph), expected.s);
        const auto back = readBack<bg::BendGraph>(expected.s);
        ASSERT_TRUE((*back)[boost::graph_bundle].surfaceVerticesOfVertex);
        EXPECT_TRUE((*back)[boost::graph_bundle].surfaceVerticesOfVertex->empty());
        EXPECT_FALSE((*back)[boost::graph_bundle].vertexOfSurfaceVertex);
        EXPECT_EQ((*back)[0].projectedFeatures.at(0).featureIndex, 3);
    }
    // The first bend carries the versions of Bend, BendDataStandard, VertexBendData and
    // the 2-D frame; the part written before is an id; the details' graph and the
    // deduction graph's are one record.
    {
        const auto part = bendgraphtest::sheetPart(1);
        bg::BendGraph g = bendgraphtest::lGraph({});
        g[boost::graph_bundle].part = part;
        g[boost::graph_bundle].surfaceVerticesOfVertex = std::make_shared<bg::VerticesMap>(bg::VerticesMap{{1, {4, 6}}});
        g[boost::graph_bundle].vertexOfSurfaceVertex = std::make_shared<bg::VertexMap>(bg::VertexMap{{4, 1}, {6, 1}});
        const auto graph = std::make_shared<const bg::BendGraph>(g);
        const auto deduction = std::make_shared<const bg::DeductionBendGraph>(graph, true);
        // Can be used unchanged in the joint archive, since the part comes first there too and
        // gets the same ids.
        const std::string partBytes = written(part);
        // The part took ids 1 to 3 (part, B-rep, shared data).
        Bytes expected;
        // The graph follows as object 4, with version 0, two flanges and one bend.
        expected.raw(partBytes).u32(first | 4).u32(0).i32(2).i32(1);
        expected.u32(0).u32(0).raw(areaBody(g[0].area)).u64(0);
        // The second flange has no versions: those of the flange and of the area went out with the
        // first.
        expected.raw(areaBody(g[1].area)).u64(0);
        const auto e = *boost::edges(g).first;
        const auto &data = std::get<bg::BendDataStandard>(g[e].data);
        // Source 0 and target 1, the bend's version, variant index 0 and the version of the
        // standard data, then its values. The area has no version here, as the flanges already
        // wrote it.
        expected.i32(0).i32(1).u32(0).i32(0).u32(0).f64(data.outerRadius).f64(data.angle).raw(areaBody(data.area));
        expected.f64(data.flatWidthCorrection).u32(0).u64(g[e].lhs.vertex);
        frameBytes(expected, g[e].lhs.coordinateSystem, true);
        expected.u64(g[e].rhs.vertex);
        frameBytes(expected, g[e].rhs.coordinateSystem, false);
        // Data version 1, the part by its id 1, then the map as object 5: one entry, flange 1 with
        // the two surface vertices 4 and 6.
        expected.u32(1).u32(1).u32(first | 5).u64(1).u64(1).u64(2).u64(4).u64(6);
        // The opposite direction as object 6, with two entries: 4 to 1 and 6 to 1.
        expected.u32(first | 6).u64(2).u64(4).u64(1).u64(6).u64(1);
        identity3Bytes(expected);
        // The deduction graph is object 7 with version 2. It names the graph by its id 4 and adds
        // the shape flag as one byte.
        expected.u32(first | 7).u32(2).u32(4).u8(1);
        EXPECT_EQ(written(part, graph, deduction), expected.s);
    }
}

// Takes the graph by value and sends it through writing and reading, returning the message of the
// refusal. It suits wrong numbers that a graph can hold in memory; an edge end or a variant index
// has to be changed in the bytes.
std::string mapRefusal(bg::BendGraph g)
{
    const auto graph = std::make_shared<const bg::BendGraph>(std::move(g));
    return errorOf<VNCerealException>([&] { (void)readBack<bg::BendGraph>(written(graph)); });
}

TEST(BendGraphBytes, ReadingRefusesAndReadsAsTheNewest)
{
    bg::BendGraph l = bendgraphtest::lGraph({});
    // An origin other than zero sets the frame apart from the identity, so that a frame lost in
    // reading shows up.
    l[boost::graph_bundle].coordinateSystem.origin = vngeo::Vector<double, 3>(1, 2, 3);
    const auto &data = l[boost::graph_bundle];
    // Versions above the newest read as the newest; version 0 of the data has the identity.
    for (const auto &[bytes, frame] : {std::pair{storedGraph(l, StoredData<0>{&data}), false},
                                       std::pair{storedGraph(l, StoredData<2>{&data}), true}}) {
        const bg::BendGraph back = restoredGraph(bytes);
        EXPECT_EQ(boost::num_edges(back), 1u);
        // Version 0 stores no frame, so the identity is expected; version 2 stores the frame
        // above, which must survive.
        EXPECT_EQ((back[boost::graph_bundle].coordinateSystem == vngeo::CoordinateSystem<double, 3>()), !frame);
    }

    // Vertex numbers beyond the flanges.
    bg::BendGraph side = l;
    // Two flanges have the numbers 0 and 1, so 2 is the smallest number that must be refused.
    side[*boost::edges(side).first].rhs.vertex = 2;
    EXPECT_EQ(mapRefusal(side), "Bend graph: bend side on flange 2 of 2 flanges");
    bg::BendGraph key = l;
    key[boost::graph_bundle].surfaceVerticesOfVertex = std::make_shared<bg::VerticesMap>(bg::VerticesMap{{2, {0}}});
    EXPECT_EQ(mapRefusal(key), "Bend graph: surface vertices of flange 2 of 2 flanges");
    bg::BendGraph value = l;
    // The entry from 0 to 0 is valid; the one from 9 to 5 is refused for its value, and the
    // message names the flange 5.
    value[boost::graph_bundle].vertexOfSurfaceVertex = std::make_shared<bg::VertexMap>(bg::VertexMap{{0, 0}, {9, 5}});
    EXPECT_EQ(mapRefusal(value), "Bend graph: surface vertex on flange 5 of 2 flanges");

    // An edge end equal to V; bend data indices 1 and -1.
    const std::string good = written(std::make_shared<const bg::BendGraph>(l));
    Bytes prefix;
    // Id, version, vertex count and edge count, 16 bytes in all.
    prefix.u32(first | 1).u32(0).i32(2).i32(1);
    // The two flanges as they stand alone: no record of theirs refers elsewhere.
    const std::string flanges = written(l[0], l[1]);
    const auto patched = [&](std::int32_t target, std::int32_t index) {
        Bytes b;
        // Source, target, bend version and variant index: the 16 bytes that are replaced. The rest
        // of the good record follows from the same offset.
        b.raw(prefix.s).raw(flanges).i32(0).i32(target).u32(0).i32(index);
        return b.s + good.substr(prefix.s.size() + flanges.size() + 16);
    };
    // With the original values the patched bytes must equal the good ones. This proves the offsets
    // before the refusals below rely on them.
    ASSERT_EQ(patched(1, 0), good);
    EXPECT_EQ(errorOf<cereal::Exception>([&] { (void)readBack<bg::BendGraph>(patched(2, 0)); }),
              "deserializing incorrect graph");
    EXPECT_EQ(errorOf<cereal::Exception>([&] { (void)readBack<bg::BendGraph>(patched(1, 1)); }),
              "Invalid 'index' selector when deserializing std::variant");
    // An index of 1 fails the check against the number of alternatives. A negative one passes that
    // check, and the search through the alternatives then ends without a match, hence the other
    // message.
    EXPECT_EQ(errorOf<cereal::Exception>([&] { (void)readBack<bg::BendGraph>(patched(1, -1)); }),
              "Error traversing variant during load");
}

TEST(PartBytes, ReadingRefuses)
{
    const auto brep = vngeo::d3::Brep::create();
    const std::string brepBytes = written(std::shared_ptr<const vngeo::d3::Brep>(brep));
    // Puts a chosen version and hand-written features behind a valid B-rep and part head, so that
    // what is refused lies in the features.
    const auto partWith = [&](const std::function<void(Bytes &)> &features, std::uint32_t version = 1) {
        Bytes b;
        b.raw(brepBytes).u32(first | 3).u32(version).u32(1);
        features(b);
        return b.s;
    };
    const auto read = [&](const std::string &bytes) { return readBack<vncad::Part>(bytes, 1); };
    // Feature indices 6 and -1.
    EXPECT_EQ(errorOf<cereal::Exception>([&] { read(partWith([](Bytes &b) { b.u64(1).i32(6); })); }),
              "Invalid 'index' selector when deserializing std::variant");
    EXPECT_EQ(errorOf<cereal::Exception>([&] { read(partWith([](Bytes &b) { b.u64(1).i32(-1); })); }),
              "Error traversing variant during load");
    // Version 7 reads as 1; index 5 is a tube.
    const auto tube = read(partWith([](Bytes &b) { b.u64(1).i32(5).u32(0).u32(1).u64(0).u64(0).u64(0); }, 7));
    EXPECT_TRUE(tube->hasCircularTube());
    // The tube refers to the B-rep by id, so it must hold the same object as the part, not an
    // equal one.
    EXPECT_EQ(tube->circularTube().brep, tube->brep());
    // A part without B-rep, after its features.
    Bytes noBrep;
    // The part is object 1 here, as no B-rep precedes it, and its B-rep pointer is 0. One complete
    // protrusion follows, so the bytes are readable up to their end and the missing B-rep is what
    // gets refused.
    noBrep.u32(first | 1).u32(1).u32(0).u64(1).i32(1).u32(0).u64(0);
    emptyGraphBytes(noBrep, true);
    noBrep.i32(1);
    EXPECT_EQ(errorOf<VNCerealException>([&] { (void)readBack<vncad::Part>(noBrep.s); }), "Brep invalid");
    // A face graph edge whose end is V.
    const std::string edgeToV = partWith([](Bytes &b) {
        // One node and one edge from 0 to 1, where 0 is the single valid vertex. The bytes stop
        // after the edge's ends, so the check has to come before the edge's own data is read.
        b.u64(1).i32(1).u32(0).u64(0).u32(0).u32(0).u32(1).u32(1).u32(0).u64(0).u32(0).u32(1);
    });
    EXPECT_EQ(errorOf<cereal::Exception>([&] { read(edgeToV); }), "deserializing incorrect graph");
    // A stored map entry whose vertex the graph does not have.
    const std::string beyond = partWith([](Bytes &b) {
        // One node without face uses, no edges, and a map with one entry from face use 3 to vertex
        // 1.
        b.u64(1).i32(1).u32(0).u64(0).u32(0).u32(0).u32(1).u32(0).u32(0).u64(0).u64(1).u32(3).u64(1).i32(1);
    });
    EXPECT_EQ(errorOf<VNCerealException>([&] { read(beyond); }), "Face graph: face use 3 maps to vertex 1 of 1");
}

TEST(PartBytes, PropertyChainsNestedBeyondTheLimitAreRefused)
{
    // The map holds the first property; each property's partner is a new one, so every
    // property nests one level deeper (the map itself is the first level).
    const auto stored = [](std::size_t properties) {
        // Owns the properties until the bytes are written. The partners are weak pointers, so
        // without this list they would be gone and be stored as null, leaving no nesting.
        std::vector<std::shared_ptr<vncad::SheetSurfaceProperty>> chain;
        for (std::size_t i = 0; i < properties; ++i) {
            chain.push_back(std::make_shared<vncad::SheetSurfaceProperty>());
            chain.back()->faceUses = {FaceUseDescriptor(static_cast<unsigned>(i))};
            if (i > 0) {
                chain[i - 1]->opposite = chain[i];
            }
        }
        const auto relations = std::make_shared<vncad::SurfaceRelations>();
        (*relations)[FaceUseDescriptor(0)] = chain.front();
        // Has to happen in here, while `chain` is still alive.
        return written(relations);
    };
    const auto limit = vngeo::StoredPointers::storedNestingLimit;
    // The map counts as one level: 1000 properties make 1001 levels and are refused, while 999
    // properties reach exactly 1000 and are read.
    EXPECT_EQ(errorOf<VNCerealException>([&] { (void)readBack<vncad::SurfaceRelations>(stored(limit)); }),
              "Stored records nested deeper than 1000 levels");
    const auto back = readBack<vncad::SurfaceRelations>(stored(limit - 1));
    EXPECT_EQ(back->at(FaceUseDescriptor(0))->faceUses, vncad::FaceUses(1, FaceUseDescriptor(0)));
}

// A deduction graph of a version above the newest, in the newest layout.
struct StoredDeductionV3
{
    std::shared_ptr<const bg::BendGraph> graph;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t) const
    {
        // The same two fields as the real record, the graph pointer and the flag. The version
        // ahead of them is 3, registered at the end of the file.
        archive(graph, true);
    }
};

TEST(DeductionBendGraphBytes, NotDerivedWhileReadingAndNewerVersionsReadAsTheNewest)
{
    const auto source = std::make_shared<const bg::BendGraph>(bendgraphtest::lGraph({.correction = 0.5}));
    const bg::DeductionBendGraph original(source, true);
    for (const std::string &bytes : {written(std::make_shared<const bg::DeductionBendGraph>(original)),
                                     written(std::make_shared<StoredDeductionV3>(StoredDeductionV3{source}))}) {
        const auto back = readBack<bg::DeductionBendGraph>(bytes);
        // Has to be checked before the `get` below, which runs the derivation. The deferred status
        // shows that reading has not started it.
        EXPECT_EQ(back->deductedBendGraph().wait_for(std::chrono::seconds(0)), std::future_status::deferred);
        EXPECT_TRUE(back->shapeImprovement());
        const auto &derived = *back->deductedBendGraph().get();
        const auto &expected = *original.deductedBendGraph().get();
        const auto e = *boost::edges(derived).first;
        const auto f = *boost::edges(expected).first;
        EXPECT_TRUE(std::get<bg::BendDataStandard>(derived[e].data).area == std::get<bg::BendDataStandard>(expected[f].data).area);
        // Compares the area and the frame of the bend as derived from the graph read and from the
        // original, so a correction lost in reading would show.
        EXPECT_TRUE(derived[e].rhs.coordinateSystem == expected[f].rhs.coordinateSystem);
    }
}

// ---- the relation map in the three archives

template <typename Out, typename In>
std::shared_ptr<vncad::SurfaceRelations> throughArchive(const std::shared_ptr<vncad::SurfaceRelations> &map,
                                                         std::string *text = nullptr)
{
    // The block below ends the output archive before the stream is read. The XML archive completes
    // its document when it is destroyed, so the text would be unfinished without it.
    std::stringstream stream;
    {
        Out out(stream);
        // The name becomes an element in the XML, where reading must ask for the same one; the
        // binary archives store no names.
        out(cereal::make_nvp("surfaceRelations", map));
    }
    if (text) {
        *text = stream.str();
    }
    In in(stream);
    std::shared_ptr<vncad::SurfaceRelations> back;
    in(cereal::make_nvp("surfaceRelations", back));
    return back;
}

TEST(SurfaceRelationsStoredForm, ThreeArchivesGiveEqualMapsAndTheXmlNamesTheParts)
{
    auto upper = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{FaceUseDescriptor(0), FaceUseDescriptor(2)}, {}});
    auto lower = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{FaceUseDescriptor(1), FaceUseDescriptor(3)}, {}});
    upper->opposite = lower;
    lower->opposite = upper;
    const auto map = std::make_shared<vncad::SurfaceRelations>();
    // Even face uses belong to the upper property and odd ones to the lower, so each property is
    // reached from two entries.
    for (unsigned u = 0; u < 4; ++u) {
        (*map)[FaceUseDescriptor(u)] = u % 2 == 0 ? upper : lower;
    }
    std::string xml;
    const std::shared_ptr<vncad::SurfaceRelations> results[] = {
        throughArchive<cereal::PortableBinaryOutputArchive, cereal::PortableBinaryInputArchive>(map),
        throughArchive<cereal::BinaryOutputArchive, cereal::BinaryInputArchive>(map),
        throughArchive<cereal::XMLOutputArchive, cereal::XMLInputArchive>(map, &xml),
    };
    for (const auto &back : results) {
        // An assertion that leaves the test at once, as the lookups below need the entries. No
        // temporary file exists yet at this point.
        ASSERT_EQ(back->size(), 4u);
        EXPECT_EQ(back->at(FaceUseDescriptor(0)), back->at(FaceUseDescriptor(2)));
        EXPECT_EQ(back->at(FaceUseDescriptor(1)), back->at(FaceUseDescriptor(3)));
        EXPECT_EQ(back->at(FaceUseDescriptor(0))->faceUses, upper->faceUses);
        EXPECT_EQ(back->at(FaceUseDescriptor(3))->faceUses, lower->faceUses);
        EXPECT_EQ(back->at(FaceUseDescriptor(0))->opposite.lock(), back->at(FaceUseDescriptor(1)));
        EXPECT_EQ(back->at(FaceUseDescriptor(1))->opposite.lock(), back->at(FaceUseDescriptor(0)));
    }
    // A face graph beside it, as a legacy sheet holds both.
    FaceGraph graph;
    graph.addNode({{FaceUseDescriptor(0)}});
    graph.addNode({{FaceUseDescriptor(2)}});
    // The edge is needed for the paths below: without one the XML would have no elements for `u`,
    // `v` and the edge's lists.
    graph.addEdge(0, 1, vngeo::d3::graph::EdgeBlock{{}, {vngeo::d3::EdgeUseDescriptor(5)}, {vngeo::d3::EdgeUseDescriptor(6)}});
    std::ostringstream graphXml;
    {
        cereal::XMLOutputArchive out(graphXml);
        out(cereal::make_nvp("surfaceGraph", graph));
    }
    // The process id in the names keeps test runs that go on at the same time from overwriting
    // each other's files.
    const auto file = std::filesystem::temp_directory_path() / ("surfacerelations" + std::to_string(::getpid()) + ".xml");
    const auto graphFile = std::filesystem::temp_directory_path() / ("facegraph" + std::to_string(::getpid()) + ".xml");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // xmllint opens the file.
    std::ofstream(file) << xml;
    std::ofstream(graphFile) << graphXml.str();
    for (const char *path : {"//surfaceGraph/basegraph/value0/V", "//surfaceGraph/basegraph/value0/E",
                             "//surfaceGraph/basegraph/value0/vertex_property/upwardFaces",
                             "//surfaceGraph/basegraph/value0/u", "//surfaceGraph/basegraph/value0/v",
                             "//surfaceGraph/basegraph/value0/edge_property/boundaryEUsFrom",
                             "//surfaceGraph/basegraph/value0/edge_property/boundaryEUsTo",
                             "//surfaceGraph/basegraph/value0/graph_property", "//surfaceGraph/faceUseToVertex/value1/key",
                             "//surfaceGraph/faceUseToVertex/value1/value"}) {
        SCOPED_TRACE(path);
        // xmllint ends with a nonzero status when the path selects nothing, so its exit status
        // answers whether the element exists. The tool has to be installed, or each of these
        // checks fails.
        const std::string command = std::string("xmllint --noout --xpath '") + path + "' '" + graphFile.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << graphXml.str();
    }
    // Reached even when a path was not found, since the expectations above do not leave the test.
    std::filesystem::remove(graphFile);
    // An entry's key and value; the value's property: its face uses, then its opposite, whose
    // record is nested (the second property) or an id (back to the first).
    for (const char *path : {"//surfaceRelations/ptr_wrapper/id", "//surfaceRelations/ptr_wrapper/data/value0/key",
                             "//surfaceRelations/ptr_wrapper/data/value0/value/ptr_wrapper/data/value0/value1",
                             "//value/ptr_wrapper/data/value1/ptr_wrapper/data/value1/ptr_wrapper/id"}) {
        SCOPED_TRACE(path);
        const std::string command = std::string("xmllint --noout --xpath '") + path + "' '" + file.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::filesystem::remove(file);
}

} // namespace

CEREAL_CLASS_VERSION(StoredData<0>, 0);
CEREAL_CLASS_VERSION(StoredDeductionV3, 3);
CEREAL_CLASS_VERSION(StoredData<2>, 2);
