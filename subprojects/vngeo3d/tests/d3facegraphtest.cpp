// The face graph: node and edge additions with their merges and face-use maps, removal
// and renumbering, equality, copies whose maps refer to their own edges, and the stored
// form in the three archive kinds.

#include "d3support.hpp"

#include "vngeo3d/d3/facegrapharchive.hpp"

#include <cereal/archives/binary.hpp>
#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>

#include <gtest/gtest.h>
#include "vnstd/vnexception.hpp"

#include <sstream>

using namespace vngeo::d3;
using namespace vngeo::d3::graph;

namespace {

// A bare number stands for a face use throughout these tests. node() and uses() turn lists of such
// numbers into blocks and expected lists, while endsOf() and edgeMapEnds() reduce a graph to plain
// vertex pairs. The tests build a small graph, change, copy or store it, and compare these plain
// values beside operator==, which leaves out edge order and direction. The fixture adds a real box
// for the cases where the graph must find out which face use an edge use belongs to.
FaceUseDescriptor fu(unsigned v)
{
    return FaceUseDescriptor(v);
}

// The numbers are appended in the order given and repeats are kept, so node({0, 1}) and node({1,
// 0}) are different blocks. The equality test relies on that.
NodeBlock node(std::initializer_list<unsigned> uses)
{
    NodeBlock b;
    for (const unsigned u : uses) {
        b.upwardFaces.push_back(fu(u));
    }
    return b;
}

vnstd::vector<FaceUseDescriptor> uses(std::initializer_list<unsigned> values)
{
    return node(values).upwardFaces;
}

// Gives the edges in the order of edges(), each as source then target. Comparing two results
// therefore checks edge order and direction.
std::vector<std::pair<vngraph::Vertex, vngraph::Vertex>> endsOf(const FaceGraph &g)
{
    std::vector<std::pair<vngraph::Vertex, vngraph::Vertex>> ends;
    for (const auto &e : g.edges()) {
        ends.emplace_back(FaceGraph::source(e), FaceGraph::target(e));
    }
    return ends;
}

// Face uses keyed to the end vertices of their edge handles.
std::map<FaceUseDescriptor, std::pair<vngraph::Vertex, vngraph::Vertex>> edgeMapEnds(const FaceGraph &g)
{
    // A handle belongs to one graph, but its end vertices are plain numbers, so the map of a copy
    // can be set against the map of its source. The result says which vertices the edge of a face
    // use joins, not what its block holds.
    std::map<FaceUseDescriptor, std::pair<vngraph::Vertex, vngraph::Vertex>> result;
    for (const auto &[use, handle] : g.faceUseToEdge()) {
        result[use] = {FaceGraph::source(handle), FaceGraph::target(handle)};
    }
    return result;
}

// Two adjacent faces of a box, with edge uses on each.
struct BoxFixture : ::testing::Test
{
    std::shared_ptr<const Brep> box = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {3, 2, 1}));
    FaceUseDescriptor a{0};
    // Zero only until SetUp() has found the face use next to a.
    FaceUseDescriptor b{0};
    EdgeUseDescriptor onA;      // on a, along the common edge
    EdgeUseDescriptor acrossB;  // its partner on b
    EdgeUseDescriptor otherA;   // further edge uses of the two face uses
    EdgeUseDescriptor otherB;

    void SetUp() override
    {
        // A fatal failure ends SetUp(), and GoogleTest then skips the test body, so no test goes
        // on with a null box.
        ASSERT_TRUE(box);
        const auto loop = box->loopUseEdgeUses(box->outerLoopUse(a));
        // The first edge use of a's outer loop fixes the common edge, and b is whatever face use
        // holds its partner. The two are thus adjacent by construction, and nothing is assumed
        // about how the box numbers its faces.
        onA = loop[0];
        otherA = loop[1];
        acrossB = box->partnerEdgeUse(onA);
        b = box->faceUse(acrossB);
        ASSERT_NE(Brep::face(b), Brep::face(a));
        // acrossB may stand anywhere in b's loop. If it is at position 0 the edge use at position
        // 1 is taken, otherwise the one at position 0, so that otherB is a different edge use of
        // the same loop.
        otherB = box->loopUseEdgeUses(box->outerLoopUse(b))[0] == acrossB
                     ? box->loopUseEdgeUses(box->outerLoopUse(b))[1]
                     : box->loopUseEdgeUses(box->outerLoopUse(b))[0];
    }
};

} // namespace

