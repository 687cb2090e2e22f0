/*
 * Repairs integer contours or splits them into cycles by packing points and edge origins into a
 * loop and unpacking the loops that come back.
 */
#include "vngeo/d2/integercontour.hpp"

#include "vngeo/d2/integerring.hpp"
#include "d2/looprepair.hpp"
#include "d2/looprules.hpp"

namespace vngeo::d2 {

using namespace Internal;

namespace {

using OriginLoop = Loop<IntPoint, EdgeOrigin>;

OriginLoop loopOf(const IntegerContour &contour)
{
    return {contour.points, contour.origins};
}

IntegerContour contourOf(OriginLoop loop)
{
    IntegerContour contour;
    contour.points = std::move(loop.points);
    contour.origins = std::move(loop.origins);
    return contour;
}

} // namespace

IntegerContour repairIntegerContour(const IntegerContour &contour)
{
    auto repaired = repairPositiveLoop<IntegerLoopRules, EdgeOrigin>(
        loopOf(contour), [](const OriginLoop &loop) { return isSimpleRing(loop.points); });
    // Without a repaired loop the input comes back unchanged, so a caller must not take the result
    // to be simple.
    return repaired ? contourOf(std::move(*repaired)) : contour;
}

std::vector<IntegerContour> integerContourCycles(const IntegerContour &contour)
{
    const OriginLoop loop = loopOf(contour);
    // Edges are cut at their crossings first, within a limit set by the number of points.
    auto graph = graphOfPieces<IntegerLoopRules, EdgeOrigin>(splitAllCrossings<IntegerLoopRules, EdgeOrigin>(
        loopEdges<IntegerLoopRules>(loop), splitLimit(contour.points.size())));
    std::vector<IntegerContour> cycles;
    // Not const, so that each cycle's arrays move out uncopied.
    for (OriginLoop &cycle : cyclesOf(graph)) {
        cycles.push_back(contourOf(std::move(cycle)));
    }
    return cycles;
}

} // namespace vngeo::d2
