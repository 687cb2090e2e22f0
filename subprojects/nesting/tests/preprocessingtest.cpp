// Preprocessing of parts: normalised rotations, exact quarter turns of earlier records,
// completion of records for further angle concepts and reuse under equal settings.

#include "inttestsupport.hpp"

#include "nesting/api/preprocessing.hpp"
#include "intpolygon/intconversion.hpp"
#include "intpolygon/intring.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace vngeo::d2;
using namespace vnnest;
using vngeo::Point2d;
using vnnest::api::GlobalSettings;
using vnnest::api::PreprocessedData;

constexpr double pi = std::numbers::pi;

GlobalSettings settingsWith(std::vector<AngleConcept> concepts)
{
    return GlobalSettings(std::move(concepts), createRectangle(0, 0, 1000, 500), 2.0, 10.0);
}

// A part with slanted edges, so that a fresh conversion at another angle would round
// differently from a turned integer polygon.
InnerOuterPolygon slantedPart()
{
    InnerOuterPolygon part;
    part.outerPolygon = Polygon(Path{Segment(Point2d(0, 0), Point2d(97.3, 11.1)), Segment(Point2d(97.3, 11.1), Point2d(60.7, 83.9)),
                                     Segment(Point2d(60.7, 83.9), Point2d(3.1, 41.2)), Segment(Point2d(3.1, 41.2), Point2d(0, 0))});
    part.innerPolygons.push_back(oriented(createRectangle(30, 20, 55, 45), -1));
    return part;
}