// Vertex numbers are handed out in order of creation, so each returned number tells whether a
// vertex was made. The six calls leave five vertices, because the one with {4, 9} finds vertex 2
// through face use 4.
TEST(FaceGraph, AddNodeReusesTheVertexOfTheFirstFaceUse)
{
    FaceGraph g;
    EXPECT_EQ(g.addNode(node({})), 0u);
    EXPECT_EQ(g.addNode(node({})), 1u) << "an empty block always makes a vertex";
    EXPECT_EQ(g.addNode(node({4, 5})), 2u);
    EXPECT_EQ(g.addNode(node({4, 9})), 2u) << "the first face use decides";
    // The block offered for an existing vertex is dropped as a whole: 9 is neither appended to the
    // list nor entered in the map.
    EXPECT_EQ(g[2].upwardFaces, uses({4, 5}));
    EXPECT_FALSE(g.findNode(fu(9)));

    // A new first face use makes a vertex even when a later one belongs elsewhere; the
    // later one then maps to the new vertex.
    EXPECT_EQ(g.addNode(node({6})), 3u);
    EXPECT_EQ(g.addNode(node({8, 6})), 4u);
    EXPECT_EQ(g.findNode(fu(6)), 4u);
    EXPECT_EQ(g.vertexCount(), 5u);
}

// One edge goes through three additions: it is created from u to v, joined from v to u with
// further edge uses, and joined again with edge uses it already holds. The graph is made with the
// box because joining needs to know the face use of each edge use.
TEST_F(BoxFixture, AddEdgeMergesAConnectionAddedTwice)
{
    FaceGraph g(box);
    const auto u = g.addNode(NodeBlock{{a}});
    const auto v = g.addNode(NodeBlock{{b}});

    const auto first = g.addEdge(u, v, uses({7, 3}), onA, acrossB);
    EXPECT_EQ(g[first].upwardFaces, uses({7, 3})) << "a new edge keeps the given order";

    // The same connection from the other side, with further edge uses: each joins the
    // list of the end whose node holds its face use.
    const auto second = g.addEdge(v, u, uses({5, 3}), otherB, otherA);
    // The handle comes back in the direction the caller asked for, v to u, although no second edge
    // was made. The lists of the edge still take u as the From end.
    EXPECT_EQ(FaceGraph::source(second), v);
    EXPECT_EQ(FaceGraph::target(second), u);
    ASSERT_EQ(g.edgeCount(), 1u);
    const EdgeBlock &block = g[first];
    // Joining {7, 3} with {5, 3} gives the sorted union, with 3 held once. The order given at
    // creation is lost at this point.
    EXPECT_EQ(block.upwardFaces, uses({3, 5, 7}));
    // otherB was passed first, but it lies on b, which node v holds, so it lands in the To list.
    // otherA lies on a and joins the From list. The earlier entries stay in front.
    EXPECT_EQ(block.boundaryEUsFrom, (vnstd::vector<EdgeUseDescriptor>{onA, otherA}));
    EXPECT_EQ(block.boundaryEUsTo, (vnstd::vector<EdgeUseDescriptor>{acrossB, otherB}));

    g.addEdge(u, v, uses({}), onA, acrossB);
    EXPECT_EQ(g[first].boundaryEUsFrom.size(), 2u) << "held edge uses are not repeated";
    // 5 came only with the second call, so the map must also be extended when an edge is joined,
    // not just when it is made.
    for (const unsigned use : {3u, 5u, 7u}) {
        ASSERT_TRUE(g.faceUseToEdge().count(fu(use)));
        EXPECT_EQ(g[g.faceUseToEdge().at(fu(use))], block);
    }
}

