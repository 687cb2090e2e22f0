#include "d2/contourrepair.hpp"

namespace vngeo::d2 {

DiscreteContour repairContour(const DiscreteContour &contour)
{
    return contour;
}

DiscreteContour removeDegenerateVertices(const DiscreteContour &contour)
{
    return contour;
}

std::vector<DiscreteEdge> splitAtCrossings(const DiscreteContour &)
{
    return {};
}

} // namespace vngeo::d2
