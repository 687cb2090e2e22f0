// Scenes: drawing order, text and scene boxes, the operations that make new scenes, and
// the stored form.

#include "testshapes.hpp"

#include "vngeo/d2/scene.hpp"
#include "vngeo/d2/scenearchive.hpp"

#include <cereal/archives/json.hpp>
#include <cereal/archives/portable_binary.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vngeotest;
using vngeo::Box2d;
using vngeo::Vector2d;
using vngeo::d2::Group;
using vngeo::d2::InnerOuterPolygon;
using vngeo::d2::Scene;
using vngeo::d2::Text;
namespace scene = vngeo::d2::scene;

// Used as a zValue in the drawing order test and as a factor in the scaling test. NaN compares
// false with every number, itself included, so ordering and threshold checks need to cope with it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// With zValue 2 the object that carries this data is the last one drawn in sampleScene(). The
// other values are set so that a field lost on a copy or a load makes the comparisons with
// bendData() fail.
scene::ObjectData bendData()
{
    scene::ObjectData d;
    d.zValue = 2;
    d.bendAngle = -1.25;
    d.innerRadius = 3;
    d.upperDieGroup = "U30";
    d.lowerDieGroup = "V12";
    d.sharpDeduction = 0.5;
    return d;
}

// The font size of 10 enters the boxes of sampleScene(): at the scene's scale of 0.11 a text is
// 1.1 high and 0.825 wide per byte.
scene::Style redDashed()
{
    scene::Style s;
    s.strokeColor = scene::Color::red;
    s.strokeStyle = scene::StrokeStyle::dashed;
    s.strokeWidth = 0.25;
    s.fillColor = vngeo::Vector<double, 4>(0.1, 0.2, 0.3, 0.5);
    s.fontSize = 10;
    s.fontFamily = "serif";
    return s;
}

// Outer square from (0, 0) to (10, 10) with a hole from (3, 3) to (7, 7), so the area is 100 - 16
// = 84. The hole is reversed to run against the outer contour, and a later test relies on its
// negative signed area.
InnerOuterPolygon frame()
{
    InnerOuterPolygon r;
    r.outerPolygon = Polygon(square(0, 0, 10));
    r.innerPolygons.emplace_back(vngeo::d2::reversed(square(3, 3, 4)));
    return r;
}

// The elements stand in the order of the variant's alternatives, text 0 to polygon with holes 5.
// The round trip test compares each element's index() with its position, so a reordering here
// breaks it.
Group everyKind()
{
    Group g;
    g.elements = {Text{"g", Point2d(1, 1)},
                  Point2d(2, 2),
                  Segment(Point2d(0, 0), Point2d(1, 0)),
                  Path{Segment(Point2d(0, 1), Point2d(1, 1), Point2d(0.5, 1), ccw)},
                  Polygon(square(5, 5, 1)),
                  frame()};
    return g;
}

// One of each kind, with distinct styles and object data.
Scene sampleScene()
{
    scene::SceneData data;
    data.material = "1.4301";
    data.thickness = 2;
    data.identifier = "part-7";
    data.comment = "front";
    data.globalMaterial = "steel";
    Scene s(data);
    // The seven add calls hand out the numbers 0 to 6 in this order, while the zValues give
    // another drawing order: polygon with holes (-1), point, path and polygon (0), group (0.5),
    // text (1), segment (2). Operations that mix up the two orders therefore show up in visits().
    s.add(Text{"label", Point2d(1, 2), Vector2d(0, 1), Vector2d(-1, 0)}, redDashed(), atZ(1));
    s.add(Point2d(3, 4));
    s.add(Segment(Point2d(0, 0), Point2d(2, 0), Point2d(1, 0), cw), {}, bendData());
    s.add(Path{Segment(Point2d(0, 0), Point2d(1, 1)), Segment(Point2d(1, 1), Point2d(2, 0))});
    s.add(Polygon(square(-5, -5, 2)), redDashed());
    s.add(frame(), {}, atZ(-1));
    s.add(everyKind(), redDashed(), atZ(0.5));
    return s;
}

// The visit as (kind, sequence number) pairs.
struct Visit
{
    // Kinds count from 0 for text to 6 for group, as assigned in Recorder. On equal zValue and
    // number the lower kind is drawn first.
    int kind;
    std::int32_t number;
    bool operator==(const Visit &) const = default;
};

