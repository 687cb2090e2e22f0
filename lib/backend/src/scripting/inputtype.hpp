#pragma once

// The kinds of input that scripts add to a document graph, by their script names.

#include <array>
#include <cstdint>
#include <string_view>

namespace zorv {

enum class InputType : std::int32_t {
    undefined = 0,
    documentGraph = 1,
    assembly = 2,
    layered = 3,
    twoDimRep = 4,
};

constexpr std::array<std::string_view, 5> vnenumNames(InputType)
{
    return {"undefined", "documentGraph", "assembly", "layered", "twoDimRep"};
}

} // namespace zorv
