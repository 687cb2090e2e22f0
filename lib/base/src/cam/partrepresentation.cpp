#include "cam/partrepresentation.hpp"

#include <vnexception.hpp>

namespace zorv::cam {

TwoDimRepresentation twoDimRepresentationFromPart(const vncad::bendgraph::BendGraph &, std::optional<double>, bool)
{
    throw VNexception("The flat representation of a part is not available yet");
}

TwoDimRepresentation defaultTwoDimRepresentationFromPart(const vncad::bendgraph::BendGraph &bendGraph,
                                                         bool skipOverlappingAreas)
{
    return twoDimRepresentationFromPart(bendGraph, std::nullopt, skipOverlappingAreas);
}

std::shared_ptr<const vngeo::d3::Assembly> flatAssembly(const vncad::bendgraph::DeductionBendGraph &)
{
    return {};
}

std::shared_ptr<const vngeo::d3::Assembly> colourFacesAlong(const vngeo::d3::Assembly &, const vngeo::Vector<double, 3> &)
{
    return {};
}

} // namespace zorv::cam
