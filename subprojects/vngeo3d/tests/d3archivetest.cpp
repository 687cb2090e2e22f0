// The stored form of assemblies, solids and areas, and the kit's solid text stream.

#include "d3support.hpp"

#include "vngeo3d/d2/areaarchive.hpp"
#include "vngeo3d/d3/archive.hpp"
#include "vngeo3d/d3/solidsreadahead.hpp"

#include "allocationwatch.hpp"
#include "testmodels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace vngeo::d3;

namespace {

// A root named "root" with one leaf holding a unit box.
std::shared_ptr<Assembly> rootWithOneBox()
{
    auto root = Assembly::create();
    root->setName("root");
    auto leaf = Assembly::create();
    leaf->setName("leaf");
    leaf->setBrep(d3test::brepOf(brepkit::makeBox({0, 0, 0}, {1, 1, 1})));
    root->addSubAssembly(std::move(leaf));
    return root;
}

// Loads the bytes and returns the largest allocation made meanwhile.
std::size_t largestAllocationWhileLoading(const std::string &bytes, bool &loadedAny)
{
    std::istringstream in(bytes);
    decltype(loadAssembly(in)) root;
    const std::size_t largest = zorvtest::largestAllocationDuring([&] { root = loadAssembly(in); });
    loadedAny = root != nullptr;
    return largest;
}

void expectSameIndices(const Brep &a, const Brep &b)
{
    const auto &ta = a.topology();
    const auto &tb = b.topology();
    EXPECT_EQ(ta.faceCount, tb.faceCount);
    EXPECT_EQ(ta.edgeCount, tb.edgeCount);
    EXPECT_EQ(ta.vertexCount, tb.vertexCount);
    EXPECT_EQ(ta.tables().loopEdgeUses, tb.tables().loopEdgeUses);
    EXPECT_EQ(ta.tables().edgeEdgeUses, tb.tables().edgeEdgeUses);
    EXPECT_EQ(ta.tables().coedgeEdge, tb.tables().coedgeEdge);
    EXPECT_EQ(ta.tables().faceUseShell, tb.tables().faceUseShell);
    for (unsigned f = 0; f < ta.faceCount; ++f) {
        EXPECT_EQ(a.facePoint(FaceDescriptor(f), 0.3, 0.7), b.facePoint(FaceDescriptor(f), 0.3, 0.7));
    }
    for (EdgeDescriptor e = 0; e < ta.edgeCount; ++e) {
        EXPECT_EQ(a.edgePoint(e, 0.25), b.edgePoint(e, 0.25));
    }
}

std::string saved(const std::shared_ptr<const Assembly> &root)
{
    std::ostringstream out;
    EXPECT_TRUE(saveAssembly(root, out));
    return out.str();
}

std::shared_ptr<Assembly> loaded(const std::string &bytes)
{
    std::istringstream in(bytes);
    return loadAssembly(in);
}

} // namespace

