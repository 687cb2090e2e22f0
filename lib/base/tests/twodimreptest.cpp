// The flat representation: its queries and its stored form, old class versions included.

#include "cam/twodimreparchive.hpp"

#include "vngeo/d2/polygon.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace {

using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Segment;
using zorv::cam::TwoDimRepresentation;

// The area is w * h with no hole, so a case sets an area difference through the width alone:
// rectangle(50.05, 1) is 0.05 larger than rectangle(50, 1).
InnerOuterPolygon rectangle(double w, double h)
{
    return {vngeo::d2::createRectangle(0, 0, w, h), {}};
}

// A polygon of n segments (a regular n-gon).
vngeo::d2::Polygon ngon(std::size_t n)
{
    vngeo::d2::Path path;
    for (std::size_t i = 0; i < n; ++i) {
        // Both ends of a segment come from the same formula, so the end of one is the start of the
        // next. The last end is taken at 2 * pi instead of 0, so the ring closes up to rounding
        // error. An n of 0 gives an empty path.
        const double a = 2 * M_PI * double(i) / double(n);
        const double b = 2 * M_PI * double(i + 1) / double(n);
        path.emplace_back(vngeo::Point2d{100 * std::cos(a), 100 * std::sin(a)},
                          vngeo::Point2d{100 * std::cos(b), 100 * std::sin(b)});
    }
    return vngeo::d2::Polygon(path);
}

TwoDimRepresentation part(std::vector<InnerOuterPolygon> contours, std::size_t bends = 0)
{
    TwoDimRepresentation r;
    r.innerOuterPolygons = std::move(contours);
    // Bend lines and bend zones run in parallel, one entry per bend, so they are resized together.
    // The entries start empty, and a bend counts even with no line in it.
    r.bendLines.resize(bends);
    r.bendZones.resize(bends);
    return r;
}

TEST(TwoDimRepresentation, Queries)
{
    const TwoDimRepresentation none;
    EXPECT_FALSE(none.isNesting());
    EXPECT_TRUE(none.isValid());
    EXPECT_TRUE(none.isEquivalent(TwoDimRepresentation{}));

    using Change = std::function<void(TwoDimRepresentation &)>;
    struct Case
    {
        const char *name;
        Change change;
        bool valid, equivalent;
    };
    const Case cases[] = {
        {"other engravings (segments)",
         [](auto &r) { r.engravings.add(Segment({0, 0}, {3, 0})); }, true, true},
        {"another frame", [](auto &r) { r.coordinateSystem.origin = {5, 5}; }, true, true},
        {"bend lines elsewhere", [](auto &r) { r.bendLines[0] = {Segment({1, 0}, {1, 4})}; }, true, true},
        {"contour area larger by exactly 0.1", [](auto &r) { r.innerOuterPolygons[0] = rectangle(50.1, 1); },
         true, false},
        {"contour area larger by 0.05", [](auto &r) { r.innerOuterPolygons[0] = rectangle(50.05, 1); }, true,
         true},
        {"one more contour of no area",
         [](auto &r) { r.innerOuterPolygons.push_back(InnerOuterPolygon{}); }, true, false},
        {"one more bend", [](auto &r) { r.bendLines.emplace_back(); r.bendZones.emplace_back(); }, true, false},
        {"a nesting with a bend line", [](auto &r) { r.nestingResult.nestings.emplace_back(); }, false, true},
        {"a text among the engravings", [](auto &r) { r.engravings.add(vngeo::d2::Text{}); }, false, true},
        // Overlapping areas are not stored: a side without them is no difference.
        {"overlapping areas on one side only", [](auto &r) { r.overlappingAreas = {rectangle(2, 2)}; }, true, true},
    };
    // One contour of area 50 and one bend. The bend is needed twice: a case writes to
    // bendLines[0], and the added nesting is invalid because it meets a bend.
    const TwoDimRepresentation base = part({rectangle(50, 1)}, 1);
    for (const auto &c : cases) {
        TwoDimRepresentation changed = base;
        c.change(changed);
        EXPECT_EQ(changed.isValid(), c.valid) << c.name;
        EXPECT_EQ(changed.isEquivalent(base), c.equivalent) << c.name;
        // Asked from both sides, since a rule about data held on one side, like the one for
        // overlapping areas, could hold in one direction alone.
        EXPECT_EQ(base.isEquivalent(changed), c.equivalent) << c.name << ", other way";
    }

    TwoDimRepresentation a = base;
    TwoDimRepresentation b = base;
    a.overlappingAreas = {rectangle(2, 2)};
    b.overlappingAreas = {rectangle(2, 3)};
    EXPECT_FALSE(a.isEquivalent(b)) << "areas held on both sides are compared";
    // Two areas of 2 add up to the same 4 as the single area in a, so a comparison of sums would
    // not tell the sides apart; the number of areas has to.
    b.overlappingAreas = {rectangle(2, 1), rectangle(2, 1)};
    EXPECT_FALSE(a.isEquivalent(b)) << "and their counts";
}

