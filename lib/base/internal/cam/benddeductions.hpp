#pragma once

// The pieces of applying bend deductions: how a bend zone grows or shrinks when its
// inner radius changes, and how material moves between the zone and its two flanges.
// Zone coordinates: x across the bend from the source flange's edge (0) to the target
// flange's edge (the zone length), y along the bend line. Lengths in millimetres, angles
// in radians.

#include "zorvbase/cam/benddeduction.hpp"

#include "vncad/bendgraph.hpp"
#include "vngeo3d/d2/area.hpp"

#include <optional>
#include <vector>

namespace zorv::cam {

// What a lengthened zone takes from its flanges, in zone coordinates.
struct ZoneGrowthPieces
{
    vngeo::d2::Area addition;
    vngeo::d2::Area sourceCut;
    vngeo::d2::Area targetCut;
};

// What one end of a bend line adds to the zone and cuts from a flange, in zone coordinates.
struct CornerPieces
{
    vngeo::d2::Area zonePart;
    vngeo::d2::Area flangeCut;
};

// The strips of the flanges (given in zone coordinates) that join a zone growing by
// sourceGrowth on the source side and targetGrowth on the target side, with the corner
// pieces at the ends of the bend lines. Throws zorv::cam::Exception when the zone is
// empty although zoneLength exceeds 1e-6.
[[nodiscard]] ZoneGrowthPieces bendZoneGrowthPieces(const vngeo::d2::Area &zone, const vngeo::d2::Area &sourceFlange,
                                                    const vngeo::d2::Area &targetFlange, double halfThickness,
                                                    double reliefReach, double zoneLength, double sourceGrowth,
                                                    double targetGrowth);

// One end of a bend line (edgeY, direction +1 pointing up past it, -1 down) on one side
// (edgeX the zone edge, growth the strip width, negative towards the source flange).
[[nodiscard]] CornerPieces bendEndCornerPieces(const vngeo::d2::Area &flange, const vngeo::d2::Area &zone, bool steep,
                                               int direction, double edgeX, double edgeY, double halfThickness,
                                               double reliefReach, double growth, double zoneLength);

// The bend graph with every bend given the inner radius and deduction of its entry
// (in edge order): zones lengthened or shortened, flanges cut or extended to match, frames
// moved. Nothing when the counts differ or an inner radius is 1e-4 or less.
[[nodiscard]] std::optional<vncad::bendgraph::BendGraph>
bendGraphWithDeductions(const vncad::bendgraph::BendGraph &graph, const std::vector<BendDeduction> &deductions,
                        double thickness);

} // namespace zorv::cam
