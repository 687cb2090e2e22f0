// Parts of older documents, whose features are objects of their own reached through
// pointers that name their class: written here from plain structs with the archive library
// alone, registered under the names those documents carry, then read back by the program
// in the binary, portable binary and XML archives and converted into current features.

#include "vncad/legacyfeaturesarchive.hpp"
#include "vncad/partarchive.hpp"
#include "sheetfixtures.hpp"

#include "vngeo3d/d3/archive.hpp"
#include "vngeo3d/d3/facegrapharchive.hpp"

#include "vnstd/vnexception.hpp"

#include <cereal/archives/binary.hpp>
#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>
#include <cereal/types/base_class.hpp>
#include <cereal/types/map.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/polymorphic.hpp>
#include <cereal/types/vector.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeindex>
#include <vector>

namespace old {

using Graph = vngeo::d3::graph::FaceGraph;

// The common base: kind, a face-use list that the program drops, the solid.
struct Feature
{
    // The virtual destructor makes the type polymorphic, so cereal looks at the object behind a
    // shared_ptr<Feature>. An object of a derived class is stored with its registered name ahead
    // of its data; one that is exactly a Feature is stored without a name, which the base-class
    // case in Refusals relies on.
    virtual ~Feature() = default;
    std::uint32_t type = 0;
    // The list is not empty, so in the binary archives the reader has to consume its size and
    // three numbers to arrive at the solid that follows. An empty list would hide a reader that
    // skips the wrong amount.
    std::vector<std::uint32_t> faceUses{4, 5, 6};
    std::shared_ptr<const vngeo::d3::Brep> brep;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t /*version*/) const
    {
        // The binary archives drop these names and store the values alone, so the order of the
        // fields is the format there. In XML the names become element names. Changing either
        // breaks the match with the reading side.
        archive(cereal::make_nvp("type", type), cereal::make_nvp("faceUseDescriptors_", faceUses),
                cereal::make_nvp("brep", brep));
    }
};

// The relation map: entries of a face use and its property, a property its face uses and
// its partner.
struct Property
{
    std::vector<std::uint32_t> faceUses;
    // Partners point at each other, so an owning pointer here would form a cycle that is never
    // freed. The entries of the relation map keep both alive.
    std::weak_ptr<Property> opposite;
    template <typename Archive>
    void save(Archive &archive) const
    {
        // The lock gives cereal a shared_ptr, which it numbers before writing the object behind
        // it. For partners A and B, A is written with B nested inside, and B's own partner is then
        // just A's number, so the mutual reference ends there. An expired or unset partner is
        // written as null.
        archive(faceUses, opposite.lock());
    }
};

struct Relations
{
    std::map<std::uint32_t, std::shared_ptr<Property>> entries;
    template <typename Archive>
    void save(Archive &archive) const
    {
        // The size followed by one key and value item per entry is the layout cereal uses for a
        // std::map, so the result can be read as one. The size must come first, since the binary
        // reader learns from it how many items to take. A null property is a valid value.
        archive(cereal::make_size_tag(static_cast<cereal::size_type>(entries.size())));
        for (const auto &[use, property] : entries) {
            archive(cereal::make_map_item(use, property));
        }
    }
};

// A sheet of class version V (0: its relations as lists of face uses); Name tells apart
// copies registered under other names.
template <std::uint32_t V, int Name = 0>
struct Sheet : Feature
{
    std::shared_ptr<Relations> relations;
    std::vector<std::vector<std::uint32_t>> oldRelations;
    double thickness = 0;
    Graph upper;
    Graph lower;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t /*version*/) const
    {
        // Going through base_class does more than write the common fields as a nested element: it
        // also tells cereal that this class derives from Feature. Without that link, saving a
        // sheet through a shared_ptr<Feature> would throw.
        archive(cereal::make_nvp("feature", cereal::base_class<Feature>(this)));
        // Both branches write under the same element name but in different shapes, a nested list
        // or a pointer to a map. Nothing in the data itself tells them apart, so a reader has to
        // go by the class version. The member that V does not select is never written.
        if constexpr (V == 0) {
            archive(cereal::make_nvp("surfaceRelations", oldRelations));
        } else {
            archive(cereal::make_nvp("surfaceRelations", relations));
        }
        archive(cereal::make_nvp("thickness", thickness), cereal::make_nvp("surfaceGraph", upper),
                cereal::make_nvp("lowerSurfaceGraph", lower));
    }
};