// A solid that shared data refuses (a cube and a loose edge in one shape) is refused as
// well when the threads that read ahead read it, and the box it takes is taken: the stored
// tree with its box's text put in their place loads, or fails, alike with the reading
// ahead and without it.
TEST(StoredForm, SolidsReadAheadAreRefusedWhereReadInPlaceTheyAre)
{
    const std::string bytes = saved(rootWithOneBox());
    const std::size_t at = bytes.find(brepkit::packedSolidHeader);
    ASSERT_NE(at, std::string::npos);
    const auto length = brepkit::solidTextLength(std::string_view(bytes).substr(at));
    ASSERT_TRUE(length && *length > 0);
    // The text's byte count stands in the eight bytes before it.
    std::uint64_t stated = 0;
    std::memcpy(&stated, bytes.data() + at - 8, 8);
    ASSERT_EQ(stated, *length);
    const auto withText = [&](const std::string &text) {
        std::string out = bytes.substr(0, at - 8);
        const std::uint64_t size = text.size();
        out.append(reinterpret_cast<const char *>(&size), 8);
        return out + text + bytes.substr(at + *length);
    };
    const struct
    {
        const char *name;
        std::string text;
        bool loads;
    } rows[] = {
        {"a cube and a loose edge", brepkit::testmodels::kitTextWithLooseEdge(true), false},
        {"the box", bytes.substr(at, *length), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string stored = withText(row.text);
        EXPECT_EQ(loaded(stored) != nullptr, row.loads) << "in place";
        SolidsReadAhead ahead(2);
        ahead.scan(stored);
        const SolidsReadAhead::Scope scope(&ahead);
        EXPECT_EQ(loaded(stored) != nullptr, row.loads) << "read ahead";
    }
}

// Solids read ahead from the stored bytes while they arrive (in pieces of every size, so that
// texts are cut anywhere) are the very solids the reader builds in place, each taken once;
// a damaged text fails the load as it does in place.
TEST(StoredForm, SolidsReadAheadAreTheSolidsReadInPlace)
{
    const auto source = d3test::finishedAssembly(brepkit::testmodels::assemblyWithRepeats());
    ASSERT_TRUE(source);
    const std::string bytes = saved(source);
    const auto inPlace = recursiveSubAssemblies(std::shared_ptr<const Assembly>(loaded(bytes)));
    const auto withAhead = [](const std::string &stored, std::size_t piece, unsigned threads,
                              std::shared_ptr<Assembly> &back) {
        auto ahead = std::make_unique<SolidsReadAhead>(threads);
        for (std::size_t at = piece;; at += piece) {
            ahead->scan(std::string_view(stored).substr(0, std::min(at, stored.size())));
            if (at >= stored.size()) {
                break;
            }
        }
        const SolidsReadAhead::Scope scope(ahead.get());
        back = loaded(stored);
        return ahead;
    };
    for (const std::size_t piece : {bytes.size(), std::size_t{1000}, std::size_t{97}}) {
        SCOPED_TRACE(piece);
        std::shared_ptr<Assembly> back;
        const auto ahead = withAhead(bytes, piece, piece == 97 ? 1 : 4, back);
        ASSERT_TRUE(back);
        const auto b = recursiveSubAssemblies(std::shared_ptr<const Assembly>(back));
        ASSERT_EQ(b.size(), inPlace.size());
        for (std::size_t i = 0; i < b.size(); ++i) {
            ASSERT_EQ(b[i]->brep() != nullptr, inPlace[i]->brep() != nullptr);
            if (b[i]->brep()) {
                expectSameIndices(*b[i]->brep(), *inPlace[i]->brep());
            }
        }
        // Every solid text of the bytes was taken by the load: none is left.
        int texts = 0;
        for (std::size_t at = bytes.find(brepkit::packedSolidHeader); at != std::string::npos;
             at = bytes.find(brepkit::packedSolidHeader, at + 1), ++texts) {
            const auto length = brepkit::solidTextLength(std::string_view(bytes).substr(at));
            ASSERT_TRUE(length && *length > 0);
            EXPECT_FALSE(ahead->take(at, std::string_view(bytes).substr(at, *length)));
        }
        EXPECT_EQ(texts, 2);
    }
    std::string damaged = bytes;
    const std::size_t data =
        damaged.find("\n", damaged.find("\nbytes ", damaged.find(brepkit::packedSolidHeader)) + 1) + 5;
    damaged[data] = damaged[data] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(loaded(damaged));
    std::shared_ptr<Assembly> back;
    const auto ahead = withAhead(damaged, 1000, 4, back);
    EXPECT_FALSE(back);
}

// Areas are read ahead as the solids are: read with the read-ahead in force they measure as
// the shapes they were made from, every B-rep text is taken, and a damaged one fails the
// read as it does in place.
TEST(StoredForm, AreasReadAheadAreTheAreasReadInPlace)
{
    using vngeo::d2::Area;
    std::vector<Area> areas;
    areas.push_back(vngeo::d2::createAreaFromBox({{0, 0}, {3, 2}}));
    areas.push_back(vngeo::d2::createAreaFromCircle(1, {5, 5}));
    areas.push_back(Area());
    areas.push_back(vngeo::d2::createAreaFromTriangle({0, 0}, {4, 0}, {0, 3}));
    const double expected[] = {6, M_PI, 0, 6};
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        for (const Area &area : areas) {
            archive(area);
        }
    }
    const std::string bytes = out.str();
    const auto readBack = [&](const std::string &stored, SolidsReadAhead *ahead) {
        std::istringstream in(stored);
        const vngeo::StoredBytesBound bound(in);
        const SolidsReadAhead::Scope scope(ahead);
        cereal::PortableBinaryInputArchive archive(in);
        std::vector<Area> back(areas.size());
        for (Area &area : back) {
            archive(area);
        }
        return back;
    };
    for (const std::size_t piece : {bytes.size(), std::size_t{97}}) {
        SCOPED_TRACE(piece);
        SolidsReadAhead ahead(piece == 97 ? 1 : 4);
        for (std::size_t at = piece;; at += piece) {
            ahead.scan(std::string_view(bytes).substr(0, std::min(at, bytes.size())));
            if (at >= bytes.size()) {
                break;
            }
        }
        const auto back = readBack(bytes, &ahead);
        for (std::size_t i = 0; i < areas.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back[i].isEmpty(), areas[i].isEmpty());
            EXPECT_NEAR(back[i].area(), expected[i], 1e-3 * expected[i]);
            EXPECT_EQ(back[i].tightBoundingBox().lower, areas[i].tightBoundingBox().lower);
            EXPECT_EQ(back[i].tightBoundingBox().upper, areas[i].tightBoundingBox().upper);
        }
        int texts = 0;
        for (std::size_t at = bytes.find(brepkit::brepTextHeader); at != std::string::npos;
             at = bytes.find(brepkit::brepTextHeader, at + 1), ++texts) {
            const std::size_t end = bytes.find("\nend\n", at) + 5;
            EXPECT_FALSE(ahead.takeBrep(at, std::string_view(bytes).substr(at, end - at)));
        }
        EXPECT_EQ(texts, 3);
    }
    // The scan queues B-rep texts, and only under their kind.
    SolidsReadAhead queued(1);
    queued.scan(bytes);
    const std::size_t first = bytes.find(brepkit::brepTextHeader);
    const std::string_view text = std::string_view(bytes).substr(first, bytes.find("\nend\n", first) + 5 - first);
    EXPECT_FALSE(queued.take(first, text));
    const auto got = queued.takeBrep(first, text);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok());
    std::string damaged = bytes;
    const std::size_t data = damaged.find("\n", damaged.find("\nbytes ")) + 5;
    damaged[data] = damaged[data] == 'A' ? 'B' : 'A';
    for (const bool withAhead : {false, true}) {
        SCOPED_TRACE(withAhead);
        SolidsReadAhead ahead(2);
        ahead.scan(damaged);
        try {
            (void)readBack(damaged, withAhead ? &ahead : nullptr);
            ADD_FAILURE() << "a damaged area text was read";
        } catch (const VNexception &error) {
            EXPECT_EQ(std::string(error.what()).rfind("Broken area text", 0), 0u) << error.what();
        }
    }
}

