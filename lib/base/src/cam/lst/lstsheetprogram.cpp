#include "zorvbase/cam/lst/lstcreation.hpp"

#include "vncam/manufacturer/trumpf/laser/approach.hpp"
#include "vncam/manufacturer/trumpf/laser/cutorder.hpp"
#include "vncam/manufacturer/trumpf/laser/lasertechnology.hpp"
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"
#include "vncam/manufacturer/trumpf/laser/sheetprogramwriter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zorv::cam::sheet {

namespace trumpf = vncam::manufacturer::trumpf;
namespace laser = vncam::manufacturer::trumpf::laser;

namespace {

// Samples run over the kerf with the beam off after a contour, and samples cut again
// before the start when a contour is re-entered.
constexpr std::uint32_t suppressedSamples = 12;
constexpr std::uint32_t recutSamples = 25;

// A contour as the job's messages name it: its number on the sheet, what it is and where.
std::string contourName(const laser::PartHandler &handler, std::uint32_t polygon)
{
    const vngeo::Box2d &box = handler.polygons[polygon].boundingBox();
    const bool outline = handler.contourKind[polygon] == vncam::laser::ContourKind::outer;
    return fmt::format("Contour {} ({} from ({:.3f}, {:.3f}) to ({:.3f}, {:.3f}) on the sheet)", polygon,
                       outline ? "the outline of a part" : "a hole", box.lower.x(), box.lower.y(), box.upper.x(),
                       box.upper.y());
}

// Why no lead-in fits the contour. A pierce point keeps the clearance from every contour,
// its own too: in a hole narrower than twice that, no point lies so far from the edge.
std::string noLeadInReason(const laser::PartHandler &handler, std::uint32_t polygon, double clearance)
{
    const vngeo::Box2d &box = handler.polygons[polygon].boundingBox();
    const double across = std::min(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y());
    if (handler.contourKind[polygon] == vncam::laser::ContourKind::inner && across < 2 * clearance) {
        return fmt::format("no lead-in fits in it: a pierce point keeps {} mm from every contour, and no point "
                           "of a hole {:.3f} mm across lies that far from its edge",
                           clearance, across);
    }
    return fmt::format("no start for a lead-in in the scrap: at every point of it a lead-in would cross a contour, "
                       "come nearer than {} mm to one, or start within 2 mm of the sheet's edge",
                       clearance);
}

} // namespace

std::shared_ptr<const laser::Sheet> sheetLaserProgram(const std::shared_ptr<laser::PartHandler> &handler,
                                                      const trumpf::LaserTechnology &technology,
                                                      LstEvaporateMode evaporate, std::ostream &log,
                                                      std::vector<PolygonLeftOut> &leftOut)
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
    for (const trumpf::CutTechnology &t : technology.cutTechnologies) {
        for (const double kerf : t.kerfs) {
            approach->halfKerf = std::max(approach->halfKerf, kerf / 2);
        }
    }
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
    // Each contour whole, from and to a start sample where a lead-in fits in the scrap and
    // after which the cut's last movement is long enough for the laser correction to end
    // on. A contour without such a sample is left out, and the rest of the sheet is cut:
    // a lead-in that does not fit burns into a part, and a pierce without one (at a small
    // hole's centre) blows its crater into the edge of the hole.
    std::vector<std::optional<std::uint32_t>> starts(handler->polygonCount);
    for (std::uint32_t i = 0; i < handler->polygonCount; ++i) {
        starts[i] = writer.wholeContourStart(cutting.name, i);
        if (!starts[i]) {
            leftOut.push_back({i, noLeadInReason(*handler, i, approach->pierceClearance())});
        }
    }
    bool cut = true;
    const auto process = [&](laser::PolygonDescriptor polygon, laser::CutPass pass) {
        const std::optional<std::uint32_t> start = starts[polygon.value()];
        if (start && !writer.cutWholeContour(cutting.name, polygon.value(), *start, pass) &&
            pass == laser::CutPass::cutting && cut) {
            log << "Error: " << contourName(*handler, polygon.value()) << " could not be cut.\n";
            cut = false;
        }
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
    const std::shared_ptr<const laser::Sheet> sheet = writer.finish();
    return cut ? sheet : nullptr;
}

} // namespace zorv::cam::sheet
