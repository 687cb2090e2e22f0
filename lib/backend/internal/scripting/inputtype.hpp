#pragma once

// The kinds of input that scripts add to a document graph, by their script names.

#include "vnstd/vnenum.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace zorv {

// The input types by their script names, in the order of their numeric values (0 to 4).
#define ZORV_INPUT_TYPES(X) X(undefined) X(documentGraph) X(assembly) X(layered) X(twoDimRep)

enum class InputType : std::int32_t { ZORV_INPUT_TYPES(VNENUM_ENUMERATOR) };

constexpr std::array<std::string_view, 5> vnenumNames(InputType)
{
    return {ZORV_INPUT_TYPES(VNENUM_NAME)};
}

#undef ZORV_INPUT_TYPES

} // namespace zorv
