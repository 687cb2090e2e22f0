// Element geometry and cutting, and the key-value attributes of GEO elements: read out,
// added as new contours, removed with what carries them. Every changed model is written,
// read back and compared; the model handed in stays as it was.

#include "geosupport.hpp"
#include "logcapture.hpp"

#include "d2/geo/geoattributes.hpp"
#include "d2/geo/geoelements.hpp"
#include "vngeo/d2/strokefont.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace vngeo::d2;
using vngeo::Point2d;
using namespace TnGeo;

namespace {

std::shared_ptr<TcLineSegment> line(int from, int to, IntList attributes = {}, int color = 0)
{
    auto l = std::make_shared<TcLineSegment>();
    l->setStartPoint(from);
    l->setEndPoint(to);
    l->setAttributes(std::move(attributes));
    l->setColor(color);
    return l;
}

std::shared_ptr<TcArcSegment> arc(int center, int from, int to, int direction)
{
    auto a = std::make_shared<TcArcSegment>();
    a->setCenterPoint(center);
    a->setStartPoint(from);
    a->setEndPoint(to);
    a->setDirection(direction);
    return a;
}

std::shared_ptr<TcAttribute> attribute(int number, int type, TextLines values)
{
    auto a = std::make_shared<TcAttribute>();
    a->setNumber(number);
    a->setType(type);
    a->setValues(std::move(values));
    return a;
}

std::shared_ptr<TcContour> contour(int number, Elements elements)
{
    auto c = std::make_shared<TcContour>();
    c->setNumber(number);
    c->setElements(std::move(elements));
    return c;
}

struct PartSpec
{
    PointTable points;
    Elements elements;
    AttributeTable attributes;
    Contours contours;
};

std::shared_ptr<GeoLocal> handle(std::vector<PartSpec> parts)
{
    auto file = std::make_shared<TcGeoFile>();
    TcHeader header;
    header.setVersion(1.03);
    file->setHeader(header);
    Parts list;
    for (auto &spec : parts) {
        auto part = std::make_shared<TcPart>();
        part->setPoints(std::move(spec.points));
        part->setElements(std::move(spec.elements));
        part->setAttributes(std::move(spec.attributes));
        part->setContourCount(static_cast<int>(spec.contours.size()));
        part->setContours(std::move(spec.contours));
        list.push_back(std::move(part));
    }
    file->setParts(std::move(list));
    return makeGeoLocal(std::move(file));
}

const TiPart &firstPart(const std::shared_ptr<GeoLocal> &h)
{
    return *h->model->parts().at(0);
}

std::pair<int, int> ends(const std::shared_ptr<const TiElement> &e)
{
    return *getStartAndEndIndex(e);
}

std::vector<std::pair<int, int>> endsOf(const Elements &elements)
{
    std::vector<std::pair<int, int>> out;
    for (const auto &e : elements) {
        out.push_back(ends(e));
    }
    return out;
}

// The model handed in is as before; the changed one's text reads back as a model that
// writes the same text (the writer numbers points anew, which sameGeoFile does not forgive)
// and equals its own reading.
void expectSound(const std::shared_ptr<GeoLocal> &before, const std::string &textBefore,
                 const std::shared_ptr<GeoLocal> &after)
{
    EXPECT_EQ(geoText(before), textBefore);
    const std::string text = geoText(after);
    const auto reading = geotest::read(text);
    EXPECT_EQ(geotest::write(*reading), text);
    EXPECT_TRUE(sameGeoFile(reading, geotest::read(geotest::write(*reading))));
}

const PointTable onALine{{1, {0, 0, 0}}, {2, {10, 0, 0}}, {3, {5, 0, 0}}, {4, {7, 0, 0}}, {5, {5, 5, 0}},
                         {6, {0, 0.00005, 0}}};

} // namespace

