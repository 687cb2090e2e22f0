/*
 * Checks the helpers that turn script-side segments, layer ids and styles into the geometry and
 * scene types. Segments go through a table of single conversions and then a round trip in both
 * directions. Input that a segment or layer helper cannot accept gives an empty result, which the
 * tests check before they look at any value. The style helpers are checked once with nothing set
 * and once with chosen members.
 */
#include "scripting/bindinghelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using zorv::backend::ApiSegment;
using zorv::backend::SegmentContent;
using zorv::backend::SegmentType;
using Line = SegmentContent<SegmentType::line>;
using Arc = SegmentContent<SegmentType::arc>;
using vngeo::Point2d;
using vngeo::d2::Segment;

struct FromApiCase
{
    const char *name;
    ApiSegment input;
    // When false, the conversion must give no segment, and the members below are not compared.
    bool valid;
    Segment::Type type;
    Point2d center;
    // A line is expected to have -1 here.
    double radius;
    double length;
};

class FromApiSegment : public ::testing::TestWithParam<FromApiCase>
{
};

TEST_P(FromApiSegment, MakesCentreAndRadiusConsistent)
{
    const auto &c = GetParam();
    const auto segment = zorv::backend::fromApiSegment(c.input);
    ASSERT_EQ(segment.has_value(), c.valid);
    if (!segment) {
        return;
    }
    EXPECT_EQ(segment->type, c.type);
    EXPECT_NEAR(segment->center.x(), c.center.x(), 1e-12);
    EXPECT_NEAR(segment->center.y(), c.center.y(), 1e-12);
    EXPECT_NEAR(segment->radius, c.radius, 1e-12);
    EXPECT_NEAR(segment->length, c.length, 1e-12);
}

// The mean distance of the given centre (0.9, 1) from the ends (0, 0) and (2, 0): about (1.3454 +
// 1.4866) / 2 = 1.4160. With half the chord being 1, the corrected centre lies at x = 1, y =
// sqrt(r09² - 1), about 1.0025.
const double r09 = (std::hypot(0.9, 1.0) + std::hypot(1.1, 1.0)) / 2;

// Ends 5e-5 apart are refused for a line, as is an arc's end that close to its centre, yet an arc
// with equal ends is a full circle. In ChordIsADiameter the centre (0.5, 0) lies 0.5 and 1.5 from
// the ends; the mean, 1, is just half the chord, so the centre moves to the midpoint (1, 0) and
// the length is pi.
INSTANTIATE_TEST_SUITE_P(
    Segments, FromApiSegment,
    ::testing::Values(
        FromApiCase{"Line", Line{{0, 0}, {3, 4}}, true, Segment::Type::line, {0, 0}, -1, 5},
        FromApiCase{"DegenerateLine", Line{{1, 1}, {1, 1 + 5e-5}}, false, {}, {}, 0, 0},
        FromApiCase{"ArcEndAtItsCentre", Arc{{0, 0}, {2, 0}, {2, 5e-5}, true}, false, {}, {}, 0, 0},
        FromApiCase{"FullCircle", Arc{{1, 0}, {1, 0}, {0, 0}, true}, true, Segment::Type::arcCcw, {0, 0}, 1,
                    2 * std::numbers::pi},
        FromApiCase{"ChordIsADiameter", Arc{{0, 0}, {2, 0}, {0.5, 0}, true}, true, Segment::Type::arcCcw, {1, 0}, 1,
                    std::numbers::pi},
        FromApiCase{"ConsistentCentreKept", Arc{{0, 0}, {2, 0}, {1, 1}, true}, true, Segment::Type::arcCcw, {1, 1},
                    std::sqrt(2.0), std::sqrt(2.0) * std::numbers::pi / 2},
        FromApiCase{"CentreMovesOntoTheBisector", Arc{{0, 0}, {2, 0}, {0.9, 1}, true}, true, Segment::Type::arcCcw,
                    {1, std::sqrt(r09 * r09 - 1)}, r09, r09 * 2 * std::asin(1 / r09)}),
    [](const auto &info) { return info.param.name; });

