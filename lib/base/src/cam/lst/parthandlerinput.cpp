/*
 * Turns one sheet layout into the flat list of contours that the laser part handler takes. Each
 * placed part is moved to its place on the sheet and split into an outline item followed by one
 * item per hole.
 */
#include "cam/lst/parthandlerinput.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"

#include <utility>

namespace zorv::cam::sheet {

namespace laser = vncam::manufacturer::trumpf::laser;

namespace {

// The NC text's sides of the kerf compensation.
constexpr std::int32_t left = 1;
constexpr std::int32_t right = 2;

laser::ContourItem item(vngeo::d2::Polygon &&polygon, bool outline)
{
    laser::ContourItem result;
    // Read before the path is moved out below. A clockwise outline and a counterclockwise hole
    // both get left; either one reversed gets right.
    const bool clockwise = polygon.isClockwise();
    // The kerf goes to the side away from the part's material.
    result.data.correctionSide = outline == clockwise ? left : right;
    result.data.declaredKind = outline ? 1 : 0;
    result.polygon = vngeo::d2::Polygon(std::move(polygon.path));
    return result;
}

} // namespace

// Origins are appended, not cleared, so entry i matches item i only if the vector comes in empty.
// The layout's multiplicity is not read: repeated sheets give their items once.
laser::PartHandlerInput createPartHandlerInput(const NestingResult::Nesting &nesting,
                                               const NestingResult &nestingResult, std::vector<ContourOrigin> *origins)
{
    laser::PartHandlerInput input;
    for (std::size_t k = 0; k < nesting.nestedParts.size(); ++k) {
        const NestingResult::NestedPart &placed = nesting.nestedParts[k];
        vngeo::d2::InnerOuterPolygon region =
            vngeo::d2::transformed(vngeo::d2::InnerOuterPolygon(nestingResult.parts.at(placed.partIndex).contour),
                                   placed.placement);
        if (origins != nullptr) {
            // A part with two holes gives -1 (the outline), 0, 1, the order of the items pushed
            // below. Without the signed cast, -1 would compare as a huge unsigned value and the
            // loop would not run.
            for (std::int32_t hole = -1; hole < static_cast<std::int32_t>(region.innerPolygons.size()); ++hole) {
                origins->push_back({static_cast<std::uint32_t>(k), hole});
            }
        }
        input.items.push_back(item(std::move(region.outerPolygon), true));
        for (vngeo::d2::Polygon &hole : region.innerPolygons) {
            input.items.push_back(item(std::move(hole), false));
        }
    }
    input.programSetup.sheetLoadIdentifier = "SHL-1";
    input.programSetup.sheetTechnologyIdentifier = "SHT-1";
    return input;
}

} // namespace zorv::cam::sheet
