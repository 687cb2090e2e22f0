// The bytes of stored geometry values, scenes and layered drawings in a portable binary
// archive, against the layouts written out here field by field.

#include "testshapes.hpp"

#include "vngeo/d2/archive.hpp"
#include "vngeo/d2/scenearchive.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <string>

namespace {

using namespace vngeotest;

static_assert(std::endian::native == std::endian::little, "the expected bytes are written little-endian");

// Expected bytes in the archive's little-endian form, written one field at a time.
struct Bytes
{
    std::string text{"\x01", 1}; // the byte-order flag

    // Copies the value as it lies in memory, so its type decides how many bytes are written. The
    // named functions below convert first: u64(0) gives eight bytes, where the literal 0 alone
    // would give the four of an int.
    template <typename T>
    Bytes &raw(T value)
    {
        text.append(reinterpret_cast<const char *>(&value), sizeof value);
        return *this;
    }
    Bytes &u32(std::uint32_t v) { return raw(v); }
    Bytes &i32(std::int32_t v) { return raw(v); }
    Bytes &u64(std::uint64_t v) { return raw(v); }
    Bytes &f64(double v) { return raw(v); }
    Bytes &str(const std::string &s)
    {
        // The length comes first, in eight bytes: "A1" takes ten bytes in all.
        u64(s.size());
        text += s;
        return *this;
    }
    Bytes &doubles(std::initializer_list<double> values)
    {
        // No count is written, unlike for a list, so this suits fixed groups of fields such as the
        // coordinates of a point.
        for (const double v : values) {
            f64(v);
        }
        return *this;
    }
};

template <typename... T>
std::string archived(const T &...values)
{
    std::ostringstream out;
    {
        // All values go into one archive, which is what makes a type's version appear once. The
        // inner scope ends the archive before the text is taken from the stream.
        cereal::PortableBinaryOutputArchive archive(out);
        archive(values...);
    }
    return out.str();
}

// Bytes as hex, so that a difference shows where it is.
std::string hex(const std::string &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A plain char may be negative from 0x80 on and would then give an index outside the
        // digits.
        const auto b = static_cast<unsigned char>(bytes[i]);
        text += digits[b >> 4];
        text += digits[b & 15];
        text += (i % 8 == 7) ? '\n' : ' ';
    }
    return text;
}

// As a macro it lets a failure name the line of the test and not that of a helper.
#define EXPECT_BYTES(actual, expected) EXPECT_EQ(hex(actual), hex((expected).text))

// The default style and object data of an object, after their class versions when first.
void style(Bytes &b, bool first)
{
    // `first` is true for the first object in an archive only. With true for a second one the
    // expected text would hold eight bytes too many, the two versions of four bytes each.
    if (first) {
        b.u32(0);
    }
    b.i32(0).i32(0).f64(1.0);
    if (first) {
        b.u32(0); // the four-component vector
    }
    b.doubles({0.75, 0.75, 0.75, 1.0}).f64(16.0).str("sans-serif");
}

void objectData(Bytes &b, bool first)
{
    if (first) {
        b.u32(0);
    }
    b.doubles({0, 0, 0}).str("").str("").f64(0);
}

// Scene data with a material and a thickness, after its class version.
void sceneData(Bytes &b)
{
    // These values have to agree with sceneWithData; the three empty strings are fields it leaves
    // alone, eight zero bytes each.
    b.u32(0).str("1.0038").f64(2.5).str("").str("").str("");
}

vngeo::d2::Scene sceneWithData()
{
    vngeo::d2::Scene scene;
    scene.sceneData.material = "1.0038";
    scene.sceneData.thickness = 2.5;
    return scene;
}

} // namespace

