#pragma once

// What the update and fill steps of a work step get besides the step itself, as the
// document graph handler decodes it from the script hooks.

#include "zorvbase/graph/nestorinput.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace zorv::cam {

// The update input of a work-step type; only sheet and tube steps have one.
template <WorkStepType T>
struct WorkStepUpdateInput;

// One nesting run of a sheet vertex.
template <>
struct WorkStepUpdateInput<WorkStepType::sheet>
{
    NestorInput nestorInput;
    NestorConfig nestorConfig;
};

// The stock tubes of a tube vertex: their length and count, and the gap between parts.
template <>
struct WorkStepUpdateInput<WorkStepType::tube>
{
    double length = 0;
    std::int32_t multiplicity = 0;
    double nestingDistance = 0;
};

// An integer box in millimetres; the default is empty (lower above upper).
struct IntegerBox3
{
    std::array<std::int32_t, 3> lower{2147483647, 2147483647, 2147483647};
    std::array<std::int32_t, 3> upper{-2147483647 - 1, -2147483647 - 1, -2147483647 - 1};
    friend bool operator==(const IntegerBox3 &, const IntegerBox3 &) = default;
};

// The package of a packaging vertex and what goes into it, one entry per source in the
// order of the vertex's incoming arcs.
struct PackagingInput
{
    IntegerBox3 package;
    double maxWeight = 0;
    std::vector<double> masses;
    std::vector<std::int32_t> multiplicities;
};

// The fill input of a work-step type; only packaging steps have content.
template <WorkStepType T>
struct WorkStepFillInput
{
};
template <>
struct WorkStepFillInput<WorkStepType::packaging> : PackagingInput
{
};

namespace detail {
template <typename Indices>
struct FillInputVariant;
template <std::size_t... I>
struct FillInputVariant<std::index_sequence<I...>>
{
    using type = std::variant<WorkStepFillInput<static_cast<WorkStepType>(I)>...>;
};
} // namespace detail

// One alternative per work-step type, the index being the type's value.
using FillInput = typename detail::FillInputVariant<std::make_index_sequence<workStepTypeCount>>::type;

} // namespace zorv::cam
