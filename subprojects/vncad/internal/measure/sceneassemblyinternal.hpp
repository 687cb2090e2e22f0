#pragma once

// The steps of a bent part's drawings: the scenes of given bend steps, and the clipping of
// the part's projected edges round the view box in three fading passes.

#include "measure/dimensionprojection.hpp"
#include "measure/measurementsteps.hpp"
#include "vncad/measure/sceneassembly.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vncad {

// One drawn piece of a projected edge and the clipping pass that kept it (0 nearest to
// the view box).
struct OutlinePiece
{
    vngeo::d2::Segment segment;
    std::uint32_t edge = 0;
    int pass = 0;
};

[[nodiscard]] std::vector<CameraScene> assembleMeasurementScenes(const std::shared_ptr<const vngeo::d3::Brep> &brep,
                                                                 const MeasurementSteps &steps,
                                                                 double measurementSize);
// Where the segment crosses the box's sides, in the order left, bottom, top, right.
[[nodiscard]] std::vector<vngeo::Point2d> segmentBoxIntersections(const vngeo::Box<double, 2> &box,
                                                                  const vngeo::d2::Segment &segment);
// The box grown by `factor` times its width to the left and to the right and by `factor`
// times its height below and above. An empty box grows into the whole plane.
[[nodiscard]] vngeo::Box<double, 2> grownBox(const vngeo::Box<double, 2> &box, double factor);
// The pieces of the projected edge piece a -> b that the three fading passes around the
// view box keep, appended to `kept` in the order found.
void clipOutlinePiece(const vngeo::Box<double, 2> &viewBox, vngeo::Point2d a, vngeo::Point2d b, std::uint32_t edge,
                      std::vector<OutlinePiece> &kept);
// The stroke width of an unmarked piece kept in the pass.
[[nodiscard]] double clipPassStrokeWidth(int pass);
// Scene units per pixel of a scene with this box fitted into the drawing; 1 for a box
// without extent.
[[nodiscard]] double unitsPerPixel(const vngeo::Box<double, 2> &sceneBox);
void appendEdgePolyline(MeasurementRenderer &renderer, const std::shared_ptr<const vngeo::d3::Brep> &brep,
                        std::uint32_t edge, const vngeo::CoordinateSystem<double, 3> &transform);

} // namespace vncad