// Class versions stand before the first value of a type only; the line and the full circle
// carry all six fields.
TEST(StoredBytes, SegmentsAndCoordinateSystems)
{
    const Segment line(Point2d(0, 0), Point2d(3, 4));
    const Segment circle(Point2d(3, 1), Point2d(3, 1), Point2d(1, 1), ccw);
    Bytes segments;
    // The versions of the segment and of its point type come first, then the ends, centre, radius,
    // length and type. A line has the radius -1 and here the length 5. The circle after it has no
    // versions, and its equal ends go with the length of a full turn, 4 pi for the radius 2.
    segments.u32(1).u32(0).doubles({0, 0, 3, 4, 0, 0, -1, 5}).i32(1);
    segments.doubles({3, 1, 3, 1, 1, 1, 2, 4 * std::numbers::pi}).i32(2);
    EXPECT_BYTES(archived(line, circle), segments);

    vngeo::CoordinateSystem<double, 2> plane;
    plane.origin = vngeo::Vector2d(5, 6);
    Bytes planes;
    // The origin and the axes each bring a version of their own the first time. The second plane
    // is just its six numbers.
    planes.u32(1).u32(0).doubles({5, 6}).u32(0).doubles({1, 0, 0, 1}).doubles({5, 6, 1, 0, 0, 1});
    EXPECT_BYTES(archived(plane, plane), planes);

    // The 3-D system has version 1 too, whichever library writes it.
    vngeo::CoordinateSystem<double, 3> space;
    Bytes spaces;
    spaces.u32(1).u32(0).doubles({0, 0, 0}).u32(0).doubles({1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_BYTES(archived(space), spaces);
}

// Segments of class version 0 held a kind (0 line, 1 counter-clockwise, 2 clockwise arc,
// anything else a line), the ends and an arc's proposed centre; they are rebuilt.
TEST(StoredBytes, OldSegmentsAreRebuilt)
{
    struct Row
    {
        const char *name;
        std::int32_t kind;
        Point2d from, to, center;
        Segment expected;
    };
    const double pi = std::numbers::pi;
    // Sets each field directly, so the expected values do not rest on the code that rebuilds arcs.
    const auto segment = [](Point2d from, Point2d to, Point2d center, double radius, double length, int type) {
        Segment s(from, to);
        s.center = center;
        s.radius = radius;
        s.length = length;
        s.type = static_cast<Segment::Type>(type);
        return s;
    };
    // The old kinds 0, 1 and 2 become the types 1, 2 and 3, and the unknown kind 7 becomes a line.
    // The half circle from (1, 0) to (-1, 0) about (0, 0) has radius 1 and length pi.
    const Row rows[] = {
        {"line", 0, {0, 0}, {3, 4}, {}, segment({0, 0}, {3, 4}, {0, 0}, -1, 5, 1)},
        {"unknown kind", 7, {0, 0}, {3, 4}, {}, segment({0, 0}, {3, 4}, {0, 0}, -1, 5, 1)},
        {"half circle", 1, {1, 0}, {-1, 0}, {0, 0}, segment({1, 0}, {-1, 0}, {0, 0}, 1, pi, 2)},
        {"clockwise full circle", 2, {2, 0}, {2, 0}, {0, 0}, segment({2, 0}, {2, 0}, {0, 0}, 2, 4 * pi, 3)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Bytes b;
        b.u32(0).i32(row.kind).u32(0).doubles({row.from.x(), row.from.y(), row.to.x(), row.to.y()});
        // Lines had no centre, and neither has the unknown kind: its bytes end with the ends, so a
        // reader that expected a centre would run out of input.
        if (row.kind == 1 || row.kind == 2) {
            b.doubles({row.center.x(), row.center.y()});
        }
        std::istringstream in(b.text);
        cereal::PortableBinaryInputArchive archive(in);
        Segment read;
        archive(read);
        // The type and the ends must come back exactly. The centre, radius and length are worked
        // out on reading, so they may differ by rounding.
        EXPECT_EQ(read.type, row.expected.type);
        EXPECT_EQ(read.from, row.expected.from);
        EXPECT_EQ(read.to, row.expected.to);
        EXPECT_NEAR(read.center.x(), row.expected.center.x(), 1e-12);
        EXPECT_NEAR(read.center.y(), row.expected.center.y(), 1e-12);
        EXPECT_NEAR(read.radius, row.expected.radius, 1e-12);
        EXPECT_NEAR(read.length, row.expected.length, 1e-12);
    }
}

TEST(StoredBytes, Scenes)
{
    {
        SCOPED_TRACE("empty scene");
        Bytes b;
        sceneData(b);
        // A scene holds seven lists, and an empty one is just its count of eight bytes.
        for (int i = 0; i < 7; ++i) {
            b.u64(0);
        }
        EXPECT_BYTES(archived(sceneWithData()), b);
    }
    {
        SCOPED_TRACE("one segment object");
        auto scene = sceneWithData();
        scene.add(Segment(Point2d(0, 0), Point2d(3, 4)));
        Bytes b;
        sceneData(b);
        // Two empty lists, then the third with one object and the version of its type; the four
        // counts at the end make up the seven.
        b.u64(0).u64(0).u64(1).u32(0);
        b.u32(1).u32(0).doubles({0, 0, 3, 4, 0, 0, -1, 5}).i32(1);
        style(b, true);
        objectData(b, true);
        b.i32(0);
        for (int i = 0; i < 4; ++i) {
            b.u64(0);
        }
        EXPECT_BYTES(archived(scene), b);
    }
    {
        SCOPED_TRACE("a group with one text");
        auto scene = sceneWithData();
        vngeo::d2::Group group;
        group.elements.emplace_back(vngeo::d2::Text{"A1", Point2d(2, 3), vngeo::Vector2d(0, 1), vngeo::Vector2d(-1, 0)});
        scene.add(std::move(group));
        Bytes b;
        sceneData(b);
        // The groups are the last list, so the six before them are empty.
        for (int i = 0; i < 6; ++i) {
            b.u64(0);
        }
        b.u64(1).u32(0); // the group objects and their class version
        // One element, then the index of its alternative in the variant, the version of the text
        // type and the text. Its position follows in the layout of the 2-D coordinate system:
        // version 1, origin, axes.
        b.u64(1).i32(0).u32(0).str("A1");
        b.u32(1).u32(0).doubles({2, 3}).u32(0).doubles({0, 1, -1, 0});
        style(b, true);
        objectData(b, true);
        b.i32(0);
        EXPECT_BYTES(archived(scene), b);
    }
    // One index lies above the alternatives and one below; they fail in different checks, hence
    // the two messages. The bytes stop right after the index, so it must be refused before
    // anything more is read.
    for (const auto &[index, message] : {std::pair{6, "Invalid 'index' selector when deserializing std::variant"},
                                         std::pair{-1, "Error traversing variant during load"}}) {
        SCOPED_TRACE(index);
        Bytes b;
        sceneData(b);
        for (int i = 0; i < 6; ++i) {
            b.u64(0);
        }
        b.u64(1).u32(0).u64(1).i32(index);
        std::istringstream in(b.text);
        cereal::PortableBinaryInputArchive archive(in);
        vngeo::d2::Scene back;
        try {
            archive(back);
            FAIL() << "a group element of no alternative";
        } catch (const cereal::Exception &e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(StoredBytes, LayeredDrawings)
{
    vngeo::d2::Layered layered;
    layered.layers = {{"cut", 7}, {"mark", 3}};
    layered.layerToLayeredPathDescriptors = {{}, {}};
    Bytes b;
    // The layer type's version stands before "cut" only. At the end come the count 2 of the
    // descriptor lists and the zero counts of both.
    b.u32(0).u64(2).u32(0).str("cut").i32(7).str("mark").i32(3).u64(0).u64(2).u64(0).u64(0);
    EXPECT_BYTES(archived(layered), b);

    // Reads the bytes written out above and not the archive's own output, so an error made alike
    // in writing and reading would still show.
    std::istringstream in(b.text);
    cereal::PortableBinaryInputArchive archive(in);
    vngeo::d2::Layered back;
    archive(back);
    EXPECT_EQ(back.layers, layered.layers);
    EXPECT_EQ(back.layerToLayeredPathDescriptors, layered.layerToLayeredPathDescriptors);
}
