#pragma once

// The file kinds that scripts name for file contents and renderings.

#include <array>
#include <cstdint>
#include <string_view>

namespace zorv {

enum class FileType : std::int32_t {
    svg = 0,
    dxf = 1,
    step = 2,
    png = 3,
    geo = 4,
};

// Script names, compared exactly: "png" is a file type, "PNG" is not.
constexpr std::array<std::string_view, 5> vnenumNames(FileType)
{
    return {"svg", "dxf", "step", "png", "geo"};
}

} // namespace zorv
