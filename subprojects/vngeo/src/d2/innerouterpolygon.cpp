/*
 * Measures, orients, maps, compares and prints a region made of an outer contour and holes. Area
 * and centroid use absolute contour areas, so they hold for either running direction, while the
 * orientation functions go by the sign of the area. Functions that take the region by const
 * reference build a new one contour by contour and keep the order of the holes, which isEqual
 * depends on. Those that take an rvalue work in place and move the region into the result.
 */
#include "vngeo/d2/innerouterpolygon.hpp"

#include <cmath>
#include <sstream>

namespace vngeo::d2 {

namespace {

// Replaces the contour's segments by its reversed segments, joined and cleaned.
void reverseContour(Polygon &contour)
{
    // The path is moved out here, so the contour holds no usable path until the rebuilt one is
    // moved in below; assignFutures has to follow that step.
    const Path reversedPath = reversed(std::move(contour.path));
    Polygon rebuilt(reversedPath);
    contour.path = std::move(rebuilt.path);
    contour.assignFutures();
}

} // namespace

double InnerOuterPolygon::area() const
{
    // An outer area of 100 with holes of 10 and -5 gives 85.
    double a = std::abs(outerPolygon.signedArea());
    for (const Polygon &hole : innerPolygons) {
        a -= std::abs(hole.signedArea());
    }
    return a;
}

Point2d InnerOuterPolygon::centroid() const
{
    const double outerArea = std::abs(outerPolygon.signedArea());
    const Point2d &outerCentroid = outerPolygon.centroid();
    // The holes' moments about the outer centroid: the outer polygon has none, and the
    // holes' are of the region's own size wherever it lies.
    double w = outerArea;
    // An outer contour of area 100 around (5, 5) with a hole of area 20 around (8, 5) gives w = 80
    // and sx = -60, so the centroid's x is 5 - 60 / 80 = 4.25.
    double sx = 0;
    double sy = 0;
    for (const Polygon &hole : innerPolygons) {
        const double a = std::abs(hole.signedArea());
        const Point2d &c = hole.centroid();
        w -= a;
        sx -= a * (c.x() - outerCentroid.x());
        sy -= a * (c.y() - outerCentroid.y());
    }
    // Dividing before the test is harmless: a zero w makes f infinite, and the test below discards
    // the result.
    const double f = 1 / w;
    const Point2d centroid(outerCentroid.x() + sx * f, outerCentroid.y() + sy * f);
    if (w == 0 || !std::isfinite(centroid.x()) || !std::isfinite(centroid.y())) {
        // The holes take all the area: no weight is left to divide by.
        return outerCentroid;
    }
    return centroid;
}

void InnerOuterPolygon::normalizeOrientation()
{
    if (outerPolygon.signedArea() < 0) {
        reverseContour(outerPolygon);
    }
    for (Polygon &hole : innerPolygons) {
        // Zero counts as wrong for a hole but as right for the outer contour, the same split as in
        // hasNormalizedOrientation.
        if (hole.signedArea() >= 0) {
            reverseContour(hole);
        }
    }
}

bool InnerOuterPolygon::hasNormalizedOrientation() const
{
    if (outerPolygon.signedArea() < 0) {
        return false;
    }
    for (const Polygon &hole : innerPolygons) {
        if (!(hole.signedArea() < 0)) {
            return false;
        }
    }
    return true;
}

InnerOuterPolygon normalizedOrientation(InnerOuterPolygon &&region)
{
    // The caller's region is normalised first and then left moved-from.
    region.normalizeOrientation();
    return std::move(region);
}

InnerOuterPolygon oriented(const InnerOuterPolygon &region, int orientation)
{
    InnerOuterPolygon result;
    result.outerPolygon = oriented(Polygon(region.outerPolygon), orientation);
    result.innerPolygons.reserve(region.innerPolygons.size());
    for (const Polygon &hole : region.innerPolygons) {
        // The negated value gives the holes -1 when the outer contour gets 1; 0 stays 0 for both.
        result.innerPolygons.push_back(oriented(Polygon(hole), -orientation));
    }
    return result;
}

InnerOuterPolygon transformed(InnerOuterPolygon &&region, const CoordinateSystem<double, 2> &cs)
{
    auto map = [&](Polygon &contour) {
        const Path mapped = transformed(contour.path, cs);
        Polygon rebuilt(mapped);
        contour.path = std::move(rebuilt.path);
        contour.assignFutures();
    };
    for (Polygon &hole : region.innerPolygons) {
        map(hole);
    }
    map(region.outerPolygon);
    return std::move(region);
}

InnerOuterPolygon translated(const InnerOuterPolygon &region, double dx, double dy)
{
    InnerOuterPolygon result;
    result.outerPolygon = translated(region.outerPolygon, dx, dy);
    result.innerPolygons.reserve(region.innerPolygons.size());
    for (const Polygon &hole : region.innerPolygons) {
        result.innerPolygons.push_back(translated(hole, dx, dy));
    }
    return result;
}

InnerOuterPolygon rotated(const InnerOuterPolygon &region, double angle)
{
    InnerOuterPolygon result;
    result.outerPolygon = rotated(region.outerPolygon, angle);
    result.innerPolygons.reserve(region.innerPolygons.size());
    for (const Polygon &hole : region.innerPolygons) {
        result.innerPolygons.push_back(rotated(hole, angle));
    }
    return result;
}

std::optional<InnerOuterPolygon> scaled(const InnerOuterPolygon &region, double factor)
{
    // One factor serves both axes, so circles stay circles. A single contour that cannot be scaled
    // discards the whole result, so no region with missing holes is returned.
    auto outer = scaled(region.outerPolygon, factor, factor);
    if (!outer) {
        return std::nullopt;
    }
    InnerOuterPolygon result;
    result.outerPolygon = std::move(*outer);
    result.innerPolygons.reserve(region.innerPolygons.size());
    for (const Polygon &hole : region.innerPolygons) {
        auto scaledHole = scaled(hole, factor, factor);
        if (!scaledHole) {
            return std::nullopt;
        }
        result.innerPolygons.push_back(std::move(*scaledHole));
    }
    return result;
}

bool isEqual(const InnerOuterPolygon &a, const InnerOuterPolygon &b, double tolerance)
{
    // The count is compared first, which keeps the index into b's holes valid below. Holes are
    // matched by position: the same holes in another order compare as unequal.
    if (!isEqual(a.outerPolygon, b.outerPolygon, tolerance) || a.innerPolygons.size() != b.innerPolygons.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.innerPolygons.size(); ++i) {
        if (!isEqual(a.innerPolygons[i], b.innerPolygons[i], tolerance)) {
            return false;
        }
    }
    return true;
}

std::string toConstructorString(const InnerOuterPolygon &region, const std::string &name)
{
    std::ostringstream out;
    out << "vngeo::d2::InnerOuterPolygon " << name << "{\n";
    out << toConstructorString(region.outerPolygon, std::string()) << ",{\n";
    for (const Polygon &hole : region.innerPolygons) {
        // A trailing comma is allowed in a braced list, so the last hole needs no special case and
        // a region without holes yields an empty list.
        out << toConstructorString(hole, std::string()) << ",\n";
    }
    out << "},\n};\n";
    return out.str();
}

} // namespace vngeo::d2
