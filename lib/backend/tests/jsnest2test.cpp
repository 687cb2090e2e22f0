// zorv.cam.nest2 on representations built here: layouts with parts and holes, the checks
// and their empty values, the exact contour lookup, the net area with its cap, the drawing
// into a scene, damaged stored layouts, and nestings started with and without threads.

#include "scriptobjectharness.hpp"

#include "scriptconversionimpl.hpp"
#include "scripting/jsnest2.hpp"
#include "scripting/jsnest3.hpp"

#include "zorvbase/cam/twodimrep.hpp"
#include "vngeo/d2/archive.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/scene.hpp"
#include "zorvbase/graph/nestorinput.hpp"

#include <QJsonDocument>
#include <QMetaMethod>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using scripttest::conversionError;
using scripttest::js;
using zorv::cam::NestingResult;
using zorv::cam::TwoDimRepresentation;
using RepresentationPtr = std::shared_ptr<const TwoDimRepresentation>;
using ScenePtr = std::shared_ptr<const vngeo::d2::Scene>;

// Bound of the empty box: its lower corner holds this value and its upper corner the negative one,
// so lower lies above upper.
constexpr double most = std::numeric_limits<double>::max();


// Wraps the value in a list because a JSON document takes only a list or an object at its top.
// Every expected text therefore has an extra pair of brackets: 0 reads "[0]", an empty list "[[]]"
// and an invalid value "[null]".
std::string json(const QVariant &value)
{
    return QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact).toStdString();
}

// Builds a square with its lower left corner at (x, y) and, if holeSide is above 0, a centred
// square hole. square(0, 0, 100, 60) has its hole from 20 to 80 on both axes, since (100 - 60) / 2
// = 20.
vngeo::d2::InnerOuterPolygon square(double x, double y, double side, double holeSide = 0)
{
    vngeo::d2::InnerOuterPolygon iop;
    iop.outerPolygon = vngeo::d2::createRectangle(x, y, x + side, y + side);
    if (holeSide > 0) {
        const double m = x + (side - holeSide) / 2;
        const double n = y + (side - holeSide) / 2;
        // The hole's path is reversed so that it runs against the direction of the outer contour.
        iop.innerPolygons.push_back(
            vngeo::d2::Polygon(vngeo::d2::reversed(vngeo::d2::createRectangle(m, n, m + holeSide, n + holeSide).path)));
    }
    return iop;
}

// Placement of a part: its origin moves to (x, y), after a quarter turn if asked for.
vngeo::CoordinateSystem<double, 2> at(double x, double y, bool turned = false)
{
    vngeo::CoordinateSystem<double, 2> cs;
    cs.origin = {x, y};
    if (turned) {
        // The entries are stored column by column, so a point (x, y) goes to (-y, x), a
        // counter-clockwise turn. With the origin at (200, 0) the corner (100, 0) lands on (200,
        // 100) and (0, 100) on (100, 0), which is why a turned part is placed at its right edge.
        cs.unitaryMatrix = {{0, 1, -1, 0}};
    }
    return cs;
}

// Three layouts on a 300 x 200 sheet and two parts, a 100 x 100 frame with a 60 x 60 hole
// and a 50 x 50 square: (0) the frame at the corner, three sheets; (1) nothing placed; (2)
// the frame turned by 90 degrees and the square inside its hole, twice.
std::shared_ptr<TwoDimRepresentation> layouts()
{
    auto representation = std::make_shared<TwoDimRepresentation>();
    NestingResult &result = representation->nestingResult;
    // The position in this list is the part descriptor that the placements below refer to.
    result.parts = {{square(0, 0, 100, 60), 0}, {square(0, 0, 50), 1}};
    result.boundaries = {{vngeo::d2::createRectangle(0, 0, 300, 200)}};
    // Each layout holds the index of its sheet, its placements as part index and position, and its
    // multiplicity. In layout 2 the hole of the turned frame spans 120 to 180 by 20 to 80, and the
    // square at (125, 25) ends at (175, 75), so 5 units stay free on each side. Many numbers in
    // the tests below follow from these values.
    result.nestings = {{0, {{0, at(0, 0)}}, 3}, {0, {}, 1}, {0, {{0, at(200, 0, true)}, {1, at(125, 25)}}, 2}};
    return representation;
}

