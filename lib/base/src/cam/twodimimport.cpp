#include "zorvbase/cam/twodimimport.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygonrelations.hpp"
#include "vngeo/d2/scene.hpp"

#include <cmath>
#include <limits>

namespace zorv::cam {

namespace {

using vngeo::Point2d;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

constexpr double engravingTolerance = 1e-4;
// Handed to the contour builder; a coordinate left at this value means it named no point.
constexpr double noPoint = std::numeric_limits<double>::max();

// Where the engraving crosses the outline segment. Two lines meet where the lines through
// them do; with an arc, or lines running along each other, the point comes from the
// segments themselves, so that it lies on the drawing.
Point2d crossingPoint(const Segment &engraving, const Segment &outline)
{
    const auto a = engraving.to - engraving.from;
    const auto b = outline.to - outline.from;
    const bool lines = !vngeo::d2::isArc(engraving) && !vngeo::d2::isArc(outline);
    if (lines && std::abs(vngeo::cross(a, b)) > 1e-12 * vngeo::norm(a) * vngeo::norm(b)) {
        return vngeo::d2::lineIntersection(engraving, outline);
    }
    const auto points = vngeo::d2::intersections(engraving, outline, engravingTolerance);
    return points.first ? *points.first : engraving.from;
}

// The point where an engraving crosses the outline, in path order of the outline; the
// engraving's start when the segment-wise test finds no outline segment.
Point2d crossingPoint(const Segment &engraving, const Polygon &outline)
{
    for (const auto &s : outline.path) {
        if (vngeo::d2::intersects(engraving, s, false, false, engravingTolerance)) {
            return crossingPoint(engraving, s);
        }
    }
    return engraving.from;
}

vngeo::d2::scene::Style engravingStyle()
{
    vngeo::d2::scene::Style style;
    style.strokeColor = vngeo::d2::scene::Color::engraving;
    style.strokeStyle = vngeo::d2::scene::StrokeStyle::continuous;
    style.strokeWidth = 1.0;
    style.fillColor = {0.75, 0.75, 0.75, 1.0};
    style.fontSize = 16;
    style.fontFamily = "sans-serif";
    return style;
}

} // namespace

TwoDimImportResult twoDimRepFromLayered(const std::vector<Segment> &cutting, const std::vector<Segment> &engravings,
                                        double tolerance, double scale)
{
    if (cutting.empty()) {
        return TwoDimImportResultPartInvalid{};
    }
    Point2d problem(noPoint, noPoint);
    auto contour = vngeo::d2::createInnerOuterPolygons(cutting, &problem, tolerance);
    if (contour) {
        contour = vngeo::d2::scaled(*contour, scale);
    }
    if (!contour) {
        if (problem.x() != noPoint || problem.y() != noPoint) {
            return TwoDimImportResultPartInvalid{problem};
        }
        return TwoDimImportResultPartInvalid{};
    }

    const Polygon &outline = contour->outerPolygon;
    for (const auto &e : engravings) {
        if (!vngeo::d2::overlaps(e, outline, engravingTolerance)) {
            return TwoDimImportResultEngravingInvalid{e.from};
        }
    }
    for (const auto &e : engravings) {
        if (vngeo::d2::intersects(e, outline, true, engravingTolerance)) {
            return TwoDimImportResultEngravingInvalid{crossingPoint(e, outline)};
        }
    }

    contour->normalizeOrientation();
    auto representation = std::make_shared<TwoDimRepresentation>();
    representation->innerOuterPolygons.push_back(std::move(*contour));
    const auto style = engravingStyle();
    for (const auto &e : engravings) {
        representation->engravings.add(e, style, vngeo::d2::scene::ObjectData{});
    }
    return TwoDimImportResultSuccess{std::move(representation)};
}

} // namespace zorv::cam
