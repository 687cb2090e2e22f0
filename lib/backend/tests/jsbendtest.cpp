// zorv.cam.bend on flat parts the tests build and on a shared STEP part laid flat: bend
// zones, the bands of the lower dies around the bend lines, and the hole pieces inside them
// (against shapely); refused descriptors, handles and entry lists.

#include "scriptobjectharness.hpp"

#include "scripting/jsbend.hpp"

#include "sampleparts.hpp"
#include "testsupport.hpp"

#include "zorvbase/cam/sheetbending.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/segment.hpp"
#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/cam/workstep.hpp"

#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using scripttest::js;
using vngeo::Point2d;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;
using Representation = zorv::cam::TwoDimRepresentation;
using Corner = std::array<double, 2>;

// The type of a representation's handle; the types as conversion errors name them.
const std::string representationType = "St10shared_ptrIKN4zorv3cam20TwoDimRepresentationEE";
const std::string representationName = "std::shared_ptr<zorv::cam::TwoDimRepresentation const>";
const std::string entriesName = "zorv::backend::ApiReadonlyVector<zorv::backend::BendDieAffectDistanceEntry>";
const std::string invalidDescriptor = "cam.bend.computeLowerDieAffectZones(): At least one bendDescriptor is invalid";

std::string conversionError(const std::string &type, const std::string &function)
{
    return "Error converting script argument of type " + type + " for function \"" + function + '"';
}

// A closed polygon through the corners, in their order.
Polygon polygon(const std::vector<Corner> &corners)
{
    Path path;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Corner &a = corners[i];
        const Corner &b = corners[(i + 1) % corners.size()];
        path.emplace_back(Point2d(a[0], a[1]), Point2d(b[0], b[1]));
    }
    return Polygon(path);
}

// A clockwise rectangular hole.
Polygon hole(double x0, double y0, double x1, double y1)
{
    return polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

std::vector<Segment> line(const std::vector<Corner> &points)
{
    std::vector<Segment> segments;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        segments.emplace_back(Point2d(points[i][0], points[i][1]), Point2d(points[i + 1][0], points[i + 1][1]));
    }
    return segments;
}

// The part: a plate with a hole reaching into the band of bend 0 (from y = 0.5 up to 3.5,
// x from 2 to 4) and one far from it; a second contour lying wholly in the band, whose
// outline must never count; bend 0 runs from (0, 0) to (10, 0) over a kink; bend 1 ends where
// it starts; bend 2 has no segment. The bend zone of bend 0 holds a hole of its own.
std::shared_ptr<const Representation> part()
{
    auto r = std::make_shared<Representation>();
    InnerOuterPolygon plate;
    plate.outerPolygon = polygon({{-20, -20}, {30, -20}, {30, 20}, {-20, 20}});
    plate.innerPolygons = {hole(2, 0.5, 4, 3.5), hole(20, 5, 22, 7)};
    InnerOuterPolygon inBand;
    inBand.outerPolygon = polygon({{6, -0.5}, {7, -0.5}, {7, 0.5}, {6, 0.5}});
    r->innerOuterPolygons = {plate, inBand};
    r->bendLines = {line({{0, 0}, {5, 0.5}, {10, 0}}), line({{20, 0}, {21, 1}, {20, 0}}), {}};
    InnerOuterPolygon zone;
    zone.outerPolygon = polygon({{-1, -15}, {11, -15}, {11, -10}, {-1, -10}});
    zone.innerPolygons = {hole(4, -13, 5, -12)};
    r->bendZones = {{zone}, {}, {}};
    return r;
}

QVariant entries(const std::vector<std::pair<int, double>> &list)
{
    QVariantList out;
    for (const auto &[descriptor, distance] : list) {
        out.push_back(QVariantMap{{QStringLiteral("bendDescriptor"), descriptor},
                                  {QStringLiteral("affectDistance"), distance}});
    }
    return out;
}

Corner entriesOf(const QVariant &point)
{
    const QVariantList e = point.toMap()[QStringLiteral("entries")].toList();
    return {e.value(0).toDouble(), e.value(1).toDouble()};
}

// The start points of the segments of each polygon of a result.
std::vector<std::vector<Corner>> corners(const QVariant &polygons)
{
    std::vector<std::vector<Corner>> out;
    for (const QVariant &p : polygons.toList()) {
        std::vector<Corner> starts;
        for (const QVariant &s : p.toMap()[QStringLiteral("path")].toList()) {
            starts.push_back(entriesOf(s.toMap()[QStringLiteral("from")]));
        }
        out.push_back(starts);
    }
    return out;
}

