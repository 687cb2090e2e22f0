/*
 * Defines the copying of the data held by the bend graph's vertices and bends, where an area is
 * duplicated by explicit construction and then moved into place.
 */
#include "vncad/bendgraph.hpp"

#include "vncad/part.hpp"

namespace vncad::bendgraph {

VertexData &VertexData::operator=(const VertexData &other)
{
    if (this != &other) {
        // The copy is complete before the old area is replaced, so a failed copy leaves this
        // object unchanged.
        area = vngeo::d2::Area(other.area);
        projectedFeatures = other.projectedFeatures;
    }
    return *this;
}

BendDataStandard::BendDataStandard(double outerRadius, double angle, vngeo::d2::Area area, double flatWidthCorrection)
    : outerRadius(outerRadius)
    , angle(angle)
    , area(std::move(area))
    , flatWidthCorrection(flatWidthCorrection)
{
}

BendDataStandard &BendDataStandard::operator=(const BendDataStandard &other)
{
    if (this != &other) {
        outerRadius = other.outerRadius;
        angle = other.angle;
        area = vngeo::d2::Area(other.area);
        flatWidthCorrection = other.flatWidthCorrection;
    }
    return *this;
}

} // namespace vncad::bendgraph
