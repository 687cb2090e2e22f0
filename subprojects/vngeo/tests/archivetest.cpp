/*
 * Checks the stored forms of the geometry types by writing values as JSON or portable binary and
 * reading them back. JSON serves where key names, their order or class versions matter, and
 * hand-written JSON stands for older class versions; binary shows that values survive exactly. The
 * polygon tests go further and pin down which paths the reader and the writer refuse, and that
 * reading does not alter a polygon that is already in order.
 */
#include "testshapes.hpp"

#include "vngeo/d2/archive.hpp"

#include <cereal/archives/json.hpp>
#include <cereal/archives/portable_binary.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using namespace vngeotest;

template <typename T>
std::string toJson(const T &value)
{
    // The inner scope ends the archive before the text is taken: cereal's JSON archive writes its
    // closing brace in the destructor.
    std::ostringstream out;
    {
        cereal::JSONOutputArchive archive(out);
        archive(cereal::make_nvp("value", value));
    }
    return out.str();
}

template <typename T>
T fromJson(const std::string &text)
{
    std::istringstream in(text);
    cereal::JSONInputArchive archive(in);
    T value;
    archive(cereal::make_nvp("value", value));
    return value;
}

template <typename T>
T throughPortableBinary(const T &value)
{
    std::stringstream buffer;
    {
        cereal::PortableBinaryOutputArchive archive(buffer);
        archive(value);
    }
    cereal::PortableBinaryInputArchive archive(buffer);
    // T must be default-constructible, as the archive fills an existing object.
    T copy;
    archive(copy);
    return copy;
}

// Compares the numbers exactly, without a tolerance, and includes the derived length and radius,
// so a recomputed value that differs in its last bit shows up.
bool sameFields(const Segment &a, const Segment &b)
{
    return a.from == b.from && a.to == b.to && a.center == b.center && a.radius == b.radius && a.length == b.length
        && a.type == b.type;
}

TEST(vngeoArchive, SegmentsKeepAllSixFieldsAsStored)
{
    Segment arc(Point2d(1, 0), Point2d(0, 1), Point2d(0, 0), cw);
    arc.length = 42; // not what the arc fit would give: loading must not recompute it
    const std::string json = toJson(arc);
    // The last entry also fixes the number under which a clockwise arc is stored, which differs
    // from the one in the version 0 form tested below.
    for (const char *key : {"\"from\"", "\"to\"", "\"center\"", "\"radius\"", "\"length\"", "\"type\": 3"}) {
        EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
    }
    EXPECT_NE(json.find("\"cereal_class_version\": 1"), std::string::npos) << "class version 1";
    EXPECT_TRUE(sameFields(fromJson<Segment>(json), arc));
    EXPECT_TRUE(sameFields(throughPortableBinary(arc), arc));
}

TEST(vngeoArchive, LegacySegmentsAreRebuilt)
{
    // The centre is deliberately off: it lies about 0.951 from the start but 1.051 from the end,
    // so no radius fits both and the reader has to fit the arc anew. Only the first point carries
    // a class version, since cereal writes it once per type in an archive.
    const std::string clockwise = R"({"value": {"cereal_class_version": 0, "Type": 2,
        "from": {"cereal_class_version": 0, "entries": [1.0, 0.0]}, "to": {"entries": [0.0, 1.0]},
        "center": {"entries": [0.05, -0.05]}}})";
    const Segment arc = fromJson<Segment>(clockwise);
    EXPECT_EQ(arc.type, cw);
    EXPECT_NEAR(vngeo::distance(arc.from, arc.center), arc.radius, 1e-12) << "radius recomputed by the fit";
    EXPECT_NEAR(arc.length, arc.radius * std::abs(vngeo::d2::sweepAngle(arc)), 1e-12);

    // A kind the reader does not know becomes a line. No centre is stored either, so the expected
    // centre (0, 0) and radius -1 are what a line has, and the length follows from the end points:
    // 3 and 4 give 5.
    const std::string unknownKind = R"({"value": {"cereal_class_version": 0, "Type": 7,
        "from": {"cereal_class_version": 0, "entries": [0.0, 0.0]}, "to": {"entries": [3.0, 4.0]}}})";
    const Segment l = fromJson<Segment>(unknownKind);
    EXPECT_EQ(l.type, line);
    EXPECT_EQ(l.radius, -1);
    EXPECT_EQ(l.center, Point2d(0, 0));
    EXPECT_EQ(l.length, 5);
}