TEST(GeoSplitting, LinesArcsCirclesAndQuads)
{
    PointTable points = onALine;
    // A line cut at its midpoint keeps its pen and flag, loses its attributes.
    auto chamfer = line(1, 2, {4}, 3);
    chamfer->setLineType(2);
    chamfer->setChamfer(true);
    const Elements halves = splitElementsAtPoints({chamfer}, {3}, points);
    EXPECT_EQ(endsOf(halves), (std::vector<std::pair<int, int>>{{1, 3}, {3, 2}}));
    for (const auto &h : halves) {
        const auto &l = dynamic_cast<const TiLineSegment &>(*h);
        EXPECT_EQ(std::make_tuple(l.color(), l.lineType(), l.isChamfer(), l.attributes().empty()),
                  std::make_tuple(3, 2, true, true));
    }
    // The points 3 and 4 in either order give three pieces in line order; an end point
    // and a point beside the line end do not cut.
    for (const std::vector<int> &order : {std::vector<int>{4, 3}, std::vector<int>{3, 4, 1, 6}}) {
        EXPECT_EQ(endsOf(splitElementsAtPoints({line(1, 2)}, order, points)),
                  (std::vector<std::pair<int, int>>{{1, 3}, {3, 4}, {4, 2}}));
    }
    // 0.00005 beside the line cuts it; the pieces meet at that point.
    points.emplace(7, Point3{5, 0.00005, 0});
    EXPECT_EQ(endsOf(splitElementsAtPoints({line(1, 2)}, {7}, points)),
              (std::vector<std::pair<int, int>>{{1, 7}, {7, 2}}));
    // An arc keeps its centre and direction.
    const Elements arcs = splitElementsAtPoints({arc(3, 2, 1, 1)}, {5}, points);
    EXPECT_EQ(endsOf(arcs), (std::vector<std::pair<int, int>>{{2, 5}, {5, 1}}));
    EXPECT_EQ(dynamic_cast<const TiArcSegment &>(*arcs[1]).centerPoint(), 3);

    // A circle around 3 through 5: two half circles through the opposite point, found when
    // present (point 8), else added after the largest number.
    auto circle = std::make_shared<TcCircleElement>();
    circle->setCenterPoint(3);
    circle->setRadius(5);
    circle->setColor(5);
    circle->setLineType(1);
    PointTable withOpposite = points;
    withOpposite.emplace(8, Point3{5, -5.00001, 0});
    const Elements found = splitElementsAtPoints({circle}, {5}, withOpposite);
    EXPECT_EQ(endsOf(found), (std::vector<std::pair<int, int>>{{5, 8}, {8, 5}}));
    EXPECT_EQ(withOpposite.size(), points.size() + 1);
    const Elements added = splitElementsAtPoints({circle}, {5}, points);
    EXPECT_EQ(endsOf(added), (std::vector<std::pair<int, int>>{{5, 8}, {8, 5}}));
    EXPECT_EQ(points.at(8), (Point3{5, -5, 0}));
    for (const auto &half : added) {
        const auto &a = dynamic_cast<const TiArcSegment &>(*half);
        EXPECT_EQ(std::make_tuple(a.color(), a.lineType(), a.direction(), a.centerPoint()), std::make_tuple(0, 1, 1, 3));
    }
    // Cut at a point and at its opposite: no new point.
    const auto before = points.size();
    EXPECT_EQ(splitElementsAtPoints({circle}, {5, 8}, points).size(), 2u);
    EXPECT_EQ(points.size(), before);

    // A quad: its four sides, the one holding the point cut.
    PointTable square{{1, {0, 0, 0}}, {2, {10, 0, 0}}, {3, {10, 10, 0}}, {4, {0, 10, 0}}, {5, {5, 10, 0}}};
    auto quad = std::make_shared<TcQuadElement>();
    quad->setPoint1(1);
    quad->setPoint2(2);
    quad->setPoint3(3);
    quad->setPoint4(4);
    quad->setColor(6);
    EXPECT_EQ(endsOf(splitElementsAtPoints({quad}, {5}, square)),
              (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 5}, {5, 4}, {4, 1}}));
    EXPECT_EQ(endsOf(splitElementsAtPoints({quad}, {3}, square)),
              (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 4}, {4, 1}}));
}