TEST_F(BoxFixture, AddEdgeFromABlockKeepsAllItsEdgeUses)
{
    FaceGraph g(box);
    const auto u = g.addNode(NodeBlock{{a}});
    const auto v = g.addNode(NodeBlock{{b}});
    // onA stands twice in the From list to show that repeats are dropped: onA, otherA, onA, 40 is
    // stored as onA, otherA, 40. The face uses 9, 8 stay unsorted, since this call creates the
    // edge.
    const EdgeBlock block{uses({9, 8}), {onA, otherA, onA, EdgeUseDescriptor(40)}, {acrossB, otherB}};
    const auto e = g.addEdge(u, v, block);
    EXPECT_EQ(g[e].upwardFaces, uses({9, 8}));
    EXPECT_EQ(g[e].boundaryEUsFrom, (vnstd::vector<EdgeUseDescriptor>{onA, otherA, EdgeUseDescriptor(40)}));
    EXPECT_EQ(g[e].boundaryEUsTo, (vnstd::vector<EdgeUseDescriptor>{acrossB, otherB}));
    EXPECT_EQ(edgeMapEnds(g), (std::map<FaceUseDescriptor, std::pair<vngraph::Vertex, vngraph::Vertex>>{
                                  {fu(8), {u, v}}, {fu(9), {u, v}}}));
}

TEST(FaceGraph, JoiningAnExistingEdgeWithoutBrepIsRefused)
{
    FaceGraph g;
    const auto u = g.addNode(node({0}));
    const auto v = g.addNode(node({2}));
    // Creating an edge works without a Brep, because both edge uses are taken for the ends in the
    // order given.
    g.addEdge(u, v, uses({}), EdgeUseDescriptor(0), EdgeUseDescriptor(1));
    // Edge uses 2 and 3 are not held yet and would have to be assigned to an end by their face
    // uses, which only a Brep can tell. The call throws and must leave the single edge in place.
    EXPECT_THROW(g.addEdge(u, v, uses({}), EdgeUseDescriptor(2), EdgeUseDescriptor(3)), VNexception);
    EXPECT_EQ(g.edgeCount(), 1u);
}

TEST(FaceGraph, EqualityIgnoresEdgeOrderAndDirection)
{
    // reversed adds the edges in the opposite order; swapped also exchanges the ends of each edge
    // and has an effect only together with reversed. The nodes are created in the same order every
    // time, so the vertex numbers 0, 1 and 2 agree between the graphs.
    const auto build = [](bool reversed, bool swapped, NodeBlock first) {
        FaceGraph g;
        const auto x = g.addNode(first);
        const auto y = g.addNode(node({2}));
        const auto z = g.addNode(node({4}));
        const EdgeBlock e1{uses({10}), {EdgeUseDescriptor(1)}, {EdgeUseDescriptor(2)}};
        const EdgeBlock e2{uses({11}), {EdgeUseDescriptor(3)}, {EdgeUseDescriptor(4)}};
        if (reversed) {
            // The block is passed unchanged even when the ends are swapped, so the From list with
            // edge use 3 then goes with z instead of y. The graphs still count as equal, so
            // equality does not tie the lists to the direction of the edge.
            g.addEdge(swapped ? z : y, swapped ? y : z, e2);
            g.addEdge(swapped ? y : x, swapped ? x : y, e1);
        } else {
            g.addEdge(x, y, e1);
            g.addEdge(y, z, e2);
        }
        return g;
    };
    const FaceGraph base = build(false, false, node({0, 1}));
    EXPECT_TRUE(base == build(true, false, node({0, 1})));
    EXPECT_TRUE(base == build(true, true, node({0, 1})));
    EXPECT_FALSE(base == build(false, false, node({1, 0}))) << "node blocks compare in order";
}

