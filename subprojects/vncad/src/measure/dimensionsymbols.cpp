/*
 * Builds the geometry of angle and length dimensions: arrowheads, arcs or lines, and the position
 * and axes of the label. A symbol is laid out in local coordinates, with the first leg or the
 * measured line along the x axis, and then mapped into the drawing through a frame of an origin
 * and two axes. Labels that would read from right to left are turned half round on the way. No
 * state is shared, and adding the result to a scene is left to callers.
 */
#include "measure/dimensionsymbols.hpp"

#include "vngeo/d2/path.hpp"

#include <cmath>
#include <utility>

namespace vncad {

namespace {

using vngeo::Point2d;
using vngeo::Vector2d;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;
using Frame = vngeo::CoordinateSystem<double, 2>;

constexpr double radiansPerDegree = 0.017453292519943295;
// Label height of a dimension per pixel of font size.
constexpr double labelHeightFactor = 0.11;
// A frame whose x axis has an x component below this points left: its label is turned
// to read from left to right.
constexpr double leftwardLimit = -0.0001;

Vector2d turnedLeft(const Vector2d &v)
{
    return {-v.y(), v.x()};
}

Vector2d turnedRight(const Vector2d &v)
{
    return {v.y(), -v.x()};
}

Vector2d xAxisOf(const Frame &frame)
{
    return {frame.unitaryMatrix(0, 0), frame.unitaryMatrix(1, 0)};
}

Vector2d yAxisOf(const Frame &frame)
{
    return {frame.unitaryMatrix(0, 1), frame.unitaryMatrix(1, 1)};
}

// Counts bytes, not characters: 45.00 with a UTF-8 degree sign has 6 characters but 7 bytes, so
// the widths estimated from it come out larger for such labels.
double byteLength(const std::string &text)
{
    return static_cast<double>(text.size());
}

// The triangle (0,0) -> (2,1) -> (0,2): tip at (2,1), pointing along +x.
Polygon arrowHead()
{
    const Path path{Segment(0, 0, 2, 1), Segment(2, 1, 0, 2), Segment(0, 2, 0, 0)};
    return Polygon(path);
}

// The arrow head turned about (1, 1): tip at (0,1), pointing along -x.
Polygon reversedArrowHead()
{
    return mappedPolygon(arrowHead(), frameOf(Point2d(2, 2), Vector2d(-1, 0), Vector2d(0, -1)));
}

// The arc and both arrowheads of an angle symbol, without its label.
AngleDimensionSymbol angleSymbolGeometry(std::string label, double theta, double legLength)
{
    // Takes theta in radians. The arc is centred on the origin and starts on the x axis, at 16 for
    // a leg of 20. Only the label's text is set here; its position and axes are left to the
    // calling builder.
    const double r = 0.8 * legLength;
    AngleDimensionSymbol symbol;
    symbol.arc = Segment(Point2d(r, 0), Point2d(r * std::cos(theta), r * std::sin(theta)), Point2d(0, 0),
                         Segment::Type::arcCcw);
    const Point2d e = symbol.arc.to;
    const Vector2d te = tangentAt(symbol.arc, e);
    // The head's tip is at (2, 1) in its own coordinates, so the origin goes 2 back along the
    // tangent and 1 to its right: the tip lands on e and points onward along the arc.
    symbol.endArrow = mappedPolygon(arrowHead(), frameOf(e - 2.0 * te + turnedRight(te), te, turnedLeft(te)));
    const Point2d s = symbol.arc.from;
    const Vector2d ts = tangentAt(symbol.arc, s);
    // The reversed head has its tip at (0, 1), so only the shift to the right is needed. For s =
    // (16, 0) the origin is (17, 0) and the tip falls on s.
    symbol.startArrow = mappedPolygon(reversedArrowHead(), frameOf(s + turnedRight(ts), ts, turnedLeft(ts)));
    symbol.label.text = std::move(label);
    return symbol;
}

void setLabelFrame(vngeo::d2::Text &label, const Point2d &position, const Vector2d &xDirection,
                   const Vector2d &yDirection)
{
    label.position = position;
    label.xAxis = xDirection;
    label.yAxis = yDirection;
}

void appendSegmentEnds(const Segment &segment, std::vector<Point2d> &points)
{
    points.push_back(segment.from);
    points.push_back(segment.to);
}

} // namespace

Frame frameOf(const Point2d &origin, const Vector2d &xAxis, const Vector2d &yAxis)
{
    Frame frame;
    frame.origin = vngeo::asVector(origin);
    frame.unitaryMatrix(0, 0) = xAxis.x();
    frame.unitaryMatrix(1, 0) = xAxis.y();
    frame.unitaryMatrix(0, 1) = yAxis.x();
    frame.unitaryMatrix(1, 1) = yAxis.y();
    return frame;
}

Frame translationFrame(double dx, double dy)
{
    return frameOf(Point2d(dx, dy), Vector2d(1, 0), Vector2d(0, 1));
}

Polygon mappedPolygon(const Polygon &polygon, const Frame &frame)
{
    // Through the path constructor: the mapped segments are joined and cleaned again.
    const Path mapped = vngeo::d2::transformed(polygon.path, frame);
    return Polygon(mapped);
}

// The origin is applied to the position only; the axes are directions and must not be shifted.
vngeo::d2::Text mappedText(vngeo::d2::Text text, const Frame &frame)
{
    text.position = vngeo::mapToParent(frame, text.position);
    text.xAxis = frame.unitaryMatrix * text.xAxis;
    text.yAxis = frame.unitaryMatrix * text.yAxis;
    return text;
}

Frame lineFrame(const Point2d &start, const Point2d &end)
{
    const Vector2d d = end - start;
    const double length = vngeo::norm(d);
    // Coincident points have no direction; they get the plain axes.
    const Vector2d x = length > 0 ? d / length : Vector2d(1, 0);
    return frameOf(start, x, turnedLeft(x));
}

// Gives the unit tangent in the arc's direction of travel. Only the direction from the centre to
// the point counts, so the point need not lie on the arc. A straight segment yields the zero
// vector.
Vector2d tangentAt(const Segment &segment, const Point2d &point)
{
    if (!vngeo::d2::isArc(segment)) {
        return {0, 0};
    }
    const Vector2d radial = point - segment.center;
    const double length = vngeo::norm(radial);
    if (length == 0) {
        return {0, 0}; // the centre itself has no tangent
    }
    const Vector2d k = radial / length;
    return segment.type == Segment::Type::arcCcw ? turnedLeft(k) : turnedRight(k);
}

AngleDimensionSymbol angleSymbolWithBisectorLabel(std::string label, double angleDegrees, double legLength,
                                                  double fontSize)
{
    AngleDimensionSymbol symbol = angleSymbolGeometry(std::move(label), angleDegrees * radiansPerDegree, legLength);
    // Has to match the radius in angleSymbolGeometry, since the label is placed from the middle of
    // the arc computed with it.
    const double r = 0.8 * legLength;
    const double phi = vngeo::d2::sweepAngle(symbol.arc) / 2;
    const Point2d m(r * std::cos(phi), r * std::sin(phi));
    const Vector2d radial = m - symbol.arc.center;
    const double length = vngeo::norm(radial);
    const Vector2d u = length > 0 ? radial / length : Vector2d(1, 0);
    const Vector2d up = turnedLeft(u);
    setLabelFrame(symbol.label, m + 2.0 * u - (fontSize / 6) * up, u, up);
    return symbol;
}

AngleDimensionSymbol angleSymbolWithSecondLegLabel(std::string label, double angleDegrees, double legLength,
                                                   double /*fontSize*/)
{
    const double theta = angleDegrees * radiansPerDegree;
    AngleDimensionSymbol symbol = angleSymbolGeometry(std::move(label), theta, legLength);
    const Vector2d a(std::cos(theta), std::sin(theta));
    const Vector2d up = turnedLeft(a);
    // Starts 2 units along the second leg and 1.5 to its left, outside the angle. At 60 degrees a
    // is about (0.5, 0.866) and the position about (-0.30, 2.48).
    setLabelFrame(symbol.label, Point2d(0, 0) + (2.0 * a + 1.5 * up), a, up);
    return symbol;
}

AngleDimensionSymbol angleSymbolWithFirstLegLabel(std::string label, double angleDegrees, double legLength,
                                                  double fontSize)
{
    AngleDimensionSymbol symbol = angleSymbolGeometry(std::move(label), angleDegrees * radiansPerDegree, legLength);
    setLabelFrame(symbol.label, Point2d(2, -2 - labelHeightFactor * fontSize), Vector2d(1, 0), Vector2d(0, 1));
    return symbol;
}

// Maps the symbol in place and returns a copy, so a second call on the same object would apply the
// frame twice.
AngleDimensionSymbol placeAngleSymbol(AngleDimensionSymbol &symbol, const Frame &frame, double fontSize)
{
    vngeo::d2::Text &label = symbol.label;
    // Runs before the mapping, while the label is still in local coordinates. The text length is
    // estimated at 0.75 label heights per byte: font size 20 and 7 bytes give h = 2.2 and w =
    // 11.55.
    if (xAxisOf(frame).x() < 0) {
        const double h = labelHeightFactor * fontSize;
        const double w = 0.75 * h * byteLength(label.text);
        label.position = label.position + w * label.xAxis - 0.5 * h * label.yAxis;
        label.xAxis = -label.xAxis;
        label.yAxis = -label.yAxis;
    }
    label = mappedText(std::move(label), frame);
    symbol.startArrow = mappedPolygon(symbol.startArrow, frame);
    symbol.endArrow = mappedPolygon(symbol.endArrow, frame);
    symbol.arc = vngeo::d2::transformed(symbol.arc, frame);
    return symbol;
}

LengthDimensionSymbol buildLengthDimensionSymbol(std::string label, const Frame &frame, bool centred, double length,
                                                 double fontSize)
{
    LengthDimensionSymbol symbol;
    // In the frame: the line 2 units right of p1 -> p2, arrow tips on its ends.
    Polygon endArrow = mappedPolygon(arrowHead(), translationFrame(-2, -1));
    Polygon startArrow = mappedPolygon(reversedArrowHead(), translationFrame(0, -3));
    // The line runs from (0, -2) to (length, -2), and the start tip has been moved to (0, -2). The
    // end head was shifted to have its tip at the origin, so the translation by line.to below puts
    // that tip on the line's end.
    const Segment line = vngeo::d2::transformed(Segment(0, 1, length, 1), translationFrame(0, -3));
    endArrow = mappedPolygon(endArrow, translationFrame(line.to.x(), line.to.y()));

    const Vector2d x = xAxisOf(frame);
    const Vector2d y = yAxisOf(frame);
    const Point2d origin = vngeo::asPoint(frame.origin);
    const double h = labelHeightFactor * fontSize;
    symbol.label.text = std::move(label);
    // The turned label starts at the far end of the line, and the added h makes up for its up
    // direction now being -y. The limit just below 0 keeps a vertical dimension unturned despite
    // rounding.
    if (x.x() < leftwardLimit) {
        setLabelFrame(symbol.label, origin + length * x + h * y, -x, -y);
    } else {
        setLabelFrame(symbol.label, origin, x, y);
    }
    if (centred) {
        // The factor 0.0825 is 0.75 times labelHeightFactor, the width per byte used in
        // placeAngleSymbol. Length 40, font size 20 and 5 bytes give a width of 8.25 and d =
        // 15.875. For a text wider than the line d is negative, and both ends overhang equally.
        const double d = (length - 0.0825 * fontSize * byteLength(symbol.label.text)) * 0.5;
        symbol.label.position = symbol.label.position + d * symbol.label.xAxis;
    }
    symbol.line = {vngeo::d2::transformed(line, frame)};
    symbol.endArrow = mappedPolygon(endArrow, frame);
    symbol.startArrow = mappedPolygon(startArrow, frame);
    return symbol;
}

vngeo::d2::OrientedRectangle lengthSymbolOutline(const LengthDimensionSymbol &symbol, double fontSize,
                                                 double unitsPerPixel)
{
    const auto corners = vngeo::d2::textCorners(symbol.label, fontSize, unitsPerPixel);
    std::vector<Point2d> points(corners.begin(), corners.end());
    // Segment ends give the full extent because the arrowheads and the line are straight; the
    // bulge of an arc would be missed.
    for (const Path *path : {&symbol.startArrow.path, &symbol.endArrow.path, &symbol.line}) {
        for (const Segment &segment : *path) {
            appendSegmentEnds(segment, points);
        }
    }
    return vngeo::d2::minimumAreaRectangle(vngeo::d2::convexHull(std::move(points)));
}

} // namespace vncad
