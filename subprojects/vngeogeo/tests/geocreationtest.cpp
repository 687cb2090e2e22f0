// GEO models made from scenes: the parts that the scene's objects make, their points,
// contours and bendings, the header, and the text that reads back.

#include "geosupport.hpp"
#include "logcapture.hpp"

#include "vngeogeo/d2/geo/geocreation.hpp"
#include "d2/geo/geofile.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace vngeo::d2;
using scene::Color;
using vngeo::Point2d;

namespace {

// Four sides run bottom, right, top, left, each starting exactly where the previous one ended and
// the last returning to (x0, y0), so the path is closed. With x0 < x1 and y0 < y1 it turns
// counter-clockwise. ASquare relies on this side order when it compares the point numbers of the
// elements.
Polygon rectangle(double x0, double y0, double x1, double y1)
{
    return Polygon(Path{Segment(x0, y0, x1, y0), Segment(x1, y0, x1, y1), Segment(x1, y1, x0, y1), Segment(x0, y1, x0, y0)});
}

// Fields of the style other than colour and line style keep their defaults, so a test that passes
// just a colour gets a continuous line.
scene::Style stroke(Color color, scene::StrokeStyle style = scene::StrokeStyle::continuous)
{
    scene::Style s;
    s.strokeColor = color;
    s.strokeStyle = style;
    return s;
}

// A z value may also be not-a-number; PartsOfTheScene passes one to test where such objects sort.
scene::ObjectData at(double z)
{
    scene::ObjectData d;
    d.zValue = z;
    return d;
}

// Throws when creation gives nothing, which ends the calling test before an empty result could be
// dereferenced. The returned pointer shares ownership of the model, so the model outlives the
// handle that createGeo made and that is released on return.
std::shared_ptr<const TnGeo::TiGeoFile> model(const Scene &scene)
{
    const auto geo = createGeo(scene);
    if (!geo) {
        throw std::runtime_error("no model");
    }
    return (*geo)->model;
}

// The cast is to a reference, so an element of another type raises std::bad_cast and the test
// fails there. The result refers into the element that `e` owns and is valid only while something,
// here the model held by the test, keeps that element alive.
template <typename T>
const T &as(const std::shared_ptr<const TnGeo::TiElement> &e)
{
    return dynamic_cast<const T &>(*e);
}

// Gives point numbers, not coordinates: to compare a place, look the number up in the points of
// the same part. An arc or a circle makes as() throw.
std::pair<int, int> ends(const std::shared_ptr<const TnGeo::TiElement> &e)
{
    const auto &l = as<TnGeo::TiLineSegment>(e);
    return {l.startPoint(), l.endPoint()};
}

} // namespace

