#pragma once

// The drawn symbols of bend-drawing dimensions, built in a local frame and mapped into
// the scene: the angle symbol (arc, two arrowheads, label in one of three places) and the
// length symbol (dimension line, two arrowheads, centred label) with its collision
// outline. Lengths are scene units; font sizes are pixels.

#include <d2/hull.hpp>
#include <d2/polygon.hpp>
#include <d2/scene.hpp>
#include <d2/segment.hpp>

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
[[nodiscard]] vngeo::CoordinateSystem<double, 2> lineFrame(const vngeo::Point2d &start, const vngeo::Point2d &end);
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