TEST(ToApiSegment, RoundTripKeepsTheEndsAndRecomputesArcs)
{
    const Segment line({0, 0}, {3, 4});
    const auto back = zorv::backend::fromApiSegment(zorv::backend::toApiSegment(line));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->from, line.from);
    EXPECT_EQ(back->to, line.to);
    EXPECT_DOUBLE_EQ(back->length, 5);

    // Clockwise from (1, 0) to (0, 1) is the long way round, three quarters of the circle, so a
    // lost direction would change the length as well as the flag.
    const Segment arc({1, 0}, {0, 1}, {0, 0}, Segment::Type::arcCw);
    const auto api = zorv::backend::toApiSegment(arc);
    ASSERT_TRUE(std::holds_alternative<Arc>(api));
    EXPECT_FALSE(std::get<Arc>(api).ccw);
    const auto arcBack = zorv::backend::fromApiSegment(api);
    ASSERT_TRUE(arcBack);
    EXPECT_NEAR(arcBack->radius, arc.radius, 1e-12);
    EXPECT_NEAR(arcBack->length, arc.length, 1e-9);
}

} // namespace

namespace {

TEST(ResolveLayerDescriptors, EveryIdMustNameALayer)
{
    vngeo::d2::Layered layered;
    // An id is a position in this list: 1 means "Cut", and the 7 beside the name plays no part.
    // Order and repeated ids are kept.
    layered.layers = {{"Default", 0}, {"Cut", 7}};
    using Ids = std::vector<std::int32_t>;
    EXPECT_EQ(zorv::backend::resolveLayerDescriptors(Ids{1, 0, 1}, layered), (std::vector<std::uint32_t>{1, 0, 1}));
    // No ids is a valid request with an empty list as its answer, unlike the refusals below.
    EXPECT_EQ(zorv::backend::resolveLayerDescriptors(Ids{}, layered), std::vector<std::uint32_t>{});
    EXPECT_FALSE(zorv::backend::resolveLayerDescriptors(Ids{0, 2}, layered)) << "equal to the number of layers";
    EXPECT_FALSE(zorv::backend::resolveLayerDescriptors(Ids{-1}, layered));
}

} // namespace

namespace {

TEST(SceneStyleHelpers, FillStyleAndObjectData)
{
    using namespace vngeo::d2::scene;
    const Style defaults = zorv::backend::toSceneStyle({});
    EXPECT_EQ(defaults.strokeColor, Color::black);
    EXPECT_EQ(defaults.strokeStyle, StrokeStyle::continuous);
    EXPECT_EQ(defaults.strokeWidth, 1.0);
    EXPECT_EQ(defaults.fillColor, (vngeo::Vector<double, 4>{0.75, 0.75, 0.75, 1.0}));
    EXPECT_EQ(defaults.fontSize, 16.0);
    EXPECT_EQ(defaults.fontFamily, "sans-serif");
    EXPECT_EQ(zorv::backend::toSceneItemProperties({}), ObjectData{});

    zorv::backend::SceneStyle given;
    given.strokeWidth = 0.5;
    given.strokeColor = Color::red;
    given.fillColor = vngeo::Vector<double, 4>{1, 0, 0, 0.5};
    given.strokeStyle = StrokeStyle::dashed;
    given.zValue = 3;
    const Style style = zorv::backend::toSceneStyle(given);
    EXPECT_EQ(style.strokeColor, Color::red);
    EXPECT_EQ(style.strokeStyle, StrokeStyle::dashed);
    EXPECT_EQ(style.strokeWidth, 0.5);
    EXPECT_EQ(style.fillColor, (vngeo::Vector<double, 4>{1, 0, 0, 0.5}));
    // The same SceneStyle feeds both helpers: zValue comes out here, with the item data, while
    // colours and strokes went into the Style. Members that were not given keep their defaults.
    const ObjectData data = zorv::backend::toSceneItemProperties(given);
    EXPECT_EQ(data.zValue, 3);
    EXPECT_EQ(data.bendAngle, 0);
    EXPECT_TRUE(data.upperDieGroup.empty());
}

} // namespace