// Follows one square from (10, 20) to (30, 40) through the header, the part, its contour and the
// text. The model's coordinates start at the box corner: (10, 20) becomes (0, 0) and (30, 40)
// becomes (20, 20).
TEST(GeoCreation, ASquare)
{
    Scene scene;
    scene.sceneData.material = "1.0038";
    scene.sceneData.thickness = 2;
    scene.add(rectangle(10, 20, 30, 40));
    const auto geo = model(scene);
    const TnGeo::TiHeader &h = geo->header();
    EXPECT_EQ(h.version(), 1.03);
    EXPECT_EQ(h.boxMin(), (TnGeo::Point3{0, 0, 0}));
    EXPECT_EQ(h.boxMax(), (TnGeo::Point3{20, 20, 0}));
    // For this bare polygon the header's area is 0 although the part's own area is 400. The
    // InnerOuterPolygon in the next test gives 4900 in both places, so the two values have to be
    // checked separately.
    EXPECT_EQ(h.area(), 0);
    EXPECT_EQ(h.partCount(), 1);
    // The header holds a code made of the translated material and the thickness in tenths: 1.0038
    // gives St37 and 2 gives 20. The part's WERKSTOFF text, checked further down, keeps the
    // scene's own "1.0038".
    EXPECT_EQ(h.material(), "St37-20");
    EXPECT_EQ(h.thickness(), 2);
    EXPECT_EQ(h.intValue2(), 1);
    EXPECT_EQ(h.realValue1(), 0.001);
    EXPECT_EQ(h.intValue4(), 1);
    // Today's local date, "dd.mm.yyyy".
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%d.%m.%Y", &local);
    EXPECT_EQ(h.date(), date);

    ASSERT_EQ(geo->parts().size(), 1u);
    const TnGeo::TiPart &part = *geo->parts()[0];
    EXPECT_EQ(part.technology(), "LASER");
    EXPECT_EQ(part.normal(), (TnGeo::Point3{0, 0, 1}));
    EXPECT_EQ(part.transformation(), (TnGeo::Matrix4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Numbers follow the sorted coordinates, x before y, and not the order in which the sides are
    // drawn: (0, 0) is 1, (0, 20) is 2, (20, 0) is 3 and (20, 20) is 4. A change of that order
    // renumbers the ends of the elements as well.
    EXPECT_EQ(part.points(), (TnGeo::PointTable{{1, {0, 0, 0}}, {2, {0, 20, 0}}, {3, {20, 0, 0}}, {4, {20, 20, 0}}}));
    EXPECT_EQ(part.textInfo(), (TnGeo::TextInfo{{"WERKSTOFF", "1.0038"}}));
    EXPECT_EQ(part.area(), 400);
    EXPECT_NEAR(part.centroid().x, 10, 1e-12);
    EXPECT_NEAR(part.centroid().y, 10, 1e-12);
    EXPECT_TRUE(part.attributes().empty());
    EXPECT_EQ(part.contourCount(), 1);
    ASSERT_EQ(part.contours().size(), 1u);
    const TnGeo::TiContour &c = *part.contours()[0];
    EXPECT_EQ(c.number(), 1);
    EXPECT_EQ(c.type(), 24);
    EXPECT_EQ(c.normal(), (TnGeo::Point3{0, 0, 1}));
    EXPECT_EQ(c.boxMax(), (TnGeo::Point3{20, 20, 0}));
    EXPECT_EQ(c.area(), 400);
    EXPECT_EQ(c.intValue2(), 0);
    ASSERT_EQ(c.elements().size(), 4u);
    // Bottom, right, top and left side in the numbers above: the bottom runs from (0, 0), number
    // 1, to (20, 0), number 3; the right side goes on to (20, 20), number 4; the top goes to (0,
    // 20), number 2; the left side returns to 1.
    const std::pair<int, int> sides[] = {{1, 3}, {3, 4}, {4, 2}, {2, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ends(c.elements()[i]), sides[i]);
        EXPECT_EQ(c.elements()[i]->color(), 0);
        EXPECT_EQ(c.elements()[i]->lineType(), 0);
    }
    // The text reads back as the same drawing.
    EXPECT_TRUE(sameGeoFile(geo, geotest::read(geoFileContent(scene))));
}

// One plate with a hole and three loose lines gives a single part with five contours: the outer
// contour first, then the hole, then the engraving, then the other two lines in the order they
// were added.
TEST(GeoCreation, HolesEngravingsAndOpenLines)
{
    Scene scene;
    InnerOuterPolygon plate{rectangle(0, 0, 100, 50), {}};
    plate.innerPolygons.push_back(rectangle(10, 10, 20, 20));
    scene.add(plate);
    scene.add(Segment(30, 30, 60, 30), stroke(Color::engraving));
    scene.add(Segment(Point2d(80, 20), Point2d(70, 30), Point2d(70, 20), Segment::Type::arcCcw), stroke(Color::red));
    // Starts at angle 0 and ends at 90 degrees around (80, 20), but clockwise, so it covers three
    // quarters of the circle, while the red arc before it covers one quarter. Its centre is placed
    // on the red arc's start on purpose: the point count below depends on it.
    scene.add(Segment(Point2d(90, 20), Point2d(80, 30), Point2d(80, 20), Segment::Type::arcCw),
              stroke(Color::blue, scene::StrokeStyle::dashed));
    const auto geo = model(scene);
    EXPECT_EQ(geo->header().area(), 5000 - 100);
    const TnGeo::TiPart &part = *geo->parts()[0];
    EXPECT_EQ(part.area(), 4900);
    ASSERT_EQ(part.attributes().size(), 1u);
    // The attribute is stored once in the part under number 1, and elements refer to it by that
    // number. The engraving's attribute list {1}, checked below, must therefore match this key.
    EXPECT_EQ(part.attributes().at(1)->type(), 18);
    EXPECT_EQ(part.attributes().at(1)->values(), (TnGeo::TextLines{"MARK", "PROCESS_TYPE", "0"}));
    ASSERT_EQ(part.contours().size(), 5u);
    EXPECT_EQ(part.contourCount(), 5);
    // Type 24 goes with the closed contours and 25 with the open lines. For the outer contour
    // intValue2 is 1 here, with one hole, and 0 for the plain square of the first test; for the
    // three open lines it is their own number less one, as in 5 and 4.
    const struct
    {
        int number, type, intValue1, intValue2, intValue3;
    } expected[] = {{1, 24, 0, 1, 0}, {2, 24, 1, 0, 1}, {3, 25, 0, 2, 1}, {4, 25, 0, 3, 1}, {5, 25, 0, 4, 1}};
    for (std::size_t i = 0; i < 5; ++i) {
        const TnGeo::TiContour &c = *part.contours()[i];
        // Comparing the five values as one vector prints the complete row when it fails, and the
        // index tells which contour it was.
        EXPECT_EQ(std::vector({c.number(), c.type(), c.intValue1(), c.intValue2(), c.intValue3()}),
                  std::vector({expected[i].number, expected[i].type, expected[i].intValue1, expected[i].intValue2,
                               expected[i].intValue3}))
            << i;
    }
    // The engraving carries the mark; the open lines carry nothing and their own pens.
    const auto &engraving = part.contours()[2]->elements().at(0);
    EXPECT_EQ(engraving->attributes(), (TnGeo::IntList{1}));
    EXPECT_EQ(engraving->color(), 3);
    EXPECT_EQ(part.contours()[2]->boxMax(), (TnGeo::Point3{60, 30, 0}));
    const auto &ccw = as<TnGeo::TiArcSegment>(part.contours()[3]->elements().at(0));
    EXPECT_EQ(ccw.direction(), 1);
    EXPECT_EQ(ccw.color(), 2);
    EXPECT_TRUE(ccw.attributes().empty());
    EXPECT_EQ(part.points().at(ccw.centerPoint()), (TnGeo::Point3{70, 20, 0}));
    EXPECT_EQ(part.points().at(ccw.startPoint()), (TnGeo::Point3{80, 20, 0}));
    const auto &cw = as<TnGeo::TiArcSegment>(part.contours()[4]->elements().at(0));
    EXPECT_EQ(cw.direction(), -1);
    EXPECT_EQ(std::make_pair(cw.color(), cw.lineType()), std::make_pair(6, 1));
    // The two arcs share the point (80, 20): it is numbered once.
    EXPECT_EQ(cw.centerPoint(), ccw.startPoint());
    // Four corners of the plate, four of the hole, two ends of the engraving, three points of the
    // first arc, and two of the second, whose centre is already in the table. Numbering points per
    // element would give 16 instead of 15.
    EXPECT_EQ(part.points().size(), 4u + 4u + 2u + 3u + 2u);
    // geoFileContent builds its own model from the scene a second time, so this compares two
    // separate creations as well as writing and reading. A date that changes between them does no
    // harm, as sameGeoFile accepts differing dates.
    EXPECT_TRUE(sameGeoFile(geo, geotest::read(geoFileContent(scene))));
}

// Two closed contours that lie apart give two parts, in the order they were added. The white line
// lies on the square's top side and joins that part as its second contour.
TEST(GeoCreation, CirclesAndTwoParts)
{
    Scene scene;
    scene.add(Segment(Point2d(15, 5), Point2d(15, 5), Point2d(10, 5), Segment::Type::arcCcw));
    scene.add(rectangle(100, 0, 110, 10));
    scene.add(Segment(100, 10, 110, 10), stroke(Color::white));
    const auto geo = model(scene);
    EXPECT_EQ(geo->header().partCount(), 2);
    ASSERT_EQ(geo->parts().size(), 2u);
    const TnGeo::TiPart &circle = *geo->parts()[0];
    // A full circle is stored as centre and radius, so its start point (15, 5) gets no entry. The
    // centre (10, 5) less the box corner (5, 0) gives (5, 5).
    EXPECT_EQ(circle.points(), (TnGeo::PointTable{{1, {5, 5, 0}}}));
    const auto &cir = as<TnGeo::TiCircleElement>(circle.contours().at(0)->elements().at(0));
    EXPECT_EQ(cir.centerPoint(), 1);
    EXPECT_EQ(cir.radius(), 5);
    // Each part numbers its own points from 1; the white line's ends are the square's.
    const TnGeo::TiPart &square = *geo->parts()[1];
    EXPECT_EQ(square.points().size(), 4u);
    EXPECT_EQ(square.points().begin()->first, 1);
    // With (0, 0) as 1, (0, 10) as 2, (10, 0) as 3 and (10, 10) as 4, the line along the top side
    // runs from 2 to 4 and adds no points of its own.
    EXPECT_EQ(ends(square.contours().at(1)->elements().at(0)), std::make_pair(2, 4));
}

// The scene gives bend angles in radians, the model holds degrees of the remaining opening: 180
// less the size of the bend, with the bend's sign. So 149 degrees becomes 31 and -30 becomes -150.
// From 150 degrees on, that limit included, the kind changes to 1 and the kind angle is 30 with
// the same sign.
TEST(GeoCreation, Bendings)
{
    const double pi = 3.141592653589793;
    const struct
    {
        const char *name;
        double angle;
        int kind;
        double expectedAngle, kindAngle;
    } cases[] = {
        {"90 degrees", pi / 2, 0, 90, 0},
        {"-90 degrees", -pi / 2, 0, -90, 0},
        {"170 degrees", 2.9670597283903604, 1, 10, 30},
        {"-180 degrees", -pi, 1, -0.0, -30},
        {"150 degrees as 5 pi / 6", 2.6179938779914944, 1, 30, 30},
        {"149 degrees", 149 * pi / 180, 0, 31, 0},
        {"-30 degrees", -pi / 6, 0, -150, 0},
    };
    for (const auto &c : cases) {
        Scene scene;
        scene.add(rectangle(0, 0, 100, 50));
        scene::ObjectData data;
        data.bendAngle = c.angle;
        data.innerRadius = 2;
        data.upperDieGroup = "UPPER-A";
        data.lowerDieGroup = "LOWER-B";
        data.sharpDeduction = 4.5;
        // The group's colour makes it a bend line and `data` supplies the values of the bending.
        // The segment ends exactly on the plate's box, which starts at the origin, so its
        // coordinates are the same in the model.
        scene.add(Group{{Segment(50, 0, 50, 50)}}, stroke(Color::bendLineUp), data);
        const auto geo = model(scene);
        const TnGeo::TiPart &part = *geo->parts()[0];
        // Must stop the test when it fails, because the next line takes the first bending without
        // a check.
        ASSERT_EQ(part.bendings().size(), 1u) << c.name;
        const TnGeo::TiBending &b = *part.bendings()[0];
        EXPECT_EQ(b.kind(), c.kind) << c.name;
        EXPECT_EQ(b.kindParameter(), c.kind == 1 ? 3 : 0) << c.name;
        EXPECT_EQ(b.kindFlag(), c.kind == 1 ? 1 : 0) << c.name;
        EXPECT_NEAR(b.angle(), c.expectedAngle, 1e-9) << c.name;
        // A bend of -180 degrees leaves -0.0, which compares equal to 0.0 and would pass the check
        // above even if the direction were lost. The sign bit tells the two apart.
        EXPECT_EQ(std::signbit(b.angle()), std::signbit(c.expectedAngle)) << c.name;
        EXPECT_EQ(b.kindAngle(), c.kindAngle) << c.name;
        EXPECT_EQ(b.innerRadius(), 2) << c.name;
        EXPECT_EQ(b.sharpDeduction(), 4.5) << c.name;
        EXPECT_EQ(b.upperDieGroup(), "UPPER-A") << c.name;
        EXPECT_EQ(b.lowerDieGroup(), "LOWER-B") << c.name;
        ASSERT_EQ(b.elements().size(), 1u) << c.name;
        EXPECT_EQ(b.elements()[0]->color(), 4) << c.name;
        EXPECT_EQ(part.points().at(ends(b.elements()[0]).first), (TnGeo::Point3{50, 0, 0})) << c.name;
    }
}

TEST(GeoCreation, HeaderTexts)
{
    const struct
    {
        std::string material;
        double thickness;
        std::string code;
        double written;
    } cases[] = {
        {"1.0038", 2, "St37-20", 2},   {"1.0038x", 2, "1.0038x-20", 2}, {"AL", 0.8, "AL-08", 0.8},
        {"AL", 12, "AL-120", 12},       {"AL", 1.5, "AL-15", 1.5},       {"", 3, "", 3},
        {"AL", -1, "AL--9", 0},
    };
    for (const auto &c : cases) {
        Scene scene;
        scene.sceneData.material = c.material;
        scene.sceneData.thickness = c.thickness;
        scene.sceneData.identifier = "PART-1";
        scene.sceneData.comment = "a comment";
        scene.add(rectangle(0, 0, 1, 1));
        const auto geo = model(scene);
        EXPECT_EQ(geo->header().material(), c.code) << c.material << " " << c.thickness;
        EXPECT_EQ(geo->header().thickness(), c.written) << c.material << " " << c.thickness;
        EXPECT_EQ(geo->header().name(), "PART-1");
        EXPECT_EQ(geo->header().text1(), "a comment");
        // The part keeps the scene's material untranslated, also in the row where the header says
        // St37, and holds the entry even for an empty material.
        EXPECT_EQ(geo->parts()[0]->textInfo().at("WERKSTOFF"), c.material);
    }
}

// Creation without a closed contour is an ordinary empty result with a log entry, while a text
// that the format cannot hold is an exception.
TEST(GeoCreation, NoPartAndRefusedTexts)
{
    Scene open;
    open.add(Segment(0, 0, 1, 1));
    open.add(Text{"label"});
    open.add(Point2d(3, 3));
    // Has to exist before the first call, since both expected records come from the two calls
    // below: one from createGeo and one from geoFileContent with an empty scene.
    d3test::LogCapture log;
    EXPECT_FALSE(createGeo(open));
    EXPECT_EQ(geoFileContent(Scene()), "");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error|geocreation.cpp|No part found in scene.",
                                                     "error|geocreation.cpp|No part found in scene."}));

    Scene broken;
    // A header text occupies one line of the file, so a break inside the name would push the
    // following values to wrong lines. Writing is refused instead, with a message that names the
    // field.
    broken.sceneData.identifier = "TWO\nLINES";
    broken.add(rectangle(0, 0, 1, 1));
    try {
        (void)geoFileContent(broken);
        // Reached only if no exception came; without it the test would pass silently when the text
        // is written.
        FAIL() << "written";
    } catch (const VNexception &e) {
        EXPECT_EQ(e.what(), "GEO drawing not written: the header's name holds a line break");
    }
}