TEST(TwoDimRepresentation, ManyVertices)
{
    struct Case
    {
        std::size_t outer, hole;
        bool many;
    };
    // The limit is 1024 vertices, which is itself still allowed, and holes count too: 1020 + 4 =
    // 1024 is not many, 1021 + 4 = 1025 is.
    for (const auto &c : {Case{1020, 4, false}, Case{1021, 4, true}, Case{1024, 0, false}, Case{1025, 0, true}}) {
        InnerOuterPolygon contour{ngon(c.outer), {}};
        if (c.hole > 0) {
            contour.innerPolygons.push_back(ngon(c.hole));
        }
        EXPECT_EQ(zorv::cam::hasManyVertices(contour), c.many) << c.outer << "+" << c.hole;
    }
    // Each placement counts once, whatever the sheet count of its layout.
    zorv::cam::NestingResult result;
    // Part 0 has 512 vertices and part 1 has 3. The first layout places part 0 once with a sheet
    // count of 50; multiplying by that would give 25600, far over the limit.
    result.parts = {{InnerOuterPolygon{ngon(512), {}}, 0}, {InnerOuterPolygon{ngon(3), {}}, 1}};
    result.nestings = {{0, {{0, {}}}, 50}};
    EXPECT_FALSE(zorv::cam::hasManyVertices(result));
    result.nestings.push_back({0, {{0, {}}}, 1});
    EXPECT_FALSE(zorv::cam::hasManyVertices(result)) << "exactly 1024";
    // 512 + 512 + 3 = 1027 is over the limit.
    result.nestings.back().nestedParts.push_back({1, {}});
    EXPECT_TRUE(zorv::cam::hasManyVertices(result));
}

// ---- stored form

TEST(TwoDimRepresentationStoredForm, RoundTripWithoutOverlappingAreas)
{
    TwoDimRepresentation r = part({rectangle(10, 5), rectangle(3, 3)}, 2);
    // Bend 0 keeps no lines and bend 1 gets two. The checks after reading then show that an empty
    // entry holds its place and that lines do not move to another bend.
    r.bendLines[1] = {Segment({1, 0}, {1, 5}), Segment({1, 6}, {1, 8})};
    r.bendZones[0] = {rectangle(1, 5)};
    r.overlappingAreas = {rectangle(1, 1)};
    r.coordinateSystem.origin = {4, -2};
    r.coordinateSystem.unitaryMatrix = {{0, -1, 1, 0}};
    r.engravings.add(Segment({0, 0}, {2, 2}));
    r.nestingResult.parts = {{rectangle(2, 2), 7}};
    r.nestingResult.boundaries = {{vngeo::d2::createRectangle(0, 0, 100, 50)}};
    vngeo::CoordinateSystem<double, 2> placement;
    placement.origin = {1, 2};
    r.nestingResult.nestings = {{0, {{0, placement}}, 3}};
    // Set here so that a stored flag would show up. It must read back as false, because it tells
    // of old bend data dropped on reading, which the current form does not contain.
    r.legacyBendData = true;

    std::stringstream stream;
    {
        cereal::PortableBinaryOutputArchive out(stream);
        out(r);
    }
    cereal::PortableBinaryInputArchive in(stream);
    TwoDimRepresentation read;
    in(read);
    EXPECT_TRUE(read.overlappingAreas.empty());
    EXPECT_FALSE(read.legacyBendData);
    ASSERT_EQ(read.innerOuterPolygons.size(), 2u);
    EXPECT_NEAR(read.innerOuterPolygons[1].area(), 9, 1e-9);
    ASSERT_EQ(read.bendLines.size(), 2u);
    EXPECT_TRUE(read.bendLines[0].empty());
    ASSERT_EQ(read.bendLines[1].size(), 2u);
    EXPECT_EQ(read.bendLines[1][1].to, (vngeo::Point2d{1, 8}));
    ASSERT_EQ(read.bendZones.size(), 2u);
    EXPECT_EQ(read.bendZones[0].size(), 1u);
    EXPECT_EQ(read.coordinateSystem, r.coordinateSystem);
    EXPECT_EQ(read.engravings.segments.size(), 1u);
    ASSERT_EQ(read.nestingResult.nestings.size(), 1u);
    EXPECT_EQ(read.nestingResult.nestings[0].multiplicity, 3);
    EXPECT_EQ(read.nestingResult.nestings[0].nestedParts[0].placement.origin, (vngeo::Vector<double, 2>{1, 2}));
    EXPECT_EQ(read.nestingResult.parts.at(0).partIndex, 7);
    // r still holds its overlapping area and read holds none. That is no difference, because areas
    // are compared only when both sides have some.
    EXPECT_TRUE(read.isEquivalent(r)) << "a reloaded representation stays equivalent";
}