using Piece = std::array<double, 4>;

// The ends of script segments (lines or arcs) as {x0, y0, x1, y1}, in result order.
std::vector<Piece> pieces(const QVariant &segments)
{
    std::vector<Piece> out;
    for (const QVariant &s : segments.toList()) {
        const QVariantMap m = s.toMap();
        const std::string type = m[QStringLiteral("type")].toString().toStdString();
        EXPECT_TRUE(type == "line" || type == "arc") << type;
        const QVariantMap content = m[QStringLiteral("content")].toMap();
        const Corner from = entriesOf(content[QStringLiteral("from")]);
        const Corner to = entriesOf(content[QStringLiteral("to")]);
        out.push_back({from[0], from[1], to[0], to[1]});
    }
    return out;
}

std::vector<Piece> sortedRounded(std::vector<Piece> list)
{
    for (Piece &p : list) {
        for (double &v : p) {
            v = std::round(v * 1e6) / 1e6;
        }
    }
    std::sort(list.begin(), list.end());
    return list;
}

// The hole inside the bend zone, always reported last.
const std::vector<Piece> zoneHole{{4, -13, 4, -12}, {4, -12, 5, -12}, {5, -12, 5, -13}, {5, -13, 4, -13}};

class Bend : public ::testing::Test, public scripttest::ScriptObjectHarness<zorv::backend::JsBend>
{
protected:
    QVariant handle(const std::shared_ptr<const Representation> &r)
    {
        const auto id = referencer.add(r);
        return js(R"({"_type":")" + representationType + R"(","_referenceId":)" + std::to_string(id) + "}");
    }
    QVariant zones(const std::vector<std::pair<int, double>> &list)
    {
        return object.computeLowerDieAffectZones(handle(part()), entries(list));
    }
    std::vector<Piece> affected(const std::vector<std::pair<int, double>> &list)
    {
        return pieces(object.affectedSegments(handle(part()), entries(list)));
    }
};

TEST_F(Bend, ZoneRunsCounterClockwiseAlongTheStraightLineOfTheBend)
{
    // The kink at (5, 0.5) does not bend the zone.
    EXPECT_EQ(corners(zones({{0, 1}})), (std::vector<std::vector<Corner>>{{{0, 1}, {0, -1}, {10, -1}, {10, 1}}}));
    // Two entries for one bend give two zones, in entry order.
    EXPECT_EQ(corners(zones({{0, 1}, {0, 3}})),
              (std::vector<std::vector<Corner>>{{{0, 1}, {0, -1}, {10, -1}, {10, 1}},
                                                {{0, 3}, {0, -3}, {10, -3}, {10, 3}}}));
    EXPECT_EQ(takeErrors(), "");
}

TEST_F(Bend, ZonesOnlyForDistancesFromTheMinimumAndBendLinesWithADirection)
{
    struct Case
    {
        std::vector<std::pair<int, double>> entries;
        std::size_t zones;
    };
    const std::vector<Case> cases{
        {{{0, 1e-6}}, 1}, {{{0, 5e-7}}, 0},         {{{0, 0}}, 0},
        {{{1, 1}}, 0} /* first and last point coincide */, {{{2, 1}}, 0} /* no segment */,
        {{{2, 1}, {1, 1}, {0, 2}}, 1}, {{}, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(zones(c.entries).toList().size(), static_cast<int>(c.zones)) << c.entries.size();
    }
    EXPECT_EQ(takeErrors(), "");
    // A negative distance is no distance: refused, not taken for none.
    (void)zones({{0, -1}});
    EXPECT_EQ(takeErrors(), "cam.bend.computeLowerDieAffectZones(): affectDistance must be a finite number of at "
                            "least 0 and at most 100000000, not -1");
}

TEST_F(Bend, HolePiecesInsideTheBandThenTheHolesOfTheBendZones)
{
    // Half-width 1: the hole's bottom edge and the lower ends of its sides; never the far
    // hole, never the outline of the contour lying in the band.
    std::vector<Piece> expected{{2, 0.5, 2, 1}, {4, 1, 4, 0.5}, {4, 0.5, 2, 0.5}};
    expected.insert(expected.end(), zoneHole.begin(), zoneHole.end());
    EXPECT_EQ(sortedRounded(affected({{0, 1}})), sortedRounded(expected));
    // A later entry for the bend replaces an earlier one.
    EXPECT_EQ(sortedRounded(affected({{0, 3}, {0, 1}})), sortedRounded(expected));
    std::vector<Piece> wide{{2, 0.5, 2, 3}, {4, 3, 4, 0.5}, {4, 0.5, 2, 0.5}};
    wide.insert(wide.end(), zoneHole.begin(), zoneHole.end());
    EXPECT_EQ(sortedRounded(affected({{0, 1}, {0, 3}})), sortedRounded(wide));
    // No distance, or one below the minimum: the bend zones' holes alone, in their order.
    EXPECT_EQ(affected({}), zoneHole);
    EXPECT_EQ(affected({{0, 5e-7}, {1, 4}, {2, 4}}), zoneHole);
    EXPECT_EQ(takeErrors(), "");
}

TEST_F(Bend, BendZonesAreReturnedInOrder)
{
    const auto r = std::make_shared<Representation>(*part());
    auto changed = std::const_pointer_cast<Representation>(r);
    InnerOuterPolygon second;
    second.outerPolygon = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    changed->bendZones[2] = {second, second};
    const auto result = object.extractBendZones(handle(r)).toList();
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].toMap()[QStringLiteral("innerPolygons")].toList().size(), 1);
    EXPECT_EQ(corners(QVariantList{result[1].toMap()[QStringLiteral("outerPolygon")]}),
              (std::vector<std::vector<Corner>>{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}));
    EXPECT_TRUE(object.extractBendZones(handle(std::make_shared<Representation>())).toList().isEmpty());
    EXPECT_EQ(takeErrors(), "");
}

