#pragma once

// The measures of one flange and one bend of a bend step, taken on one sheet surface
// (first = upper, second = lower) by one algorithm that reads that surface's lists. All
// points and vectors are in the B-rep's model coordinates; nothing is projected here.

#include "measure/measurementstep.hpp"

#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <utility>

namespace vncad {

enum class Surface { first, second };

// The farthest point of a flange's outline from its bend line.
struct FlangeLength
{
    vngeo::Point<double, 3> outlinePoint{0, 0, 0};
    vngeo::Point<double, 3> bendLinePoint{0, 0, 0}; // foot of outlinePoint on the bend line
    double length = 0;
    std::int32_t bendEdgeUse = -1;    // where the bend meets the flange
    std::int32_t outlineEdgeUse = -1; // the outline edge holding outlinePoint
    vngeo::Vector<double, 3> normal{0, 0, 0};
};

struct Leg
{
    vngeo::Point<double, 3> start{0, 0, 0};
    vngeo::Point<double, 3> end{0, 0, 0}; // start + the flange's unit in-plane direction
};

// The angle, the legs, their apex (the virtual sharp) and a point on the bend's arc.
struct BendDimension
{
    double Angle = 0; // degrees
    double Length = 0;
    vngeo::Point<double, 3> NearestPoint{0, 0, 0};
    bool BendOnUpper = false;
    Leg firstLeg;
    Leg secondLeg;
    vngeo::Point<double, 3> arcMidpoint{0, 0, 0};
    std::int32_t arcEdge = -1;
};

// vncad::Exception when the flange has no faces on the surface, no boundary edge use is
// found or the outline gives no point; std::bad_optional_access when the step has no
// such bend.
[[nodiscard]] FlangeLength measureFlangeLength(const vngeo::d3::Brep &brep, const MeasurementStep &step,
                                               const StepEdgeLookup &bendEdge, vngraph::Vertex v, Surface surface);
// -1 when none is found.
[[nodiscard]] std::int32_t bendBoundaryEdgeUse(const MeasurementStep &step, const vngeo::d3::Brep &brep,
                                               const MeasurementBend &bend, vngraph::Vertex v, Surface surface);
[[nodiscard]] std::int32_t firstBoundaryEdgeUseOnFaces(const vngeo::d3::Brep &brep, const UseList &faces,
                                                       const MeasurementBend &bend, Surface surface);

// firstLeg belongs to a, secondLeg to b. std::bad_optional_access when the step does not
// pass the edge a-b; vncad::Exception when no arc or boundary edge is found. The arc is
// sought on the outer loops of the faces across the thickness, then on their holes (a
// ring of flanges meets its end faces there).
[[nodiscard]] BendDimension measureBendDimension(const vngeo::d3::Brep &brep, const MeasurementStep &step,
                                                 vngraph::Vertex a, vngraph::Vertex b, Surface surface);
// The point of line b closest to line a (each given by two points).
[[nodiscard]] vngeo::Point<double, 3> closestPointOnLine(const Leg &a, const Leg &b);

} // namespace vncad