// GoogleTest prints the pairs of a failed comparison through this operator instead of dumping
// their bytes.
std::ostream &operator<<(std::ostream &os, const Visit &v)
{
    return os << "(" << v.kind << ", " << v.number << ")";
}

// Turns the drawing order into a plain list, so that two scenes can be compared by order and
// numbers without looking at geometry or styles.
std::vector<Visit> visits(const Scene &s)
{
    std::vector<Visit> order;
    struct Recorder
    {
        // A reference, so the const call operators can still append, and a copy of the recorder
        // would write to the same list.
        std::vector<Visit> &order;
        void operator()(const Scene::Object<Text> &o) const { order.push_back({0, o.sequenceNumber}); }
        void operator()(const Scene::Object<Point2d> &o) const { order.push_back({1, o.sequenceNumber}); }
        void operator()(const Scene::Object<Segment> &o) const { order.push_back({2, o.sequenceNumber}); }
        void operator()(const Scene::Object<Path> &o) const { order.push_back({3, o.sequenceNumber}); }
        void operator()(const Scene::Object<Polygon> &o) const { order.push_back({4, o.sequenceNumber}); }
        void operator()(const Scene::Object<InnerOuterPolygon> &o) const { order.push_back({5, o.sequenceNumber}); }
        void operator()(const Scene::Object<Group> &o) const { order.push_back({6, o.sequenceNumber}); }
    };
    s.visit(Recorder{order});
    return order;
}

