#pragma once

// The file kinds that scripts name for file contents and renderings.

#include "vnstd/vnenum.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace zorv {

// The file types by their script names, in the order of their numeric values (0 to 4).
#define ZORV_FILE_TYPES(X) X(svg) X(dxf) X(step) X(png) X(geo)

enum class FileType : std::int32_t { ZORV_FILE_TYPES(VNENUM_ENUMERATOR) };

// Script names, compared exactly: "png" is a file type, "PNG" is not.
constexpr std::array<std::string_view, 5> vnenumNames(FileType)
{
    return {ZORV_FILE_TYPES(VNENUM_NAME)};
}

#undef ZORV_FILE_TYPES

} // namespace zorv
