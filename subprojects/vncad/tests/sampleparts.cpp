#include "sampleparts.hpp"

#include "vncad/partdetection.hpp"

#include "d3support.hpp"

#include <utility>

namespace sampletest {

std::shared_ptr<const vncad::Part> detectedPart(const std::shared_ptr<const vngeo::d3::Brep> &brep)
{
    if (!brep) {
        return nullptr;
    }
    vncad::PartList parts = vncad::detectSheetParts(*brep, false);
    if (parts.empty()) {
        return nullptr;
    }
    return std::make_shared<const vncad::Part>(std::move(parts.front()));
}

std::shared_ptr<const vncad::Part> samplePart(const char *file)
{
    return detectedPart(d3test::onlyBrep(d3test::readFile(d3test::stepSample(file))));
}

} // namespace sampletest
