#include "sampleparts.hpp"

#include "sheetdetection.hpp"
#include "sheetmodel.hpp"

#include <d3support.hpp>

namespace sampletest {

std::shared_ptr<const vncad::Part> detectedPart(const std::shared_ptr<const vngeo::d3::Brep> &brep)
{
    if (!brep) {
        return nullptr;
    }
    auto sheet = vncad::detectSheet(*brep, false);
    if (!sheet) {
        return nullptr;
    }
    return std::make_shared<const vncad::Part>(*brep, vncad::createSheetModel(std::move(*sheet)));
}

std::shared_ptr<const vncad::Part> samplePart(const char *file)
{
    return detectedPart(d3test::onlyBrep(d3test::readFile(d3test::stepSample(file))));
}

} // namespace sampletest