// An area read from an archive saves the very text it was read from, read ahead or in place,
// until it changes; so saving a loaded document writes no area anew. The stored texts here
// give the tolerance in decimals, which no save writes, so a text written anew shows.
TEST(StoredForm, AreasSaveTheTextTheyWereReadFrom)
{
    using vngeo::d2::Area;
    const auto textOf = [](const Area &area) {
        std::ostringstream out;
        area.save(out);
        return out.str();
    };
    const auto decimalTolerance = [&](const Area &area) {
        std::string text = textOf(area);
        const std::size_t line = text.find("\ntolerance ") + 11;
        char decimal[40];
        std::snprintf(decimal, sizeof decimal, "%.17g", area.tolerance());
        text.replace(line, text.find('\n', line) - line, decimal);
        return text;
    };
    std::vector<std::string> stored;
    for (const Area &area : {vngeo::d2::createAreaFromBox({{0, 0}, {3, 2}}), vngeo::d2::createAreaFromCircle(1, {5, 5})}) {
        stored.push_back(decimalTolerance(area));
        ASSERT_NE(stored.back(), textOf(area));
    }
    std::vector<Area> areas(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        areas[i].load(std::string(stored[i]));
        EXPECT_EQ(textOf(areas[i]), stored[i]);
    }
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        for (const Area &area : areas) {
            archive(area);
        }
    }
    const std::string bytes = out.str();
    for (const bool withAhead : {false, true}) {
        SCOPED_TRACE(withAhead);
        SolidsReadAhead ahead(2);
        if (withAhead) {
            ahead.scan(bytes);
        }
        std::istringstream in(bytes);
        const vngeo::StoredBytesBound bound(in);
        const SolidsReadAhead::Scope scope(withAhead ? &ahead : nullptr);
        cereal::PortableBinaryInputArchive archive(in);
        for (std::size_t i = 0; i < stored.size(); ++i) {
            Area back;
            archive(back);
            EXPECT_EQ(textOf(back), stored[i]);
            EXPECT_EQ(textOf(Area(back)), stored[i]) << "a copy keeps it";
            const double area = back.area();
            vngeo::CoordinateSystem<double, 2> shift;
            shift.origin = vngeo::Vector2d(5, 0);
            back.transform(shift);
            EXPECT_NE(textOf(back), stored[i]) << "a changed area is written anew";
            EXPECT_NEAR(back.area(), area, 1e-9 * area);
        }
    }
    // Only a text of one B-rep as a save writes it is kept: with space before it, the area
    // writes its own.
    Area spaced;
    spaced.load("\n" + stored[0]);
    EXPECT_EQ(textOf(spaced), textOf(vngeo::d2::createAreaFromBox({{0, 0}, {3, 2}})));
}