TEST(GeoSplitting, KindsWithoutCutsAndErrors)
{
    PointTable points = onALine;
    auto text = std::make_shared<TcTextElement>();
    text->setPosition(3);
    text->setHeight(2);
    text->setLines({"A"});
    auto point = std::make_shared<TcPointElement>();
    point->setPoint(3);
    auto arrow = std::make_shared<TcArrowElement>();
    auto construction = std::make_shared<TcConstructionLineElement>();
    construction->setAttributes({9});
    d3test::LogCapture log;
    const Elements kept = splitElementsAtPoints({text, point, arrow, construction}, {3}, points);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[3], construction); // left alone, with its attributes
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error|geoelements.cpp|Unhandled type \"TnGeo::TiElement\"",
                                                     "error|geoelements.cpp|Unhandled type \"TnGeo::TiElement\""}));
    // A missing number throws once an element with geometry comes up, a text included.
    EXPECT_NO_THROW((void)splitElementsAtPoints({point, arrow}, {99}, points));
    EXPECT_THROW((void)splitElementsAtPoints({point, text}, {99}, points), std::out_of_range);

    // Geometry: a circle from (cx + r, cy); an arc of direction 0 clockwise.
    auto circle = std::make_shared<TcCircleElement>();
    circle->setCenterPoint(3);
    circle->setRadius(2);
    const auto full = std::get<Segment>(transform(circle, points));
    EXPECT_EQ(full.from, Point2d(7, 0));
    EXPECT_EQ(full.to, Point2d(7, 0));
    EXPECT_EQ(std::get<Segment>(transform(arc(3, 2, 1, 0), points)).type, Segment::Type::arcCw);
    EXPECT_EQ(getStartAndEndIndex(arc(3, 2, 1, 0)), std::make_optional(std::pair(2, 1)));
    EXPECT_FALSE(getStartAndEndIndex(circle));
}

TEST(GeoAttributes, ReadOut)
{
    const AttributeTable attributes{{4, attribute(4, 18, {"MARK", "PROCESS_TYPE", "0"})},
                                    {7, attribute(7, 18, {"x", "k", "0"})},
                                    {8, attribute(8, 5, {"x", "k", "0"})},
                                    {9, attribute(9, 18, {"x", "k"})}};
    auto point = std::make_shared<TcPointElement>();
    point->setPoint(1);
    point->setAttributes({4});
    auto quad = std::make_shared<TcQuadElement>();
    quad->setPoint1(1);
    quad->setPoint2(2);
    quad->setPoint3(5);
    quad->setPoint4(3);
    quad->setAttributes({7});
    quad->setColor(-1);
    auto text = std::make_shared<TcTextElement>();
    text->setPosition(1);
    text->setHeight(2);
    text->setLines({"L"});
    text->setAttributes({4});
    text->setColor(9);
    d3test::LogCapture log;
    const auto records = getAttributes({line(1, 2, {4, 7}, 2), line(1, 2, {8, 9}), point, quad, text}, attributes, onALine);
    const std::size_t strokes = textToPaths("L", 2).size();
    ASSERT_GT(strokes, 1u);
    ASSERT_EQ(records.size(), 2 + strokes);
    EXPECT_EQ(records[0].color, 2);
    ASSERT_EQ(records[0].attributes.size(), 2u);
    EXPECT_EQ(std::get<0>(records[0].attributes[0]), std::make_pair(std::string("PROCESS_TYPE"), std::string("MARK")));
    EXPECT_EQ(std::get<0>(records[0].attributes[1]), std::make_pair(std::string("k"), std::string("x")));
    EXPECT_EQ(records[1].path.size(), 4u);
    EXPECT_EQ(records[1].color, 0);
    EXPECT_EQ(records[2].color, 0);
    EXPECT_EQ(records[2].attributes.size(), 1u);
    for (std::size_t i = 3; i < records.size(); ++i) {
        EXPECT_TRUE(records[i].attributes.empty());
    }
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning|geoattributes.cpp|Ignoring attributes of elements without geometry"}));
    EXPECT_THROW((void)getAttributes({line(1, 2, {5})}, attributes, onALine), std::out_of_range);
    EXPECT_THROW((void)getAttributes({point, line(1, 77, {4})}, attributes, onALine), std::out_of_range);
}