// Compares both corners within the tolerance and reports the actual box on failure. Returning an
// AssertionResult keeps the failure at the line of the calling test.
testing::AssertionResult sameBox(const Box2d &actual, Point2d lower, Point2d upper, double tolerance = 1e-12)
{
    if (near(actual.lower, lower, tolerance) && near(actual.upper, upper, tolerance)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "box (" << actual.lower.x() << ", " << actual.lower.y() << ")-("
                                       << actual.upper.x() << ", " << actual.upper.y() << ")";
}

// ---- the scene ----------------------------------------------------------------------------

TEST(vngeoScene, EmptyScene)
{
    const Scene s;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(visits(s).empty());
    // The empty box is inverted, with lower at the largest and upper at the lowest double. Taking
    // minima and maxima with any real point then yields just that point, so no flag for "nothing
    // yet" is needed.
    EXPECT_EQ(s.boundingBox(), Box2d{});
    EXPECT_EQ(s.boundingBox().lower.x(), std::numeric_limits<double>::max());
    EXPECT_EQ(s.boundingBox().upper.y(), std::numeric_limits<double>::lowest());
    EXPECT_EQ(s.nextSequenceNumber, 0);
}

TEST(vngeoScene, AddingNumbersAcrossAllKinds)
{
    const Scene s = sampleScene();
    EXPECT_EQ(s.size(), 7u) << "the group counts once";
    // One counter serves all seven lists: the only text has number 0 and the only group number 6,
    // though both stand at index 0 of their own list.
    EXPECT_EQ(s.nextSequenceNumber, 7);
    EXPECT_EQ(s.texts[0].sequenceNumber, 0);
    EXPECT_EQ(s.groups[0].sequenceNumber, 6);
    EXPECT_EQ(s.segments[0].objectData, bendData());
    EXPECT_EQ(s.polygons[0].style, redDashed());
}

TEST(vngeoScene, ColourAndStrokeNames)
{
    // The 24 names cover the values 0 to 23, with bendLineDown as the last. A colour inserted
    // further up would shift the numbers checked here.
    EXPECT_EQ(vnenum::names<scene::Color>().size(), 24u);
    EXPECT_EQ(vnenum::toString(scene::Color::none), "none");
    EXPECT_EQ(static_cast<int>(vnenum::fromString<scene::Color>("sienna")), 15);
    EXPECT_EQ(static_cast<int>(vnenum::fromString<scene::Color>("closedContour")), 16);
    EXPECT_EQ(static_cast<int>(vnenum::fromString<scene::Color>("bendLineDown")), 23);
    EXPECT_EQ(vnenum::toString(scene::StrokeStyle::dashed), "dashed");
    const scene::Style defaults;
    EXPECT_EQ(defaults.strokeColor, scene::Color::black);
    EXPECT_EQ(defaults.fillColor, (vngeo::Vector<double, 4>(0.75, 0.75, 0.75, 1.0)));
    EXPECT_EQ(defaults.fontFamily, "sans-serif");
}

TEST(vngeoScene, DrawingOrder)
{
    // Objects are ordered by zValue, then by sequence number, then by kind. The list position does
    // not count.
    Scene s;
    s.add(Group{}, {}, atZ(0));                                  // 0
    s.add(Point2d(0, 0), {}, atZ(1));                            // 1
    s.add(Segment(Point2d(0, 0), Point2d(1, 0)), {}, atZ(-2));   // 2
    s.add(Text{"a"}, {}, atZ(0));                                // 3
    s.add(Segment(Point2d(0, 0), Point2d(0, 1)), {}, atZ(0));    // 4
    // The same kind and zValue, stored against the order of their numbers.
    s.paths.push_back({Path{}, {}, atZ(0), 9});
    s.paths.push_back({Path{}, {}, atZ(0), 8});
    // Same zValue and number in two kinds: the text first.
    s.texts.push_back({Text{"b"}, {}, atZ(5), 20});
    // Pushing into the lists directly leaves the counter alone: after five add calls it still
    // stands at 5, whatever numbers the pushed objects carry.
    s.segments.push_back({Segment(Point2d(0, 0), Point2d(2, 0)), {}, atZ(5), 20});
    // At zValue 0 the numbers decide across kinds: group 0, text 3, segment 4, then the paths 8
    // and 9 although 9 was stored first. The point with zValue 1 follows, and at zValue 5 the
    // shared number 20 leaves the decision to the kind.
    EXPECT_EQ(visits(s), (std::vector<Visit>{{2, 2}, {6, 0}, {0, 3}, {2, 4}, {3, 8}, {3, 9}, {1, 1}, {0, 20}, {2, 20}}));

    // Objects whose zValue is not a number are still visited once each.
    s.add(Point2d(1, 1), {}, atZ(nan));
    s.add(Text{"c"}, {}, atZ(nan));
    // The counter went on from 5, so the two NaN objects got 5 and 6 and this polygon gets 7,
    // which is the number expected at the front.
    s.add(Polygon(square(0, 0, 1)), {}, atZ(-std::numeric_limits<double>::infinity()));
    const auto order = visits(s);
    // Where the NaN objects end up is left open. Only the total of 12 visits and the first place
    // are fixed, because a plain less-than on NaN is no valid ordering for a sort.
    EXPECT_EQ(order.size(), s.size());
    EXPECT_EQ(order.front(), (Visit{4, 7})) << "minus infinity first";
}

TEST(vngeoScene, TextBoxes)
{
    const Text abc{"abc"};
    // The height is font size times scale, 16 * 0.11 = 1.76, and each byte is 0.75 of that wide: 3
    // * 1.32 = 3.96.
    EXPECT_TRUE(sameBox(vngeo::d2::textBoundingBox(abc, 16, 0.11), Point2d(0, 0), Point2d(3.96, 1.76), 1e-12));
    Scene s;
    s.add(abc);
    EXPECT_TRUE(sameBox(s.boundingBox(), Point2d(0, 0), Point2d(3.96, 1.76), 1e-12)) << "at the style's font size";

    // An empty text still takes up its height at its position, 3 + 1.76 = 4.76, so it does count
    // towards a scene's box.
    const Box2d empty = vngeo::d2::textBoundingBox(Text{"", Point2d(2, 3)}, 16, 0.11);
    EXPECT_TRUE(sameBox(empty, Point2d(2, 3), Point2d(2, 4.76), 1e-12)) << "no width";
    // Four bytes give 4 * 1.32 = 5.28, twice the 2.64 of "ab". The position is the origin, so the
    // upper x is the width itself.
    const double twoByteWidth = vngeo::d2::textBoundingBox(Text{"\xc3\xa4\xc3\xb6"}, 16, 0.11).upper.x();
    EXPECT_NEAR(twoByteWidth, 2 * vngeo::d2::textBoundingBox(Text{"ab"}, 16, 0.11).upper.x(), 1e-12)
        << "the width counts bytes";

    // Turned by a quarter: the baseline runs up, the text's height to the left.
    const Text turned{"ab", Point2d(1, 1), Vector2d(0, 1), Vector2d(-1, 0)};
    // Here the height is 10 * 0.1 = 1 and the width 2 * 0.75 = 1.5. The corners start at the
    // position, go along xAxis to (1, 2.5), then along yAxis to (0, 2.5), and end at (0, 1).
    const auto c = vngeo::d2::textCorners(turned, 10, 0.1);
    EXPECT_TRUE(near(c[0], Point2d(1, 1)));
    EXPECT_TRUE(near(c[1], Point2d(1, 2.5)));
    EXPECT_TRUE(near(c[2], Point2d(0, 2.5)));
    EXPECT_TRUE(near(c[3], Point2d(0, 1)));
    const Path sides = vngeo::d2::textBoxEdges(turned, 10, 0.1);
    ASSERT_EQ(sides.size(), 4u);
    // The edges join the corners in the same order. The modulo makes the last one run from corner
    // 3 back to corner 0, which closes the outline.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(sides[k].type, line);
        EXPECT_EQ(sides[k].from, c[k]);
        EXPECT_EQ(sides[k].to, c[(k + 1) % 4]);
    }
}