// A part imported more than once stores the same texts at several places of a document: the
// read-ahead reads those bytes once, and every place still takes what its own text gives,
// whichever order the places are taken in and however the bytes arrive, also when a text
// of the same bytes comes only after the earlier ones were taken.
TEST(StoredForm, RepeatedTextsReadAheadGiveEveryPlaceItsOwn)
{
    const auto packed = [](const brepkit::Result<brepkit::Solid> &solid) {
        std::ostringstream out;
        EXPECT_TRUE(solid.ok() && solid.value().writePacked(out).ok());
        return out.str();
    };
    const auto brepText = [](const brepkit::Result<brepkit::Brep> &brep) {
        std::ostringstream out;
        EXPECT_TRUE(brep.ok() && brep.value().write(out).ok());
        return out.str();
    };
    const std::string a = packed(brepkit::makeBox({0, 0, 0}, {1, 1, 1}));
    const std::string b = packed(brepkit::makeBox({0, 0, 0}, {2, 1, 1}));
    std::ostringstream areaText;
    vngeo::d2::createAreaFromBox({{0, 0}, {3, 2}}).save(areaText);
    const std::string x = areaText.str();
    ASSERT_EQ(x.rfind(brepkit::brepTextHeader, 0), 0u);
    // What each text gives when read in place, written out again.
    std::map<std::string, std::string> inPlace;
    for (const std::string &text : {a, b}) {
        std::istringstream in(text);
        inPlace[text] = packed(brepkit::Solid::read(in));
    }
    {
        std::istringstream in(x);
        inPlace[x] = brepText(brepkit::Brep::read(in));
    }
    ASSERT_NE(inPlace[a], inPlace[b]);
    // The texts in the order of the archive, between bytes of other records.
    const std::vector<std::string> order = {a, x, a, b, x, a, b, a};
    std::string archive;
    std::vector<std::size_t> offsets;
    for (const std::string &text : order) {
        archive += "record";
        offsets.push_back(archive.size());
        archive += text;
    }
    const std::size_t half = offsets[4];
    for (const unsigned threads : {1u, 4u}) {
        for (const bool backwards : {false, true}) {
            for (const std::size_t piece : {archive.size(), std::size_t{97}}) {
                SCOPED_TRACE(::testing::Message() << threads << " threads, backwards " << backwards << ", piece " << piece);
                SolidsReadAhead ahead(threads);
                const auto scanTo = [&](std::size_t end) {
                    for (std::size_t at = std::min(piece, end);; at = std::min(at + piece, end)) {
                        ahead.scan(std::string_view(archive).substr(0, at));
                        if (at == end) {
                            break;
                        }
                    }
                };
                const auto takeAll = [&](std::size_t from, std::size_t to) {
                    for (std::size_t k = 0; k < to - from; ++k) {
                        const std::size_t i = backwards ? to - 1 - k : from + k;
                        const std::string_view text = std::string_view(archive).substr(offsets[i], order[i].size());
                        if (order[i] == x) {
                            const auto brep = ahead.takeBrep(offsets[i], text);
                            ASSERT_TRUE(brep) << i;
                            EXPECT_TRUE(brepText(*brep) == inPlace[order[i]]) << i;
                            EXPECT_FALSE(ahead.takeBrep(offsets[i], text)) << "taken once";
                        } else {
                            const auto solid = ahead.take(offsets[i], text);
                            ASSERT_TRUE(solid) << i;
                            EXPECT_TRUE(packed(*solid) == inPlace[order[i]]) << i;
                            EXPECT_FALSE(ahead.take(offsets[i], text)) << "taken once";
                        }
                    }
                };
                // The first half arrives and is taken before the second arrives.
                scanTo(half);
                takeAll(0, 4);
                scanTo(archive.size());
                takeAll(4, order.size());
            }
        }
    }
}