TEST(GeoAttributes, ReadOutOfTheBendSample)
{
    const auto model = readGeo(geotest::sample("scalenc_geo_with_bend_attributes.geo"));
    ASSERT_TRUE(model);
    const auto records = extractElementAttributes(*model);
    ASSERT_EQ(records.size(), 5u);
    const std::string json = R"({"content":{"chamferTableRowIdentifier":{"angleInDegrees":45,"verticalDepth":1},)"
                             R"("dedross":true,"oilSpraying":false},"type":"chamfer"})";
    for (const auto &r : records) {
        EXPECT_EQ(r.color, 1);
        ASSERT_EQ(r.attributes.size(), 1u);
        EXPECT_EQ(std::get<0>(r.attributes[0]), std::make_pair(std::string("MC_JSON"), json));
        ASSERT_EQ(r.path.size(), 1u);
        EXPECT_EQ(r.path[0].type, Segment::Type::line);
    }
    // Two parts: the first part's records, one warning.
    d3test::LogCapture log;
    const auto two = handle({{onALine, {line(1, 2, {1})}, {{1, attribute(1, 18, {"v", "k", "0"})}}, {}},
                             {onALine, {line(1, 2, {1})}, {{1, attribute(1, 18, {"v", "k", "0"})}}, {}}});
    EXPECT_EQ(extractElementAttributes(two).size(), 1u);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning|geoattributes.cpp|Only changing the first part."}));
    EXPECT_TRUE(extractElementAttributes(handle({})).empty());
    EXPECT_THROW((void)extractElementAttributes(nullptr), VNexception);
}