TEST(vngeoScene, SceneBoxes)
{
    Scene arc;
    // Both ends lie at y = 0, so a box made from the end points alone would be flat. The height of
    // 1 comes from the arc's topmost point (0, 1).
    arc.add(Segment(Point2d(1, 0), Point2d(-1, 0), Point2d(0, 0), ccw));
    EXPECT_TRUE(sameBox(arc.boundingBox(), Point2d(-1, 0), Point2d(1, 1), 1e-12)) << "the arc's top";

    Scene texts;
    Group labels;
    // At font size 100 a text is 11 high and 8.25 wide per byte. "ab" gives the width 16.5, and
    // "c", starting at y = 5, gives the top at 16.
    labels.elements = {Text{"ab", Point2d(0, 0)}, Text{"c", Point2d(0, 5)}};
    scene::Style large;
    large.fontSize = 100;
    texts.add(labels, large);
    EXPECT_TRUE(sameBox(texts.boundingBox(), Point2d(0, 0), Point2d(16.5, 16), 1e-12)) << "the group's font size";
    // The box follows a style edited in place, so it cannot be kept from the earlier call. Half
    // the size gives a width of 8.25 and a top at 5 + 5.5 = 10.5.
    texts.groups[0].style.fontSize = 50;
    EXPECT_TRUE(sameBox(texts.boundingBox(), Point2d(0, 0), Point2d(8.25, 10.5), 1e-12));

    Scene holes;
    holes.add(frame());
    holes.add(Group{});
    holes.add(Path{});
    EXPECT_EQ(holes.size(), 3u);
    EXPECT_TRUE(sameBox(holes.boundingBox(), Point2d(0, 0), Point2d(10, 10))) << "empty items add nothing";

    const Scene all = sampleScene();
    // The turned label reaches 0.75 * 1.1 * 5 up from (1, 2) and 1.1 to its left; the
    // polygon reaches down to (-5, -5).
    EXPECT_TRUE(sameBox(all.boundingBox(), Point2d(-5, -5), Point2d(10, 10)));
}

// ---- new scenes from old ones ---------------------------------------------------------------

