// The part and sheet records: copies, moves, accessors, stored graphs and area ratios.

#include "vncad/bend.hpp"
#include "vncad/part.hpp"
#include "vncad/partarchive.hpp"
#include "sheetfixtures.hpp"

#include "vngeo3d/d3/facegrapharchive.hpp"

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/memory.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <sstream>
#include <thread>
#include <variant>

namespace {

using namespace sheettest;
using vngeo::d3::FaceDescriptor;

// Builds the one-bend sheet most of these tests share: flange vertices 0 and 1 joined by a single
// bend, thickness 2. The caller passes brepOut when it needs the B-rep itself, for instance to
// construct a Part over it.
vncad::Sheet lSheet(std::shared_ptr<const Brep> *brepOut = nullptr)
{
    const std::vector<double> legs{40, 30};
    // The same legs and turns go to bentStrip and to stripFaces, since the second finds the faces
    // of the solid the first one made; differing values would look up faces that are not there.
    const std::vector<int> turns{+1};
    const auto brep = brepOf(bentStrip(legs, turns, 2, 1, 50));
    if (brepOut) {
        *brepOut = brep;
    }
    return stripSheet(brep, stripFaces(*brep, legs, turns, 2, 1, 50), 2);
}

TEST(SheetRecord, CopiesAndMoves)
{
    std::shared_ptr<const Brep> brep;
    // A sheet without a B-rep is a valid value: it copies, its graphs are empty and its relations
    // are null. Asking it for a distance is an error rather than a made-up number.
    const vncad::Sheet empty(nullptr);
    const vncad::Sheet emptyCopy(empty);
    EXPECT_EQ(emptyCopy.surfaceRelations, nullptr);
    EXPECT_EQ(emptyCopy.thickness, 0);
    EXPECT_EQ(emptyCopy.surfaceGraph.vertexCount(), 0U);
    EXPECT_EQ(emptyCopy.lowerSurfaceGraph.vertexCount(), 0U);
    EXPECT_THROW((void)emptyCopy.faceDistances.distance(FaceUseDescriptor(0), FaceUseDescriptor(2)), VNexception);

    vncad::Sheet source = lSheet(&brep);
    vncad::Sheet copy(source);
    // A map of its own holding the same property objects.
    ASSERT_NE(copy.surfaceRelations, source.surfaceRelations);
    ASSERT_EQ(copy.surfaceRelations->size(), source.surfaceRelations->size());
    // The comparison is of shared pointers, so it demands the identical property object behind
    // each face use, not an equal one.
    for (const auto &[use, property] : *source.surfaceRelations) {
        EXPECT_EQ(copy.surfaceRelations->at(use), property);
    }
    (*copy.surfaceRelations)[FaceUseDescriptor(9999)] = nullptr;
    // Adding a key through the copy must not show in the source, which proves the two maps
    // separate although their values are shared.
    EXPECT_EQ(source.surfaceRelations->count(FaceUseDescriptor(9999)), 0U);
    EXPECT_EQ(copy.brep, source.brep);
    EXPECT_TRUE(copy.surfaceGraph == source.surfaceGraph);
    EXPECT_EQ(copy.faceDistances.tolerance(), 2);

    // The distance caches are separate after the copy.
    (void)source.faceDistances.distance(FaceUseDescriptor(0), FaceUseDescriptor(2));
    // The copy was taken before this distance was computed, so its cache is still empty. The
    // assignment below happens afterwards and takes the one stored distance along.
    EXPECT_EQ(copy.faceDistances.storedCount(), 0U);
    vncad::Sheet assigned(nullptr);
    assigned = source;
    EXPECT_EQ(assigned.faceDistances.storedCount(), 1U);
    const vncad::Sheet &self = assigned;
    // Self-assignment has to leave the sheet whole: both flange vertices are still there
    // afterwards.
    assigned = self;
    EXPECT_EQ(assigned.surfaceGraph.vertexCount(), 2U);

    vncad::Sheet moved(std::move(source));
    // Moving leaves null pointers and empty graphs behind, and hasConnectedSurfaces has to answer
    // false on that state instead of following a null pointer.
    EXPECT_EQ(source.surfaceRelations, nullptr);
    EXPECT_EQ(source.brep, nullptr);
    EXPECT_EQ(source.surfaceGraph.vertexCount(), 0U);
    EXPECT_FALSE(source.hasConnectedSurfaces());
    EXPECT_TRUE(moved.hasConnectedSurfaces());
    source = moved; // a moved-from sheet may be assigned to
    EXPECT_TRUE(source.hasConnectedSurfaces());

    // A pair keeps its links alive only as long as a map holds the properties.
    std::weak_ptr<const vncad::SheetSurfaceProperty> property = moved.surfaceRelations->begin()->second;
    // Four maps share the property: those of moved, copy, source and assigned. The properties of a
    // pair refer to each other weakly, so once the last map goes nothing keeps them alive; owning
    // links in both directions would form a cycle and never expire.
    moved.surfaceRelations.reset();
    copy.surfaceRelations.reset();
    source.surfaceRelations.reset();
    assigned.surfaceRelations.reset();
    EXPECT_TRUE(property.expired());
}

// Distances are cached inside a const sheet, so reading one can write to the cache while another
// thread copies the sheet. The test runs both at once and then checks every copied distance
// against a fresh computation.
TEST(SheetRecord, CopyWhileEightThreadsFillDistancesIsConsistent)
{
    const vncad::Sheet sheet = lSheet();
    const unsigned faces = sheet.brep->faceCount();
    std::atomic<bool> stop{false};
    std::vector<std::thread> fillers;
    for (unsigned t = 0; t < 8; ++t) {
        fillers.emplace_back([&, t] {
            // Each thread has its own generator, seeded with its index, because a shared
            // std::mt19937 would itself be a data race.
            std::mt19937 random(t);
            while (!stop) {
                (void)sheet.faceDistances.distance(FaceDescriptor(random() % faces), FaceDescriptor(random() % faces));
            }
        });
    }
    // The copies are taken while the fillers store: on a loaded machine the first distance
    // may take longer than all the copies would.
    while (sheet.faceDistances.storedCount() == 0) {
        std::this_thread::yield();
    }
    // Growing this vector may relocate earlier copies, but no filler thread touches those; only
    // the original sheet is shared between threads.
    std::vector<vncad::Sheet> copies;
    for (int i = 0; i < 20; ++i) {
        copies.push_back(sheet);
        // The pause lets the fillers store more between two copies, so the copies can catch the
        // cache at different stages of filling.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The flag has to be set before the joins, as the filler loops end on nothing else.
    stop = true;
    for (auto &f : fillers) {
        f.join();
    }
    // Same B-rep and same tolerance, but an empty cache filled by this thread alone. The values
    // are compared exactly, so a half-written or misplaced entry in a copy would show.
    const vngeo::d3::FaceDistanceMatrix fresh(sheet.brep, sheet.thickness);
    std::size_t checked = 0;
    for (const vncad::Sheet &copy : copies) {
        copy.faceDistances.forEachStored([&](FaceDescriptor row, FaceDescriptor column, double d) {
            EXPECT_EQ(d, fresh.distance(row, column));
            ++checked;
        });
    }
    // Without this the loop above could pass by checking nothing. The wait before the first copy
    // guarantees at least one stored distance.
    EXPECT_GT(checked, 0U);
    // The cache only gains entries while the fillers run, so a later copy cannot hold fewer than
    // an earlier one.
    EXPECT_LE(copies.front().faceDistances.storedCount(), copies.back().faceDistances.storedCount());
}

// Converts to a tube by throwing. Emplacing a tube from it in a variant fails after the old
// alternative has been given up, which is how the tests reach a valueless feature.
struct Explodes
{
    operator vncad::CircularTube() const { throw std::runtime_error("no tube"); }
};

// Returns the text of a bad_variant_access thrown by the call, or "no exception" when it returns
// normally. Exceptions of another type pass through and fail the test. The expected texts are the
// wording of the standard library in use, so another library may need other strings.
std::string errorText(const auto &call)
{
    try {
        call();
    } catch (const std::bad_variant_access &error) {
        return error.what();
    }
    return "no exception";
}

TEST(PartRecord, AccessorsAndTheirErrors)
{
    std::shared_ptr<const Brep> brep;
    vncad::Sheet sheet = lSheet(&brep);

    const vncad::Part none(*brep, {});
    EXPECT_FALSE(none.hasSheet());
    EXPECT_FALSE(none.hasCircularTube());
    EXPECT_EQ(none.featureCount(), 0U);
    EXPECT_TRUE(none.faceUses().empty());
    EXPECT_EQ(none.sheetAreaRatio(), 0);
    // The part is constructed from a plain reference to the B-rep, yet it hands back a pointer
    // equal to the caller's shared one.
    EXPECT_EQ(none.brep(), brep);

    std::vector<vncad::Feature> tubeFeatures;
    // The face uses are deliberately out of order, 4, 6, 1. Part::faceUses returns them sorted as
    // 1, 4, 6, whereas featureFaces keeps the order of the tube's fields.
    tubeFeatures.emplace_back(vncad::CircularTube{brep, {FaceUseDescriptor(4)}, {FaceUseDescriptor(6)}, {FaceUseDescriptor(1)}});
    const vncad::Part tube(*brep, std::move(tubeFeatures));
    EXPECT_TRUE(tube.hasCircularTube());
    EXPECT_FALSE(tube.hasSheet());
    EXPECT_EQ(errorText([&] { (void)tube.sheet(); }), "std::get: wrong index for variant");
    EXPECT_EQ(tube.faceUses(), (vncad::FaceUses{FaceUseDescriptor(1), FaceUseDescriptor(4), FaceUseDescriptor(6)}));
    EXPECT_EQ(vncad::featureFaces(tube.feature(0)),
              (vncad::FaceUses{FaceUseDescriptor(4), FaceUseDescriptor(6), FaceUseDescriptor(1)}));
    EXPECT_EQ(tube.sheetAreaRatio(), 0);

    std::vector<vncad::Feature> valueless;
    valueless.emplace_back(vncad::Protrusion{});
    try {
        valueless[0].emplace<vncad::CircularTube>(Explodes{});
    } catch (const std::runtime_error &) {
    }
    // The checks below mean something only if the failed emplace really left the variant without a
    // value, hence an assertion that stops the test.
    ASSERT_TRUE(valueless[0].valueless_by_exception());
    EXPECT_EQ(errorText([&] { (void)vncad::featureFaces(valueless[0]); }), "std::visit: variant is valueless");
    vncad::Part broken(*brep, std::move(valueless));
    EXPECT_EQ(errorText([&] { (void)broken.sheet(); }), "std::get: variant is valueless");
    // Binding visits the features, so a valueless one is reported as an error and not skipped.
    EXPECT_EQ(errorText([&] { broken.bindSheetGraphsToBrep(); }), "std::visit: variant is valueless");

    // Protrusion faces keep repeats; a beading lists its upper then its lower protrusion.
    vncad::Protrusion protrusion;
    // The vertices hold {8, 3} and {3}. faces() merges them to 3, 3, 8: sorted across vertices,
    // with the repeated 3 kept.
    protrusion.protrusionGraph.addVertex({{FaceUseDescriptor(8), FaceUseDescriptor(3)}});
    protrusion.protrusionGraph.addVertex({{FaceUseDescriptor(3)}});
    EXPECT_EQ(protrusion.faces(), (vncad::FaceUses{FaceUseDescriptor(3), FaceUseDescriptor(3), FaceUseDescriptor(8)}));
    vncad::Protrusion other;
    other.protrusionGraph.addVertex({{FaceUseDescriptor(1)}});
    // The beading's two lists are joined without sorting again, so the 1 of the lower protrusion
    // comes last, after 3, 3, 8.
    EXPECT_EQ(vncad::featureFaces(vncad::Beading{protrusion, other}),
              (vncad::FaceUses{FaceUseDescriptor(3), FaceUseDescriptor(3), FaceUseDescriptor(8), FaceUseDescriptor(1)}));
    vncad::Pocket pocket;
    pocket.protrusionGraph = other.protrusionGraph;
    // The rim entries are loop uses and not face uses, so 7 must not turn up among the pocket's
    // faces.
    pocket.rimLoopUses = {7};
    EXPECT_EQ(vncad::featureFaces(pocket), (vncad::FaceUses{FaceUseDescriptor(1)}));

    std::vector<vncad::Feature> sheetFeatures;
    sheetFeatures.emplace_back(std::move(sheet));
    sheetFeatures.emplace_back(protrusion);
    const vncad::Part part(*brep, std::move(sheetFeatures));
    EXPECT_TRUE(part.hasSheet());
    EXPECT_EQ(errorText([&] { (void)part.circularTube(); }), "std::get: wrong index for variant");
    EXPECT_EQ(part.featureCount(), 2U);
}

std::string stored(const vngeo::d3::graph::FaceGraph &graph)
{
    std::ostringstream out;
    {
        // A cereal output archive is sure to have written everything only once it is destroyed, so
        // the inner scope closes before the stream's text is taken.
        cereal::PortableBinaryOutputArchive archive(out);
        archive(graph);
    }
    return out.str();
}

// Reads a graph back on its own. The stored form carries no B-rep, so the result's brep() is null
// until something binds it.
vngeo::d3::graph::FaceGraph loaded(const std::string &bytes)
{
    std::istringstream in(bytes);
    cereal::PortableBinaryInputArchive archive(in);
    vngeo::d3::graph::FaceGraph graph;
    archive(graph);
    return graph;
}

TEST(PartRecord, BindSheetGraphsAfterStoredRoundTrip)
{
    std::shared_ptr<const Brep> brep;
    const vncad::Sheet original = lSheet(&brep);
    vncad::Sheet read(brep);
    // Only the two graphs go through the archive here; thickness and relations are carried over by
    // hand so that the surface check at the end has all it needs.
    read.thickness = original.thickness;
    read.surfaceRelations = original.surfaceRelations;
    read.surfaceGraph = loaded(stored(original.surfaceGraph));
    read.lowerSurfaceGraph = loaded(stored(original.lowerSurfaceGraph));
    ASSERT_EQ(read.surfaceGraph.brep(), nullptr);
    vncad::Protrusion protrusion;
    protrusion.protrusionGraph.addVertex({{FaceUseDescriptor(1)}});

    std::vector<vncad::Feature> features;
    features.emplace_back(std::move(read));
    features.emplace_back(protrusion);
    vncad::Part part(*brep, std::move(features));
    // Attaches the part's B-rep to the upper and lower graph of its sheet. The protrusion's graph
    // is not touched and stays without one, as checked below.
    part.bindSheetGraphsToBrep();
    const vncad::Sheet &bound = part.sheet();
    EXPECT_EQ(bound.surfaceGraph.brep(), part.brep());
    EXPECT_EQ(bound.lowerSurfaceGraph.brep(), part.brep());
    EXPECT_TRUE(bound.surfaceGraph == original.surfaceGraph);
    EXPECT_TRUE(bound.lowerSurfaceGraph == original.lowerSurfaceGraph);
    EXPECT_EQ(bound.surfaceGraph.faceUseToVertex(), original.surfaceGraph.faceUseToVertex());
    EXPECT_EQ(std::get<vncad::Protrusion>(part.feature(1)).protrusionGraph.brep(), nullptr);
    // The bound graphs measure like the original ones.
    const auto e = *bound.surfaceGraph.edges().begin();
    // The strip's single bend is a right angle, so the first value of the pair, the angle in
    // radians, is pi / 2. Measuring it needs the geometry and therefore a bound graph.
    EXPECT_NEAR(vncad::bendAngleAndRadius(e, bound.surfaceGraph).first, M_PI / 2, 1e-9);
    EXPECT_TRUE(bound.hasConnectedSurfaces());
}

TEST(SheetRecord, OppositeWithoutPartnerIsNoOpposite)
{
    vncad::Sheet sheet = lSheet();
    const FaceUseDescriptor flange = sheet.surfaceGraph[1].upwardFaces.front();
    // A property whose partner is gone (no map holds it any more).
    auto lonely = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{flange}, {}});
    {
        // The only owner of this partner is the local pointer. It dies with the scope, leaving the
        // weak link of lonely expired.
        auto gone = std::make_shared<vncad::SheetSurfaceProperty>();
        lonely->opposite = gone;
    }
    (*sheet.surfaceRelations)[flange] = lonely;
    EXPECT_FALSE(sheet.oppositeVertex(1));
    EXPECT_TRUE(sheet.oppositeVertex(0));
    // The face sets skip what has no opposite; the sheet then fails its surface check.
    const auto sets = sheet.faceSets();
    // Vertex 1 has lost its partner, so the lower flanges drop from two to one. The only bend
    // joins vertices 0 and 1, and with one end unpaired its lower counterpart is not found either.
    EXPECT_EQ(sets.upperFlanges.size(), 2U);
    EXPECT_EQ(sets.lowerFlanges.size(), 1U);
    EXPECT_TRUE(sets.lowerBends.empty());
    EXPECT_FALSE(sheet.hasConnectedSurfaces());

