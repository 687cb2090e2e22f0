// zorv.cam.util on representations built here: the measures of a flat part, the nesting
// readers and the nesting drawing on a result with three layouts, damaged nestings, and
// the deprecation warnings.

#include "scriptobjectharness.hpp"

#include "scriptconversionimpl.hpp"
#include "scripting/geometryforms.hpp"
#include "scripting/jscamutil.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/scene.hpp"

#include "logcapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace {

using scripttest::conversionError;
using scripttest::js;
using zorv::cam::NestingResult;
using zorv::cam::TwoDimRepresentation;
using RepresentationPtr = std::shared_ptr<const TwoDimRepresentation>;
using ScenePtr = std::shared_ptr<const vngeo::d2::Scene>;

constexpr double most = std::numeric_limits<double>::max();
// The type of a representation's handle, and its name in conversion errors.
const std::string repHandleType = "St10shared_ptrIKN4zorv3cam20TwoDimRepresentationEE";
const std::string repType = "std::shared_ptr<zorv::cam::TwoDimRepresentation const>";


// The arguments are two opposite corners, not a corner and a size. The region starts without
// holes; tests add them to innerPolygons.
vngeo::d2::InnerOuterPolygon region(double x0, double y0, double x1, double y1)
{
    vngeo::d2::InnerOuterPolygon iop;
    iop.outerPolygon = vngeo::d2::createRectangle(x0, y0, x1, y1);
    return iop;
}

// The matrix is given axis by axis: (ax, ay) is where the part's x axis points on the sheet and
// (bx, by) where its y axis points. With 0, 1, -1, 0 the x axis points up and the y axis to the
// left, a quarter turn counterclockwise.
vngeo::CoordinateSystem<double, 2> placement(double x, double y, double ax, double ay, double bx, double by)
{
    vngeo::CoordinateSystem<double, 2> cs;
    cs.origin = {x, y};
    cs.unitaryMatrix = {{ax, ay, bx, by}};
    return cs;
}

// Three layouts: a 100 x 50 part with a hole turned by 90 degrees onto a 300 x 150 sheet
// (three sheets), an empty 250 x 125 sheet at another origin, and the part reaching beyond
// the first sheet.
std::shared_ptr<TwoDimRepresentation> threeLayouts()
{
    // The result is not const, so that a test can damage it before making a handle.
    auto representation = std::make_shared<TwoDimRepresentation>();
    NestingResult &result = representation->nestingResult;
    auto part = region(0, 0, 100, 50);
    part.innerPolygons.push_back(vngeo::d2::createRectangle(10, 10, 20, 20));
    result.parts = {{part, 0}};
    result.boundaries = {{vngeo::d2::createRectangle(0, 0, 300, 150)}, {vngeo::d2::createRectangle(40, -20, 290, 105)}};
    // Each entry holds an index into boundaries, the placed parts with their index into parts, and
    // the number of sheets. The third layout puts the far corner at (250 + 100, 120 + 50) = (350,
    // 170), outside the 300 x 150 sheet.
    result.nestings = {{0, {{0, placement(200, 10, 0, 1, -1, 0)}}, 3},
                       {1, {}, 1},
                       {0, {{0, placement(250, 120, 1, 0, 0, 1)}}, 2}};
    return representation;
}

// How many captured lines hold the text; the capture starts afresh.
int taken(std::unique_ptr<d3test::LogCapture> &log, const std::string &text)
{
    // A line counts once, however often it holds the text.
    int n = 0;
    for (const std::string &line : log->lines()) {
        n += line.find(text) != std::string::npos ? 1 : 0;
    }
    // The old capture is destroyed before the new one is built. Assigning directly would construct
    // the second while the first was still alive.
    log.reset();
    log = std::make_unique<d3test::LogCapture>();
    return n;
}

class CamUtil : public ::testing::Test, public scripttest::ScriptObjectHarness<zorv::backend::JsCamUtil>
{
protected:
    ScenePtr scene(const QVariant &value) { return resolved<vngeo::d2::Scene>(value); }
};

// Entries that are missing read as 0, so a malformed point shows up as a wrong coordinate and not
// as a crash.
std::pair<double, double> point(const QVariant &value)
{
    const QVariantList entries = value.toMap()[QStringLiteral("entries")].toList();
    return {entries.value(0).toDouble(), entries.value(1).toDouble()};
}