TEST(GeoAttributes, AddedAsContours)
{
    const PointTable points{{1, {0, 0, 0}}, {2, {10, 0, 0}}};
    const auto base = handle({{points, {line(1, 2)}, {}, {}}});
    const std::string baseText = geoText(base);
    const auto record = [](Point2d from, Point2d to, std::vector<ElementAttribute> attributes, int color = 2) {
        return AttributedPath{{Segment(from, to)}, color, std::move(attributes)};
    };
    const ElementAttribute mark{std::pair<std::string, std::string>("PROCESS_TYPE", "MARK")};

    // The whole line: attribute 1, one contour holding the line in the record's colour.
    const auto whole = addElementAttributes(base, {record({0, 0}, {10, 0}, {mark})});
    const TiPart &p = firstPart(whole);
    EXPECT_EQ(p.attributes().at(1)->values(), (TextLines{"MARK", "PROCESS_TYPE", "0"}));
    EXPECT_EQ(p.attributes().at(1)->type(), 18);
    EXPECT_EQ(p.elements(), firstPart(base).elements());
    EXPECT_EQ(p.contourCount(), 1);
    ASSERT_EQ(p.contours().size(), 1u);
    const TiContour &c = *p.contours()[0];
    EXPECT_EQ(c.number(), 1);
    EXPECT_EQ(c.boxMin(), (Point3{0, 0, 0}));
    EXPECT_EQ(c.boxMax(), (Point3{10, 0, 0}));
    EXPECT_EQ(endsOf(c.elements()), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(c.elements()[0]->color(), 2);
    EXPECT_EQ(c.elements()[0]->attributes(), (IntList{1}));
    expectSound(base, baseText, whole);

    // From (2, 0) to (8, 0): two new points, the line cut, the middle piece attributed.
    const auto middle = addElementAttributes(base, {record({2, 0}, {8, 0}, {mark})});
    EXPECT_EQ(firstPart(middle).points().at(3), (Point3{2, 0, 0}));
    EXPECT_EQ(firstPart(middle).points().at(4), (Point3{8, 0, 0}));
    EXPECT_EQ(endsOf(firstPart(middle).contours().at(0)->elements()), (std::vector<std::pair<int, int>>{{3, 4}}));
    EXPECT_EQ(endsOf(firstPart(middle).elements()), (std::vector<std::pair<int, int>>{{1, 2}}));
    expectSound(base, baseText, middle);

    // Start points within 0.0001 match; farther ones are added.
    EXPECT_EQ(firstPart(addElementAttributes(base, {record({0.00005, 0}, {10, 0}, {})})).points().size(), 2u);
    EXPECT_EQ(firstPart(addElementAttributes(base, {record({0.0002, 0}, {10, 0}, {})})).points().size(), 3u);
    // Equal records make their own attributes; a record without attributes still a contour.
    const auto twice = addElementAttributes(base, {record({0, 0}, {10, 0}, {mark}), record({0, 0}, {10, 0}, {mark}),
                                                   record({0, 0}, {10, 0}, {}, 5)});
    EXPECT_EQ(firstPart(twice).attributes().size(), 2u);
    ASSERT_EQ(firstPart(twice).contours().size(), 3u);
    EXPECT_TRUE(firstPart(twice).contours()[2]->elements()[0]->attributes().empty());
    EXPECT_EQ(firstPart(twice).contours()[2]->elements()[0]->color(), 5);

    // New contour numbers continue after the largest.
    const auto numbered = handle({{points, {}, {}, {contour(3, {line(1, 2)}), contour(9, {})}}});
    const auto more = addElementAttributes(numbered, {record({0, 0}, {10, 0}, {mark}), record({0, 0}, {10, 0}, {})});
    ASSERT_EQ(firstPart(more).contours().size(), 4u);
    EXPECT_EQ(firstPart(more).contours()[2]->number(), 10);
    EXPECT_EQ(firstPart(more).contours()[3]->number(), 11);
    EXPECT_EQ(firstPart(more).contourCount(), 4);

    // No records, or records without segments: an equal model, no contour added. Two parts:
    // the second one shared, one warning.
    EXPECT_TRUE(sameGeoFile(addElementAttributes(base, {}), base));
    EXPECT_TRUE(sameGeoFile(addElementAttributes(base, {AttributedPath{}}), base));
    d3test::LogCapture log;
    const auto pair = handle({{points, {line(1, 2)}, {}, {}}, {points, {}, {}, {}}});
    const auto added = addElementAttributes(pair, {record({0, 0}, {10, 0}, {mark})});
    EXPECT_EQ(added->model->parts()[1], pair->model->parts()[1]);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning|geoattributes.cpp|Only changing the first part."}));
    EXPECT_TRUE(sameGeoFile(addElementAttributes(handle({}), {record({0, 0}, {1, 0}, {})}), handle({})));
    EXPECT_THROW((void)addElementAttributes(nullptr, {}), VNexception);
}

TEST(GeoAttributes, ChainsAndBoxes)
{
    const Elements triangle{line(1, 2), line(2, 3), line(3, 1), line(1, 4)};
    EXPECT_EQ(setAttributesAndColor(triangle, {}), triangle);
    const auto closed = setAttributesAndColor(triangle, {{1, 1, 3, {7}}});
    EXPECT_EQ(endsOf(closed), (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 1}}));
    EXPECT_EQ(closed[2]->attributes(), (IntList{7}));
    EXPECT_EQ(closed[2]->color(), 3);
    // No element starts at 9: nothing, silently. A chain that breaks off (1, 4, then
    // nothing from 4) or comes round without reaching 5 gives nothing and a warning.
    d3test::LogCapture log;
    EXPECT_TRUE(setAttributesAndColor({line(1, 4), line(1, 2), line(2, 1)}, {{9, 1, 0, {}}}).empty());
    EXPECT_TRUE(setAttributesAndColor({line(1, 4), line(2, 1)}, {{1, 2, 0, {}}}).empty());
    EXPECT_TRUE(setAttributesAndColor({line(1, 2), line(2, 1)}, {{1, 5, 0, {}}}).empty());
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"warning|geoattributes.cpp|No chain of elements from point 1 to point 2: it gets no attributes",
                                        "warning|geoattributes.cpp|No chain of elements from point 1 to point 5: it gets no attributes"}));
    // Two assignments on one element: it is in the result twice.
    EXPECT_EQ(setAttributesAndColor({line(1, 2, {3})}, {{1, 2, 1, {4}}, {1, 2, 2, {5}}})[1]->attributes(), (IntList{3, 5}));

    const PointTable points{{1, {10, 0, 5}}, {2, {0, 10, 7}}, {3, {0, 0, 0}}};
    const auto [lower, upper] = getMinMax(arc(3, 1, 2, 1), points);
    EXPECT_NEAR(lower.x, 0, 1e-12);
    EXPECT_NEAR(lower.y, 0, 1e-12);
    EXPECT_EQ(lower.z, 5);
    EXPECT_NEAR(upper.x, 10, 1e-12);
    EXPECT_NEAR(upper.y, 10, 1e-12);
    EXPECT_EQ(upper.z, 7);
    EXPECT_EQ(getMinMax(line(2, 1), points), std::make_pair(Point3{0, 0, 5}, Point3{10, 10, 7}));
}