TEST(vngeoScene, AppendRenumbersAndKeepsEverythingElse)
{
    Scene target(scene::SceneData{"target", 1, "", "", ""});
    target.add(Segment(Point2d(0, 0), Point2d(1, 0)), {}, atZ(1));
    // Raised above the number of objects, so the test can tell numbering from the counter apart
    // from numbering by size or by the highest number in use.
    target.nextSequenceNumber = 5;
    Scene other(scene::SceneData{"other", 2, "", "", ""});
    other.add(Segment(Point2d(5, 5), Point2d(6, 6), Point2d(5, 6), ccw), redDashed(), bendData()); // z 2, number 0
    other.add(Text{"t", Point2d(1, 1)}, {}, atZ(1));                                               // z 1, number 1
    const Scene before = other;

    target.append(other);
    EXPECT_EQ(target.sceneData.material, "target");
    // Two objects were appended from 5 on: the text with zValue 1 gets 5 and the segment with
    // zValue 2 gets 6, the reverse of their numbers in the other scene.
    EXPECT_EQ(target.nextSequenceNumber, 7);
    ASSERT_EQ(target.texts.size(), 1u);
    ASSERT_EQ(target.segments.size(), 2u);
    EXPECT_EQ(target.texts[0].sequenceNumber, 5) << "numbered in the other scene's drawing order";
    EXPECT_EQ(target.segments[1].sequenceNumber, 6);
    EXPECT_EQ(target.segments[1].objectData, bendData());
    EXPECT_EQ(target.segments[1].style, redDashed());
    EXPECT_TRUE(vngeo::d2::isEqual(target.segments[1].value, other.segments[0].value, 1e-12));
    EXPECT_EQ(target.texts[0].value, other.texts[0].value);
    // Segment 0 and text 5 share zValue 1. The number is compared before the kind, so the segment
    // stays first although texts have the lower kind.
    EXPECT_EQ(visits(target), (std::vector<Visit>{{2, 0}, {0, 5}, {2, 6}})) << "after the object of the same zValue";
    EXPECT_EQ(visits(other), visits(before)) << "the other scene is not changed";
    EXPECT_EQ(other.nextSequenceNumber, 2);

    const Scene copy = target;
    // Appending nothing must neither use up numbers nor disturb the order.
    target.append(Scene{});
    EXPECT_EQ(target.nextSequenceNumber, copy.nextSequenceNumber);
    EXPECT_EQ(visits(target), visits(copy));
}

TEST(vngeoScene, AppendingASceneToItself)
{
    Scene s = sampleScene();
    // Source and target are the same object, so append must not walk lists that grow under it or
    // keep references into them, as a growing vector moves its elements. Seven objects have to
    // become exactly 14, with the group's six elements intact in the copy.
    s.append(s);
    EXPECT_EQ(s.size(), 14u);
    EXPECT_EQ(s.nextSequenceNumber, 14);
    EXPECT_EQ(s.groups[1].value.elements.size(), 6u);
}

TEST(vngeoScene, TranslatedMovesGeometryOnly)
{
    const Scene source = sampleScene();
    // Even a move by nothing builds a new scene. The objects keep their numbers but the counter
    // starts at 0, so in a result it tells nothing about the numbers already in use.
    const Scene same = vngeo::d2::translated(source, 0, 0);
    EXPECT_EQ(same.nextSequenceNumber, 0);
    EXPECT_EQ(visits(same), visits(source));
    EXPECT_EQ(same.sceneData, source.sceneData);

    const Scene moved = vngeo::d2::translated(source, 3, -4);
    EXPECT_EQ(visits(moved), visits(source));
    const Text &label = moved.texts[0].value;
    EXPECT_EQ(label.position, Point2d(4, -2));
    // Axes are directions, so the offset applies to the position only: (1, 2) becomes (4, -2).
    EXPECT_EQ(label.xAxis, Vector2d(0, 1)) << "axes stay";
    EXPECT_EQ(moved.texts[0].style, redDashed());
    EXPECT_EQ(moved.segments[0].objectData, bendData());
    EXPECT_TRUE(near(moved.segments[0].value.center, Point2d(4, -4)));
    EXPECT_TRUE(sameBox(moved.polygons[0].value.boundingBox(), Point2d(-2, -9), Point2d(0, -7)));
    // Holes move along with the outer contour: (3, 3)-(7, 7) shifted by (3, -4) is (6, -1)-(10,
    // 3).
    EXPECT_TRUE(sameBox(moved.innerOuterPolygons[0].value.innerPolygons[0].boundingBox(), Point2d(6, -1),
                        Point2d(10, 3)));
    // A group hands the offset on to each of its elements and keeps their order, which is why they
    // can be fetched by alternative here.
    const auto &elements = moved.groups[0].value.elements;
    ASSERT_EQ(elements.size(), 6u);
    EXPECT_EQ(std::get<Text>(elements[0]).position, Point2d(4, -3));
    EXPECT_EQ(std::get<Point2d>(elements[1]), Point2d(5, -2));
    EXPECT_EQ(std::get<Segment>(elements[2]).to, Point2d(4, -4));
    EXPECT_TRUE(near(std::get<Path>(elements[3]).front().center, Point2d(3.5, -3)));
    EXPECT_TRUE(sameBox(std::get<Polygon>(elements[4]).boundingBox(), Point2d(8, 1), Point2d(9, 2)));
    EXPECT_TRUE(
        sameBox(std::get<InnerOuterPolygon>(elements[5]).outerPolygon.boundingBox(), Point2d(3, -4), Point2d(13, 6)));
}