    // A partner whose face use no lower vertex holds.
    auto stray = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{FaceUseDescriptor(9999)}, {}});
    // This partner is alive, unlike the one before, but face use 9999 belongs to no lower vertex,
    // so the search still ends with no opposite.
    lonely->opposite = stray;
    EXPECT_FALSE(sheet.oppositeVertex(1));
    // A face use without entry is a failed lookup.
    sheet.surfaceRelations->erase(flange);
    // A missing key is treated differently from a missing partner: the former throws from the map
    // lookup, the latter is an ordinary empty answer.
    EXPECT_THROW((void)sheet.oppositeVertex(1), std::out_of_range);
}

TEST(SheetRecord, FaceSetsOfAStrip)
{
    std::shared_ptr<const Brep> brep;
    const vncad::Sheet sheet = lSheet(&brep);
    const auto sets = sheet.faceSets();
    EXPECT_EQ(sets.upperFlanges.size(), 2U);
    EXPECT_EQ(sets.lowerFlanges.size(), 2U);
    EXPECT_EQ(sets.upperBends.size(), 1U);
    EXPECT_EQ(sets.lowerBends.size(), 1U);
    // The two end caps (both perpendicular to their flange), and the two profile faces
    // next to every flange and bend pair.
    EXPECT_EQ(sets.sides.size(), 4U);
    const auto faces = sheet.faces();
    // Four flange faces, two bend faces and four sides make ten, which is every face of the strip.
    EXPECT_EQ(faces.size(), brep->faceCount());
    // adjacent_find sees only neighbouring repeats, so this proves the list free of duplicates
    // only as long as faces() returns it sorted.
    EXPECT_TRUE(std::adjacent_find(faces.begin(), faces.end()) == faces.end());
    EXPECT_EQ(sheet.flangeFaceUses().size(), 4U);
}