TEST(FaceGraph, TentativeAdditionsUndoExactly)
{
    FaceGraph g;
    const auto x = g.addNode(node({0}));
    const auto y = g.addNode(node({2}));
    g.addEdge(x, y, EdgeBlock{uses({10}), {EdgeUseDescriptor(1)}, {EdgeUseDescriptor(2)}});
    // This copy is the snapshot that the undone graph is measured against.
    const FaceGraph before = g;

    const auto added = g.addNode(node({6}));
    const auto edge = g.addEdge(added, x, EdgeBlock{uses({12}), {EdgeUseDescriptor(5)}, {EdgeUseDescriptor(6)}});
    // The undo runs in the reverse order of the additions. The added vertex has the highest
    // number, 2, so removing it renumbers no other vertex and the maps can come back exactly.
    g.removeEdge(edge);
    g.removeNode(added);

    EXPECT_TRUE(g == before);
    // The maps and the end pairs are compared separately, since equality would also accept edges
    // in another order or direction.
    EXPECT_EQ(g.faceUseToVertex(), before.faceUseToVertex());
    EXPECT_EQ(edgeMapEnds(g), edgeMapEnds(before));
    EXPECT_EQ(endsOf(g), endsOf(before));
}

TEST(FaceGraph, RemovingAVertexRenumbersTheOthersAndTheirMaps)
{
    FaceGraph g;
    for (const unsigned use : {0u, 2u, 4u}) {
        g.addNode(node({use}));
    }
    g.addEdge(0, 1, EdgeBlock{uses({10}), {EdgeUseDescriptor(1)}, {EdgeUseDescriptor(2)}});
    g.addEdge(1, 2, EdgeBlock{uses({11}), {EdgeUseDescriptor(3)}, {EdgeUseDescriptor(4)}});

    // Vertex 0 takes its edge to vertex 1 and the face uses 0 and 10 with it. Vertices 1 and 2
    // become 0 and 1, so the edge from 1 to 2 now runs from 0 to 1. Vertex numbers noted before
    // such a call must not be used afterwards.
    g.removeNode(0);
    EXPECT_EQ(g.vertexCount(), 2u);
    EXPECT_EQ(endsOf(g), (std::vector<std::pair<vngraph::Vertex, vngraph::Vertex>>{{0, 1}}));
    EXPECT_EQ(g.faceUseToVertex(), (std::map<FaceUseDescriptor, vngraph::Vertex>{{fu(2), 0}, {fu(4), 1}}));
    EXPECT_EQ(edgeMapEnds(g), (std::map<FaceUseDescriptor, std::pair<vngraph::Vertex, vngraph::Vertex>>{{fu(11), {0, 1}}}));
    // The renumbered handle still denotes the edge.
    g.removeEdge(g.faceUseToEdge().at(fu(11)));
    EXPECT_EQ(g.edgeCount(), 0u);
    EXPECT_TRUE(g.faceUseToEdge().empty());
}

TEST(FaceGraph, RebuiltMapsAndFaceLookup)
{
    FaceGraph g;
    g.addNode(node({0}));
    g.addNode(node({7}));
    g.addNode(node({6}));
    g.addNode(node({3}));
    // 8 is new, so vertex 4 is made and the map entry of 7 moves to it from vertex 1. The block of
    // vertex 1 goes on listing 7.
    g.addNode(node({8, 7}));
    g.addEdge(0, 1, EdgeBlock{uses({20, 21}), {EdgeUseDescriptor(1)}, {EdgeUseDescriptor(2)}});
    // Both edges list 21. The later addition takes over the map entry, which then leads to the
    // edge from 2 to 3.
    g.addEdge(2, 3, EdgeBlock{uses({21}), {EdgeUseDescriptor(3)}, {EdgeUseDescriptor(4)}});
    EXPECT_EQ(g.findNode(fu(7)), 4u);
    EXPECT_EQ(edgeMapEnds(g).at(fu(21)), std::make_pair(vngraph::Vertex(2), vngraph::Vertex(3)));

    // Additions let the last holder of a face use win, a rebuild the first. The maps can therefore
    // change here although the graph does not: 7 goes from vertex 4 back to vertex 1, and 21 from
    // the second edge to the first.
    g.rebuildFaceUseMaps();
    EXPECT_EQ(g.findNode(fu(7)), 1u) << "the lowest vertex";
    EXPECT_EQ(edgeMapEnds(g).at(fu(21)), std::make_pair(vngraph::Vertex(0), vngraph::Vertex(1))) << "the first edge";

    // Face 3 has the uses 6 (vertex 2) and 7 (vertex 1): the even use wins.
    EXPECT_EQ(g.nodeOfFace(FaceDescriptor(3)), 2u);
    // Face 2 has the uses 4 and 5, which no node lists, so the answer is empty instead of a vertex
    // number.
    EXPECT_EQ(g.nodeOfFace(FaceDescriptor(2)), std::nullopt);
}