TEST(vngeoArchive, CoordinateSystemKeyDependsOnTheVersion)
{
    vngeo::CoordinateSystem<double, 2> cs;
    cs.origin = vngeo::Vector2d(1, 2);
    // Not symmetric, so entries read in transposed order would not compare equal.
    cs.unitaryMatrix.entries = {0, 1, -1, 0};
    const std::string json = toJson(cs);
    EXPECT_NE(json.find("\"unitaryMatrix\""), std::string::npos);
    // The extra parentheses keep the macro from splitting its arguments at the comma in the
    // template argument list.
    EXPECT_EQ((fromJson<vngeo::CoordinateSystem<double, 2>>(json)), cs);

    // The same system under the old key: it must load to an equal value, although the current
    // writer no longer uses that name.
    const std::string legacy = R"({"value": {"cereal_class_version": 0,
        "origin": {"cereal_class_version": 0, "entries": [1.0, 2.0]},
        "rotationMatrix": {"cereal_class_version": 0, "entries": [0.0, 1.0, -1.0, 0.0]}}})";
    EXPECT_EQ((fromJson<vngeo::CoordinateSystem<double, 2>>(legacy)), cs);

    // The 3-D system carries version 1 in a program of the geometry library alone, so that
    // its reader does not take it for the old key.
    vngeo::CoordinateSystem<double, 3> cs3;
    cs3.origin = vngeo::Vector<double, 3>(1, 2, 3);
    const std::string json3 = toJson(cs3);
    EXPECT_NE(json3.find("\"cereal_class_version\": 1"), std::string::npos) << json3;
    EXPECT_EQ((fromJson<vngeo::CoordinateSystem<double, 3>>(json3)), cs3);
}

TEST(vngeoArchive, BoxesAndPoints)
{
    const auto box = vngeo::boxOf(Point2d(-1, 2), Point2d(3, 4));
    const std::string json = toJson(box);
    EXPECT_LT(json.find("\"lower\""), json.find("\"upper\""));
    EXPECT_EQ((fromJson<vngeo::Box<double, 2>>(json)), box);
    EXPECT_EQ((throughPortableBinary(vngeo::Box<double, 2>{})), (vngeo::Box<double, 2>{})) << "the empty box";
}

TEST(vngeoArchive, PolygonsStoreTheirSegmentsOnly)
{
    // A line, a half circle bulging outwards and the diagonal back: the arc makes the area depend
    // on more than the corner points.
    const Polygon p(Path{Segment(Point2d(0, 0), Point2d(4, 0)), Segment(Point2d(4, 0), Point2d(4, 4), Point2d(4, 2), ccw),
                         Segment(Point2d(4, 4), Point2d(0, 0))});
    (void)p.signedArea();
    // The area was asked for just before, so that a result kept inside the polygon would appear in
    // the text if it were stored.
    const std::string json = toJson(p);
    EXPECT_NE(json.find("\"path\""), std::string::npos);
    EXPECT_EQ(json.find("signed"), std::string::npos);
    const Polygon back = fromJson<Polygon>(json);
    EXPECT_TRUE(vngeo::d2::isEqual(back, p, 1e-12));
    EXPECT_DOUBLE_EQ(back.signedArea(), p.signedArea());
    EXPECT_TRUE(vngeo::d2::isEqual(throughPortableBinary(p), p, 1e-12));

}