using Box = std::pair<std::pair<double, double>, std::pair<double, double>>;

Box box(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    return {point(map[QStringLiteral("lower")]), point(map[QStringLiteral("upper")])};
}

// The lower corner lies above the upper one, so a box around nothing cannot be mistaken for a box
// of zero size at the origin.
const Box emptyBox{{most, most}, {-most, -most}};

TEST_F(CamUtil, MeasuresOfAFlatPart)
{
    // A clockwise outer contour counts positive; holes are subtracted; overlapping contours
    // are added without a union; nothing is clamped to the origin.
    auto part = std::make_shared<TwoDimRepresentation>();
    // 20 x 15 gives 300. The path is then reversed, which would turn the area negative if its sign
    // were kept.
    auto clockwise = region(-30, -20, -10, -5);
    clockwise.outerPolygon = vngeo::d2::Polygon(vngeo::d2::reversed(vngeo::d2::Path(clockwise.outerPolygon.path)));
    // 20 x 10 gives 200, less 4 for the hole. The 5 x 5 overlap with the first contour counts
    // twice, so the sum is 496; a union would give 475, as the hole lies within the overlap.
    auto holed = region(-15, -10, 5, 0);
    holed.innerPolygons.push_back(vngeo::d2::createRectangle(-12, -8, -10, -6));
    part->innerOuterPolygons = {clockwise, holed};

    EXPECT_DOUBLE_EQ(object.twoDimRepVolume(handle(part)).toDouble(), 300 + 200 - 4);
    EXPECT_EQ(object.contourAreas(handle(part)).toList(), (QVariantList{300.0, 200.0 - 4}));
    // The lower corner comes from the first contour and the upper one from the second, so both
    // have to be taken into account.
    EXPECT_EQ(box(object.boundingBox2(handle(part))), (Box{{-30, -20}, {5, 0}}));

    const auto empty = std::make_shared<const TwoDimRepresentation>();
    // A representation with no contours is valid input: it measures zero and has the empty box,
    // without an error.
    EXPECT_EQ(object.twoDimRepVolume(handle(empty)).toDouble(), 0.0);
    EXPECT_EQ(box(object.boundingBox2(handle(empty))), emptyBox);
    EXPECT_EQ(takeErrors(), "");

    const auto sheets = handle(RepresentationPtr(threeLayouts()));
    (void)object.twoDimRepVolume(sheets);
    (void)object.boundingBox2(sheets);
    (void)object.contourAreas(sheets);
    // Errors are gathered in the order of the calls and joined by a bar, so one comparison checks
    // all three.
    EXPECT_EQ(takeErrors(), "cam.util.twoDimRepVolume() must not be called for nestings|"
                            "cam.util.boundingBox2() must not be called for nestings|"
                            "cam.util.contourAreas() must not be called for nestings");
    // The parameters are converted before the representation is looked at.
    (void)object.createLst(sheets, js("{}"));
    // The sheets are a nesting here too, yet the parameters are the one thing reported.
    EXPECT_EQ(takeErrors(), "Error converting script argument of type zorv::cam::sheet::LstCreationParameters for "
                            "function \"createLst\"");
}

