#pragma once

// The index of a contour in a part handler's per-polygon lists, and the kinds a contour
// can have there.

#include "vnstd/vnstrongtype.hpp"

#include <cstdint>
#include <limits>

namespace vncam::laser {

struct PolygonDescriptorTag
{
};
using PolygonDescriptor = detail::VNStrongTypeBaseMinimal<std::uint32_t, PolygonDescriptorTag>;

// The descriptor of no polygon (read as -1 in signed fields).
inline constexpr PolygonDescriptor noPolygon{std::numeric_limits<std::uint32_t>::max()};

// What a contour is on the sheet: a hole (the scrap lies inside) or the outline of a part.
// The codes 0 and 1 are also those a contour is declared with.
enum class ContourKind : std::int32_t { inner = 0, outer = 1, unassigned = 2 };

} // namespace vncam::laser