TEST_F(Bend, InvalidDescriptorsComputeNothing)
{
    const auto flat = std::make_shared<Representation>(*part());
    std::const_pointer_cast<Representation>(flat)->bendLines.clear();
    std::const_pointer_cast<Representation>(flat)->bendZones.clear();
    struct Case
    {
        std::shared_ptr<const Representation> representation;
        std::vector<std::pair<int, double>> entries;
        std::string error;
    };
    const std::vector<Case> cases{
        {part(), {{0, 1}, {3, 1}}, invalidDescriptor},
        {part(), {{-1, 1}, {0, 1}}, invalidDescriptor},
        {flat, {{0, 1}}, invalidDescriptor},
        {flat, {}, ""},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(object.computeLowerDieAffectZones(handle(c.representation), entries(c.entries)).toList().isEmpty());
        EXPECT_EQ(takeErrors(), c.error);
        // affectedSegments reports the same text.
        EXPECT_TRUE(object.affectedSegments(handle(c.representation), entries(c.entries)).toList().isEmpty());
        EXPECT_EQ(takeErrors(), c.error);
    }
}

TEST_F(Bend, RefusedHandlesAndEntryLists)
{
    handle(part());
    const std::string other = R"({"_type":"St10shared_ptrIKN5vngeo2d25SceneEE","_referenceId":0})";
    for (const std::string &bad :
         {other, R"({"_type":")" + representationType + R"(","_referenceId":-1})",
          R"({"_type":")" + representationType + R"(","_referenceId":-2})",
          R"({"_type":")" + representationType + R"(","_referenceId":17})", std::string("5")}) {
        EXPECT_FALSE(object.extractBendZones(js(bad)).isValid());
        EXPECT_EQ(takeErrors(), conversionError(representationName, "extractBendZones")) << bad;
        EXPECT_FALSE(object.affectedSegments(js(bad), entries({})).isValid());
        EXPECT_EQ(takeErrors(), conversionError(representationName, "affectedSegments")) << bad;
    }
    // Entries are converted before the handle; a value that is no array is no list of
    // entries, a value that is no entry is none, and a text or a boolean is no number.
    for (const std::string bad : {R"([{"bendDescriptor":0}])", R"([{"affectDistance":1}])", "[3]",
                                  R"([{"bendDescriptor":{},"affectDistance":1}])", "{}", "7",
                                  R"([{"bendDescriptor":0,"affectDistance":""}])",
                                  R"([{"bendDescriptor":0,"affectDistance":"one"}])",
                                  R"([{"bendDescriptor":0,"affectDistance":true}])",
                                  R"([{"bendDescriptor":"","affectDistance":1}])"}) {
        EXPECT_FALSE(object.computeLowerDieAffectZones(js("5"), js(bad)).isValid());
        EXPECT_EQ(takeErrors(), conversionError(entriesName, "computeLowerDieAffectZones")) << bad;
    }
    EXPECT_TRUE(object.computeLowerDieAffectZones(handle(part()), js("[]")).toList().isEmpty());
    EXPECT_EQ(takeErrors(), "");
}

} // namespace