// A flat plate 10 x 10 x 2 as a sheet, in a B-rep that may hold more solids.
vncad::Sheet plateSheet(const std::shared_ptr<const Brep> &brep)
{
    // The faces are found by a point in their middle, at z = 2 and z = 0, so the plate has to lie
    // at the origin; other solids in the B-rep must stay clear of these points.
    const int top = faceAt(*brep, {5, 5, 2});
    const int bottom = faceAt(*brep, {5, 5, 0});
    const FaceUseDescriptor upper = outwardUse(*brep, top, {0, 0, 1});
    const FaceUseDescriptor lower = outwardUse(*brep, bottom, {0, 0, -1});
    vncad::Sheet sheet(brep);
    sheet.thickness = 2;
    sheet.surfaceGraph = stripGraph(brep, {upper}, {});
    sheet.lowerSurfaceGraph = stripGraph(brep, {lower}, {});
    sheet.faceDistances = vngeo::d3::FaceDistanceMatrix(brep, 2);
    // The two properties are made first and linked afterwards, since each needs the other to
    // exist. The links do not own, so the relations map filled below is what keeps the pair alive
    // after the return.
    auto pu = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{upper}, {}});
    auto pl = std::make_shared<vncad::SheetSurfaceProperty>(vncad::SheetSurfaceProperty{{lower}, {}});
    pu->opposite = pl;
    pl->opposite = pu;
    sheet.surfaceRelations = std::make_shared<vncad::SurfaceRelations>();
    (*sheet.surfaceRelations)[upper] = pu;
    (*sheet.surfaceRelations)[lower] = pl;
    return sheet;
}

