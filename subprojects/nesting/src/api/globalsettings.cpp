#include "nesting/api/globalsettings.hpp"

#include <utility>

namespace vnnest::api {

GlobalSettings::GlobalSettings(std::vector<vngeo::d2::AngleConcept> &&angleConcepts,
                               vngeo::d2::Polygon &&boundaryPolygon, double nestingDistance, double partLimit)
    : angleConcepts(std::move(angleConcepts))
    , nestingDistance(nestingDistance)
{
    // The area is taken from the polygon as given, before its segments move.
    const double area = boundaryPolygon.area();
    boundary.polygon = vngeo::d2::Polygon(std::move(boundaryPolygon.path));
    boundaryPolygon.assignFutures();
    boundary.area = area;
    boundary.partLimit = partLimit;
}

} // namespace vnnest::api
