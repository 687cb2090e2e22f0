/*
 * Judges whether a part's shape rules it out as a sheet part and words the reason; an empty
 * optional means no objection. One check boxes the outline of the flat part and compares its
 * narrower side with the sheet thickness. The other works on the solid itself and refuses bodies
 * of revolution unless they are a plain flat ring or disc, so it can run before anything is
 * unfolded.
 */
#include "cam/sheetshape.hpp"

#include "cam/featurecoverage.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/hull.hpp"
#include "vncad/part.hpp"
#include "vncad/partdetection.hpp"
#include "vncad/sheet.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/segment.hpp"
#include "vngeo3d/d3/brep.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zorv::cam {

// Returns the narrower side first. The outer contours all go into one hull, so separate contours
// are measured together; holes play no part.
std::pair<double, double> flatPartSides(const TwoDimRepresentation &flat)
{
    std::vector<vngeo::Point2d> points;
    for (const auto &contour : flat.innerOuterPolygons) {
        for (const vngeo::d2::Segment &segment : contour.outerPolygon.path) {
            // The end points alone miss an arc's bulge: a disc drawn as two half circles would
            // give two distinct points and no area.
            if (vngeo::d2::isArc(segment)) {
                const auto samples = vngeo::d2::discretize(segment);
                points.insert(points.end(), samples.begin(), samples.end());
            }
            points.push_back(segment.from);
            points.push_back(segment.to);
        }
    }
    const std::vector<vngeo::Point2d> hull = vngeo::d2::convexHull(std::move(points));
    // Fewer than three hull points enclose no area. The 0 x 0 result lies below any positive
    // limit, so thickSheetFailure then reports a failure.
    if (hull.size() < 3) {
        return {0, 0};
    }
    const auto &c = vngeo::d2::minimumAreaRectangle(hull).corners;
    const double a = vngeo::norm(c[1] - c[0]);
    const double b = vngeo::norm(c[2] - c[1]);
    return {std::min(a, b), std::max(a, b)};
}

std::optional<std::string> thickSheetFailure(double thickness, const TwoDimRepresentation &flat)
{
    const auto [narrow, wide] = flatPartSides(flat);
    if (narrow >= minimumFlatWidthPerThickness * thickness) {
        return std::nullopt;
    }
    return fmt::format("its sheet is {} mm thick and its flat part only {:.4g} x {:.4g} mm: the narrower side of a "
                       "sheet part's flat part is at least {} times its thickness",
                       thickness, narrow, wide, minimumFlatWidthPerThickness);
}

std::optional<std::string> turnedPartFailure(const vncad::Part &part)
{
    if (!part.hasSheet()) {
        return std::nullopt;
    }
    const vncad::Sheet &sheet = part.sheet();
    const auto &graph = sheet.surfaceGraph;
    if (graph.vertexCount() == 0 || graph[vngraph::Vertex(0)].upwardFaces.empty()) {
        return std::nullopt;
    }
    const vngeo::d3::Brep &brep = *part.brep();
    // The normal in the middle of the first upward face serves as the candidate axis, as a flat
    // ring or disc turns about its sheet normal.
    const auto face = vngeo::d3::Brep::face(graph[vngraph::Vertex(0)].upwardFaces.front());
    if (!vncad::isSolidOfRevolution(brep, brep.faceNormal(face, 0.5, 0.5))) {
        return std::nullopt;
    }
    const bool flat = graph.vertexCount() == 1 && graph.edgeCount() == 0;
    std::vector<std::uint32_t> inSheet;
    for (const auto use : vncad::featureFaces(part.feature(0))) {
        inSheet.push_back(vngeo::d3::Brep::face(use).value());
    }
    // The binary search below needs the face indices sorted.
    std::sort(inSheet.begin(), inSheet.end());
    std::vector<std::uint32_t> outside;
    for (std::uint32_t f = 0; f < brep.faceCount(); ++f) {
        if (!std::binary_search(inSheet.begin(), inSheet.end(), f)) {
            outside.push_back(f);
        }
    }
    // A ring or disc passes only if its single unbent surface is the sole feature, owns every face
    // and has the full area ratio.
    if (flat && outside.empty() && part.featureCount() == 1 && isFullSheetAreaRatio(part.sheetAreaRatio())) {
        return std::nullopt;
    }
    const std::string what = !outside.empty() ? fmt::format("leaves faces {} out", fmt::join(outside, ", "))
                             : !flat         ? std::string("is not flat")
                                             : std::string("does not cover its surface");
    return fmt::format("it is a solid of revolution (a turned part such as a rivet, nut or pin), which is a sheet part "
                       "only as a flat ring or disc, and its sheet of {} mm {}",
                       sheet.thickness, what);
}

} // namespace zorv::cam
