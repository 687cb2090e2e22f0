#pragma once

// The two kinds of slat position configuration of a laser's sheet support (values 0 and 1,
// without names) and the content of each. Nothing fills or stores them yet; only their
// class versions are fixed (slatpositionsarchive.hpp), one per kind.

#include <cstdint>

namespace vncam::manufacturer::trumpf::laser::detail {

enum class SlatPositionsType : std::int32_t {};

template <SlatPositionsType Type>
struct SlatPositionsConfigurationContent
{
};

} // namespace vncam::manufacturer::trumpf::laser::detail