struct Protrusion : Feature
{
    // This pointer's declared class is the class of the object, so cereal stores it without a
    // class name. It may be null, as in the protrusion without a sheet.
    std::shared_ptr<const Sheet<1>> sheet;
    // When set, written in the sheet's place: a pointer that names the class.
    std::shared_ptr<const Feature> namedSheet;
    bool upper = false;
    std::uint64_t vertex = 0;
    Graph graph;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t /*version*/) const
    {
        archive(cereal::make_nvp("feature", cereal::base_class<Feature>(this)));
        // The same sheet held as a Feature pointer makes cereal write "vncad::Sheet" in front of
        // it, under the same element name. Exactly one of the two pointers is written; a set
        // namedSheet wins and sheet is ignored.
        if (namedSheet) {
            archive(cereal::make_nvp("sheet", namedSheet));
        } else {
            archive(cereal::make_nvp("sheet", sheet));
        }
        archive(cereal::make_nvp("upperSurfaceGraphFlag", upper), cereal::make_nvp("vertex", vertex),
                cereal::make_nvp("protrusionGraph_", graph));
    }
};

struct Beading : Feature
{
    // The two protrusions are held by value, so they are stored inline with no pointer number or
    // class name. Each still carries its own common fields and its own pointers to solid and
    // sheet.
    Protrusion upper;
    Protrusion lower;
    std::shared_ptr<const Sheet<1>> sheet;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t /*version*/) const
    {
        // The sheet is last, after both protrusions. When a bead comes before its sheet in a list,
        // the sheet's data therefore lands inside the upper protrusion, and the later pointers to
        // it, including the list element, hold just its number.
        archive(cereal::make_nvp("feature", cereal::base_class<Feature>(this)), cereal::make_nvp("upperProtrusion", upper),
                cereal::make_nvp("lowerProtrusion", lower), cereal::make_nvp("sheet", sheet));
    }
};

// A part record of class version 0.
struct Part
{
    std::shared_ptr<const vngeo::d3::Brep> brep;
    std::vector<std::shared_ptr<Feature>> features;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t /*version*/) const
    {
        archive(cereal::make_nvp("brep", brep), cereal::make_nvp("features", features));
    }
};

using LowerCaseSheet = Sheet<1, 1>;
using OwnNameSheet = Sheet<1, 2>;

} // namespace old

// cereal stores this number with the first object of each class in an archive. Classes without an
// entry, here Feature, Protrusion and Beading, are stored as version 0.
CEREAL_CLASS_VERSION(old::Sheet<1>, 1);
CEREAL_CLASS_VERSION(old::Sheet<0>, 0);
CEREAL_CLASS_VERSION(old::Sheet<2>, 2);
CEREAL_CLASS_VERSION(old::LowerCaseSheet, 1);
CEREAL_CLASS_VERSION(old::OwnNameSheet, 1);
CEREAL_CLASS_VERSION(old::Part, 0);
// Several classes can share one name because these types have a save and no load: cereal binds
// them for output, where it looks up the name by type. Reading looks up the type by name, and
// there the name still leads to the program's own class.
CEREAL_REGISTER_TYPE_WITH_NAME(old::Sheet<1>, "vncad::Sheet")
CEREAL_REGISTER_TYPE_WITH_NAME(old::Sheet<0>, "vncad::Sheet")
CEREAL_REGISTER_TYPE_WITH_NAME(old::Sheet<2>, "vncad::Sheet")
CEREAL_REGISTER_TYPE_WITH_NAME(old::Protrusion, "vncad::Protrusion")
CEREAL_REGISTER_TYPE_WITH_NAME(old::Beading, "vncad::Beading")
// Names that lead nowhere: another letter case, and the reading class's own name.
CEREAL_REGISTER_TYPE_WITH_NAME(old::LowerCaseSheet, "vncad::sheet")
CEREAL_REGISTER_TYPE_WITH_NAME(old::OwnNameSheet, "vncad::LegacySheet")

