#pragma once

// The kinds of work step a vertex of the document graph can carry. The values are stored
// in documents and tables; the names are those of the script library's WorkStepType, in
// the same order.

#include <array>
#include <cstdint>
#include <string_view>

namespace zorv::cam {

enum class WorkStepType : std::int32_t {
    undefined,
    sheet,
    sheetCutting,
    joining,
    tubeCutting,
    sheetBending,
    userDefined,
    userDefinedBase,
    packaging,
    transform,
    tube,
};

inline constexpr std::size_t workStepTypeCount = 11;

constexpr std::array<std::string_view, workStepTypeCount> vnenumNames(WorkStepType)
{
    return {"undefined", "sheet",           "sheetCutting", "joining",   "tubeCutting", "sheetBending",
            "userDefined", "userDefinedBase", "packaging",    "transform", "tube"};
}

} // namespace zorv::cam