TEST(PartRecord, SheetAreaRatio)
{
    // The plate (area 280) beside a cube of area 280 * 2 / 3: the sheet covers 0.6.
    const double side = std::sqrt(280.0) / 3;
    // The plate has 2 * 100 + 4 * 20 = 280. A cube face has 280 / 9, about 31.11, so the cube has
    // 186.67 and the whole 466.67; 280 / 466.67 is 0.6.
    const auto brep = brepOf(brepkit::compound({box(0, 0, 0, 10, 10, 2), box(50, 0, 0, 50 + side, side, side)}).value());
    ASSERT_EQ(brep->faceCount(), 12U);
    const vncad::Sheet sheet = plateSheet(brep);
    ASSERT_TRUE(sheet.hasConnectedSurfaces());
    EXPECT_EQ(sheet.faces().size(), 6U);
    // A sheet with no bends has no bend axis, and so cannot be a prism along one.
    EXPECT_FALSE(sheet.commonBendAxis());
    EXPECT_FALSE(sheet.isPrismAlongBendAxis());

    const auto ratio = [&](std::vector<vncad::Feature> features) { return vncad::Part(*brep, std::move(features)).sheetAreaRatio(); };
    std::vector<vncad::Feature> plain;
    plain.emplace_back(sheet);
    EXPECT_NEAR(ratio(std::move(plain)), 0.6, 1e-9);

    // A protrusion over two cube faces adds their area; listing a sheet face again adds
    // nothing.
    vncad::Protrusion protrusion;
    const double cubeFace = side * side;
    std::vector<FaceUseDescriptor> cube;
    for (unsigned f = 0; f < brep->faceCount(); ++f) {
        // The plate ends at x = 10 and the cube starts at x = 50, so the x of a face's middle
        // point tells the two solids apart.
        if (brep->facePoint(FaceDescriptor(f), 0.5, 0.5)[0] > 40) {
            // Face f has the uses 2f and 2f + 1; one of them is enough to stand for the face.
            cube.push_back(FaceUseDescriptor(2 * f));
        }
    }
    ASSERT_EQ(cube.size(), 6U);
    protrusion.protrusionGraph.addVertex({{cube[0], cube[1], sheet.surfaceGraph[0].upwardFaces.front()}});
    std::vector<vncad::Feature> withProtrusion;
    withProtrusion.emplace_back(sheet);
    withProtrusion.emplace_back(protrusion);
    // Two cube faces add 62.22 / 466.67, about 0.133, giving roughly 0.733. Counting the repeated
    // plate face again would add another 100 / 466.67.
    EXPECT_NEAR(ratio(std::move(withProtrusion)), 0.6 + 2 * cubeFace / (280 + 6 * cubeFace), 1e-9);

    // Both uses of every face: each counts twice, and the ratio stops at 1.
    vncad::Protrusion everything;
    for (unsigned u = 0; u < brep->faceUseCount(); ++u) {
        everything.protrusionGraph.addVertex({{FaceUseDescriptor(u)}});
    }
    std::vector<vncad::Feature> all;
    all.emplace_back(sheet);
    all.emplace_back(everything);
    EXPECT_EQ(ratio(std::move(all)), 1.0);

    // A sheet that fails the surface check covers nothing, whatever its features list.
    vncad::Sheet broken = sheet;
    // An empty lower graph leaves the upper flange without an opposite vertex, so the surface
    // check fails.
    broken.lowerSurfaceGraph = stripGraph(brep, {}, {});
    std::vector<vncad::Feature> failing;
    failing.emplace_back(broken);
    failing.emplace_back(everything);
    EXPECT_EQ(ratio(std::move(failing)), 0);
}