TEST(vngeoScene, ScaledByTwoAndByOne)
{
    Scene source = sampleScene();
    // The zero yAxis marks which route scaled() took: the plain copy keeps it, real scaling
    // replaces it.
    source.add(Text{"z", Point2d(1, 1), Vector2d(1, 0), Vector2d(0, 0)});
    const auto copy = vngeo::d2::scaled(source, 1);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->nextSequenceNumber, source.nextSequenceNumber) << "a plain copy";
    EXPECT_EQ(copy->texts[1].value.yAxis, Vector2d(0, 0));
    // A NaN factor gives a value, not a failure, and the kept counter shows the same result as for
    // factor 1.
    ASSERT_TRUE(vngeo::d2::scaled(source, nan).has_value());
    EXPECT_EQ(vngeo::d2::scaled(source, nan)->nextSequenceNumber, source.nextSequenceNumber);

    const auto doubled = vngeo::d2::scaled(source, 2);
    ASSERT_TRUE(doubled.has_value());
    // As with translated(), the counter restarts while the objects keep their numbers.
    EXPECT_EQ(doubled->nextSequenceNumber, 0);
    EXPECT_EQ(visits(*doubled), visits(source));
    // The lists hold the objects in drawing order: the new text (zValue 0) first.
    const auto &label = doubled->texts[1];
    ASSERT_EQ(label.value.text, "label");
    EXPECT_EQ(label.value.position, Point2d(2, 4));
    EXPECT_EQ(label.value.xAxis, Vector2d(0, 1)) << "axes are not multiplied";
    EXPECT_EQ(label.style, redDashed()) << "font size and stroke width stay";
    // For the xAxis (1, 0) the left normal is (0, 1).
    EXPECT_EQ(doubled->texts[0].value.yAxis, Vector2d(0, 1)) << "a zero up axis becomes the left normal";
    EXPECT_EQ(doubled->points[0].value, Point2d(6, 8));
    EXPECT_NEAR(doubled->segments[0].value.radius, 2, 1e-12);
    EXPECT_EQ(doubled->segments[0].value.type, cw);
    // Areas grow with the square of the factor, so 84 becomes 336, hole included.
    EXPECT_NEAR(doubled->innerOuterPolygons[0].value.area(), 4 * frame().area(), 1e-9);
    EXPECT_EQ(doubled->segments[0].objectData, bendData());
    EXPECT_EQ(std::get<Point2d>(doubled->groups[0].value.elements[1]), Point2d(4, 4));
}

TEST(vngeoScene, ScalingFailsWhenSomeItemCollapses)
{
    // The scene holds segments, and at factor 0 their ends fall together. Points and texts have no
    // length to lose, so a scene of only those scales to the origin.
    EXPECT_FALSE(vngeo::d2::scaled(sampleScene(), 0).has_value());
    Scene dots;
    dots.add(Point2d(3, 4));
    dots.add(Text{"x", Point2d(-1, 2)});
    const auto origin = vngeo::d2::scaled(dots, 0);
    ASSERT_TRUE(origin.has_value());
    EXPECT_EQ(origin->points[0].value, Point2d(0, 0));
    EXPECT_EQ(origin->texts[0].value.position, Point2d(0, 0));

    // One short segment in a group spoils the whole scene.
    Scene s;
    s.add(Polygon(square(0, 0, 10)));
    Group g;
    // The short segment is 0.0005 long after scaling by 0.5 and still valid, but only 0.00005
    // after 0.05. The square still has sides of 0.5 then, so the failure comes from the group's
    // element alone.
    g.elements = {Segment(Point2d(0, 0), Point2d(1, 0)), Segment(Point2d(0, 0), Point2d(0.001, 0))};
    s.add(g);
    EXPECT_TRUE(vngeo::d2::scaled(s, 0.5).has_value());
    EXPECT_FALSE(vngeo::d2::scaled(s, 0.05).has_value());
    // The overload for a bare group fails in the same way.
    EXPECT_FALSE(vngeo::d2::scaled(g, 0.05).has_value());
}