// Representation that has contours but no layouts. The calls that read layouts refuse it, and the
// lookup by representation takes it as a part only if it holds exactly one contour.
std::shared_ptr<TwoDimRepresentation> partRepresentation(std::vector<vngeo::d2::InnerOuterPolygon> contours)
{
    auto representation = std::make_shared<TwoDimRepresentation>();
    representation->innerOuterPolygons = std::move(contours);
    return representation;
}

// Representations and scenes go to the object as handles, while contours are passed as plain
// values. takeErrors() returns the errors raised since its last call and clears them, so each test
// can check its own calls alone.
class Nest2 : public ::testing::Test, public scripttest::ScriptObjectHarness<zorv::backend::JsNest2>
{
protected:
    ScenePtr scene(const QVariant &value) { return resolved<vngeo::d2::Scene>(value); }
    // A contour converts into plain data, so the const referencer suffices and no handle has to be
    // registered.
    QVariant iop(const vngeo::d2::InnerOuterPolygon &contour) { return zorv::backend::toQVariant(none, contour); }
    zorv::backend::detail::ConstReferencer none;
};

TEST_F(Nest2, ReadersOfLayouts)
{
    const QVariant rep = handle(layouts());
    auto &n = object;
    // The inner list holds the descriptors 0, 1 and 2; the layout without parts has one too.
    EXPECT_EQ(json(n.nestingDescriptors(rep)), "[[0,1,2]]");
    EXPECT_EQ(json(n.partDescriptors(rep)), "[[0,1]]");
    EXPECT_EQ(n.nestingMultiplicity(rep, 0).toInt(), 3);
    EXPECT_EQ(n.nestingMultiplicity(rep, 2).toInt(), 2);

    // The class versions stand on the first record of each type only.
    EXPECT_EQ(json(n.nesting(rep, 2)),
              R"([[{"descriptor":0,"serialization_version":0,"transformation":{"origin":{"entries":[200,0],)"
              R"("serialization_version":0},"serialization_version":1,"unitaryMatrix":{"entries":[0,1,-1,0],)"
              R"("serialization_version":0}}},{"descriptor":1,"transformation":{"origin":{"entries":[125,25]},)"
              R"("unitaryMatrix":{"entries":[1,0,0,1]}}}]])");
    EXPECT_EQ(json(n.nesting(rep, 1)), "[[]]");

    // The box ends at the placed parts, not at the sheet; a layout without parts has the
    // empty box.
    EXPECT_EQ(json(n.nestingBoundingBox(rep, 0)), R"([{"lower":{"entries":[0,0]},"upper":{"entries":[100,100]}}])");
    // The turned frame covers x from 200 - 100 to 200 and y from 0 to 100. The square lies inside
    // it and does not widen the box.
    EXPECT_EQ(json(n.nestingBoundingBox(rep, 2)), R"([{"lower":{"entries":[100,0]},"upper":{"entries":[200,100]}}])");
    // The corners are read one by one and compared as numbers, which avoids depending on how JSON
    // prints the largest double.
    const QVariantMap empty = n.nestingBoundingBox(rep, 1).toMap();
    EXPECT_EQ(empty["lower"].toMap()["entries"].toList().value(0).toDouble(), most);
    EXPECT_EQ(empty["upper"].toMap()["entries"].toList().value(1).toDouble(), -most);

    // Layout 2 refers to sheet 0, a rectangle, so the path has four edges.
    const QVariantList boundary = n.nestingTargetBoundary(rep, 2).toMap()["path"].toList();
    EXPECT_EQ(boundary.size(), 4);
    // The part comes back as it was stored, at its own origin and not at its place in a layout.
    EXPECT_EQ(json(n.partIop(rep, 1)), json(iop(square(0, 0, 50))));
    EXPECT_EQ(takeErrors(), "");
}