TEST(StoredForm, RoundTripKeepsTreeSharingAndIndices)
{
    const auto source = d3test::finishedAssembly(brepkit::testmodels::assemblyWithRepeats());
    ASSERT_TRUE(source);
    const auto back = loaded(saved(source));
    ASSERT_TRUE(back);
    EXPECT_TRUE(isIsomorphic(*back, *back));
    const auto a = recursiveSubAssemblies(std::shared_ptr<const Assembly>(source));
    const auto b = recursiveSubAssemblies(std::shared_ptr<const Assembly>(back));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->name(), b[i]->name());
        EXPECT_EQ(a[i]->coordinateSystem(), b[i]->coordinateSystem());
        EXPECT_EQ(a[i]->brep() != nullptr, b[i]->brep() != nullptr);
        if (a[i]->brep()) {
            expectSameIndices(*a[i]->brep(), *b[i]->brep());
        }
    }
    EXPECT_EQ(collectBreps(*back).size(), 2u);
    EXPECT_NEAR(assemblyVolume(*back), assemblyVolume(*source), 1e-9 * assemblyVolume(*source));
}

// Values derived from a solid are stored once computed and come back as computed values:
// a loaded solid saved again writes them again (the same bytes), and a stored mesh is
// handed out without computing one; what was not stored stays to be computed.
TEST(StoredForm, OnlyComputedValuesAreStored)
{
    const auto brep = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {2, 3, 4}));
    auto root = Assembly::create();
    root->setBrep(brep);
    const auto computed = [](const BrepSharedData &d) {
        return std::array<bool, 4>{isComputed(d.polyBrep), isComputed(d.areaVolumeCentroid), isComputed(d.boundingBox),
                                   isComputed(d.tightBoundingBox)};
    };
    const std::array<bool, 4> none{false, false, false, false};
    const std::string fresh = saved(root);
    const auto first = loaded(fresh);
    ASSERT_TRUE(first && first->brep());
    EXPECT_EQ(computed(*first->brep()->sharedData()), none);

    (void)brep->boundingBox();
    (void)brep->polyBrep();
    const std::string withMesh = saved(root);
    EXPECT_GT(withMesh.size(), fresh.size());
    const auto later = loaded(withMesh);
    ASSERT_TRUE(later && later->brep());
    const auto *laterData = later->brep()->sharedData();
    EXPECT_EQ(computed(*laterData), (std::array<bool, 4>{true, false, true, false})) << "the stored values";
    EXPECT_EQ(saved(later), withMesh) << "saved again as it was read";
    EXPECT_EQ(saved(first), fresh) << "nothing stored, nothing asked for: saved as never computed";

    const auto meshesBefore = meshComputations();
    EXPECT_EQ(later->brep()->polyBrep(), brep->polyBrep());
    EXPECT_EQ(meshComputations(), meshesBefore) << "the stored mesh is used";
    EXPECT_DOUBLE_EQ(later->brep()->volume(), 24.0);
    EXPECT_EQ(computed(*laterData), (std::array<bool, 4>{true, true, true, false}));
}

TEST(StoredForm, RefusesWhatCannotBeReadBack)
{
    // A leaf with only an unfinished solid would read back empty.
    auto tree = assemblyFromStep(brepkit::testmodels::bentBracket()).assembly;
    ASSERT_TRUE(tree && tree->preBrep());
    std::ostringstream out;
    EXPECT_FALSE(saveAssembly(tree, out));

    // An empty node below the root is invalid on reading.
    auto root = Assembly::create();
    root->addSubAssembly(Assembly::create());
    std::ostringstream invalid;
    EXPECT_FALSE(saveAssembly(root, invalid));
}