namespace {

using vncad::FaceUseDescriptor;
using vncad::Feature;

// The text of the refusal of an element that cannot be converted.
const std::string unconvertible =
    "Loading LegacyFeature failed.\nThis might be reached in case a moved-from std::shared_ptr should be deserialized "
    "more than once:\nCurrently the assumption is made that each LegacyFeature is not actually shared and loaded "
    "exactly once.  Consequentially the `LegacyFeature`s are loaded as std::shared_ptr to non-`const` to allow for "
    "moving of underlying data.  If the a pointer to the same managed LegacyFeature is deserialized more than once then "
    "this assumption does not hold any more and deserialization should be reworked in a way that preserve the original "
    "`const`-ness of each `LegacyFeature`.";

// Stores one named value and returns the archive's bytes. The name has to be the one later given
// to readBack, since the XML archive uses it as the element name.
template <typename Out, typename T>
std::string written(const char *name, const T &value)
{
    std::ostringstream stream;
    {
        // The archive lives in its own block because the XML archive writes its document to the
        // stream when it is destroyed. Taking the string before that would give an empty or
        // partial text.
        Out archive(stream);
        archive(cereal::make_nvp(name, value));
    }
    return stream.str();
}

// Reads into a value-initialized object and lets any exception through, which is how Refusals sees
// the errors raised while loading.
template <typename In, typename T>
T readBack(const char *name, const std::string &bytes)
{
    std::istringstream stream(bytes);
    In archive(stream);
    T value{};
    archive(cereal::make_nvp(name, value));
    return value;
}

// One archive kind: writes a part or a bare feature list, and reads it back.
struct Archives
{
    const char *name;
    // The archive types are hidden behind std::function, so a test can loop over the kinds at run
    // time and handle them all through strings.
    std::function<std::string(const std::shared_ptr<old::Part> &)> writePart;
    std::function<std::shared_ptr<vncad::Part>(const std::string &)> readPart;
    std::function<std::string(const std::vector<std::shared_ptr<old::Feature>> &)> writeList;
    std::function<vncad::LegacyFeatures(const std::string &)> readList;
};

// Binds an output archive to its matching input archive. The lambdas capture nothing, and each
// write and read pair uses the same element name, "part" or "features".
template <typename Out, typename In>
Archives archives(const char *name)
{
    return {name,
            [](const std::shared_ptr<old::Part> &part) { return written<Out>("part", part); },
            [](const std::string &bytes) { return readBack<In, std::shared_ptr<vncad::Part>>("part", bytes); },
            [](const std::vector<std::shared_ptr<old::Feature>> &list) { return written<Out>("features", list); },
            [](const std::string &bytes) { return readBack<In, vncad::LegacyFeatures>("features", bytes); }};
}

const std::vector<Archives> &allArchives()
{
    // Built once, at the first call. XML must stay last: the test that counts elements in the text
    // takes it with back().
    static const std::vector<Archives> kinds{
        archives<cereal::PortableBinaryOutputArchive, cereal::PortableBinaryInputArchive>("portable binary"),
        archives<cereal::BinaryOutputArchive, cereal::BinaryInputArchive>("binary"),
        archives<cereal::XMLOutputArchive, cereal::XMLInputArchive>("XML"),
    };
    return kinds;
}

// A bent L strip with its sheet as the program models it, and that sheet, a protrusion
// and a bead as an older program stored them.
struct Fixture
{
    std::shared_ptr<const vngeo::d3::Brep> brep;
    vncad::Sheet sheet{nullptr};
    // One object is handed to every protrusion and bead made below, so the archives see a single
    // shared sheet. Giving each its own copy would break the checks on pointer identity after
    // reading.
    std::shared_ptr<old::Sheet<1>> oldSheet = std::make_shared<old::Sheet<1>>();

    Fixture()
    {
        using namespace sheettest;
        const Profile &l = bentProfiles().front();
        brep = brepOf(bentStrip(l.legs, l.turns, 2, 2, 50));
        sheet = stripSheet(brep, stripFaces(*brep, l.legs, l.turns, 2, 2, 50), 2);
        oldSheet->type = 1;
        oldSheet->brep = brep;
        oldSheet->thickness = sheet.thickness;
        oldSheet->upper = sheet.surfaceGraph;
        oldSheet->lower = sheet.lowerSurfaceGraph;
        oldSheet->relations = std::make_shared<old::Relations>();
        // Maps each property to its one copy, so face uses that share a property also share the
        // copy. If uses 2 and 5 point to one property, the first visit creates the copy and the
        // second finds it here.
        std::map<const vncad::SheetSurfaceProperty *, std::shared_ptr<old::Property>> made;
        for (const auto &[use, property] : *sheet.surfaceRelations) {
            if (!property) {
                oldSheet->relations->entries[use.value()] = nullptr;
                continue;
            }
            // A reference into the map: the slot is null on the first visit, and assigning to p
            // fills it for later face uses.
            auto &p = made[property.get()];
            if (!p) {
                p = std::make_shared<old::Property>();
                for (const FaceUseDescriptor u : property->faceUses) {
                    p->faceUses.push_back(u.value());
                }
            }
            oldSheet->relations->entries[use.value()] = p;
        }
        // Partners are linked in a second pass, because a partner may not have been copied yet
        // when its counterpart is visited. The lookup with at() requires that each live partner is
        // itself the property of some face use, and throws otherwise.
        for (const auto &[property, p] : made) {
            if (const auto opposite = property->opposite.lock()) {
                p->opposite = made.at(opposite.get());
            }
        }
    }

