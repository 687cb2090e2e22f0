/*
 * Places one instance of one part without a genetic search. It tries each allowed rotation in the
 * lower corner of the boundary's box and keeps the one with the smallest weighted reach in x and
 * y.
 */
#include "entry/singlepart.hpp"

#include "nesting/api/preprocessing.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"

#include <limits>

namespace vnnest {

namespace {
// Weights of the reach in x and in y, each relative to the boundary's extent.
constexpr double reachWeightX = 17.0;
// Reach in x dominates. In a boundary of 1000 by 500 without spacing, a part of 100 by 50 scores
// 1.8 lying and 1.05 upright, so it is placed upright.
constexpr double reachWeightY = 1.0;
} // namespace

std::optional<NestedSheet> nestSinglePart(const api::GlobalSettings &settings, const api::PreprocessedIop &part)
{
    if (part.limitValue > settings.boundary.partLimit) {
        return std::nullopt;
    }
    const vngeo::Box<double, 2> &bounds = settings.boundary.polygon.boundingBox();
    const double minX = bounds.lower.x();
    const double minY = bounds.lower.y();
    const double W = bounds.upper.x() - minX;
    const double H = bounds.upper.y() - minY;
    const double half = 0.5 * settings.nestingDistance;
    // Written as negations so that an extent that is not a number is refused too, before the score
    // divides by it.
    if (!(W > 0) || !(H > 0)) {
        return std::nullopt;
    }

    std::optional<vngeo::CoordinateSystem<double, 2>> best;
    double bestScore = std::numeric_limits<double>::infinity();
    for (const double angle : normalizeRotations(part.rotations)) {
        vngeo::CoordinateSystem<double, 2> placement = rotationPlacement(angle);
        const vngeo::d2::InnerOuterPolygon turned =
            vngeo::d2::transformed(vngeo::d2::InnerOuterPolygon(part.polygon), placement);
        const vngeo::Box<double, 2> &box = turned.outerPolygon.boundingBox();
        // Half the spacing is kept at the lower sides only: with a width of 100 and a distance of
        // 10, a part 95 wide still fits.
        if (box.isEmpty() || (box.upper.x() - box.lower.x()) + half > W || (box.upper.y() - box.lower.y()) + half > H) {
            continue;
        }
        const double tx = minX + half - box.lower.x();
        const double ty = minY + half - box.lower.y();
        placement.origin = {tx, ty};
        // The reach measured from the box's lower corner, so that the choice does not
        // depend on where the boundary lies.
        const double score = reachWeightX * (box.upper.x() + tx - minX) / W + reachWeightY * (box.upper.y() + ty - minY) / H;
        // On equal scores the earlier rotation stays, so the result depends on the order
        // normalizeRotations gives.
        if (score < bestScore) {
            bestScore = score;
            best = placement;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    NestedSheet sheet;
    sheet.placements.push_back({0, *best});
    return sheet;
}

} // namespace vnnest