TEST(StoredForm, HugeStoredCountsAreRejectedBeforeAllocation)
{
    const std::string good = saved(rootWithOneBox());
    ASSERT_TRUE(loaded(good));
    // The byte-order byte, the root's id and class version, then its child count.
    std::string bad = good;
    const std::uint64_t huge = 0x0FFFFFFFFFFFFFFFull;
    std::memcpy(bad.data() + 9, &huge, sizeof huge);
    EXPECT_FALSE(loaded(bad));
    // The root's name is the last field: its length, then "root".
    std::string badName = good;
    std::memcpy(badName.data() + badName.size() - 4 - 8, &huge, sizeof huge);
    EXPECT_FALSE(loaded(badName));
    // A cut archive fails too.
    EXPECT_FALSE(loaded(good.substr(0, good.size() / 2)));
}

// A child count just past what the bytes left can hold (each child takes at least 4) is
// refused before the child list is reserved; one that still fits is reserved and then
// fails on the missing data. The allocation watch tells the two apart.
TEST(StoredForm, CountJustPastTheBytesLeftFailsBeforeAllocating)
{
    const std::string good = saved(rootWithOneBox());
    // The child count follows the byte-order byte, the root's id and class version.
    constexpr std::size_t countAt = 9;
    const std::uint64_t left = good.size() - countAt - sizeof(std::uint64_t);
    const std::uint64_t fitting = left / 4;
    ASSERT_GT(fitting, 100u) << "the solid's text makes the archive long enough to tell";
    const std::size_t listBytes = sizeof(std::shared_ptr<Assembly>);
    struct Row
    {
        const char *name;
        std::uint64_t count;
        bool reserves;
    };
    for (const Row &row : {Row{"fits", fitting, true}, Row{"one past", fitting + 1, false}}) {
        SCOPED_TRACE(row.name);
        std::string bad = good;
        std::memcpy(bad.data() + countAt, &row.count, sizeof row.count);
        bool loadedAny = true;
        const std::size_t largest = largestAllocationWhileLoading(bad, loadedAny);
        EXPECT_FALSE(loadedAny);
        if (row.reserves) {
            EXPECT_GE(largest, row.count * listBytes) << "the watch sees the reservation";
        } else {
            EXPECT_LT(largest, row.count * listBytes) << "refused before allocating";
        }
    }
}

// Both forms of a solid: the text form and the packed one, whose shape bytes are raw.
struct SolidForm
{
    const char *name;
    brepkit::Status (brepkit::Solid::*write)(std::ostream &) const;
};
constexpr SolidForm solidForms[] = {{"text", &brepkit::Solid::write}, {"packed", &brepkit::Solid::writePacked}};

TEST(SolidText, RoundTripKeepsIndicesAndColours)
{
    const auto brep = d3test::onlyBrep(brepkit::testmodels::plateWithHoles());
    ASSERT_TRUE(brep);
    std::vector<std::optional<brepkit::Rgb>> colours(brep->faceCount());
    colours[3] = brepkit::Rgb{0.1, 0.2, 0.3};
    const auto coloured = brep->topology().kitBrep().withFaceColors(colours);
    ASSERT_TRUE(coloured);
    for (const SolidForm &form : solidForms) {
        SCOPED_TRACE(form.name);
        std::stringstream text;
        ASSERT_TRUE((coloured.value().*form.write)(text));
        EXPECT_EQ(brepkit::solidTextLength(text.str() + "beyond"), text.str().size());
        auto data = std::make_shared<BrepSharedData>();
        ASSERT_TRUE(data->readKitBrep(text));
        const auto back = Brep::fromTopology(data);
        expectSameIndices(*brep, *back);
        EXPECT_DOUBLE_EQ(back->volume(), brep->volume());
        EXPECT_DOUBLE_EQ(back->area(), brep->area());
        EXPECT_EQ(back->faceColor(FaceDescriptor(3)), (vngeo::Vector<double, 3>(0.1, 0.2, 0.3)));
        EXPECT_EQ(back->faceColor(FaceDescriptor(2)), defaultFaceColor);
    }
}