    // A protrusion on one vertex of the upper (or lower) graph, with a graph of one node.
    std::shared_ptr<old::Protrusion> protrusion(bool upper, std::uint64_t vertex, std::uint32_t use,
                                                bool onSheet = true) const
    {
        auto p = std::make_shared<old::Protrusion>();
        p->type = 2;
        p->brep = brep;
        p->sheet = onSheet ? oldSheet : nullptr;
        p->upper = upper;
        p->vertex = vertex;
        // The single face use acts as a mark: the tests read it back as the first key of
        // faceUseToVertex to tell which graph arrived where.
        p->graph.addNode({{FaceUseDescriptor(use)}});
        return p;
    }

    std::shared_ptr<old::Beading> beading() const
    {
        auto b = std::make_shared<old::Beading>();
        b->type = 3;
        b->brep = brep;
        b->sheet = oldSheet;
        // The upper protrusion gets a clear flag and the lower one a set flag, against their
        // member names, with different vertices (0 and 1) and face uses (7 and 8). A reader that
        // swaps the two, or takes the flag from the position, gives a visible difference.
        b->upper = *protrusion(false, 0, 7);
        b->lower = *protrusion(true, 1, 8);
        return b;
    }

    std::shared_ptr<old::Part> part(std::vector<std::shared_ptr<old::Feature>> features) const
    {
        auto p = std::make_shared<old::Part>();
        p->brep = brep;
        p->features = std::move(features);
        return p;
    }
};

// The relation maps hold the same face uses, shared alike, with partners alike.
void expectSameRelations(const vncad::SurfaceRelations &expected, const vncad::SurfaceRelations &actual)
{
    // A failed ASSERT leaves this function but not the calling test, which goes on with its next
    // check.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto &[use, property] : expected) {
        const auto found = actual.find(use);
        ASSERT_NE(found, actual.end()) << use.value();
        ASSERT_EQ(static_cast<bool>(found->second), static_cast<bool>(property)) << use.value();
        if (!property) {
            continue;
        }
        EXPECT_EQ(found->second->faceUses, property->faceUses);
        const auto opposite = found->second->opposite.lock();
        ASSERT_EQ(static_cast<bool>(opposite), static_cast<bool>(property->opposite.lock())) << use.value();
        if (opposite) {
            EXPECT_EQ(opposite->faceUses, property->opposite.lock()->faceUses);
        }
        // Pointers from two maps cannot be compared directly, so the pattern of equality is
        // compared over all pairs of face uses. If uses 0 and 2 share one property in the expected
        // map, they must do so in the actual one; two separate objects with equal lists would pass
        // the check above and fail here.
        for (const auto &[other, otherProperty] : expected) {
            EXPECT_EQ(actual.at(other) == found->second, otherProperty == property) << use.value() << " " << other.value();
            // The same for partners: the entries that hold the partner must be the same ones in
            // both maps. With no partner, both sides compare against null and so match the null
            // entries.
            EXPECT_EQ(actual.at(other) == opposite, otherProperty == property->opposite.lock());
        }
    }
}

// Reduces a part to the position of each feature's type in the variant, in list order: 0 is a
// sheet, 1 a protrusion, 2 a bead.
std::vector<std::size_t> indices(const vncad::Part &part)
{
    std::vector<std::size_t> result;
    for (const Feature &f : part.features()) {
        result.push_back(f.index());
    }
    return result;
}