TEST(PartRecord, MeshAreasAgainstTheKitsExactAreas)
{
    // Tessellation with 15 degrees between neighbours: a polygon inscribed in an arc keeps
    // at least cos(7.5 degrees) of its length; faces bounded by lines are exact.
    const double arcShare = std::cos(7.5 * M_PI / 180);
    const auto brep = brepOf(bentStrip({40, 30}, {+1}, 2, 3, 50));
    double exactTotal = 0;
    for (unsigned f = 0; f < brep->faceCount(); ++f) {
        const double exact = brep->faceArea(FaceDescriptor(f));
        const double mesh = brep->tessellatedFaceArea(FaceDescriptor(f));
        exactTotal += exact;
        bool straight = true;
        // The profile faces are planar too, but arcs bound them at the bend. Being planar is
        // therefore not enough for an exact mesh area; the outer loop must consist of straight
        // edges as well.
        for (const auto use : brep->loopEdgeUses(brep->outerLoop(FaceDescriptor(f)))) {
            straight = straight && brep->isStraightEdge(brep->edge(use));
        }
        if (brep->isPlanar(FaceDescriptor(f)) && straight) {
            EXPECT_NEAR(mesh, exact, 1e-9 * exact) << f;
        } else {
            // On a profile face the chords of the inner arc add area while those of the outer arc
            // cut some off. At the same angular step the larger arc loses more, so the mesh still
            // stays below the exact area.
            EXPECT_LE(mesh, exact * (1 + 1e-12)) << f;
            EXPECT_GE(mesh, exact * arcShare) << f;
        }
    }
    // cos(7.5 degrees) is about 0.9914, so the whole shell may differ by at most some 0.86
    // percent.
    EXPECT_NEAR(vncad::detail::shellArea(*brep), exactTotal, (1 - arcShare) * exactTotal);
}

} // namespace