TEST(SolidText, DamagedTextsAreRejected)
{
    const auto box = brepkit::makeBox({0, 0, 0}, {1, 1, 1});
    const auto reads = [](const std::string &text) {
        std::istringstream in(text);
        return brepkit::Solid::read(in).ok();
    };
    for (const SolidForm &form : solidForms) {
        SCOPED_TRACE(form.name);
        std::ostringstream out;
        ASSERT_TRUE((box.value().*form.write)(out));
        const std::string good = out.str();
        EXPECT_TRUE(reads(good));
        std::string flipped = good;
        flipped[flipped.size() - 10] = flipped[flipped.size() - 10] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(reads(flipped));
        std::string huge = good;
        const auto at = huge.find("bytes ") + 6;
        huge.replace(at, huge.find(' ', at) - at, "999999999999");
        EXPECT_FALSE(reads(huge));
        if (std::string_view(form.name) == "packed") {
            EXPECT_EQ(brepkit::solidTextLength(huge), std::nullopt) << "it would go on beyond the bytes";
        }
        const std::string half = good.substr(0, good.size() / 2);
        EXPECT_FALSE(reads(half));
        EXPECT_EQ(brepkit::solidTextLength(half), std::nullopt);
        // A packed form whose bytes are not followed by its end line.
        std::string unended = good;
        unended[unended.size() - 4] = 'x';
        EXPECT_FALSE(reads(unended));
        auto data = std::make_shared<BrepSharedData>();
        std::istringstream in(flipped);
        EXPECT_FALSE(data->readKitBrep(in));
        EXPECT_FALSE(data->topology);
    }
    EXPECT_EQ(brepkit::solidTextLength("brepkit-solid 3\n"), 0u);
    EXPECT_EQ(brepkit::solidTextLength("brepkit-sol"), std::nullopt);
    EXPECT_EQ(brepkit::solidTextLength("brepkit-solid 2\nnot a line of the form\n"), 0u);
}

// Texts kept deflated until the saves read them (as imports keep the texts of their solids
// and areas) give back their very bytes: an area read from a text that differs from what it
// would write anew saves that text again, deflated or not, copied or not, in the archive's
// bytes too; a solid gives back any kept text, those that deflate well and those that do
// not; and a changed area is written anew.
TEST(StoredForm, TextsKeptDeflatedAreTheTextsKept)
{
    using vngeo::d2::Area;
    const auto textOf = [](const Area &area) {
        std::ostringstream out;
        area.save(out);
        return out.str();
    };
    const auto archived = [](const std::vector<Area> &areas) {
        std::ostringstream out;
        {
            cereal::PortableBinaryOutputArchive archive(out);
            for (const Area &area : areas) {
                archive(area);
            }
        }
        return out.str();
    };
    std::vector<Area> areas;
    std::vector<std::string> stored;
    Area holed = vngeo::d2::createAreaFromBox({{0, 0}, {40, 30}});
    for (int i = 0; i < 12; ++i) {
        vngeo::d2::booleanOperation(holed, vngeo::d2::createAreaFromCircle(1, {3.0 + 3 * i, 15}),
                                    vngeo::d2::BooleanOperationType::subtract);
    }
    for (const Area &fresh : {vngeo::d2::createAreaFromBox({{0, 0}, {3, 2}}), vngeo::d2::createAreaFromCircle(1, {5, 5}), holed}) {
        // The tolerance line as another writer would put it: not what the area writes.
        std::string text = textOf(fresh);
        const std::size_t line = text.find("\ntolerance ") + 11;
        char decimal[40];
        std::snprintf(decimal, sizeof decimal, "%.17g", fresh.tolerance());
        text.replace(line, text.find('\n', line) - line, decimal);
        ASSERT_NE(text, textOf(fresh));
        stored.push_back(text);
        areas.emplace_back().load(std::move(text));
    }
    const std::string before = archived(areas);
    for (const Area &area : areas) {
        area.keepTextDeflated();
        area.keepTextDeflated();
    }
    EXPECT_EQ(archived(areas), before);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        EXPECT_EQ(textOf(areas[i]), stored[i]);
        EXPECT_EQ(textOf(Area(areas[i])), stored[i]) << "a copy keeps it";
        Area moved = areas[i];
        vngeo::CoordinateSystem<double, 2> shift;
        shift.origin = vngeo::Vector2d(5, 0);
        moved.transform(shift);
        EXPECT_NE(textOf(moved), stored[i]) << "a changed area is written anew";
        EXPECT_EQ(textOf(areas[i]), stored[i]) << "and the one it was copied from keeps its text";
    }

    const auto box = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {1, 2, 3}));
    std::string noise(70000, '\0');
    std::uint32_t state = 12345;
    for (char &c : noise) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    for (const std::string &text : {*box->sharedData()->kitBrepText(), noise, std::string(3 << 20, 'x'), std::string()}) {
        SCOPED_TRACE(text.size());
        BrepSharedData data;
        data.setKitBrepText(text);
        data.keepKitBrepTextDeflated();
        EXPECT_EQ(*data.kitBrepText(), text);
        EXPECT_EQ(*data.kitBrepText(), text) << "read again";
    }
}

