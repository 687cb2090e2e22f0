#pragma once

// Places a length dimension between two projected points: builds its symbol and pushes
// it away along a direction until its outline keeps a clearance from everything already
// in the scene (doubling, then bisecting the offset). Adds nothing to the scene.

#include "measure/dimensionsymbols.hpp"

#include <optional>
#include <string>

namespace vncad {

struct DimensionCollisionTest
{
    const vngeo::d2::Scene &scene;
    const vngeo::d2::OrientedRectangle &outline;
    double clearance;
    vngeo::Vector2d direction;
    double factor = 1.0;
    double fontSize;
    double unitsPerPixel;

    [[nodiscard]] bool collides() const;
    [[nodiscard]] bool collidesWithPath(const vngeo::d2::Path &path) const;
};

// None when the points coincide (squared distance below 1e-8). A zero direction stands
// for p2 - p1 turned by -90 degrees.
[[nodiscard]] std::optional<LengthDimensionSymbol> placeLengthDimension(const vngeo::d2::Scene &scene,
                                                                        std::string label, const vngeo::Point2d &p1,
                                                                        const vngeo::Point2d &p2, double fontSize,
                                                                        double unitsPerPixel, double clearance,
                                                                        const vngeo::Vector2d &direction);

} // namespace vncad