namespace {

TEST(SheetRecord, SurfaceChecksFailCleanly)
{
    const std::vector<double> legs{40, 30, 40};
    const std::vector<int> turns{+1, +1};
    const auto brep = brepOf(bentStrip(legs, turns, 2, 1, 50));
    const StripFaces faces = stripFaces(*brep, legs, turns, 2, 1, 50);
    const vncad::Sheet sheet = stripSheet(brep, faces, 2);
    ASSERT_TRUE(sheet.hasConnectedSurfaces());

    // The lower side in two pieces.
    vncad::Sheet split = sheet;
    // Every lower vertex keeps its opposite, but vertex 2 is now cut off from the rest; the check
    // also demands that the lower side hangs together.
    split.lowerSurfaceGraph.removeEdge(*split.lowerSurfaceGraph.findEdge(1, 2));
    EXPECT_FALSE(split.hasConnectedSurfaces());

    // A face use that is an upper flange and a side face at once.
    vncad::Sheet twice = sheet;
    const FaceUseDescriptor cap = sheet.faceSets().sides.front();
    auto block = twice.surfaceGraph[0];
    block.upwardFaces.push_back(cap);
    twice.surfaceGraph[0] = block;
    EXPECT_FALSE(twice.hasConnectedSurfaces());

    // No relations at all: nothing has an opposite.
    vncad::Sheet unrelated = sheet;
    // Resets the map pointer of this copy alone; the original sheet keeps its relations and serves
    // the lookups below.
    unrelated.surfaceRelations.reset();
    EXPECT_FALSE(unrelated.hasConnectedSurfaces());
    EXPECT_FALSE(unrelated.oppositeVertexOf(0));
    EXPECT_EQ(sheet.oppositeVertexOf(2), (std::pair<vngraph::Vertex, int>{2, 0}));
    EXPECT_EQ(sheet.oppositeVertexFromLower(1), 1U);
    // The edge is made by hand from its end vertices, the higher one first and without a property.
    // The lookup must go by the ends alone and find the lower bend between vertices 1 and 2.
    const auto opposite = sheet.oppositeBendOfEdge(vngraph::Edge(2, 1, nullptr));
    ASSERT_TRUE(opposite);
    EXPECT_EQ(sheet.lowerSurfaceGraph[*opposite].upwardFaces, (vnstd::vector<FaceUseDescriptor>{faces.bendsB[1]}));
}

TEST(SheetRecord, PairSurfaceProperties)
{
    std::shared_ptr<const Brep> brep;
    vncad::Sheet sheet = lSheet(&brep);
    const FaceUseDescriptor flange = sheet.surfaceGraph[0].upwardFaces.front();
    const FaceUseDescriptor lowerFlange = sheet.lowerSurfaceGraph[0].upwardFaces.front();
    const FaceUseDescriptor cap = sheet.faceSets().sides.front();
    auto block = sheet.surfaceGraph[0];
    // Flange 0 now consists of two face uses with separate properties, the state that
    // pairSurfaceProperties has to merge into one.
    block.upwardFaces.push_back(cap);
    sheet.surfaceGraph[0] = block;
    (*sheet.surfaceRelations)[cap] = std::make_shared<vncad::SheetSurfaceProperty>();
    const auto untouched = sheet.surfaceRelations->at(sheet.surfaceGraph[1].upwardFaces.front());
    const vncad::Sheet before = sheet;

    // Flange 0 and the added face use get one new shared property, listing both in the order of
    // the block, and it is linked both ways with that of the lower flange. Vertex 1 keeps its
    // property object.
    sheet.pairSurfaceProperties();
    const auto p = sheet.surfaceRelations->at(flange);
    EXPECT_EQ(sheet.surfaceRelations->at(cap), p);
    EXPECT_EQ(p->faceUses, (vncad::FaceUses{flange, cap}));
    const auto q = p->opposite.lock();
    ASSERT_TRUE(q);
    EXPECT_EQ(sheet.surfaceRelations->at(lowerFlange), q);
    EXPECT_EQ(q->opposite.lock(), p);
    EXPECT_EQ(sheet.surfaceRelations->at(sheet.surfaceGraph[1].upwardFaces.front()), untouched);
    // The copy taken before has a map of its own.
    EXPECT_NE(before.surfaceRelations->at(flange), p);

    // A face use of the flange without entry is a failed lookup with the map's own text.
    sheet.surfaceRelations->erase(cap);
    try {
        sheet.pairSurfaceProperties();
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range &error) {
        // The text is compared literally, so giving the relations another map type would fail here
        // even if the exception type stayed the same.
        EXPECT_STREQ(error.what(), "Unable to find key in unordered_map.");
    }
}

} // namespace

