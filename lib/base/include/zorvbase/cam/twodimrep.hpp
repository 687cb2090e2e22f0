#pragma once

// The flat, two-dimensional description of what a work step produces on a sheet: for a
// part its cutting contours, bend lines and zones and engravings; for a sheet the nesting
// of parts on sheets. Built once, then shared as std::shared_ptr<const TwoDimRepresentation>
// and never changed. Stored form: twodimreparchive.hpp.

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/scene.hpp"
#include "vngeo/d2/segment.hpp"
#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zorv::cam {

struct WorkStep;

// The result of a two-dimensional nesting: the nested parts, the target boundaries
// (sheets) and one entry per distinct sheet layout.
struct NestingResult
{
    struct Part
    {
        vngeo::d2::InnerOuterPolygon contour;
        // The index the caller gave the part when nesting it.
        std::int32_t partIndex = -1;
        // The net area of the contour (outer polygon minus holes).
        double area = 0;
        // The value the caller gave with the part (a mass in floor nesting, else 0).
        double extraValue = 0;
    };
    struct Boundary
    {
        vngeo::d2::Polygon polygon;
        // The absolute area of the polygon.
        double area = 0;
        // The weight the boundary carries (0 for sheets).
        double weightCapacity = 0;
    };
    struct NestedPart
    {
        // Into `parts`.
        std::uint32_t partIndex = 0;
        vngeo::CoordinateSystem<double, 2> placement;
    };
    struct Nesting
    {
        // Into `boundaries`.
        std::uint32_t boundaryIndex = 0;
        std::vector<NestedPart> nestedParts;
        // The number of sheets cut with this layout.
        std::int32_t multiplicity = 1;
    };

    std::vector<Part> parts;
    std::vector<Boundary> boundaries;
    std::vector<Nesting> nestings;

    [[nodiscard]] bool empty() const { return parts.empty() && boundaries.empty() && nestings.empty(); }
};

struct TwoDimRepresentation
{
    // The cutting contours: outer polygons counter-clockwise, holes clockwise.
    std::vector<vngeo::d2::InnerOuterPolygon> innerOuterPolygons;
    // Where two unfolded flanges cover each other; empty when not computed. Never stored.
    std::vector<vngeo::d2::InnerOuterPolygon> overlappingAreas;
    // One entry per bend, in the edge order of the bend graph (the index is the bend
    // descriptor of scripts): the pieces of the bend line, and the flat bend zone.
    std::vector<std::vector<vngeo::d2::Segment>> bendLines;
    std::vector<std::vector<vngeo::d2::InnerOuterPolygon>> bendZones;
    NestingResult nestingResult;
    // Maps the representation's coordinates back into the unrotated flat pattern.
    vngeo::CoordinateSystem<double, 2> coordinateSystem;
    // Lines to be marked rather than cut.
    vngeo::d2::Scene engravings;
    // Set only by reading an old stored form whose bend data were dropped: the
    // representation has to be built again.
    bool legacyBendData = false;

    [[nodiscard]] bool isNesting() const { return !nestingResult.nestings.empty(); }
    // False when a nesting is mixed with bend lines or the engravings hold anything but
    // segments.
    [[nodiscard]] bool isValid() const;
    // Same counts of contours, overlapping areas, bend lines and bend zones, and summed
    // contour areas within 0.1; the overlapping areas' sums are compared only when both
    // sides hold them, as a representation read back from a document has none.
    [[nodiscard]] bool isEquivalent(const TwoDimRepresentation &other) const;
};

// More segments than a contour is extruded with, outer polygon and holes together.
inline constexpr std::size_t extrudedSegmentLimit = 1024;
[[nodiscard]] bool hasManyVertices(const vngeo::d2::InnerOuterPolygon &contour);
// Over every placement of every layout (a layout's sheet count does not multiply).
[[nodiscard]] bool hasManyVertices(const NestingResult &result);

// The frame that places the step's representation into the 3-D coordinates of its part:
// through the frame of its bend graph when it has bend data and a representation, lifted
// into the plane z = 0 for a two-dimensional input; none otherwise.
[[nodiscard]] std::optional<vngeo::CoordinateSystem<double, 3>> twoDimRepTransformation(const WorkStep &step);

} // namespace zorv::cam
