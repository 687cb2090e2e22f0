#pragma once

// One slat of a laser's sheet support at a known place; the two kinds of slat position
// configuration (values 0 and 1, without names) and the content of each. Nothing fills or
// stores the configurations yet; only their class versions are fixed
// (slatpositionsarchive.hpp), one per kind.

#include <cstdint>

namespace vncam::manufacturer::trumpf::laser {

struct ExactSlatPosition
{
    // mm; the other two values travel with the slat unchanged.
    std::int32_t x = 0;
    std::int32_t second = 0;
    std::int32_t third = 0;

    friend bool operator==(const ExactSlatPosition &, const ExactSlatPosition &) = default;
};

} // namespace vncam::manufacturer::trumpf::laser

namespace vncam::manufacturer::trumpf::laser::detail {

enum class SlatPositionsType : std::int32_t {};

template <SlatPositionsType Type>
struct SlatPositionsConfigurationContent
{
};

} // namespace vncam::manufacturer::trumpf::laser::detail