namespace {

TEST(PartRecord, StoredFormKeepsFeatureOrderRelationsAndGraphs)
{
    std::shared_ptr<const Brep> brep;
    vncad::Sheet sheet = lSheet(&brep);
    (*sheet.surfaceRelations)[FaceUseDescriptor(1)] = nullptr;
    vncad::Protrusion protrusion;
    protrusion.vertex = 1;
    protrusion.upperSurfaceGraphFlag = 0;
    protrusion.protrusionGraph.addVertex({{FaceUseDescriptor(3)}});
    vncad::Pocket pocket;
    pocket.rimLoopUses = {4, 7};
    pocket.depth = 1.5;
    std::vector<vncad::Feature> features;
    // The features are six different alternatives, so comparing the variant indices after reading
    // shows both that each kind can be stored and that their order holds.
    features.emplace_back(sheet);
    features.emplace_back(vncad::Beading{protrusion, protrusion});
    features.emplace_back(pocket);
    features.emplace_back(vncad::Countersinking{protrusion});
    features.emplace_back(protrusion);
    features.emplace_back(vncad::CircularTube{brep, {FaceUseDescriptor(2)}, {}, {FaceUseDescriptor(5)}});
    const auto part = std::make_shared<vncad::Part>(*brep, std::move(features));

    std::stringstream bytes;
    {
        cereal::PortableBinaryOutputArchive archive(bytes);
        archive(part);
    }
    std::shared_ptr<vncad::Part> back;
    {
        cereal::PortableBinaryInputArchive archive(bytes);
        archive(back);
    }
    ASSERT_TRUE(back);
    ASSERT_EQ(back->featureCount(), 6U);
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(back->feature(i).index(), part->feature(i).index()) << i;
    }
    const vncad::Sheet &read = back->sheet();
    EXPECT_EQ(read.thickness, 2);
    EXPECT_EQ(read.faceDistances.tolerance(), 2);
    // No separate bind call is made here: reading a whole part already leaves its sheet's graphs
    // attached to the part's B-rep, unlike a graph read alone.
    EXPECT_EQ(read.surfaceGraph.brep(), back->brep());
    EXPECT_TRUE(read.surfaceGraph == part->sheet().surfaceGraph);
    EXPECT_TRUE(read.hasConnectedSurfaces());
    ASSERT_EQ(read.surfaceRelations->size(), part->sheet().surfaceRelations->size());
    EXPECT_EQ(read.surfaceRelations->at(FaceUseDescriptor(1)), nullptr);
    for (const auto &[use, property] : *part->sheet().surfaceRelations) {
        const auto &p = read.surfaceRelations->at(use);
        // The entry for face use 1 was stored as null and has no property to compare; its survival
        // is checked above.
        if (property) {
            ASSERT_TRUE(p);
            EXPECT_EQ(p->faceUses, property->faceUses);
            // Locking works because the map that was read owns both halves of each pair; a partner
            // restored without an owner would give a null pointer here.
            EXPECT_EQ(p->opposite.lock()->faceUses, property->opposite.lock()->faceUses);
        }
    }
    EXPECT_EQ(back->faceUses(), part->faceUses());
    const auto &readPocket = std::get<vncad::Pocket>(back->feature(2));
    EXPECT_EQ(readPocket.rimLoopUses, pocket.rimLoopUses);
    EXPECT_EQ(readPocket.depth, 1.5);
    const auto &readProtrusion = std::get<vncad::Protrusion>(back->feature(4));
    EXPECT_EQ(readProtrusion.vertex, 1U);
    EXPECT_EQ(readProtrusion.upperSurfaceGraphFlag, 0);
    // The tube must refer to the same B-rep object as the part, not to a second copy read from the
    // archive.
    EXPECT_EQ(std::get<vncad::CircularTube>(back->feature(5)).brep, back->brep());

    // A cut-off archive is an error of the archive, not a half-read part.
    const std::string cut = bytes.str().substr(0, bytes.str().size() / 2);
    std::istringstream in(cut);
    std::shared_ptr<vncad::Part> broken;
    EXPECT_ANY_THROW({
        cereal::PortableBinaryInputArchive archive(in);
        archive(broken);
    });
}

} // namespace
