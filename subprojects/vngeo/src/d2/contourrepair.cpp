/*
 * Cleans, splits and repairs contours with the generic loop routines. Each function copies the
 * contour into a loop of points with their edge origins, works on that under DiscreteLoopRules,
 * and turns the outcome back into a contour or edges; the contour passed in stays as it is.
 */
#include "d2/contourrepair.hpp"

#include "d2/looprepair.hpp"
#include "d2/looprules.hpp"

namespace vngeo::d2 {

using namespace Internal;

namespace {

using OriginLoop = Loop<Point2d, EdgeOrigin>;

OriginLoop loopOf(const DiscreteContour &contour)
{
    return {contour.points, contour.origins};
}

DiscreteContour contourOf(OriginLoop loop)
{
    return {std::move(loop.points), std::move(loop.origins)};
}

} // namespace

DiscreteContour removeDegenerateVertices(const DiscreteContour &contour)
{
    OriginLoop loop = loopOf(contour);
    removeRepeatsAndSpikes<DiscreteLoopRules>(loop);
    return contourOf(std::move(loop));
}

std::vector<DiscreteEdge> splitAtCrossings(const DiscreteContour &contour)
{
    const OriginLoop loop = loopOf(contour);
    std::vector<DiscreteEdge> edges;
    for (auto &e : splitAllCrossings<DiscreteLoopRules, EdgeOrigin>(loopEdges<DiscreteLoopRules>(loop),
                                                                     splitLimit(contour.points.size()))) {
        edges.push_back({e.start, e.end, e.origin});
    }
    return edges;
}

// When no repair comes back the contour is returned unchanged, so the result may still not be
// simple.
DiscreteContour repairContour(const DiscreteContour &contour)
{
    auto repaired = repairPositiveLoop<DiscreteLoopRules, EdgeOrigin>(
        loopOf(contour), [](const OriginLoop &loop) { return contourOf(loop).isSimple(); });
    return repaired ? contourOf(std::move(*repaired)) : contour;
}

} // namespace vngeo::d2