// A polygon that is joined and clean reads back with its very segments, so that a file
// saved again holds the same bytes; fitting its arcs again, as building a polygon from a
// path does, moves some of them in their last bits at every reading.
TEST(vngeoArchive, JoinedPolygonsReadBackBitForBit)
{
    // Equality here is exact on purpose; a tolerance would hide the very drift this test is about.
    const auto samePath = [](const Path &a, const Path &b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Segment &x, const Segment &y) {
                   return x.type == y.type && x.from == y.from && x.to == y.to && x.center == y.center
                          && x.radius == y.radius && x.length == y.length;
               });
    };
    // 24 arcs around a centre that no coordinate hits exactly.
    constexpr int n = 24;
    const Point2d c(1.1, 2.3);
    const auto at = [&](int k) {
        // The remainder makes at(24) the same point as at(0) to the last bit. Computed from the
        // full angle, the sine would not be exactly 0 and the ring would close with a tiny gap.
        const double a = 2 * std::numbers::pi * (k % n) / n;
        return Point2d(c.x() + 7.3 * std::cos(a), c.y() + 7.3 * std::sin(a));
    };
    Path ring;
    for (int k = 0; k < n; ++k) {
        ring.push_back(Segment(at(k), at(k + 1), c, ccw));
    }
    const Polygon p(ring);
    ASSERT_EQ(p.path.size(), static_cast<std::size_t>(n));
    // Without this the test could pass for the wrong reason: if fitting left these arcs alone, a
    // reader that fits them again would go unnoticed.
    EXPECT_FALSE(samePath(Polygon(p.path).path, p.path)) << "the fixture's arcs move when fitted again";
    const Polygon once = throughPortableBinary(p);
    EXPECT_TRUE(samePath(once.path, p.path));
    // A second trip shows that repeated saving and loading does not add up small changes.
    EXPECT_TRUE(samePath(throughPortableBinary(once).path, p.path));
}

// The reader refuses a path that does not close within 1e-4 and cleans one that does; the
// writer refuses what the reader would, so that no file is written that never loads.
TEST(vngeoArchive, PolygonsCloseWithinTheirTolerance)
{
    // A square of side 4 whose last line ends at (0, gap) instead of the origin. A positive tiny
    // splits off a very short line at the start of the left side, which makes five segments.
    const auto square = [](double gap, double tiny) {
        Path path{Segment(Point2d(0, 0), Point2d(4, 0)), Segment(Point2d(4, 0), Point2d(4, 4)),
                  Segment(Point2d(4, 4), Point2d(0, 4))};
        if (tiny > 0) {
            path.push_back(Segment(Point2d(0, 4), Point2d(0, 4 - tiny)));
            path.push_back(Segment(Point2d(0, 4 - tiny), Point2d(0, gap)));
        } else {
            path.push_back(Segment(Point2d(0, 4), Point2d(0, gap)));
        }
        return path;
    };
    // Stores the bare path, without the checks a polygon goes through when written; this way even
    // a path the polygon writer would refuse can be put before the reader.
    const auto stored = [](const Path &path) {
        std::ostringstream out;
        {
            cereal::PortableBinaryOutputArchive archive(out);
            archive(path);
        }
        return out.str();
    };
    const auto readPolygon = [](const std::string &bytes) {
        std::istringstream in(bytes);
        cereal::PortableBinaryInputArchive archive(in);
        Polygon polygon;
        archive(polygon);
        return polygon;
    };
    struct Row
    {
        const char *name;
        double gap;
        double tiny;
        bool loads;
        std::size_t segments;
    };
    // The rows lie on both sides of the tolerance: 2e-4 is refused, while 5e-5 loads with its four
    // segments. In the third, five segments are stored and the 1e-5 line is cleaned away, which
    // leaves four.
    for (const Row &row : {Row{"gap 2e-4", 2e-4, 0, false, 0}, Row{"gap 5e-5", 5e-5, 0, true, 4},
                           Row{"closed with a 1e-5 line", 0, 1e-5, true, 4}}) {
        SCOPED_TRACE(row.name);
        // A polygon is stored as its class version and its path.
        std::string bytes = stored(square(row.gap, row.tiny));
        // Turns the stored path into a stored polygon. The portable archive begins with one byte
        // for the byte order, and the polygon's class version follows it as a 32-bit number, so
        // four zero bytes go in at position 1 for version 0.
        bytes.insert(1, std::string(4, '\0'));
        if (!row.loads) {
            try {
                (void)readPolygon(bytes);
                FAIL() << "an open path must not load as a polygon";
            } catch (const VNCerealException &e) {
                EXPECT_EQ(e.what(), "Non-closed Path");
            }
            continue;
        }
        EXPECT_EQ(readPolygon(bytes).path.size(), row.segments);
    }

    // Neither an empty path nor two sides of a square are closed. The path is assigned to the
    // member directly, so it reaches the writer without passing through the constructor that takes
    // a path.
    for (const Path &path : {Path{}, Path{Segment(Point2d(0, 0), Point2d(4, 0)), Segment(Point2d(4, 0), Point2d(4, 4))}}) {
        Polygon open;
        open.path = path;
        open.assignFutures();
        std::ostringstream out;
        cereal::PortableBinaryOutputArchive archive(out);
        try {
            archive(open);
            FAIL() << "an open polygon must not be written";
        } catch (const VNCerealException &e) {
            EXPECT_EQ(e.what(), "Non-closed Path");
        }
    }
}