TEST(FaceGraph, CopiesMapFaceUsesToTheirOwnEdges)
{
    // Held by pointer so that it can be destroyed while its copies live on.
    auto original = std::make_unique<FaceGraph>();
    original->addNode(node({0}));
    original->addNode(node({2}));
    original->addNode(node({4}));
    original->addEdge(0, 1, EdgeBlock{uses({10}), {EdgeUseDescriptor(1)}, {EdgeUseDescriptor(2)}});
    original->addEdge(2, 1, EdgeBlock{uses({11}), {EdgeUseDescriptor(3)}, {EdgeUseDescriptor(4)}});

    FaceGraph copy = *original;
    // Since C++17 the temporary is not a separate object, so this runs the copy constructor once
    // and no move. The move constructor is exercised at the end of the test.
    FaceGraph moved = FaceGraph(*original);
    original.reset(); // the copies must not refer to its edges

    for (FaceGraph *g : {&copy, &moved}) {
        EXPECT_EQ(g->edgeCount(), 2u);
        EXPECT_EQ((*g)[g->faceUseToEdge().at(fu(11))].upwardFaces, uses({11}));
        // Removal goes through the handle in the map, so it works only if that handle refers to an
        // edge of this very graph. Without the edge from 0 to 1, the one from 2 to 1 remains.
        g->removeEdge(g->faceUseToEdge().at(fu(10)));
        EXPECT_EQ(g->edgeCount(), 1u);
        EXPECT_EQ(endsOf(*g), (std::vector<std::pair<vngraph::Vertex, vngraph::Vertex>>{{2, 1}}));
    }

    FaceGraph source;
    source.addNode(node({0}));
    FaceGraph target(std::move(source));
    // Reading source after the move is intended: its vertex map has to be empty, not a leftover
    // copy.
    EXPECT_TRUE(source.faceUseToVertex().empty());
    EXPECT_EQ(target.findNode(fu(0)), 0u);
}

TEST(FaceGraph, ReplacedBaseGraphKeepsUsableMaps)
{
    FaceGraph g;
    g.addNode(node({0}));
    g.addNode(node({2}));
    g.addEdge(0, 1, EdgeBlock{uses({10}), {EdgeUseDescriptor(1)}, {EdgeUseDescriptor(2)}});
    {
        // other ends with this block, so the lookups that follow cannot lean on its edges.
        FaceGraph other;
        other.addNode(node({0}));
        other.addNode(node({2}));
        other.addEdge(0, 1, EdgeBlock{uses({10}), {EdgeUseDescriptor(5)}, {EdgeUseDescriptor(6)}});
        // Only the base graph is replaced; the map of g keeps the handle it had. Both graphs have
        // an edge from 0 to 1, so the lookup succeeds and yields edge use 5 from other instead of
        // 1.
        g.copyBaseGraph(other);
    }
    // The old handle denotes the new edge between the same vertices.
    EXPECT_EQ(g[g.faceUseToEdge().at(fu(10))].boundaryEUsFrom, (vnstd::vector<EdgeUseDescriptor>{EdgeUseDescriptor(5)}));
    // The rebuild comes before the removal so that the map holds a handle of the present edge.
    g.rebuildFaceUseMaps();
    g.removeEdge(g.faceUseToEdge().at(fu(10)));
    EXPECT_EQ(g.edgeCount(), 0u);
}