TEST(Preprocessing, NormalisedRotations)
{
    struct Case
    {
        std::vector<double> given;
        std::vector<double> expected;
    } cases[] = {
        {{0.0, 0.005, 6.3}, {0.0, 0.01681469282041359}},
        {{-pi / 2}, {pi / 2}},
        {{3.0, 1.0, 1.004, 2.0}, {1.0, 2.0, 3.0}},
        {{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0}, {1.0}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        const std::vector<double> normalised = normalizeRotations(c.given);
        ASSERT_EQ(normalised.size(), c.expected.size());
        for (std::size_t i = 0; i < normalised.size(); ++i) {
            EXPECT_NEAR(normalised[i], c.expected[i], 1e-15);
        }
    }
    const std::vector<double> turns = quarterTurnEquivalents(0.3);
    ASSERT_EQ(turns.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(turns[k], 0.3 + k * pi / 2, 1e-12);
    }
}

TEST(Preprocessing, RightAnglesAreExactTurnsOfTheFirst)
{
    const GlobalSettings settings = settingsWith({AngleConcept::general, AngleConcept::rectilinear});
    const InnerOuterPolygon part = slantedPart();
    const PreprocessedData data = preprocessPart(part, api::defaultRotations(part), settings, {part, {}});
    ASSERT_EQ(data.variants.size(), 4u);
    const auto &first = *data.variants.front();
    ASSERT_FALSE(first.polygon.outer.empty());
    ASSERT_FALSE(first.simplifiedPolygon.isEmpty());
    ASSERT_NE(first.polygon90.outer.size(), 0u);
    for (std::size_t k = 1; k < 4; ++k) {
        const auto &variant = *data.variants[k];
        const double d = k * pi / 2;
        EXPECT_NEAR(variant.angle, d, 1e-12);
        EXPECT_EQ(variant.polygon, rotateIntegerPolygon(first.polygon, d));
        EXPECT_EQ(variant.simplifiedPolygon, rotateIntegerPolygon(first.simplifiedPolygon, d));
        EXPECT_EQ(variant.polygon90, rotateIntegerPolygon90(first.polygon90, d));
    }
    // The conversion at a right angle itself is not what the turn gives: only the first was
    // converted.
    EXPECT_NE(integerPartPolygon(oriented(part, 1), rotationPlacement(pi / 2), settings), data.variants[1]->polygon);
}

TEST(Preprocessing, OnlyWhatIsMissingIsMade)
{
    const InnerOuterPolygon part = slantedPart();
    const GlobalSettings general = settingsWith({AngleConcept::general});
    const PreprocessedData first = preprocessPart(part, {0.0}, general, {part, {}});
    ASSERT_EQ(first.variants.size(), 1u);
    EXPECT_EQ(first.variants.front()->polygon90.outer.size(), 0u);

    // An added rotation adds one record; the other is taken over as it is.
    const PreprocessedData added = preprocessPart(part, {0.0, pi / 4}, general, first);
    ASSERT_EQ(added.variants.size(), 2u);
    EXPECT_EQ(added.variants.front()->polygon, first.variants.front()->polygon);
    EXPECT_EQ(added.variants.front()->simplifiedPolygon, first.variants.front()->simplifiedPolygon);

    // An added concept completes the matching record in its place.
    const PreprocessedData both = preprocessPart(part, {0.0}, settingsWith({AngleConcept::general, AngleConcept::rectilinear}), added);
    ASSERT_EQ(both.variants.size(), 2u);
    EXPECT_NE(both.variants.front(), added.variants.front());
    EXPECT_NE(both.variants.front()->polygon90.outer.size(), 0u);
    EXPECT_EQ(both.variants.front()->simplifiedPolygon, added.variants.front()->simplifiedPolygon);
    EXPECT_EQ(both.variants.back(), added.variants.back()); // not asked for: untouched

    // Settings that differ only in the part limit, the boundary area or the genetic values
    // reuse the records.
    GlobalSettings other = general;
    other.boundary.partLimit = 99;
    other.boundary.area = 1;
    other.geneticAlgorithm.populationSize = 7;
    other.geneticAlgorithm.workerCount = 3;
    const PreprocessedData reused = preprocessPart(part, {0.0, pi / 4}, other, added);
    ASSERT_EQ(reused.variants.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(reused.variants[k]->polygon, added.variants[k]->polygon);
        EXPECT_EQ(reused.variants[k]->settings.boundary.partLimit, 10.0); // the record keeps its own settings
    }
    // Another nesting distance does not.
    GlobalSettings farther = general;
    farther.nestingDistance = 3.0;
    EXPECT_EQ(preprocessPart(part, {0.0}, farther, added).variants.size(), 3u);
}

// slantedPart on eighths, which sums with whole shifts below 2^40 keep exactly.
InnerOuterPolygon slantedPartOnEighths(double dx, double dy)
{
    const auto at = [&](double x, double y) { return Point2d(x + dx, y + dy); };
    InnerOuterPolygon part;
    part.outerPolygon = Polygon(Path{Segment(at(0, 0), at(97.375, 11.125)), Segment(at(97.375, 11.125), at(60.75, 83.875)),
                                     Segment(at(60.75, 83.875), at(3.125, 41.25)), Segment(at(3.125, 41.25), at(0, 0))});
    part.innerPolygons.push_back(oriented(createRectangle(30 + dx, 20 + dy, 55 + dx, 45 + dy), -1));
    return part;
}

vngeo::Point2d placed(const vngeo::CoordinateSystem<double, 2> &placement, const vngeo::Point2d &p)
{
    const auto &m = placement.unitaryMatrix;
    return {m(0, 0) * p.x() + m(0, 1) * p.y() + placement.origin.x(),
            m(1, 0) * p.x() + m(1, 1) * p.y() + placement.origin.y()};
}

TEST(Preprocessing, WhereThePartWasDrawnChangesOnlyThePlacements)
{
    // Far enough that the part's own coordinates on this grid (23 units a length) would
    // pass 2^31; turned by quarters (records made by turning) and at an oblique angle.
    const GlobalSettings settings = settingsWith({AngleConcept::general, AngleConcept::rectilinear});
    const double s = integerScaleFactor(settings);
    const std::vector<double> rotations{0.0, pi / 2, pi, 3 * pi / 2, 0.5};
    const InnerOuterPolygon home = slantedPartOnEighths(0, 0);
    const PreprocessedData near = preprocessPart(home, rotations, settings, {home, {}});
    ASSERT_EQ(near.variants.size(), rotations.size());
    for (const auto &[dx, dy] : {std::pair{4.8e7, 4.8e7}, std::pair{-9.9e7, 134217728.0}}) {
        const InnerOuterPolygon part = slantedPartOnEighths(dx, dy);
        const PreprocessedData far = preprocessPart(part, rotations, settings, {part, {}});
        ASSERT_EQ(far.variants.size(), near.variants.size());
        for (std::size_t k = 0; k < far.variants.size(); ++k) {
            const api::PreprocessedIopImpl &a = *near.variants[k];
            const api::PreprocessedIopImpl &b = *far.variants[k];
            EXPECT_EQ(b.polygon, a.polygon) << k;
            EXPECT_EQ(b.simplifiedPolygon, a.simplifiedPolygon) << k;
            EXPECT_EQ(b.polygon90, a.polygon90) << k;
            EXPECT_EQ(b.placement.unitaryMatrix, a.placement.unitaryMatrix) << k;
            // Each placement maps its part onto its polygon: every corner of the part lies
            // in the polygon's box on the grid, and the two parts land on the same points.
            const IntBox box = integerBoundingBox(b.polygon);
            for (const Segment &edge : part.outerPolygon.path) {
                const Point2d p = placed(b.placement, edge.from);
                const Point2d q = placed(a.placement, Point2d(edge.from.x() - dx, edge.from.y() - dy));
                EXPECT_NEAR(p.x(), q.x(), 1e-6) << k;
                EXPECT_NEAR(p.y(), q.y(), 1e-6) << k;
                EXPECT_GE(p.x() * s, box.min.x - 1e-3) << k;
                EXPECT_LE(p.x() * s, box.max.x + 1e-3) << k;
                EXPECT_GE(p.y() * s, box.min.y - 1e-3) << k;
                EXPECT_LE(p.y() * s, box.max.y + 1e-3) << k;
            }
        }
    }
}

TEST(Preprocessing, RecordsAndDefaults)
{
    const InnerOuterPolygon part = slantedPart();
    const GlobalSettings settings = settingsWith({AngleConcept::general});
    const api::PreprocessedIop record = api::preprocessIop(part, {-pi / 2, 7.0}, settings, {part, {}}, 2, 0.5, 5, 3);
    EXPECT_EQ(record.rotations, (std::vector<double>{-pi / 2, 7.0}));
    EXPECT_EQ(record.preprocessed.variants.size(), 2u);
    EXPECT_DOUBLE_EQ(record.netArea, part.area());
    EXPECT_EQ(record.minCount, 2);
    EXPECT_EQ(record.maxCount, 5);
    EXPECT_EQ(record.sourceIndex, 3);

    InnerOuterPolygon tall;
    tall.outerPolygon = oriented(createRectangle(0, 0, 10, 800), 1);
    EXPECT_TRUE(preprocessPart(tall, {0.0}, settings, {tall, {}}).variants.empty());
    EXPECT_EQ(preprocessPart(tall, {pi / 2}, settings, {tall, {}}).variants.size(), 1u);

    InnerOuterPolygon round;
    const Point2d start(10, 0);
    round.outerPolygon = Polygon(Path{Segment(start, start, Point2d(0, 0), Segment::Type::arcCcw)});
    EXPECT_EQ(api::defaultRotations(round), (std::vector<double>{0.0}));
    EXPECT_EQ(api::defaultRotations(part), (std::vector<double>{0.0, pi / 2, pi, 3 * pi / 2}));
}

} // namespace
