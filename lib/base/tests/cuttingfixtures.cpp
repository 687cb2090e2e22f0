#include "cuttingfixtures.hpp"

#include <d3support.hpp>
#include <sheetfixtures.hpp>

#include <partdetection.hpp>

#include <stdexcept>

namespace cuttingtest {

std::shared_ptr<const vncad::Part> detectedPart(const brepkit::Solid &solid)
{
    const auto brep = sheettest::brepOf(solid);
    auto parts = vncad::detectSheetParts(*brep, true);
    if (parts.empty()) {
        throw std::runtime_error("no sheet part detected");
    }
    return std::make_shared<const vncad::Part>(std::move(parts.front()));
}

std::shared_ptr<const vncad::Part> samplePart(const std::string &file)
{
    const auto brep = d3test::onlyBrep(d3test::readFile(d3test::sharedStepDir() / file));
    if (!brep) {
        return nullptr;
    }
    auto parts = vncad::detectParts(*brep, true);
    return parts.empty() ? nullptr : std::make_shared<const vncad::Part>(std::move(parts.front()));
}

} // namespace cuttingtest
