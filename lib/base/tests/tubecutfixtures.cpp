/*
 * Turns solids into detected parts and wraps a part's solid in an assembly of chosen depth.
 */
#include "tubecutfixtures.hpp"

#include "sheetfixtures.hpp"

#include "vncad/partdetection.hpp"

#include <utility>

namespace tubecuttest {

std::shared_ptr<const vncad::Part> sheetPart(const brepkit::Solid &solid)
{
    const auto brep = sheettest::brepOf(solid);
    auto parts = vncad::detectSheetParts(*brep, true);
    // The emptiness test must come first, as front() needs an element. Only the first detected
    // part counts.
    if (parts.empty() || !parts.front().hasSheet()) {
        return nullptr;
    }
    return std::make_shared<const vncad::Part>(std::move(parts.front()));
}

// Works like sheetPart(), but with the circular tube detection.
std::shared_ptr<const vncad::Part> circularTubePart(const brepkit::Solid &solid)
{
    const auto brep = sheettest::brepOf(solid);
    auto parts = vncad::detectCircularTubeParts(*brep);
    if (parts.empty() || !parts.front().hasCircularTube()) {
        return nullptr;
    }
    return std::make_shared<const vncad::Part>(std::move(parts.front()));
}

std::shared_ptr<const vngeo::d3::Assembly> assemblyOf(const vncad::Part &part,
                                                      const vngeo::CoordinateSystem<double, 3> &placement, int levels)
{
    auto node = vngeo::d3::Assembly::create();
    node->setBrep(part.brep());
    node->setCoordinateSystem(placement);
    // Builds from the inside out. Zero levels return the placed node itself; with 2 it lies at
    // path 0, 0 below the root, and the added parents get no placement.
    for (int i = 0; i < levels; ++i) {
        auto parent = vngeo::d3::Assembly::create();
        parent->addSubAssembly(std::move(node));
        node = std::move(parent);
    }
    return node;
}

} // namespace tubecuttest