// Threshold and result are areas. The multiplicity does not enter: layout 0 stands for three
// sheets but gives the 6400 of one.
TEST_F(Nest2, NetAreaOfAPlacedLayout)
{
    const QVariant rep = handle(layouts());
    struct Case
    {
        int layout;
        double threshold;
        double area;
    };
    // The frame is 10000 less its 3600 hole. A hole below the threshold counts as material,
    // and then the square inside it would count twice: the box of the parts caps the sum.
    for (const Case &c : {Case{0, 0, 6400}, Case{0, 3600, 6400}, Case{0, 5000, 10000}, Case{2, 0, 8900},
                          Case{2, 5000, 10000}, Case{2, 1e8, 10000}, Case{1, 0, 0}, Case{1, 50, 0}}) {
        // Layout 2 at threshold 0 gives 6400 + 2500 = 8900. At 5000 the hole counts as material,
        // and 10000 + 2500 = 12500 is cut to the 100 x 100 box, 10000. The comparison is strict:
        // at 3600 the hole of exactly 3600 is still taken off. The layout without parts gives 0,
        // although its box has inverted bounds.
        EXPECT_DOUBLE_EQ(object.netVolumeNestedParts(rep, c.layout, c.threshold).toDouble(), c.area)
            << c.layout << " at " << c.threshold;
    }
    EXPECT_EQ(takeErrors(), "");
    // A threshold is an area that a hole can have: none is below 0 or above every sheet.
    for (const double threshold : {-1.0, 1e8 * 1.0000001, 2147483648.0, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(object.netVolumeNestedParts(rep, 2, threshold).toDouble(), 0.0) << threshold;
        // Searching backwards from position 0 matches only at the start, so this compares the
        // prefix and leaves out how the refused number is printed.
        EXPECT_EQ(takeErrors().rfind("cam.nest2.netVolumeNestedParts(): innerContourAreaThreshold must be a finite "
                                     "number of at least 0 and at most 100000000, not ", 0),
                  0u)
            << threshold;
    }
}

// Two kinds of failure are told apart. A check inside the call raises an error with "Impl" in its
// name and returns an empty value of the usual type, so a script can go on reading it. An argument
// that cannot be converted gives an invalid value, seen here as "[null]".
TEST_F(Nest2, ChecksRaiseTheirErrorAndGiveTheEmptyValue)
{
    const QVariant rep = handle(layouts());
    const QVariant part = handle(partRepresentation({square(0, 0, 50)}));
    // The type is the right one, but the reference -1 stands for no object, so the conversion of
    // the argument has to fail and not the check inside the call.
    const QVariant null =
        js(R"({"_type": "St10shared_ptrIKN4zorv3cam20TwoDimRepresentationEE", "_referenceId": -1})");
    const std::string repType = "std::shared_ptr<zorv::cam::TwoDimRepresentation const>";
    // A valid handle to an object of another type must be refused just like a null one.
    const QVariant sceneHandle = handle(std::make_shared<const vngeo::d2::Scene>());
    auto &n = object;
    // The call is stored as a function and runs only in the loop, so that its error can be matched
    // to its case.
    struct Case
    {
        const char *what;
        std::function<QVariant()> call;
        std::string value;
        std::string error;
    };
    const std::string invalid = "(): TwoDimRepresentation invalid";
    const std::string outOfBounds = "(): nestingDescriptor out of bounds";
    // The valid descriptors are 0 to 2 for layouts and 0 to 1 for parts, so the cases take the
    // first value on either side of a range. The lambdas hold the local variables by reference and
    // must not outlive this test.
    const std::vector<Case> cases{
        {"descriptors of a part", [&] { return n.nestingDescriptors(part); }, "[[]]",
         "cam.nest2.nestingDescriptorsImpl" + invalid},
        {"part descriptors of a part", [&] { return n.partDescriptors(part); }, "[[]]",
         "cam.nest2.partDescriptorsImpl" + invalid},
        {"multiplicity of a part", [&] { return n.nestingMultiplicity(part, 0); }, "[0]",
         "cam.nest2.nestingMultiplicityImpl" + invalid},
        {"lookup in a part", [&] { return n.partDescriptorFromIop(part, iop(square(0, 0, 50))); }, "[0]",
         "cam.nest2.partDescriptorFromIopImpl" + invalid},
        {"part as the nesting", [&] { return n.partDescriptorFromTwoDimRep(part, part); }, "[0]",
         "cam.nest2.partDescriptorFromTwoDimRepImpl" + invalid},
        {"nesting as the part", [&] { return n.partDescriptorFromTwoDimRep(rep, rep); }, "[0]",
         "cam.nest2.partDescriptorFromTwoDimRepImpl(): partTwoDimRep invalid"},
        {"part of two contours", [&] {
             // A part must have one contour. Neither of the two is looked up, even though the
             // first equals part 1.
             return n.partDescriptorFromTwoDimRep(rep, handle(partRepresentation({square(0, 0, 50), square(60, 0, 5)})));
         }, "[0]", "cam.nest2.partDescriptorFromTwoDimRepImpl(): partTwoDimRep invalid"},
        {"layout -1", [&] { return n.nesting(rep, -1); }, "[[]]", "cam.nest2.nestingImpl" + outOfBounds},
        {"layout 3", [&] { return n.nestingMultiplicity(rep, 3); }, "[0]",
         "cam.nest2.nestingMultiplicityImpl" + outOfBounds},
        {"box of layout 3", [&] { return n.nestingBoundingBox(rep, 3); },
         json(n.nestingBoundingBox(rep, 1)), "cam.nest2.nestingBoundingBoxImpl" + outOfBounds},
        {"boundary of layout -1", [&] { return n.nestingTargetBoundary(rep, -1); }, R"([{"path":[]}])",
         "cam.nest2.nestingTargetBoundaryImpl" + outOfBounds},
        {"area of layout -1", [&] { return n.netVolumeNestedParts(rep, -1, 0); }, "[0]",
         "cam.nest2.netVolumeNestedPartsImpl" + outOfBounds},
        {"part -1", [&] { return n.partIop(rep, -1); }, R"([{"innerPolygons":[],"outerPolygon":{"path":[]}}])",
         "cam.nest2.partIopImpl(): part descriptor out of bounds"},
        {"part 2", [&] { return n.partIop(rep, 2); }, R"([{"innerPolygons":[],"outerPolygon":{"path":[]}}])",
         "cam.nest2.partIopImpl(): part descriptor out of bounds"},
        {"null handle", [&] { return n.nestingDescriptors(null); }, "[null]", conversionError(repType, "nestingDescriptors")},
        {"scene handle", [&] { return n.nestingMultiplicity(sceneHandle, 0); }, "[null]",
         conversionError(repType, "nestingMultiplicity")},
        {"descriptor no number", [&] { return n.nesting(rep, js(R"({})")); }, "[null]", conversionError("int", "nesting")},
        // From the last argument to the first: the descriptor is named, not the representation.
        {"both bad", [&] { return n.partIop(5, js("[]")); }, "[null]", conversionError("int", "partIop")},
    };
    // Drops anything raised while the table was built, so the first case starts with no errors.
    takeErrors();
    for (const Case &c : cases) {
        // The call must come before takeErrors(), which then holds only the error of this case.
        const QVariant value = c.call();
        EXPECT_EQ(json(value), c.value) << c.what;
        EXPECT_EQ(takeErrors(), c.error) << c.what;
    }
}

// The lookup compares contours point by point in their stored order and has no tolerance. A
// contour that is not found is no error: the result is an invalid value, and the error list stays
// empty.
TEST_F(Nest2, ContoursAreFoundByExactEquality)
{
    auto representation = layouts();
    const vngeo::d2::InnerOuterPolygon frame = square(0, 0, 100, 60);

    // The same outline, but its path begins one corner later. It covers the same area and still
    // counts as another contour.
    vngeo::d2::InnerOuterPolygon turnedStart = frame;
    std::rotate(turnedStart.outerPolygon.path.begin(), turnedStart.outerPolygon.path.begin() + 1,
                turnedStart.outerPolygon.path.end());
    auto twoHoles = square(0, 0, 100);
    twoHoles.innerPolygons = {vngeo::d2::createRectangle(10, 10, 20, 20), vngeo::d2::createRectangle(30, 30, 40, 40)};
    // The same two holes in the other order, which also makes a different contour.
    auto swapped = twoHoles;
    std::swap(swapped.innerPolygons[0], swapped.innerPolygons[1]);
    // Part 2 equals part 0: the smaller descriptor wins.
    representation->nestingResult.parts.push_back({frame, 2});
    // The part gets descriptor 3, from its place in the list after the four entries are in.
    representation->nestingResult.parts.push_back({twoHoles, 3});
    const QVariant rep = handle(representation);

    // Parts 0 and 3 are both found, so the lookup goes through the whole list; the frame also
    // stands at 2 and is still reported as 0.
    EXPECT_EQ(object.partDescriptorFromIop(rep, iop(frame)).toInt(), 0);
    EXPECT_EQ(object.partDescriptorFromIop(rep, iop(twoHoles)).toInt(), 3);
    EXPECT_FALSE(object.partDescriptorFromIop(rep, iop(turnedStart)).isValid());
    EXPECT_FALSE(object.partDescriptorFromIop(rep, iop(swapped)).isValid());
    // The shift is tiny but not lost in rounding: doubles near 100 lie about 1.4e-14 apart, so
    // 1e-12 changes the coordinates.
    EXPECT_FALSE(object.partDescriptorFromIop(rep, iop(vngeo::d2::translated(frame, 1e-12, 0))).isValid());
    EXPECT_EQ(object.partDescriptorFromTwoDimRep(rep, handle(partRepresentation({square(0, 0, 50)}))).toInt(), 1);
    // Position counts as well as shape: the same square moved by 1 is not found.
    EXPECT_FALSE(object.partDescriptorFromTwoDimRep(rep, handle(partRepresentation({square(1, 0, 50)}))).isValid());
    EXPECT_EQ(takeErrors(), "");
}

// Drawing returns a new scene that holds the old objects and one polygon for each placed part. The
// scene behind the given handle must stay as it was, since other holders of the handle may still
// read it.
TEST_F(Nest2, DrawingIntoACopyOfTheScene)
{
    // The two segments take the sequence numbers 0 and 1, so the next free number is 2.
    vngeo::d2::Scene base;
    base.add(vngeo::d2::Segment(vngeo::Point2d{0, 0}, vngeo::Point2d{1, 0}));
    base.add(vngeo::d2::Segment(vngeo::Point2d{0, 1}, vngeo::Point2d{1, 1}));
    const QVariant given = handle(std::make_shared<const vngeo::d2::Scene>(base));
    const QVariant rep = handle(layouts());

    // Layout 3 does not exist. The error is raised, and the result is still a usable scene with
    // the old content, not an invalid value.
    const ScenePtr refused = scene(object.addNestingToScene(given, rep, 3, js("{}")));
    EXPECT_EQ(takeErrors(), "cam.nest2.addNestingToSceneImpl(): nestingDescriptor out of bounds");
    EXPECT_EQ(refused->size(), 2U);
    EXPECT_EQ(refused->nextSequenceNumber, 2);

    const ScenePtr drawn = scene(object.addNestingToScene(given, rep, 2, js(R"({"strokeWidth": 3, "zValue": 4})")));
    EXPECT_EQ(takeErrors(), "");
    // An assertion, because the lines below index both polygons. Layout 2 has multiplicity 2 but
    // is drawn once, so there are two polygons and not four.
    ASSERT_EQ(drawn->innerOuterPolygons.size(), 2U);
    EXPECT_EQ(drawn->segments.size(), 2U);
    // Numbering goes on after the segments, so the polygons follow the existing objects in the
    // order of their placements.
    EXPECT_EQ(drawn->innerOuterPolygons[0].sequenceNumber, 2);
    EXPECT_EQ(drawn->innerOuterPolygons[1].sequenceNumber, 3);
    // The one style argument supplies both the stroke width and the z value, and it applies to
    // each polygon drawn; one field is checked on each.
    EXPECT_EQ(drawn->innerOuterPolygons[0].style.strokeWidth, 3);
    EXPECT_EQ(drawn->innerOuterPolygons[1].objectData.zValue, 4);
    // The frame turned onto (100..200, 0..100) keeps its hole; the square sits in the hole.
    const auto &frame = drawn->innerOuterPolygons[0].value;
    EXPECT_EQ(frame.innerPolygons.size(), 1U);
    EXPECT_DOUBLE_EQ(frame.outerPolygon.boundingBox().lower.x(), 100);
    // The square starts at y = 25 and is 50 high, so it ends at 75.
    EXPECT_DOUBLE_EQ(drawn->innerOuterPolygons[1].value.outerPolygon.boundingBox().upper.y(), 75);
    // The given scene is not changed.
    EXPECT_EQ(scene(given)->size(), 2U);
}

// A stored layout may name a part or sheet the result does not hold: refused, no read
// beyond the lists.
TEST_F(Nest2, DamagedStoredLayoutsAreRefused)
{
    auto representation = layouts();
    // Layout 3 is a valid descriptor, but its placement names part 7 where only 0 and 1 exist.
    representation->nestingResult.nestings.push_back({0, {{7, at(0, 0)}}, 1});
    // Layout 4 names sheet 5 while there is one sheet. It has no placements, so only the call that
    // reads the sheet is tried on it.
    representation->nestingResult.nestings.push_back({5, {}, 1});
    const QVariant rep = handle(representation);
    const auto style = js("{}");
    const QVariant sceneHandle = handle(std::make_shared<const vngeo::d2::Scene>());
    // The descriptor passes the bounds check, so these calls fail later, on the stored index. They
    // return an invalid value and not the empty box or 0 of a failed check, and their message has
    // no "Impl" in the name.
    EXPECT_FALSE(object.nestingBoundingBox(rep, 3).isValid());
    EXPECT_FALSE(object.netVolumeNestedParts(rep, 3, 0).isValid());
    EXPECT_FALSE(object.addNestingToScene(sceneHandle, rep, 3, style).isValid());
    EXPECT_FALSE(object.nestingTargetBoundary(rep, 4).isValid());
    // Errors raised by several calls are joined by "|" in the order of the calls.
    EXPECT_EQ(takeErrors(), "cam.nest2.nestingBoundingBox(): Invalid nesting: index out of range|"
                            "cam.nest2.netVolumeNestedParts(): Invalid nesting: index out of range|"
                            "cam.nest2.addNestingToScene(): Invalid nesting: index out of range|"
                            "cam.nest2.nestingTargetBoundary(): Invalid nesting: index out of range");
}

TEST_F(Nest2, TwoCallsGiveTwoFuturesAndTheProfileCountsFailedCalls)
{
    // Calls are counted only for the profile asked for here, so the flag has to be set before the
    // first of them.
    object.profile = true;
    const QVariant config = js(R"({"timeout": 50, "numRelevantNestings": 1})");
    // The target is a closed half disc: a line of length 10 and an arc of radius 5 back to its
    // start, whose length is 5 times pi, 15.70796. The list of parts is empty, so there is nothing
    // to place.
    const QVariant input = js(R"({"parts": [], "targetBoundary": {"path": [
        {"from": {"entries": [0, 0]}, "to": {"entries": [10, 0]}, "center": {"entries": [0, 0]}, "radius": -1, "length": 10, "type": 1},
        {"from": {"entries": [10, 0]}, "to": {"entries": [0, 0]}, "center": {"entries": [5, 0]}, "radius": 5, "length": 15.707963267948966, "type": 2}]},
        "nestingDistance": 0})");
    // Both ways of running must give the same kind of handle and the same empty result.
    for (const bool threads : {false, true}) {
        object.useThreads = threads;
        const QVariantMap first = object.asyncNest(input, config).toMap();
        const QVariantMap second = object.asyncNest(input, config).toMap();
        EXPECT_EQ(first["_type"].toString().toStdString(),
                  "St10shared_ptrIKN8vnqtbase6FutureISt8optionalIS_IKN4zorv3cam20TwoDimRepresentationEEEEEE");
        // Equal input does not share a future: each call registers its own, and the script can
        // follow them separately.
        EXPECT_NE(first["_referenceId"], second["_referenceId"]);
        // No parts, no nesting: the future holds nothing.
        const auto future = zorv::backend::fromQVariant<zorv::backend::NestingFuture>(referencer, first);
        EXPECT_FALSE(future->result().has_value());
    }
    // The argument 5 is no representation, so this call ends in a conversion error. It counts in
    // the profile all the same.
    EXPECT_FALSE(object.nestingMultiplicity(5, 0).isValid());
    EXPECT_EQ(object.nestingMultiplicity(handle(layouts()), 0).toInt(), 3);
    // One failed call and one good one.
    EXPECT_EQ(profile["cam.nest2.nestingMultiplicity"].count, 2);
    // Two calls in each of the two rounds of the loop.
    EXPECT_EQ(profile["cam.nest2.asyncNest"].count, 4);
}

