#pragma once

// The dimensions of a bend step's drawing, each added to the scene in its turn so that
// the later ones keep clear of the earlier: angle dimensions of the bends that are not
// right angles, the length of every flange, and overall (reference) dimensions between
// end flanges and flanges on the silhouette.

#include "measure/dimensionprojection.hpp"
#include "measure/dimensionsymbols.hpp"
#include "measure/measurementgraph.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/scene.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vncad {

// ---- angle dimensions
void addAngleDimensions(vngeo::d2::Scene &scene, const MeasurementGraph &graph, const MeasurementRenderer &renderer,
                        double fontSize, double unitsPerPixel);
[[nodiscard]] vngeo::d2::Path textOutline(const vngeo::d2::Text &text, double fontSize, double unitsPerPixel);
[[nodiscard]] vngeo::d2::Path polygonOutline(const vngeo::d2::Polygon &polygon);
void addAngleSymbolToScene(vngeo::d2::Scene &scene, double fontSize, const AngleDimensionSymbol &symbol);

// ---- flange lengths
void addFlangeLengthDimensions(vngeo::d2::Scene &scene, const MeasurementGraph &graph,
                               const MeasurementRenderer &renderer, double fontSize, double unitsPerPixel);

// ---- overall measurements and dimensions
struct OverallMeasurement
{
    std::size_t endFlange = 0;
    vngeo::d2::Path outline; // counter-clockwise rectangle in scene coordinates
    std::size_t flange = 0;
};

// Throws vncad::Exception when the camera looks along a flange's two measurement points.
[[nodiscard]] std::vector<OverallMeasurement> overallMeasurements(const vngeo::d3::Brep &brep,
                                                                  const MeasurementGraph &graph,
                                                                  const MeasurementRenderer &renderer);
[[nodiscard]] std::vector<std::size_t> outlineFlanges(const MeasurementGraph &graph,
                                                      const MeasurementRenderer &renderer);
[[nodiscard]] std::vector<vngeo::Point2d> flangeProfilePoints(const vngeo::d3::Brep &brep, const MeasurementGraph &graph,
                                                              const MeasurementRenderer &renderer, std::size_t vertex);
[[nodiscard]] std::pair<std::vector<vngraph::Vertex>, std::vector<vngraph::Vertex>> split(const MeasurementGraph &graph,
                                                                                        vngraph::Vertex vertex);
[[nodiscard]] bool sameOutline(const vngeo::d2::Path &a, const vngeo::d2::Path &b);
// Sorted by perimeter, perimeters within 1e-6 by area, without repeated outlines.
[[nodiscard]] std::vector<OverallMeasurement> orderOverallMeasurements(std::vector<OverallMeasurement> measurements);
void addOverallDimensions(vngeo::d2::Scene &scene, const vngeo::d3::Brep &brep, const MeasurementGraph &graph,
                          const MeasurementRenderer &renderer, double fontSize, double unitsPerPixel);

} // namespace vncad