TEST(vngeoInnerOuterPolygonTransforms, KeepHolesAndFailTogether)
{
    const InnerOuterPolygon r = frame();
    const auto same = vngeo::d2::translated(r, 0, 0);
    EXPECT_TRUE(vngeo::d2::isEqual(same, r, 1e-12));
    EXPECT_TRUE(vngeo::d2::isEqual(vngeo::d2::rotated(r, 0), r, 1e-12));
    // A quarter turn maps (x, y) to (-y, x), so the hole at (3, 3)-(7, 7) lands on (-7, 3)-(-3,
    // 7).
    const auto turned = vngeo::d2::rotated(r, std::numbers::pi / 2);
    EXPECT_TRUE(sameBox(turned.outerPolygon.boundingBox(), Point2d(-10, 0), Point2d(0, 10), 1e-12));
    EXPECT_TRUE(sameBox(turned.innerPolygons[0].boundingBox(), Point2d(-7, 3), Point2d(-3, 7), 1e-12));
    EXPECT_LT(turned.innerPolygons[0].signedArea(), 0) << "orientation kept";

    InnerOuterPolygon plain;
    plain.outerPolygon = Polygon(square(0, 0, 1));
    EXPECT_TRUE(vngeo::d2::translated(plain, 1, 1).innerPolygons.empty());
    EXPECT_TRUE(vngeo::d2::scaled(plain, 3)->innerPolygons.empty());

    InnerOuterPolygon speck = frame();
    // At 0.05 the outer sides are 0.5 and those of the first hole 0.2, but the speck's shrink to
    // 0.00005. Failing as a whole prevents a result that silently lacks a hole.
    speck.innerPolygons.emplace_back(square(8, 8, 0.001));
    EXPECT_TRUE(vngeo::d2::scaled(speck, 2).has_value());
    EXPECT_FALSE(vngeo::d2::scaled(speck, 0.05).has_value()) << "the speck collapses though the rest scales";
}

// ---- stored form ---------------------------------------------------------------------------------

std::string portableBytes(const Scene &s)
{
    // The inner scope ends the archive before the string is read, since cereal promises complete
    // output only once the archive is destroyed.
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        archive(s);
    }
    return out.str();
}

// Loads into the caller's scene instead of returning a new one, so a test can see what is replaced
// and what stays. Exceptions from cereal pass through.
void loadPortable(const std::string &bytes, Scene &s)
{
    std::istringstream in(bytes);
    cereal::PortableBinaryInputArchive archive(in);
    archive(s);
}