// Methods are addressed by their index: the order is part of both objects' interfaces.
TEST(NestingObjects, MethodsInTheirOrder)
{
    using Method = std::pair<const char *, int>;
    // Compares names, parameter counts and kinds by position. Inherited methods come first in a
    // meta object, so the offset skips them. If the count is wrong the assertion leaves only this
    // lambda, before any index could run past the end, and the check of the other object still
    // runs.
    const auto check = [](const QMetaObject &meta, const std::vector<Method> &expected) {
        ASSERT_EQ(meta.methodCount() - meta.methodOffset(), static_cast<int>(expected.size())) << meta.className();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const QMetaMethod method = meta.method(meta.methodOffset() + static_cast<int>(i));
            EXPECT_EQ(method.name(), QByteArray(expected[i].first)) << i;
            EXPECT_EQ(method.parameterCount(), expected[i].second) << expected[i].first;
            // The signal has to stand first, and the callable methods follow it.
            EXPECT_EQ(method.methodType(), i == 0 ? QMetaMethod::Signal : QMetaMethod::Method) << expected[i].first;
        }
    };
    // A method added, removed or moved in the class needs the same change here, and it shifts the
    // index of each method after it.
    check(zorv::backend::JsNest2::staticMetaObject,
          {{"throwErrorSignal", 1}, {"asyncNest", 2}, {"nestingDescriptors", 1}, {"partDescriptors", 1},
           {"partDescriptorFromIop", 2}, {"partDescriptorFromTwoDimRep", 2}, {"partIop", 2}, {"nesting", 2},
           {"nestingBoundingBox", 2}, {"nestingTargetBoundary", 2}, {"nestingMultiplicity", 2},
           {"addNestingToScene", 4}, {"netVolumeNestedParts", 3}});
    check(zorv::backend::JsNest3::staticMetaObject, {{"throwErrorSignal", 1}, {"asyncNest", 3}});
    EXPECT_STREQ(zorv::backend::JsNest2::staticMetaObject.className(), "zorv::backend::JsNest2");
}

} // namespace