TEST(GeoAttributes, RemovedWithWhatCarriesThem)
{
    const AttributeTable attributes{{1, attribute(1, 18, {"MARK", "PROCESS_TYPE", "0"})},
                                    {2, attribute(2, 5, {"x", "y", "z"})},
                                    {3, attribute(3, 18, {"v", "other", "0"})},
                                    {4, attribute(4, 5, {"v", "PROCESS_TYPE", "w"})},
                                    {5, attribute(5, 18, {"c", "only-removed", "0"})},
                                    {6, attribute(6, 18, {"d", "shared", "0"})}};
    auto construction = std::make_shared<TcConstructionLineElement>();
    construction->setPoint(1);
    construction->setAttributes({3});
    // Free lines L1 [1] (removed), L2 [3], L3 [2, 3], L4 [6]; a contour with one element of
    // attribute 4 (removed with its other elements, which carry 5 and 6); a kept contour [3].
    const auto base = handle({{onALine,
                               {line(1, 2, {1}), line(1, 3, {3}), line(3, 2, {2, 3}), line(1, 4, {6}), construction},
                               attributes,
                               {contour(1, {line(1, 2, {5}), line(2, 3, {4}), line(3, 4, {6}), line(4, 1)}),
                                contour(2, {line(1, 2, {3})})}}});
    const std::string baseText = geoText(base);
    d3test::LogCapture log;
    const auto removed = removeElementsAndContoursWithAttributes(base, {"PROCESS_TYPE"});
    const TiPart &p = firstPart(removed);
    // Dropped: 1 and 4 (they match) and 5 (only removed geometry carried it); 6 is shared
    // with a kept line and stays.
    ASSERT_EQ(p.attributes().size(), 3u);
    EXPECT_EQ(p.attributes().at(1)->values(), (TextLines{"x", "y", "z"}));
    EXPECT_EQ(p.attributes().at(2)->values(), (TextLines{"v", "other", "0"}));
    EXPECT_EQ(p.attributes().at(3)->values(), (TextLines{"d", "shared", "0"}));
    EXPECT_EQ(p.attributes().at(3)->number(), 3);
    ASSERT_EQ(p.elements().size(), 4u);
    EXPECT_EQ(p.elements()[0]->attributes(), (IntList{2}));
    EXPECT_EQ(p.elements()[1]->attributes(), (IntList{1, 2}));
    EXPECT_EQ(p.elements()[2]->attributes(), (IntList{3}));
    EXPECT_EQ(p.elements()[3], construction); // left as it is
    ASSERT_EQ(p.contours().size(), 1u);
    EXPECT_EQ(p.contourCount(), 1);
    EXPECT_EQ(p.contours()[0]->elements()[0]->attributes(), (IntList{2}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error|geoattributes.cpp|Unhandled type \"TnGeo::TiElement\""}));
    EXPECT_EQ(geoText(base), baseText);

    // No keys: every attribute and element under the same numbers.
    const auto same = removeElementsAndContoursWithAttributes(base, {});
    EXPECT_TRUE(sameGeoFile(same, base));
    // A kept element naming an attribute the part lacks still throws.
    const auto missing = handle({{onALine, {line(1, 2, {8})}, attributes, {}}});
    EXPECT_THROW((void)removeElementsAndContoursWithAttributes(missing, {"PROCESS_TYPE"}), std::out_of_range);

    // setAttributes and renumberAttributes.
    EXPECT_EQ(setAttributes(construction, {1}), construction);
    const auto renumbered = renumberAttributes(line(1, 2, {3, 2}), {{2, 1}, {3, 2}});
    EXPECT_EQ(renumbered->attributes(), (IntList{2, 1}));
    EXPECT_THROW((void)renumberAttributes(line(1, 2, {4}), {{2, 1}}), std::out_of_range);
}

TEST(GeoAttributes, RemovedFromTheBendSample)
{
    const auto model = *readGeo(geotest::sample("scalenc_geo_with_bend_attributes.geo"));
    const std::string text = geoText(model);
    const auto removed = removeElementsAndContoursWithAttributes(model, {"MC_JSON"});
    const TiPart &p = firstPart(removed);
    EXPECT_TRUE(p.contours().empty());
    EXPECT_EQ(p.contourCount(), 0);
    EXPECT_TRUE(p.attributes().empty());
    EXPECT_EQ(p.bendings(), firstPart(model).bendings());
    EXPECT_EQ(p.bendAttributes().size(), 15u);
    expectSound(model, text, removed);

    // The records read out of the sample, added to it again: a contour on top of each line.
    const auto records = extractElementAttributes(model);
    const auto again = addElementAttributes(model, records);
    EXPECT_EQ(firstPart(again).contours().size(), 6u);
    EXPECT_EQ(firstPart(again).attributes().size(), 6u);
    EXPECT_EQ(extractElementAttributes(again).size(), 10u);
    expectSound(model, text, again);
}