// Copies the bytes because the offset need not be aligned for a double. Nothing checks the range:
// offset + 8 must not exceed the size, so the callers assert the size first or rely on a known
// layout.
double doubleAt(const std::string &bytes, std::size_t offset)
{
    double v = 0;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

TEST(vngeoSceneArchive, ByteLayout)
{
    const std::string empty = portableBytes(Scene{});
    // The flag and the scene data take 45 bytes, and seven list counts of 8 bytes bring the sum to
    // 101.
    ASSERT_EQ(empty.size(), 101u);
    EXPECT_EQ(empty[0], 1) << "little-endian flag";
    EXPECT_EQ(empty.substr(1), std::string(100, '\0'));

    Scene onePoint;
    onePoint.add(Point2d(1.5, -2));
    const std::string point = portableBytes(onePoint);
    ASSERT_EQ(point.size(), 263u);
    // The offset is 45 for flag and scene data, 16 for the counts of texts and points, and 8 for
    // two class versions of 4 bytes: 69. The y value follows 8 bytes later.
    EXPECT_EQ(doubleAt(point, 69), 1.5) << "after the counts and the two class versions";
    EXPECT_EQ(doubleAt(point, 77), -2);

    // Class versions are written before the first object of a type only.
    Scene one;
    one.add(Segment(Point2d(0, 0), Point2d(1, 0)));
    Scene two = one;
    two.add(Segment(Point2d(0, 0), Point2d(0, 1)));
    // The subtraction cancels the header and the first segment, leaving the plain cost of a
    // further one. Versions written again would make it larger.
    EXPECT_EQ(portableBytes(two).size() - portableBytes(one).size(), 194u);

    // A text's frame: origin, then the axes as matrix columns.
    Scene label;
    label.add(Text{"", Point2d(0, 0)});
    const std::string text = portableBytes(label);
    // The sum is 97. The text is empty so that only its length, and no characters, comes before
    // the matrix.
    const std::size_t matrix = 45 + 8 + 4 + 4 + 8 + 4 + 4 + 16 + 4;
    // The default axes (1, 0) and (0, 1) give the four doubles 1, 0, 0, 1.
    EXPECT_EQ(doubleAt(text, matrix), 1);
    EXPECT_EQ(doubleAt(text, matrix + 8), 0);
    EXPECT_EQ(doubleAt(text, matrix + 16), 0);
    EXPECT_EQ(doubleAt(text, matrix + 24), 1);
}

TEST(vngeoSceneArchive, RoundTripKeepsObjectsAndLeavesTheCounter)
{
    const Scene source = sampleScene();
    Scene loaded;
    // Three points bring the counter to 3, different from both the source's 7 and a fresh 0, so
    // the check below shows that loading leaves it untouched.
    loaded.add(Point2d(9, 9));
    loaded.add(Point2d(8, 8));
    loaded.add(Point2d(7, 7));
    loadPortable(portableBytes(source), loaded);
    EXPECT_EQ(loaded.nextSequenceNumber, 3) << "the counter is not stored";
    EXPECT_EQ(loaded.sceneData, source.sceneData);
    EXPECT_EQ(visits(loaded), visits(source));
    EXPECT_EQ(loaded.points.size(), 1u) << "the lists are replaced";
    EXPECT_EQ(loaded.texts[0].value, source.texts[0].value) << "axes included";
    EXPECT_EQ(loaded.texts[0].style, redDashed());
    EXPECT_EQ(loaded.segments[0].objectData, bendData());
    EXPECT_TRUE(vngeo::d2::isEqual(loaded.innerOuterPolygons[0].value, frame(), 1e-12));
    const auto &elements = loaded.groups[0].value.elements;
    ASSERT_EQ(elements.size(), 6u);
    for (std::size_t k = 0; k < elements.size(); ++k) {
        EXPECT_EQ(elements[k].index(), k);
    }
    EXPECT_TRUE(vngeo::d2::isEqual(std::get<Polygon>(elements[4]), Polygon(square(5, 5, 1)), 1e-12));
    EXPECT_EQ(loaded.boundingBox(), source.boundingBox());

    std::ostringstream json;
    {
        // The archive's destructor writes the closing brace, so the string is a complete JSON
        // document only after this scope.
        cereal::JSONOutputArchive archive(json);
        archive(cereal::make_nvp("scene", source));
    }
    EXPECT_NE(json.str().find("\"innerOuterPolygons\""), std::string::npos);
    Scene fromJson;
    {
        std::istringstream in(json.str());
        cereal::JSONInputArchive archive(in);
        // The name has to match the one used for writing, because cereal looks up JSON values by
        // name.
        archive(cereal::make_nvp("scene", fromJson));
    }
    EXPECT_EQ(visits(fromJson), visits(source));
}

TEST(vngeoSceneArchive, UnknownGroupElementFails)
{
    Scene s;
    Group g;
    g.elements = {Point2d(1, 1)};
    s.add(g);
    std::string bytes = portableBytes(s);
    // Scene data, six empty lists, the group count, the object's class version and the
    // element count precede the element's alternative number.
    const std::size_t index = 45 + 48 + 8 + 4 + 8;
    // Confirms that the offset, 113, still meets the alternative number (a point is alternative
    // 1). A changed layout then stops the test here instead of altering some other byte.
    ASSERT_EQ(bytes[index], 1);
    // The alternatives run from 0 to 5, so 6 is the first number past the end.
    bytes[index] = 6;
    Scene loaded;
    // Caught by hand so that the message can be compared too. The wording belongs to cereal, and a
    // release that changes it fails this test.
    try {
        loadPortable(bytes, loaded);
        FAIL() << "alternative 6 does not exist";
    } catch (const cereal::Exception &e) {
        EXPECT_STREQ(e.what(), "Invalid 'index' selector when deserializing std::variant");
    }
}

} // namespace
