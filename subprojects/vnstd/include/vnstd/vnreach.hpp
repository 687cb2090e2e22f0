#pragma once

// The reach of a model: how far from the origin a point of it may lie, and the reason with
// which every reader of models and drawings (STEP, DXF, GEO) refuses a point beyond it.
// Header-only on standard headers, so that the geometry kit layer uses it as well.

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace vnreach {

// The longest length the geometry works with and the farthest a point of a model may lie
// from the origin, in millimetres (100 km). Beyond it a coordinate's last place comes within
// a few units of the geometry's tolerances (1e-4 in the plane, 1e-7 in the kit), and the
// kit's algorithms stall, fail or make solids of other measures without a failure.
inline constexpr double largestLength = 1e8;

// Whether a coordinate in millimetres lies within reach; a number that is not finite does
// not.
[[nodiscard]] constexpr bool withinReach(double mm)
{
    return mm >= -largestLength && mm <= largestLength;
}

// The shortest text that reads back as the number ("1.01e+08", "100000000.5", "nan").
[[nodiscard]] inline std::string numberText(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

// The reason for a coordinate beyond reach, after the entity that holds it ("the point
// #98"): "the point #98 has a coordinate of 1.01e+08 mm, beyond the 1e+08 mm within which
// the kit's tolerance holds".
[[nodiscard]] inline std::string beyondReach(std::string_view entity, double mm)
{
    std::string reason(entity);
    reason += " has a coordinate of ";
    reason += numberText(mm);
    reason += " mm, beyond the ";
    reason += numberText(largestLength);
    reason += " mm within which the kit's tolerance holds";
    return reason;
}

} // namespace vnreach