TEST_F(CamUtil, NestingReaders)
{
    const RepresentationPtr sheets = threeLayouts();
    const auto nesting = object.extractNesting(handle(sheets)).toMap();
    const QVariantList sheetList = nesting[QStringLiteral("sheets")].toList();
    ASSERT_EQ(sheetList.size(), 3);
    // Each row holds multiplicity, width and height. The second sheet reaches from (40, -20) to
    // (290, 105), so 250 x 125 shows that the extent is reported and not the upper corner.
    const double expected[3][3] = {{3, 300, 150}, {1, 250, 125}, {2, 300, 150}};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap sheet = sheetList[i].toMap();
        EXPECT_EQ(sheet[QStringLiteral("multiplicity")].toInt(), expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(sheet[QStringLiteral("dimX")].toDouble(), expected[i][1]) << i;
        EXPECT_DOUBLE_EQ(sheet[QStringLiteral("dimY")].toDouble(), expected[i][2]) << i;
    }

    // Boxes in sheet coordinates of the outer contours only, beyond the sheet where the part is.
    const QVariantList boxes = object.computeNestingBoundingBoxes(handle(sheets)).toList();
    // Asserted because the boxes are read by index below.
    ASSERT_EQ(boxes.size(), 3);
    // The part's corner (100, 50) lands at x = 200 - 50 = 150 and y = 10 + 100 = 110, and its
    // origin at (200, 10). The box therefore runs from (150, 10) to (200, 110), with the sides
    // exchanged by the turn.
    const Box turned = box(boxes[0]);
    EXPECT_NEAR(turned.first.first, 150, 1e-9);
    EXPECT_NEAR(turned.first.second, 10, 1e-9);
    EXPECT_NEAR(turned.second.first, 200, 1e-9);
    EXPECT_NEAR(turned.second.second, 110, 1e-9);
    // A layout without parts still gets an entry, so the boxes keep the same indices as the
    // sheets.
    EXPECT_EQ(box(boxes[1]), emptyBox);
    EXPECT_EQ(box(boxes[2]), (Box{{250, 120}, {350, 170}}));

    // The placed parts keep their own coordinates and carry the placement.
    const QVariantList lists = object.extractNestingParts(handle(sheets)).toList();
    // There is one list for each layout, and the layout without parts gives an empty list instead
    // of being left out.
    ASSERT_EQ(lists.size(), 3);
    ASSERT_EQ(lists[0].toList().size(), 1);
    EXPECT_TRUE(lists[1].toList().isEmpty());
    const QVariantMap placed = lists[0].toList()[0].toMap();
    // Converting back to the native type compares the whole placement at once, origin and matrix
    // together.
    const auto cs = zorv::backend::fromQVariant<vngeo::CoordinateSystem<double, 2>>(
        referencer, placed[QStringLiteral("coordinateSystem")]);
    EXPECT_EQ(cs, placement(200, 10, 0, 1, -1, 0));
    const auto iop = zorv::backend::fromQVariant<vngeo::d2::InnerOuterPolygon>(
        referencer, placed[QStringLiteral("innerOuterPolygon")]);
    // The upper corner is still (100, 50): neither the turn nor the shift has been applied to the
    // contour, so a caller has to apply the placement itself.
    EXPECT_EQ(iop.outerPolygon.boundingBox().upper, (vngeo::Point2d{100, 50}));
    EXPECT_EQ(iop.innerPolygons.size(), 1u);
    EXPECT_EQ(takeErrors(), "");

    // A single part holds no nesting.
    const auto part = std::make_shared<TwoDimRepresentation>();
    part->innerOuterPolygons = {region(0, 0, 10, 10)};
    // The two extracting readers answer an invalid value without an error, while the box reader
    // below returns an empty list and does report one.
    EXPECT_FALSE(object.extractNesting(handle(RepresentationPtr(part))).isValid());
    EXPECT_FALSE(object.extractNestingParts(handle(RepresentationPtr(part))).isValid());
    EXPECT_EQ(takeErrors(), "");
    EXPECT_TRUE(object.computeNestingBoundingBoxes(handle(RepresentationPtr(part))).toList().isEmpty());
    EXPECT_EQ(takeErrors(), "geo.util.boundingBoxes(): No nesting in `TwoDimRepresentation`");
}

TEST_F(CamUtil, DeprecationWarnings)
{
    auto log = std::make_unique<d3test::LogCapture>();
    const auto sheets = handle(RepresentationPtr(threeLayouts()));
    // The table pairs each reader with two names, because conversion errors carry the name scripts
    // call and the warnings carry the name of the implementation.
    const struct
    {
        QVariant (zorv::backend::JsCamUtil::*function)(QVariant);
        const char *name;
        const char *implementation;
    } readers[] = {
        {&zorv::backend::JsCamUtil::computeNestingBoundingBoxes, "computeNestingBoundingBoxes",
         "computeNestingBoundingBoxesImpl"},
        {&zorv::backend::JsCamUtil::extractNestingParts, "extractNestingParts", "extractNestingPartsImpl"},
        {&zorv::backend::JsCamUtil::extractNesting, "extractNesting", "extractNestingImpl"},
    };
    for (const auto &reader : readers) {
        const std::string warning =
            std::string("cam.util::") + reader.implementation + "(): Function is deprecated - use zorv.cam.nest2 API instead";
        (void)(object.*reader.function)(sheets);
        (void)(object.*reader.function)(sheets);
        // Two calls must leave two warnings, so the warning is given on each call and not just
        // once. Taking the count also starts a new capture for the refused calls that follow.
        EXPECT_EQ(taken(log, "warning|jscamutil.cpp|" + warning), 2) << reader.name;
        // One argument is no handle at all; the other has the right type but the id of a null
        // reference.
        for (const QVariant &bad : {js("7"), js(R"({"_type":")" + repHandleType + R"(","_referenceId":-1})")}) {
            EXPECT_FALSE((object.*reader.function)(bad).isValid());
            EXPECT_EQ(takeErrors(), conversionError(repType, reader.name));
        }
        // Refused arguments fail in conversion, before the implementation that warns is reached.
        EXPECT_EQ(taken(log, "deprecated"), 0) << reader.name;
    }
}