TEST(LegacyFeatures, PartsOfOlderDocumentsLoadConverted)
{
    const Fixture fx;
    for (const Archives &kind : allArchives()) {
        SCOPED_TRACE(kind.name);
        const auto protrusion = fx.protrusion(true, 1, 9);
        const auto part = kind.readPart(kind.writePart(fx.part({fx.oldSheet, protrusion, fx.beading()})));
        ASSERT_TRUE(part);
        EXPECT_EQ(part->brep()->faceCount(), fx.brep->faceCount());
        EXPECT_EQ(indices(*part), (std::vector<std::size_t>{0, 1, 2}));

        const vncad::Sheet &sheet = part->sheet();
        EXPECT_EQ(sheet.thickness, fx.sheet.thickness);
        EXPECT_TRUE(sheet.surfaceGraph == fx.sheet.surfaceGraph);
        EXPECT_TRUE(sheet.lowerSurfaceGraph == fx.sheet.lowerSurfaceGraph);
        EXPECT_EQ(sheet.surfaceGraph.faceUseToVertex(), fx.sheet.surfaceGraph.faceUseToVertex());
        // The loaded solid is a new object, so it is compared with the fixture's by face count,
        // while the graphs and the sheet are checked by pointer against the part's own solid.
        EXPECT_EQ(sheet.surfaceGraph.brep(), part->brep());
        EXPECT_EQ(sheet.lowerSurfaceGraph.brep(), part->brep());
        EXPECT_EQ(sheet.brep, part->brep());
        // The distance cache answers from the part's solid, as a detected sheet's does.
        EXPECT_EQ(sheet.faceDistances.brep(), part->brep());
        EXPECT_EQ(sheet.faceDistances.tolerance(), sheet.thickness);
        ASSERT_TRUE(sheet.surfaceRelations);
        expectSameRelations(*fx.sheet.surfaceRelations, *sheet.surfaceRelations);

        // A set flag selects the upper graph (1), a clear one the lower (0), in the bead's
        // two protrusions independently.
        const auto &p = std::get<vncad::Protrusion>(part->feature(1));
        EXPECT_EQ(p.upperSurfaceGraphFlag, 1);
        EXPECT_EQ(p.vertex, 1u);
        EXPECT_TRUE(p.protrusionGraph == protrusion->graph);
        const auto &b = std::get<vncad::Beading>(part->feature(2));
        EXPECT_EQ(b.upperProtrusion.upperSurfaceGraphFlag, 0);
        EXPECT_EQ(b.lowerProtrusion.upperSurfaceGraphFlag, 1);
        EXPECT_EQ(b.upperProtrusion.vertex, 0u);
        EXPECT_EQ(b.lowerProtrusion.vertex, 1u);
        EXPECT_EQ(b.upperProtrusion.protrusionGraph.faceUseToVertex().begin()->first, FaceUseDescriptor(7));
        EXPECT_EQ(b.lowerProtrusion.protrusionGraph.faceUseToVertex().begin()->first, FaceUseDescriptor(8));
    }
}

TEST(LegacyFeatures, ListsConvertInTheirOwnOrder)
{
    const Fixture fx;
    struct Case
    {
        const char *name;
        std::vector<std::shared_ptr<old::Feature>> features;
        std::vector<std::size_t> indices;
    };
    // A protrusion alone: its sheet is stored inside it and is not added to the part.
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"bead, sheet, protrusion", {fx.beading(), fx.oldSheet, fx.protrusion(false, 0, 9)}, {2, 0, 1}},
        {"protrusion, sheet", {fx.protrusion(false, 0, 9), fx.oldSheet}, {1, 0}},
        {"protrusion alone", {fx.protrusion(true, 0, 9)}, {1}},
        {"protrusion without a sheet", {fx.protrusion(true, 0, 9, false)}, {1}},
    };
    for (const Archives &kind : allArchives()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            const auto part = kind.readPart(kind.writePart(fx.part(c.features)));
            EXPECT_EQ(indices(*part), c.indices);
            // Sheets are looked for rather than taken by position, since they come at different
            // places in the cases or not at all; a case without one is checked by its indices
            // alone.
            for (const Feature &f : part->features()) {
                if (const auto *sheet = std::get_if<vncad::Sheet>(&f)) {
                    EXPECT_EQ(sheet->surfaceGraph.brep(), part->brep());
                    EXPECT_TRUE(sheet->surfaceGraph == fx.sheet.surfaceGraph);
                }
            }
        }
    }
}

