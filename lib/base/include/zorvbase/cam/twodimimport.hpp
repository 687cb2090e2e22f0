#pragma once

// A flat part from the segments of a drawing: the cutting segments make its one contour,
// the engraving segments the lines marked on it. When the drawing is no valid part the
// answer names the place of the problem, so that the caller can retry with a larger
// tolerance or show the point.

#include "vngeo/d2/segment.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zorv::cam {

struct TwoDimRepresentation;

enum class TwoDimImportResultType : std::int32_t {
    partInvalid,
    engravingInvalid,
    success,
};

// The cutting segments make no single contour with holes; the point where it fails when
// the contour builder found one.
struct TwoDimImportResultPartInvalid
{
    std::optional<vngeo::Point2d> problematicPoint;
};
// An engraving lies outside the part or crosses its outline at that point.
struct TwoDimImportResultEngravingInvalid
{
    vngeo::Point2d problematicPoint;
};
struct TwoDimImportResultSuccess
{
    std::shared_ptr<const TwoDimRepresentation> twoDimRep;
};

// Alternatives in the order of TwoDimImportResultType.
using TwoDimImportResult =
    std::variant<TwoDimImportResultPartInvalid, TwoDimImportResultEngravingInvalid, TwoDimImportResultSuccess>;

[[nodiscard]] inline TwoDimImportResultType resultType(const TwoDimImportResult &result)
{
    return static_cast<TwoDimImportResultType>(result.index());
}

// The contour is built from the cutting segments within `tolerance`, then scaled by
// `scale` about the origin; outer contour counter-clockwise, holes clockwise. Every
// engraving segment must overlap the outer contour without crossing it (holes do not
// count). The engravings become segment objects of the representation's engraving scene,
// in input order.
[[nodiscard]] TwoDimImportResult twoDimRepFromLayered(const std::vector<vngeo::d2::Segment> &cutting,
                                                      const std::vector<vngeo::d2::Segment> &engravings,
                                                      double tolerance, double scale);

} // namespace zorv::cam