TEST_F(CamUtil, DamagedNestingIsRefused)
{
    for (const bool badPart : {true, false}) {
        // The representation is built anew for each pass, so the two kinds of damage are tested
        // separately.
        auto damaged = threeLayouts();
        if (badPart) {
            // There is one part, so index 1 is just past the end. The damage sits in the last
            // layout, behind two good ones.
            damaged->nestingResult.nestings[2].nestedParts[0].partIndex = 1;
        } else {
            // There are two boundaries, so index 2 is just past the end. This layout has no parts,
            // so its boundary must be checked even when nothing is placed on it.
            damaged->nestingResult.nestings[1].boundaryIndex = 2;
        }
        const auto value = handle(RepresentationPtr(damaged));
        const auto emptyScene = handle(std::make_shared<const vngeo::d2::Scene>());
        (void)object.extractNesting(value);
        (void)object.extractNestingParts(value);
        (void)object.computeNestingBoundingBoxes(value);
        // The drawing is given up as a whole; no partly filled scene is handed back.
        EXPECT_FALSE(object.addNestingToScene(emptyScene, value, js("{}")).isValid());
        // Every reader refuses both kinds of damage. Even extractNesting, whose sheets carry just
        // a count and dimensions, rejects a bad part index.
        EXPECT_EQ(takeErrors(), "cam.util.extractNesting(): Invalid nesting: index out of range|"
                                "cam.util.extractNestingParts(): Invalid nesting: index out of range|"
                                "cam.util.computeNestingBoundingBoxes(): Invalid nesting: index out of range|"
                                "cam.util.addNestingToScene(): Invalid nesting: index out of range")
            << badPart;
    }
}