// The number after each call is the object's insertion number, which the results carry as
// sequenceNumber. Inserting an object in the middle shifts the later numbers and with them the
// expectations below.
TEST(GeoCreation, PartsOfTheScene)
{
    Scene scene;
    // Contours in drawing order: z, then insertion number, then kind; not-a-number last.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Not-a-number compares false with any value, so a plain "less than" on z cannot order it.
    // Records 0 and 2 both have it and are expected behind the others, in insertion order.
    scene.add(rectangle(0, 0, 10, 10), {}, at(nan));                                         // 0
    // The last side misses the start by 0.00005 and the path still counts as closed. Path 5 misses
    // by 0.0002 and counts as open, so the tolerance lies between these two gaps.
    scene.add(Path{Segment(20, 0, 30, 0), Segment(30, 0, 30, 10), Segment(30, 10, 20.00005, 0)}, {}, at(1)); // 1
    scene.add(Segment(Point2d(45, 5), Point2d(45, 5), Point2d(40, 5), Segment::Type::arcCw), {}, at(nan)); // 2
    scene.add(InnerOuterPolygon{rectangle(60, 0, 70, 10), {}}, {}, at(-1));                  // 3
    scene.add(Segment(80, 0, 80, 0), {}, at(2));                                             // 4: zero length
    scene.add(Path{Segment(20, 10, 30, 10), Segment(30, 10, 20, 10.0002)}, stroke(Color::bendLine), at(0)); // 5: open
    // Lines and groups, attached by their boxes.
    scene.add(Segment(5, 10, 5, 15), stroke(Color::yellow));      // 6: touches record 0's box
    scene.add(Segment(200, 200, 210, 200), stroke(Color::red));   // 7: overlaps nothing: first record
    scene.add(Segment(5, 5, 25, 5), stroke(Color::green));        // 8: bend colour: dropped
    scene.add(Path{Segment(62, 2, 68, 2)}, stroke(Color::bendLineDown)); // 9: a path in a bend colour: open line
    // Its box spans x from 25 to 40, which meets the path at 20 to 30 and the circle at 35 to 45.
    // The path comes earlier in drawing order and gets the line; the circle does not get a second
    // copy.
    scene.add(Path{Segment(25, 5, 40, 5)}, stroke(Color::engraving)); // 10: overlaps the second and the fifth
    scene.add(Group{{Segment(1, 1, 2, 2), Segment(2, 2, 3, 3), Segment(3, 3, 4, 4)}}, stroke(Color::bendLineUp)); // 11
    scene.add(Group{{Segment(1, 1, 2, 2), Segment(Point2d(2, 2), Point2d(3, 3), Point2d(3, 2), Segment::Type::arcCw)}},
              stroke(Color::bendLine)); // 12: holds an arc: dropped
    scene.add(Group{}, stroke(Color::bendLine)); // 13: empty: first record
    // The segment and the path come out as two open lines that both carry the group's number 14.
    // The rectangle inside the group starts no part of its own, and the text leaves nothing.
    scene.add(Group{{Segment(61, 1, 62, 1), Path{Segment(63, 1, 64, 1)}, rectangle(61, 3, 62, 4), Text{"x"}}},
              stroke(Color::red)); // 14
    // Runs through the very place of record 4, yet an empty box overlaps nothing, so the line
    // falls to the first record.
    scene.add(Segment(80, 0, 80, 1), stroke(Color::white)); // 15: the zero-length contour's box is empty

    const auto objects = sceneObjectsInDrawOrder(scene);
    ASSERT_EQ(objects.size(), scene.size());
    EXPECT_EQ(objects.front().index(), 5u); // the z = -1 inner/outer polygon
    const auto parts = collectGeoParts(scene);
    std::vector<int> order;
    for (const auto &p : parts) {
        order.push_back(p.contour.sequenceNumber);
    }
    // By z: -1 for record 3, 1 for record 1, 2 for record 4, then the two without a number, 0 and
    // 2. The indexes into `parts` below follow this order, so parts[3] is record 0 and not record
    // 3.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 0, 2}));
    // The zero-length segment still yields a record, but with no path left in its outer polygon.
    // Users of the parts must cope with an empty contour.
    EXPECT_TRUE(parts[2].contour.value.outerPolygon.path.empty());

    // Keeps the order of the lines and reads the number whichever kind of object the variant
    // holds, so the comparisons below check order as well as membership.
    const auto numbers = [](const std::vector<GeoLineObject> &lines) {
        std::vector<int> out;
        for (const auto &l : lines) {
            out.push_back(std::visit([](const auto &o) { return o.sequenceNumber; }, l));
        }
        return out;
    };
    // The first record takes what overlaps nothing, the empty bend group, the bend-colour
    // path and the red group's segment and path inside it; the second the engraving that it
    // shares with the fifth.
    EXPECT_EQ(numbers(parts[0].openLines), (std::vector<int>{7, 9, 14, 14, 15}));
    EXPECT_EQ(numbers(parts[0].engravings), (std::vector<int>{}));
    EXPECT_EQ(numbers(parts[3].engravings), (std::vector<int>{6}));
    EXPECT_EQ(numbers(parts[1].engravings), (std::vector<int>{10}));
    ASSERT_EQ(parts[0].bendLineGroups.size(), 1u);
    EXPECT_EQ(parts[0].bendLineGroups[0].sequenceNumber, 13);
    ASSERT_EQ(parts[3].bendLineGroups.size(), 1u);
    EXPECT_EQ(parts[3].bendLineGroups[0].sequenceNumber, 11);
    EXPECT_EQ(parts[3].bendLineGroups[0].value.elements.size(), 3u);
    // The open bend-colour path 5 touches the closed path's box: an open line of its record.
    EXPECT_EQ(numbers(parts[1].openLines), (std::vector<int>{5}));

    // A scene without objects gives an empty list here; the error record about a missing part is
    // checked through createGeo instead.
    EXPECT_TRUE(collectGeoParts(Scene()).empty());
}