// An archive as an older writer made it: the class version, the contours, the old bend
// data, then what the version had of nesting, frame and engravings.
struct Old
{
    std::uint32_t version;
    std::size_t bendLines;
    std::size_t zones;
    // Class version of the bend-line records, separate from that of the representation. Version 2
    // writes an int32 and a double after the segment; 0 and 1 write two pairs of 64-bit numbers,
    // and 1 adds a double.
    std::uint32_t lineVersion = 2;
};

std::string oldArchive(const Old &o)
{
    std::stringstream stream;
    cereal::PortableBinaryOutputArchive out(stream);
    out(o.version, std::vector<InnerOuterPolygon>{rectangle(10, 5)});
    out(cereal::size_type(o.bendLines));
    for (std::size_t i = 0; i < o.bendLines; ++i) {
        // cereal stores a class version once per type and archive, so later lines start directly
        // with their segment. Writing it again would shift the values after it.
        if (i == 0) {
            out(o.lineVersion);
        }
        out(Segment({0, 0}, {0, 5}));
        if (o.lineVersion == 2) {
            out(std::int32_t(3), 0.5);
        } else {
            for (int e = 0; e < 2; ++e) {
                if (i == 0 && e == 0) {
                    out(std::uint32_t(1), std::uint32_t(0));
                }
                out(std::uint64_t(e), std::uint64_t(e + 1));
            }
            if (o.lineVersion == 1) {
                out(0.5);
            }
        }
    }
    if (o.version == 0) {
        out(std::vector<InnerOuterPolygon>{rectangle(1, 1)});
    }
    std::vector<InnerOuterPolygon> zones(o.zones, rectangle(1, 5));
    out(zones);
    zorv::cam::NestingResult nesting;
    nesting.boundaries = {{rectangle(10, 5).outerPolygon, 50, 0}};
    nesting.nestings = {{0, {}, 4}};
    if (o.version >= 3) {
        out(nesting);
    }
    vngeo::CoordinateSystem<double, 2> frame;
    frame.origin = {9, 9};
    if (o.version >= 4) {
        out(frame);
    }
    vngeo::d2::Scene scene;
    scene.add(Segment({0, 0}, {1, 1}));
    if (o.version >= 5) {
        out(scene);
    }
    // An end mark. If the reader takes too few or too many bytes for a version, the value read
    // here is no longer 777.
    out(std::int32_t(777));
    return stream.str();
}

TEST(TwoDimRepresentationStoredForm, OldVersionsDropTheirBendData)
{
    struct Case
    {
        Old old;
        bool legacy, nesting, frame, engravings;
    };
    // Either a bend line or a zone sets the legacy flag: {5, 0, 1} has one zone and no lines and
    // still expects true. The extra contour list of version 0 does not set it, as the last case
    // shows.
    const Case cases[] = {
        {{5, 2, 0}, true, true, true, true},     {{5, 0, 0}, false, true, true, true},
        {{5, 0, 1}, true, true, true, true},     {{4, 1, 1}, true, true, true, false},
        {{3, 0, 0}, false, true, false, false},  {{2, 1, 0}, true, false, false, false},
        {{1, 2, 0, 1}, true, false, false, false}, {{0, 1, 0, 0}, true, false, false, false},
        {{0, 0, 0, 0}, false, false, false, false},
    };
    for (const auto &c : cases) {
        const auto name = "version " + std::to_string(c.old.version) + ", " + std::to_string(c.old.bendLines) +
                          " lines, " + std::to_string(c.old.zones) + " zones";
        std::stringstream stream(oldArchive(c.old));
        cereal::PortableBinaryInputArchive in(stream);
        TwoDimRepresentation read;
        std::int32_t after = 0;
        in(read, after);
        EXPECT_EQ(after, 777) << name << ": everything old is read";
        // Version 0 stores a second contour list after the bend lines. It has to be read past
        // without joining these contours, so the count stays 1.
        EXPECT_EQ(read.innerOuterPolygons.size(), 1u) << name;
        EXPECT_TRUE(read.bendLines.empty() && read.bendZones.empty()) << name;
        EXPECT_EQ(read.legacyBendData, c.legacy) << name;
        EXPECT_EQ(read.isNesting(), c.nesting) << name;
        EXPECT_EQ(read.coordinateSystem.origin == (vngeo::Vector<double, 2>{9, 9}), c.frame) << name;
        EXPECT_EQ(read.engravings.segments.size(), c.engravings ? 1u : 0u) << name;
    }
}

} // namespace