namespace {

// Runs shapely's clip of the segments by each band; one list of pieces per band. A segment
// is {x0, y0, x1, y1} or, for an arc, {x0, y0, x1, y1, cx, cy, sense} with sense 1 for
// counter-clockwise and -1 for clockwise.
std::vector<std::vector<Piece>> shapelyClip(const QVariantList &segmentList,
                                            const std::vector<std::vector<Corner>> &bands)
{
    QVariantList bandList;
    for (const auto &band : bands) {
        QVariantList cornerList;
        for (const Corner &c : band) {
            cornerList.push_back(QVariantList{c[0], c[1]});
        }
        bandList.push_back(cornerList);
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(BAND_CLIP_SCRIPT)});
    python.write(QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("segments"), segmentList},
                                                        {QStringLiteral("bands"), bandList}})
                     .toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<std::vector<Piece>> out;
    for (const QVariant &band : QJsonDocument::fromJson(python.readAllStandardOutput()).toVariant().toList()) {
        std::vector<Piece> found;
        for (const QVariant &p : band.toList()) {
            const QVariantList v = p.toList();
            found.push_back({v.value(0).toDouble(), v.value(1).toDouble(), v.value(2).toDouble(), v.value(3).toDouble()});
        }
        out.push_back(found);
    }
    return out;
}

std::vector<std::vector<Piece>> shapelyClip(const std::vector<Piece> &segments,
                                            const std::vector<std::vector<Corner>> &bands)
{
    QVariantList segmentList;
    for (const Piece &s : segments) {
        segmentList.push_back(QVariantList{s[0], s[1], s[2], s[3]});
    }
    return shapelyClip(segmentList, bands);
}

// Pieces long enough that sampling cannot decide them (shorter ones have too few samples to
// count).
std::vector<Piece> withoutShortPieces(const std::vector<Piece> &list)
{
    std::vector<Piece> out;
    std::copy_if(list.begin(), list.end(), std::back_inserter(out),
                 [](const Piece &p) { return std::hypot(p[2] - p[0], p[3] - p[1]) > 0.25; });
    return out;
}

std::vector<Piece> longPieces(const std::vector<Piece> &list)
{
    return sortedRounded(withoutShortPieces(list));
}

TEST_F(Bend, AffectedSegmentsAgreeWithShapelysClip)
{
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> position(5, 95);
    std::uniform_real_distribution<double> size(0.5, 6);
    std::uniform_real_distribution<double> turn(0, 6.283185307179586);
    std::uniform_int_distribution<int> sides(3, 9);

    auto r = std::make_shared<Representation>();
    InnerOuterPolygon plate;
    plate.outerPolygon = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    std::vector<Piece> holeSegments;
    for (int h = 0; h < 60; ++h) {
        const double cx = position(random);
        const double cy = position(random);
        const double radius = size(random);
        const double start = turn(random);
        const int n = sides(random);
        std::vector<Corner> corners;
        for (int i = n; i > 0; --i) {
            const double a = start + 6.283185307179586 * i / n;
            corners.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
        }
        plate.innerPolygons.push_back(polygon(corners));
        for (const Segment &s : plate.innerPolygons.back().path) {
            holeSegments.push_back({s.from.x(), s.from.y(), s.to.x(), s.to.y()});
        }
    }
    r->innerOuterPolygons = {plate};
    for (int b = 0; b < 6; ++b) {
        r->bendLines.push_back(line({{position(random), position(random)}, {position(random), position(random)}}));
    }
    r->bendZones.resize(r->bendLines.size());
    const QVariant rep = handle(r);

    std::vector<std::vector<Corner>> bands;
    std::vector<std::vector<Piece>> native;
    for (int b = 0; b < 6; ++b) {
        const double distance = 1 + b;
        bands.push_back(corners(object.computeLowerDieAffectZones(rep, entries({{b, distance}}))).at(0));
        native.push_back(pieces(object.affectedSegments(rep, entries({{b, distance}}))));
    }
    EXPECT_EQ(takeErrors(), "");
    const auto clipped = shapelyClip(holeSegments, bands);
    ASSERT_EQ(clipped.size(), bands.size());
    std::size_t compared = 0;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        EXPECT_EQ(longPieces(native[b]), longPieces(clipped[b])) << "bend " << b;
        compared += longPieces(clipped[b]).size();
    }
    // The seed must give pieces to compare.
    EXPECT_GT(compared, 20U);
}