// A save whose helpers inflate the texts held deflated ahead of its own pass (as a document's
// save does: a pass that gathers them, the helpers on threads, then the pass that writes)
// writes the bytes that the same solids and areas wrote before they were deflated, save
// after save, and with helpers that did not get to every text.
TEST(StoredForm, TextsInflatedAheadOfASaveAreTheBytesSaved)
{
    using vngeo::d2::Area;
    std::vector<std::shared_ptr<const Brep>> solids;
    std::vector<Area> areas;
    for (int i = 1; i <= 6; ++i) {
        solids.push_back(d3test::brepOf(brepkit::makeBox({0, 0, 0}, {1.0 * i, 2, 3})));
        areas.push_back(vngeo::d2::createAreaFromCircle(0.5 * i, {5, 5}));
    }
    const auto archived = [&] {
        std::ostringstream out;
        {
            cereal::PortableBinaryOutputArchive archive(out);
            for (std::size_t i = 0; i < solids.size(); ++i) {
                archive(*solids[i]->sharedData(), areas[i]);
            }
        }
        return out.str();
    };
    const std::string before = archived();
    for (std::size_t i = 0; i < solids.size(); ++i) {
        solids[i]->sharedData()->keepKitBrepTextDeflated();
        areas[i].keepTextDeflated();
    }
    // Helpers that take every text, every other one, or none.
    for (const std::size_t stride : {1, 2, 0}) {
        SCOPED_TRACE(stride);
        TextsWrittenAhead texts;
        {
            std::ostringstream discarded;
            const TextsWrittenAhead::Gathering gathering(texts);
            cereal::PortableBinaryOutputArchive archive(discarded);
            for (std::size_t i = 0; i < solids.size(); ++i) {
                archive(*solids[i]->sharedData(), areas[i]);
            }
        }
        EXPECT_EQ(texts.size(), 2 * solids.size()) << "every deflated text is met";
        texts.write([&](std::size_t count, const std::function<void(std::size_t)> &body) {
            std::vector<std::thread> helpers;
            for (std::size_t i = 0; stride > 0 && i < count; i += stride) {
                helpers.emplace_back(body, i);
            }
            for (auto &helper : helpers) {
                helper.join();
            }
        });
        EXPECT_EQ(archived(), before);
    }
    EXPECT_EQ(archived(), before) << "a save without helpers";
}

// A solid's packed form written and deflated on some threads while saves on others read it:
// every reader gets the same bytes, which are those of the solid written alone.
TEST(StoredForm, SolidTextsDeflatedWhileReadAreOneText)
{
    const auto alone = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {4, 5, 6}));
    const std::string expected = *alone->sharedData()->kitBrepText();
    for (int round = 0; round < 20; ++round) {
        const auto solid = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {4, 5, 6}));
        const BrepSharedData &data = *solid->sharedData();
        std::vector<std::string> read(8);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < read.size(); ++t) {
            threads.emplace_back([&, t] {
                if (t % 2 == 0) {
                    data.keepKitBrepTextDeflated();
                }
                read[t] = *data.kitBrepText();
            });
        }
        for (auto &thread : threads) {
            thread.join();
        }
        for (const std::string &text : read) {
            ASSERT_EQ(text, expected);
        }
    }
}
