#pragma once

// The drawn symbols of bend-drawing dimensions, built in a local frame and mapped into
// the scene: the angle symbol (arc, two arrowheads, label in one of three places) and the
// length symbol (dimension line, two arrowheads, centred label) with its collision
// outline. Lengths are scene units; font sizes are pixels.

#include "vngeo/d2/hull.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/scene.hpp"
#include "vngeo/d2/segment.hpp"

#include <string>
#include <vector>

namespace vncad {

struct AngleDimensionSymbol
{
    vngeo::d2::Polygon endArrow;
    vngeo::d2::Segment arc;
    vngeo::d2::Polygon startArrow;
    vngeo::d2::Text label;
};

// Label outside the arc on its bisector, along the second leg, along the first leg.
[[nodiscard]] AngleDimensionSymbol angleSymbolWithBisectorLabel(std::string label, double angleDegrees,
                                                                double legLength, double fontSize);
[[nodiscard]] AngleDimensionSymbol angleSymbolWithSecondLegLabel(std::string label, double angleDegrees,
                                                                 double legLength, double fontSize);
[[nodiscard]] AngleDimensionSymbol angleSymbolWithFirstLegLabel(std::string label, double angleDegrees,
                                                                double legLength, double fontSize);
// Maps the symbol into the frame in place (the label flipped first when the frame's x
// axis points left) and returns it.
AngleDimensionSymbol placeAngleSymbol(AngleDimensionSymbol &symbol, const vngeo::CoordinateSystem<double, 2> &frame,
                                      double fontSize);
// Origin at the start, x axis the unit vector towards the end (the plain axes when the
// points coincide), y axis that turned by +90 degrees.
[[nodiscard]] vngeo::CoordinateSystem<double, 2> lineFrame(const vngeo::Point2d &start, const vngeo::Point2d &end);
// The frame with these axes as the columns of its matrix.
[[nodiscard]] vngeo::CoordinateSystem<double, 2> frameOf(const vngeo::Point2d &origin, const vngeo::Vector2d &xAxis,
                                                         const vngeo::Vector2d &yAxis);
[[nodiscard]] vngeo::CoordinateSystem<double, 2> translationFrame(double dx, double dy);
// Segment by segment, then rebuilt through the polygon's path constructor.
[[nodiscard]] vngeo::d2::Polygon mappedPolygon(const vngeo::d2::Polygon &polygon,
                                               const vngeo::CoordinateSystem<double, 2> &frame);
// The position as a point, both directions by the frame's matrix.
[[nodiscard]] vngeo::d2::Text mappedText(vngeo::d2::Text text, const vngeo::CoordinateSystem<double, 2> &frame);
// The unit tangent of an arc at a point on it, in its direction of travel; (0, 0) for a
// line or at the arc's centre.
[[nodiscard]] vngeo::Vector2d tangentAt(const vngeo::d2::Segment &segment, const vngeo::Point2d &point);

struct LengthDimensionSymbol
{
    std::vector<vngeo::d2::Segment> line;
    vngeo::d2::Polygon endArrow;
    vngeo::d2::Polygon startArrow;
    vngeo::d2::Text label;
};

[[nodiscard]] LengthDimensionSymbol buildLengthDimensionSymbol(std::string label,
                                                               const vngeo::CoordinateSystem<double, 2> &frame,
                                                               bool centred, double length, double fontSize);
[[nodiscard]] vngeo::d2::OrientedRectangle lengthSymbolOutline(const LengthDimensionSymbol &symbol, double fontSize,
                                                               double unitsPerPixel);

} // namespace vncad