// Whether every piece of `got` has its own piece in `expected` with both ends within
// `tolerance`, and nothing is left over; the pieces that found none are listed.
::testing::AssertionResult sameWithin(const std::vector<Piece> &got, std::vector<Piece> expected, double tolerance)
{
    const auto describe = [](const char *what, const Piece &p) {
        return std::string(" ") + what + " (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ")-(" +
               std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")";
    };
    std::string unmatched;
    for (const Piece &p : got) {
        const auto match = std::find_if(expected.begin(), expected.end(), [&](const Piece &q) {
            return std::hypot(p[0] - q[0], p[1] - q[1]) < tolerance && std::hypot(p[2] - q[2], p[3] - q[3]) < tolerance;
        });
        if (match == expected.end()) {
            unmatched += describe("got", p);
        } else {
            expected.erase(match);
        }
    }
    for (const Piece &q : expected) {
        unmatched += describe("missing", q);
    }
    if (unmatched.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << unmatched;
}

// The OpenAMR motor bracket detected from its STEP file and laid flat by the sheet-bending
// step: four bends, each with its zone; the pieces of its holes within 10 of each bend line
// are shapely's clip of the same hole outlines by the same bands.
TEST_F(Bend, MotorBracketHolesNearItsBendsAgreeWithShapely)
{
    ZORV_REQUIRE_PYTHON("shapely");
    zorv::cam::WorkStep input;
    input.part = sampletest::samplePart("openamr_MMP.03.00.00.003_Motor_bracket.STEP");
    ASSERT_TRUE(input.part);
    const auto reply = zorv::cam::createWorkStep<zorv::cam::WorkStepType::sheetBending>(input, std::nullopt);
    const auto rep = reply.workStep.twoDimRep;
    ASSERT_TRUE(rep);
    ASSERT_EQ(rep->bendLines.size(), 4U);
    const QVariant bracket = handle(rep);
    EXPECT_EQ(object.extractBendZones(bracket).toList().size(), 4);

    QVariantList holeSegments;
    for (const InnerOuterPolygon &contour : rep->innerOuterPolygons) {
        for (const Polygon &h : contour.innerPolygons) {
            for (const Segment &s : h.path) {
                QVariantList form{s.from.x(), s.from.y(), s.to.x(), s.to.y()};
                if (s.type != Segment::Type::line) {
                    form += QVariantList{s.center.x(), s.center.y(), s.type == Segment::Type::arcCcw ? 1 : -1};
                }
                holeSegments.push_back(form);
            }
        }
    }
    ASSERT_FALSE(holeSegments.isEmpty());

    // The holes of the bend zones come after the pieces of the bands, whatever the distances.
    const std::vector<Piece> zoneHoles = pieces(object.affectedSegments(bracket, entries({})));
    std::vector<std::vector<Corner>> bands;
    std::vector<std::vector<Piece>> native;
    std::vector<std::pair<int, double>> all;
    std::vector<Piece> concatenated;
    for (int b = 0; b < 4; ++b) {
        bands.push_back(corners(object.computeLowerDieAffectZones(bracket, entries({{b, 10}}))).at(0));
        std::vector<Piece> found = pieces(object.affectedSegments(bracket, entries({{b, 10}})));
        ASSERT_GE(found.size(), zoneHoles.size());
        ASSERT_TRUE(std::equal(zoneHoles.begin(), zoneHoles.end(), found.end() - std::ssize(zoneHoles)));
        found.resize(found.size() - zoneHoles.size());
        concatenated.insert(concatenated.end(), found.begin(), found.end());
        native.push_back(std::move(found));
        all.emplace_back(b, 10);
    }
    // All bends at once: the bends' pieces in bend order, then the zones' holes.
    concatenated.insert(concatenated.end(), zoneHoles.begin(), zoneHoles.end());
    EXPECT_EQ(pieces(object.affectedSegments(bracket, entries(all))), concatenated);
    EXPECT_EQ(takeErrors(), "");

    const auto clipped = shapelyClip(holeSegments, bands);
    ASSERT_EQ(clipped.size(), bands.size());
    for (std::size_t b = 0; b < bands.size(); ++b) {
        EXPECT_TRUE(sameWithin(withoutShortPieces(native[b]), withoutShortPieces(clipped[b]), 1e-4)) << "bend " << b;
        // The bracket's holes reach into the bands of all four bends.
        EXPECT_FALSE(withoutShortPieces(clipped[b]).empty()) << "bend " << b;
    }
}

} // namespace