TEST(vngeoArchive, RegionsKeepTheirHolesInOrder)
{
    vngeo::d2::InnerOuterPolygon r;
    r.outerPolygon = Polygon(square(0, 0, 10));
    // The holes run clockwise, against the outer polygon, and differ in shape and place, so they
    // can be told apart after loading.
    r.innerPolygons.emplace_back(vngeo::d2::reversed(square(1, 1, 2)));
    r.innerPolygons.emplace_back(circle(Point2d(7, 7), 1, cw));
    const std::string json = toJson(r);
    EXPECT_LT(json.find("\"outerPolygon\""), json.find("\"innerPolygons\""));
    const auto back = fromJson<vngeo::d2::InnerOuterPolygon>(json);
    EXPECT_TRUE(vngeo::d2::isEqual(back, r, 1e-12));
    EXPECT_TRUE(vngeo::d2::isEqual(throughPortableBinary(r), r, 1e-12));
    // The area is compared as well, since it combines the outer polygon with its holes.
    EXPECT_NEAR(back.area(), r.area(), 1e-12);
}

// The layer index lists each layer's paths in ascending order, also for layers without
// paths; the stored form names its members in the order of the type.
TEST(vngeoArchive, LayeredDrawingsKeepTheirLayersPathsAndIndex)
{
    vngeo::d2::Layered layered;
    // Two layers share the number 7, so the index has to go by a layer's position in the list and
    // not by its number.
    layered.layers = {{"cut", 7}, {"empty", 3}, {"mark", 7}};
    // Each pair is a layer position and a path. Paths 1 and 3 name layer 0, paths 0 and 2 name
    // layer 2 and none names layer 1, which gives the index {1, 3}, {}, {0, 2}.
    layered.layeredPaths = {{2, square(0, 0, 1)}, {0, square(2, 0, 1)}, {2, {Segment(0, 0, 5, 0)}}, {0, square(4, 0, 1)}};
    vngeo::d2::buildLayerIndex(layered);
    const std::vector<std::vector<std::uint32_t>> index{{1, 3}, {}, {0, 2}};
    EXPECT_EQ(layered.layerToLayeredPathDescriptors, index);

    const std::string json = toJson(layered);
    std::size_t at = 0;
    for (const char *key : {"\"layers\"", "\"name\"", "\"number\"", "\"layeredPaths\"", "\"first\"", "\"second\"",
                            "\"layerToLayeredPathDescriptors\""}) {
        // Each search starts where the previous key was found, so a key that is present but out of
        // order fails too.
        const std::size_t found = json.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    const auto back = fromJson<vngeo::d2::Layered>(json);
    EXPECT_EQ(back.layers, layered.layers);
    EXPECT_EQ(back.layerToLayeredPathDescriptors, index);
    // The sizes must agree before the loop, which uses one index for both lists; hence an
    // assertion that ends the test.
    ASSERT_EQ(back.layeredPaths.size(), layered.layeredPaths.size());
    for (std::size_t i = 0; i < back.layeredPaths.size(); ++i) {
        EXPECT_EQ(back.layeredPaths[i].first, layered.layeredPaths[i].first);
        EXPECT_TRUE(vngeo::d2::isEqual(back.layeredPaths[i].second, layered.layeredPaths[i].second, 1e-12));
    }
}

} // namespace