TEST_F(CamUtil, NestingDrawnIntoACopyOfTheScene)
{
    auto given = std::make_shared<vngeo::d2::Scene>();
    given->sceneData.material = "1.4301";
    // This polygon marks what was in the scene beforehand. Copies keep it at index 0, which is why
    // the outlines below are checked from index 1.
    given->add(vngeo::d2::createRectangle(-5, -5, -1, -1));
    const ScenePtr base = given;
    const auto baseHandle = handle(base);
    const auto sheets = handle(RepresentationPtr(threeLayouts()));

    // The colour, line style and fill differ from what the drawing uses, so the checks below would
    // notice if they were taken over.
    const QVariant first = object.addNestingToScene(baseHandle, sheets, js(R"({"strokeWidth":2,"strokeColor":"red",
        "strokeStyle":"dashed","fillColor":{"entries":[1,0,0,1]}})"));
    // A null width counts as not given, and the contour then gets the width 1.0 checked further
    // down.
    const QVariant second = object.addNestingToScene(baseHandle, sheets, js(R"({"strokeWidth":null})"));
    EXPECT_EQ(takeErrors(), "");
    ASSERT_TRUE(first.isValid());
    // Each call registers a scene of its own, and the scene passed in stays as it was, with one
    // polygon and no texts.
    EXPECT_NE(first, second);
    EXPECT_EQ(base->polygons.size(), 1u);
    EXPECT_TRUE(base->texts.empty());

    const ScenePtr drawn = scene(first);
    EXPECT_EQ(drawn->sceneData.material, "1.4301");
    ASSERT_EQ(drawn->texts.size(), 3u);
    // Each layout lifted by 1.25 times the sheet heights below it.
    const struct
    {
        // A label sits at the lower corner of its sheet after lifting. For the second sheet that
        // is y = -20 + 187.5 = 167.5, and for the third 1.25 x 275 = 343.75.
        const char *label;
        vngeo::Point2d position;
    } labels[] = {{"3 x", {0, 0}}, {"1 x", {40, -20 + 1.25 * 150}}, {"2 x", {0, 1.25 * (150 + 125)}}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(drawn->texts[i].value.text, labels[i].label);
        EXPECT_NEAR(drawn->texts[i].value.position.x(), labels[i].position.x(), 1e-9) << i;
        EXPECT_NEAR(drawn->texts[i].value.position.y(), labels[i].position.y(), 1e-9) << i;
        // The width of 2 from the style does not reach the labels.
        EXPECT_EQ(drawn->texts[i].style.strokeWidth, 1.0);
    }
    // Only the width is taken from the style: outlines blue, contours black, default fill.
    ASSERT_EQ(drawn->polygons.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(drawn->polygons[i].style.strokeWidth, 2.0);
        EXPECT_EQ(drawn->polygons[i].style.strokeColor, vngeo::d2::scene::Color::blue);
        EXPECT_EQ(drawn->polygons[i].style.strokeStyle, vngeo::d2::scene::StrokeStyle::continuous);
        EXPECT_EQ(drawn->polygons[i].style.fillColor, (vngeo::Vector<double, 4>{0.75, 0.75, 0.75, 1.0}));
    }
    // Two contours for three layouts, as the middle sheet is empty. A layout is drawn once,
    // whatever its multiplicity.
    ASSERT_EQ(drawn->innerOuterPolygons.size(), 2u);
    EXPECT_EQ(drawn->innerOuterPolygons[0].style.strokeWidth, 2.0);
    EXPECT_EQ(drawn->innerOuterPolygons[0].style.strokeColor, vngeo::d2::scene::Color::black);
    EXPECT_EQ(scene(second)->innerOuterPolygons[0].style.strokeWidth, 1.0);

    // A part without nestings adds its own contours.
    const auto part = std::make_shared<TwoDimRepresentation>();
    part->innerOuterPolygons = {region(0, 0, 10, 10)};
    const auto withPart = scene(object.addNestingToScene(baseHandle, handle(RepresentationPtr(part)), js("{}")));
    EXPECT_EQ(withPart->innerOuterPolygons.size(), 1u);
    // No sheet outline is added, so the polygon of the given scene remains the only one.
    EXPECT_EQ(withPart->polygons.size(), 1u);
}

TEST_F(CamUtil, NestingDrawingArgumentErrors)
{
    const auto sceneHandle = handle(std::make_shared<const vngeo::d2::Scene>());
    const auto sheets = handle(RepresentationPtr(threeLayouts()));
    // The first text is what a handle carries in _type, the second is the name used in error
    // messages.
    const std::string sceneHandleType = "St10shared_ptrIKN5vngeo2d25SceneEE";
    const std::string sceneType = "std::shared_ptr<vngeo::d2::Scene const>";
    const std::string styleType = "zorv::backend::SceneStyle";
    // Colour and line style names are matched with their case: "red" and "dashed" are accepted in
    // the drawing test, "Red" and "Dashed" are refused here. In the last row all three arguments
    // are wrong, and the style alone is reported.
    const struct
    {
        QVariant scene, representation, style;
        std::string type;
    } rows[] = {
        {sceneHandle, sheets, js(R"({"strokeColor":"Red"})"), styleType},
        {sceneHandle, sheets, js(R"({"strokeStyle":"Dashed"})"), styleType},
        {sceneHandle, sceneHandle, js("{}"), repType},
        {sheets, sheets, js("{}"), sceneType},
        {js(R"({"_type":")" + sceneHandleType + R"(","_referenceId":-1})"), sheets, js("{}"), sceneType},
        // The last argument is converted first.
        {sheets, sceneHandle, js(R"({"strokeColor":"Red"})"), styleType},
    };
    for (const auto &row : rows) {
        EXPECT_FALSE(object.addNestingToScene(row.scene, row.representation, row.style).isValid())
            << QJsonDocument::fromVariant(row.style).toJson().toStdString();
        // The comparison is exact, so a second error from the same call would fail the row. Taking
        // the errors also leaves none behind for the next row.
        EXPECT_EQ(takeErrors(), conversionError(row.type, "addNestingToScene"));
    }
}

} // namespace
