#include "lstcreation.hpp"

#include <manufacturer/trumpf/laser/approach.hpp>
#include <manufacturer/trumpf/laser/cutorder.hpp>
#include <manufacturer/trumpf/laser/lasertechnology.hpp>
#include <manufacturer/trumpf/laser/nctranslation.hpp>
#include <manufacturer/trumpf/laser/parthandler.hpp>
#include <manufacturer/trumpf/laser/sheetprogramwriter.hpp>

#include <ostream>

namespace zorv::cam::sheet {

namespace trumpf = vncam::manufacturer::trumpf;
namespace laser = vncam::manufacturer::trumpf::laser;

namespace {

// Samples run over the kerf with the beam off after a contour, and samples cut again
// before the start when a contour is re-entered.
constexpr std::uint32_t suppressedSamples = 12;
constexpr std::uint32_t recutSamples = 25;

} // namespace

std::shared_ptr<const laser::Sheet> sheetLaserProgram(const std::shared_ptr<laser::PartHandler> &handler,
                                                      const trumpf::LaserTechnology &technology,
                                                      LstEvaporateMode evaporate, std::ostream &log)
{
    // Every contour of the sheet is cut with the first technology of the set.
    const trumpf::CutTechnology cutting = trumpf::technologyByName(technology, "");
    auto approach = std::make_shared<laser::Approach>();
    approach->sheetWidth = technology.sheet.dimX;
    approach->sheetHeight = technology.sheet.dimY;
    approach->sheetThickness = technology.sheet.thickness;
    approach->machineCode = technology.machine.machine;
    approach->technologies = technology.cutTechnologies;
    approach->sheetData = handler.get();
    approach->suppressedSampleCount = suppressedSamples;
    approach->recutSampleCount = recutSamples;
    auto microjoint = std::make_shared<laser::Microjoint>();
    microjoint->machineCode = technology.machine.machine;
    microjoint->sheetThickness = technology.sheet.thickness;
    microjoint->technologies = technology.cutTechnologies;

    laser::SheetProgramWriter writer(approach, technology, microjoint, handler, log);
    writer.start(handler->programSetup);
    std::vector<laser::PolygonDescriptor> order = laser::partCutOrder(*handler);
    if (order.size() != handler->polygonCount) {
        return nullptr;
    }
    handler->cuttingOrder = std::move(order);
    // Each contour whole, from and to a start sample after which the cut's last movement
    // is long enough for the laser correction to end on.
    std::vector<std::uint32_t> starts(handler->polygonCount);
    for (std::uint32_t i = 0; i < handler->polygonCount; ++i) {
        starts[i] = laser::wholeContourStartSample(handler->polygons[i], trumpf::laserCorrectionMinimumLength);
    }
    const auto process = [&](laser::PolygonDescriptor polygon, laser::CutPass pass) {
        // A contour that cannot be cut leaves its place in the program empty; the
        // translation's checks judge the program as a whole.
        (void)writer.cutWholeContour(cutting.name, polygon.value(), starts[polygon.value()], pass);
    };
    switch (evaporate) {
    case LstEvaporateMode::early:
        for (const laser::PolygonDescriptor polygon : handler->cuttingOrder) {
            process(polygon, laser::CutPass::evaporation);
        }
        for (const laser::PolygonDescriptor polygon : handler->cuttingOrder) {
            process(polygon, laser::CutPass::cutting);
        }
        break;
    case LstEvaporateMode::beforeEachPart:
        for (const laser::PolygonDescriptor polygon : handler->cuttingOrder) {
            process(polygon, laser::CutPass::evaporation);
            process(polygon, laser::CutPass::cutting);
        }
        break;
    default:
        for (const laser::PolygonDescriptor polygon : handler->cuttingOrder) {
            process(polygon, laser::CutPass::cutting);
        }
        break;
    }
    return writer.finish();
}

} // namespace zorv::cam::sheet