// Read as the program reads it, before the conversion: one sheet behind every pointer that
// named it, the kinds and solids as stored, the dropped face uses gone.
TEST(LegacyFeatures, AListReadsEachObjectOnce)
{
    const Fixture fx;
    for (const Archives &kind : allArchives()) {
        SCOPED_TRACE(kind.name);
        const auto bytes = kind.writeList({fx.oldSheet, fx.beading(), fx.protrusion(true, 1, 9)});
        const vncad::LegacyFeatures list = kind.readList(bytes);
        ASSERT_EQ(list.size(), 3u);
        const auto *sheet = dynamic_cast<const vncad::LegacySheet *>(list[0].get());
        const auto *beading = dynamic_cast<const vncad::LegacyBeading *>(list[1].get());
        const auto *protrusion = dynamic_cast<const vncad::LegacyProtrusion *>(list[2].get());
        ASSERT_TRUE(sheet && beading && protrusion);
        // Compares addresses, not contents: four pointers stored in different places must lead to
        // the object that is the first list element.
        EXPECT_EQ(beading->sheet.get(), sheet);
        EXPECT_EQ(beading->upperProtrusion.sheet.get(), sheet);
        EXPECT_EQ(beading->lowerProtrusion.sheet.get(), sheet);
        EXPECT_EQ(protrusion->sheet.get(), sheet);
        EXPECT_EQ((std::vector<std::uint32_t>{sheet->type, beading->type, protrusion->type, beading->upperProtrusion.type}),
                  (std::vector<std::uint32_t>{1, 3, 2, 2}));
        EXPECT_EQ(sheet->brep, beading->brep);
        EXPECT_EQ(sheet->brep, protrusion->brep);
        ASSERT_TRUE(sheet->brep);
        EXPECT_EQ(sheet->brep->faceCount(), fx.brep->faceCount());
        EXPECT_TRUE(protrusion->upperSurfaceGraphFlag);
        EXPECT_FALSE(beading->upperProtrusion.upperSurfaceGraphFlag);
        EXPECT_EQ(protrusion->vertex, 1u);
    }
    // The solid and the sheet are stored once each, whatever refers to them.
    const auto xml = allArchives().back().writeList({fx.oldSheet, fx.beading(), fx.protrusion(true, 1, 9)});
    const auto count = [&](const std::string &needle) {
        std::size_t n = 0;
        for (auto at = xml.find(needle); at != std::string::npos; at = xml.find(needle, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("<thickness>"), 1u);
    EXPECT_EQ(count("<BrepSharedData>"), 1u);
}

// Version 0 held lists of face uses in the relations' place, which are dropped; a later
// version than the newest reads as the newest.
TEST(LegacyFeatures, SheetVersionsChooseTheirRelations)
{
    const Fixture fx;
    auto oldest = std::make_shared<old::Sheet<0>>();
    // Lists of two and three numbers, so a reader has to walk through the nested sizes to find the
    // thickness behind them.
    oldest->oldRelations = {{0, 2}, {1, 3, 5}};
    auto later = std::make_shared<old::Sheet<2>>();
    later->relations = fx.oldSheet->relations;
    // A generic lambda, because the two sheets are separate template instances and their common
    // base lacks most of these fields. The type number is left at 0 in both, and they are still
    // expected to load as sheets.
    const auto fill = [&](auto &sheet) {
        sheet->brep = fx.brep;
        sheet->thickness = 1.5;
        sheet->upper = fx.sheet.surfaceGraph;
        sheet->lower = fx.sheet.lowerSurfaceGraph;
    };
    fill(oldest);
    fill(later);
    for (const Archives &kind : allArchives()) {
        for (const bool isOldest : {true, false}) {
            SCOPED_TRACE(std::string(kind.name) + (isOldest ? ": version 0" : ": version 2"));
            const auto part = kind.readPart(kind.writePart(
                fx.part({isOldest ? std::shared_ptr<old::Feature>(oldest) : std::shared_ptr<old::Feature>(later)})));
            ASSERT_EQ(indices(*part), std::vector<std::size_t>{0});
            EXPECT_EQ(part->sheet().thickness, 1.5);
            EXPECT_TRUE(part->sheet().surfaceGraph == fx.sheet.surfaceGraph);
            EXPECT_TRUE(part->sheet().lowerSurfaceGraph == fx.sheet.lowerSurfaceGraph);
            if (isOldest) {
                EXPECT_FALSE(part->sheet().surfaceRelations);
            } else {
                ASSERT_TRUE(part->sheet().surfaceRelations);
                expectSameRelations(*fx.sheet.surfaceRelations, *part->sheet().surfaceRelations);
            }
        }
    }
}

TEST(LegacyFeatures, Refusals)
{
    const Fixture fx;
    const auto protrusion = fx.protrusion(true, 0, 9);
    auto named = fx.protrusion(true, 0, 9);
    named->namedSheet = fx.oldSheet;
    const auto renamed = [&](auto sheet) {
        sheet->brep = fx.brep;
        return sheet;
    };
    struct Case
    {
        const char *name;
        std::shared_ptr<old::Part> part;
        // The message, or a part of cereal's own.
        std::string message;
        // Also selects the expected exception: true means a VNCerealException whose whole text
        // must match, false a cereal::Exception whose text need only contain the message.
        bool exact;
    };
    // Only the part's own solid is removed; the sheet in its list still has one.
    auto withoutSolid = fx.part({fx.oldSheet});
    withoutSolid->brep = nullptr;
    const std::vector<Case> cases{
        {"a null element", fx.part({fx.oldSheet, nullptr, protrusion}), unconvertible, true},
        {"an element of the base class", fx.part({std::make_shared<old::Feature>()}), unconvertible, true},
        {"one object twice", fx.part({fx.oldSheet, protrusion, protrusion}), unconvertible, true},
        {"no solid", withoutSolid, "Brep invalid", true},
        {"a sheet pointer naming its class", fx.part({named}), "unregistered polymorphic cast", false},
        {"another letter case", fx.part({renamed(std::make_shared<old::Sheet<1, 1>>())}), "(vncad::sheet)", false},
        {"the reading class's name", fx.part({renamed(std::make_shared<old::Sheet<1, 2>>())}), "(vncad::LegacySheet)",
         false},
    };
    for (const Archives &kind : allArchives()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            // Writing stays outside the try block, so an exception from the writer fails the test
            // instead of passing for a refusal.
            const auto bytes = kind.writePart(c.part);
            try {
                (void)kind.readPart(bytes);
                ADD_FAILURE() << "read";
            } catch (const VNCerealException &e) {
                EXPECT_TRUE(c.exact);
                EXPECT_EQ(e.what(), c.message);
            } catch (const cereal::Exception &e) {
                EXPECT_FALSE(c.exact);
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
    }
}

// The records written by the program itself (nothing of the program writes them into
// documents) read back alike in every archive, with the element names of their fields.
TEST(LegacyFeatures, TheProgramWritesWhatItReads)
{
    const Fixture fx;
    auto sheet = std::make_shared<vncad::LegacySheet>();
    sheet->type = 1;
    sheet->brep = fx.brep;
    sheet->surfaceRelations = std::make_shared<vncad::SurfaceRelations>(*fx.sheet.surfaceRelations);
    sheet->thickness = 2;
    sheet->surfaceGraph = fx.sheet.surfaceGraph;
    sheet->lowerSurfaceGraph = fx.sheet.lowerSurfaceGraph;
    auto beading = std::make_shared<vncad::LegacyBeading>();
    beading->type = 3;
    beading->sheet = sheet;
    // The lower protrusion's sheet and the bead's solid stay null, and the check below expects
    // them back as null.
    beading->upperProtrusion.sheet = sheet;
    beading->upperProtrusion.upperSurfaceGraphFlag = true;
    beading->upperProtrusion.vertex = 1;
    beading->upperProtrusion.protrusionGraph_.addNode({{FaceUseDescriptor(7)}});
    auto plain = std::make_shared<vncad::LegacyFeature>();
    plain->type = 9;
    // The plain base object and the null pointer are acceptable in a bare list. Only turning a
    // list into a part refuses them, as Refusals shows.
    const vncad::LegacyFeatures list{sheet, beading, plain, nullptr};
    const auto check = [&](const vncad::LegacyFeatures &back) {
        ASSERT_EQ(back.size(), 4u);
        const auto *s = dynamic_cast<const vncad::LegacySheet *>(back[0].get());
        const auto *b = dynamic_cast<const vncad::LegacyBeading *>(back[1].get());
        ASSERT_TRUE(s && b && back[2] && !back[3]);
        EXPECT_EQ(typeid(*back[2]), typeid(vncad::LegacyFeature));
        EXPECT_EQ(back[2]->type, 9u);
        EXPECT_EQ(s->type, 1u);
        EXPECT_EQ(s->thickness, 2);
        EXPECT_TRUE(s->surfaceGraph == sheet->surfaceGraph);
        EXPECT_TRUE(s->lowerSurfaceGraph == sheet->lowerSurfaceGraph);
        ASSERT_TRUE(s->surfaceRelations);
        expectSameRelations(*sheet->surfaceRelations, *s->surfaceRelations);
        EXPECT_EQ(b->sheet.get(), s);
        EXPECT_EQ(b->upperProtrusion.sheet.get(), s);
        EXPECT_FALSE(b->lowerProtrusion.sheet);
        EXPECT_FALSE(b->brep);
        EXPECT_TRUE(b->upperProtrusion.upperSurfaceGraphFlag);
        EXPECT_EQ(b->upperProtrusion.vertex, 1u);
        EXPECT_TRUE(b->upperProtrusion.protrusionGraph_ == beading->upperProtrusion.protrusionGraph_);
    };
    std::string xml;
    {
        SCOPED_TRACE("portable binary");
        check(readBack<cereal::PortableBinaryInputArchive, vncad::LegacyFeatures>(
            "features", written<cereal::PortableBinaryOutputArchive>("features", list)));
    }
    {
        SCOPED_TRACE("binary");
        check(readBack<cereal::BinaryInputArchive, vncad::LegacyFeatures>(
            "features", written<cereal::BinaryOutputArchive>("features", list)));
    }
    {
        SCOPED_TRACE("XML");
        xml = written<cereal::XMLOutputArchive>("features", list);
        check(readBack<cereal::XMLInputArchive, vncad::LegacyFeatures>("features", xml));
    }
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const auto file = std::filesystem::temp_directory_path() / ("legacyfeatures" + std::to_string(::getpid()) + ".xml");
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before xmllint opens it.
    std::ofstream(file) << xml;
    // cereal names unnamed list elements by position, so value0 is the sheet, value1 the bead and
    // value2 the plain object. The protrusion paths have no ptr_wrapper of their own because the
    // bead holds them by value.
    for (const char *path : {
             "//features/value0/polymorphic_name[.=\"vncad::Sheet\"]",
             "//features/value1/polymorphic_name[.=\"vncad::Beading\"]",
             "//features/value0/ptr_wrapper/data/cereal_class_version[.=1]",
             "//features/value0/ptr_wrapper/data/feature/type",
             "//features/value0/ptr_wrapper/data/feature/faceUseDescriptors_[not(*)]",
             "//features/value0/ptr_wrapper/data/feature/brep/ptr_wrapper/data",
             "//features/value0/ptr_wrapper/data/surfaceRelations/ptr_wrapper/data",
             "//features/value0/ptr_wrapper/data/thickness",
             "//features/value0/ptr_wrapper/data/surfaceGraph/basegraph",
             "//features/value0/ptr_wrapper/data/lowerSurfaceGraph/faceUseToVertex",
             "//features/value1/ptr_wrapper/data/upperProtrusion/feature/brep",
             "//features/value1/ptr_wrapper/data/upperProtrusion/sheet",
             "//features/value1/ptr_wrapper/data/upperProtrusion/upperSurfaceGraphFlag",
             "//features/value1/ptr_wrapper/data/upperProtrusion/vertex",
             "//features/value1/ptr_wrapper/data/upperProtrusion/protrusionGraph_",
             "//features/value1/ptr_wrapper/data/lowerProtrusion/sheet",
             "//features/value1/ptr_wrapper/data/sheet",
             "//features/value2/ptr_wrapper/data/faceUseDescriptors_",
         }) {
        SCOPED_TRACE(path);
        // The path is in single quotes for the shell because some paths contain double quotes.
        // xmllint exits with a nonzero status when a path selects nothing, so 0 means the element
        // exists; the test also fails where xmllint is not installed.
        const std::string command = std::string("xmllint --noout --xpath '") + path + "' '" + file.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::filesystem::remove(file);
}

// Reading converts only towards the common base: each class to it, none to another.
TEST(LegacyFeatures, CastsLeadToTheBaseAlone)
{
    const std::vector<std::type_index> legacy{typeid(vncad::LegacyFeature), typeid(vncad::LegacySheet),
                                              typeid(vncad::LegacyProtrusion), typeid(vncad::LegacyBeading)};
    const auto isLegacy = [&](const std::type_index &t) { return std::find(legacy.begin(), legacy.end(), t) != legacy.end(); };
    std::vector<std::type_index> derived;
    // This is cereal's global table of registered casts, keyed by base and then by derived class.
    // It also holds the casts of the old structs above, which the filter below leaves out.
    for (const auto &[base, casts] : cereal::detail::StaticObject<cereal::detail::PolymorphicCasters>::getInstance().map) {
        for (const auto &entry : casts) {
            if (isLegacy(base) || isLegacy(entry.first)) {
                EXPECT_EQ(base, std::type_index(typeid(vncad::LegacyFeature))) << entry.first.name();
                derived.push_back(entry.first);
            }
        }
    }
    // The order of type_index values is unspecified, so both lists are sorted before comparing. A
    // vector keeps repeats, so a class entered twice would show as well.
    std::sort(derived.begin(), derived.end());
    std::vector<std::type_index> expected(legacy.begin() + 1, legacy.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(derived, expected);
}

} // namespace