// ---- stored form ------------------------------------------------------------------------

namespace {

// The sample mixes the shapes a stored graph can have: a node with two face uses, an empty node,
// an edge without face uses, and an edge whose source 2 is higher than its target 1. The test that
// damages the text searches for that source, so the ends cannot be changed freely.
FaceGraph storedSample()
{
    FaceGraph g;
    g.addNode(node({0, 1}));
    g.addNode(node({2}));
    g.addNode(node({}));
    g.addEdge(0, 1, EdgeBlock{uses({10}), {EdgeUseDescriptor(1), EdgeUseDescriptor(7)}, {EdgeUseDescriptor(2)}});
    g.addEdge(2, 1, EdgeBlock{uses({}), {EdgeUseDescriptor(3)}, {EdgeUseDescriptor(4)}});
    return g;
}

template <typename Out, typename In>
FaceGraph roundTrip(const FaceGraph &g)
{
    std::stringstream stream;
    {
        // The scope ends the writer before reading starts. The XML archive puts out its text in
        // its destructor, so a reader started earlier would find nothing complete.
        Out out(stream);
        out(cereal::make_nvp("graph", g));
    }
    FaceGraph back;
    In in(stream);
    in(cereal::make_nvp("graph", back));
    return back;
}

std::string xmlOf(const FaceGraph &a, const FaceGraph &b)
{
    std::ostringstream stream;
    {
        cereal::XMLOutputArchive out(stream);
        out(cereal::make_nvp("first", a), cereal::make_nvp("second", b));
    }
    return stream.str();
}

// Reads just the entry named first, so it takes the text of xmlOf() as well as a document with a
// single graph. Reading errors reach the caller as exceptions.
FaceGraph fromXml(const std::string &text)
{
    std::istringstream stream(text);
    cereal::XMLInputArchive in(stream);
    FaceGraph g;
    in(cereal::make_nvp("first", g));
    return g;
}

std::size_t occurrences(const std::string &text, const std::string &what)
{
    // The search resumes one character after each hit, so overlapping matches would count
    // separately.
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

TEST(FaceGraphStoredForm, RoundTripsInEveryArchive)
{
    const FaceGraph g = storedSample();
    const FaceGraph results[] = {
        roundTrip<cereal::PortableBinaryOutputArchive, cereal::PortableBinaryInputArchive>(g),
        roundTrip<cereal::BinaryOutputArchive, cereal::BinaryInputArchive>(g),
        roundTrip<cereal::XMLOutputArchive, cereal::XMLInputArchive>(g),
    };
    for (const FaceGraph &back : results) {
        EXPECT_TRUE(back == g);
        EXPECT_EQ(endsOf(back), endsOf(g)) << "edge order and end order";
        EXPECT_EQ(back[0], g[0]);
        // The vertex map is part of the stored form, while the edge map is not, although the
        // sample has face use 10 on an edge. After reading, rebuildFaceUseMaps() is needed before
        // an edge can be looked up by face use.
        EXPECT_EQ(back.faceUseToVertex(), g.faceUseToVertex());
        EXPECT_TRUE(back.faceUseToEdge().empty()) << "not stored";
        EXPECT_FALSE(back.brep());
    }
    const FaceGraph empty = roundTrip<cereal::PortableBinaryOutputArchive, cereal::PortableBinaryInputArchive>(FaceGraph());
    EXPECT_EQ(empty.vertexCount(), 0u);
    EXPECT_EQ(empty.edgeCount(), 0u);
}

TEST(FaceGraphStoredForm, XmlNamesAndClassVersionsOncePerArchive)
{
    // Two graphs go into one archive because cereal writes the version of a class only with its
    // first object there. The second graph must add nothing to the count of 4.
    const std::string xml = xmlOf(storedSample(), storedSample());
    // The names are searched without the closing bracket, so attributes do not matter. cereal
    // finds XML entries by these names, so changing one cuts off text that was stored earlier.
    for (const char *name : {"<basegraph", "<V", "<E", "<vertex_property", "<u", "<v", "<edge_property",
                             "<graph_property", "<faceUseToVertex", "<key", "<value", "<upwardFaces",
                             "<boundaryEUsFrom", "<boundaryEUsTo"}) {
        EXPECT_NE(xml.find(name), std::string::npos) << name;
    }
    // Face graph, base graph, node block and edge block: one version each.
    EXPECT_EQ(occurrences(xml, "<cereal_class_version>"), 4u);
}

TEST(FaceGraphStoredForm, ReaderRejectsEdgesToMissingVertices)
{
    // The second edge of the sample runs from vertex 2; make it 3 (and, for the
    // accepted case, keep it at 2).
    const std::string xml = xmlOf(storedSample(), FaceGraph());
    // The first edge starts at vertex 0, so the first match is the source of the second edge.
    const auto at = xml.find("<u>2</u>");
    ASSERT_NE(at, std::string::npos);
    std::string broken = xml;
    // The graph has three vertices, 0 to 2, so 3 is the lowest number that has to be refused.
    broken.replace(at, 8, "<u>3</u>");
    EXPECT_NO_THROW(fromXml(xml));
    // A try block is used instead of EXPECT_THROW so that the message can be compared too.
    try {
        fromXml(broken);
        FAIL() << "accepted an edge from vertex 3 of 3";
    } catch (const cereal::Exception &e) {
        EXPECT_STREQ(e.what(), "deserializing incorrect graph");
    }
}

TEST(FaceGraphStoredForm, RepeatedKeysKeepTheFirstAndVerticesStay64Bit)
{
    // A stored graph whose map holds a repeated key and a vertex number beyond 32 bits.
    FaceGraph g;
    g.addNode(node({5}));
    std::stringstream real;
    {
        cereal::XMLOutputArchive out(real);
        out(cereal::make_nvp("first", g));
    }
    std::string xml = real.str();
    const auto mapStart = xml.find("<faceUseToVertex");
    const auto mapEnd = xml.find("</faceUseToVertex>");
    ASSERT_NE(mapStart, std::string::npos);
    const auto bodyStart = xml.find('>', mapStart) + 1;
    // Kept for the second part of the test: bodyStart and mapEnd are positions in this text and no
    // longer fit xml once its map has been replaced.
    const std::string stored = xml;
    xml.replace(bodyStart, mapEnd - bodyStart,
                "<value0><key>5</key><value>0</value></value0>"
                "<value1><key>5</key><value>1</value></value1>");
    // The second entry names vertex 1, which this graph of one vertex does not have. Reading still
    // succeeds, because the entry is dropped as a repeat of key 5.
    const FaceGraph back = fromXml(xml);
    EXPECT_EQ(back.faceUseToVertex(), (std::map<FaceUseDescriptor, vngraph::Vertex>{{fu(5), 0u}}));
    // A vertex the graph does not have is refused, read as the 64-bit number it is.
    for (const char *vertex : {"1", "6000000000"}) {
        std::string beyond = stored;
        beyond.replace(bodyStart, mapEnd - bodyStart, std::string("<value0><key>5</key><value>") + vertex + "</value></value0>");
        try {
            (void)fromXml(beyond);
            ADD_FAILURE() << vertex;
        } catch (const VNCerealException &error) {
            // 1 is the first number past the only vertex, 0. 6000000000 is beyond 32 bits and
            // would become 1705032704 if it were cut, so finding the full number in the message
            // shows that it was read whole.
            EXPECT_EQ(std::string(error.what()), std::string("Face graph: face use 5 maps to vertex ") + vertex + " of 1");
        }
    }
}
