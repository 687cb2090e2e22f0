#pragma once

// The kinds of work step a vertex of the document graph can carry. The values are stored
// in documents and tables; the names are those of the script library's WorkStepType, in
// the same order.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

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

namespace detail {
template <template <WorkStepType> class Content, typename Indices>
struct PerWorkStepType;
template <template <WorkStepType> class Content, std::size_t... I>
struct PerWorkStepType<Content, std::index_sequence<I...>>
{
    using type = std::variant<std::monostate, Content<static_cast<WorkStepType>(I)>...>;
};
} // namespace detail

// A variant whose alternative 0 holds nothing and whose alternative t + 1 holds the
// content of work-step type t.
template <template <WorkStepType> class Content>
using PerWorkStepType = typename detail::PerWorkStepType<Content, std::make_index_sequence<workStepTypeCount>>::type;

} // namespace zorv::cam
