#pragma once

// The data that a work step carries for its own type: WorkStepDataContent<T> of every
// work-step type T, and the records they hold. Stored forms: workstepsarchive.hpp.

#include "zorvbase/cam/benddeduction.hpp"
#include "zorvbase/graph/geometryentity.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include "vngeo/d2/layered.hpp"
#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace zorv::cam {

enum class CommandType : std::int32_t { setColor };

template <CommandType T>
struct CommandContent;
// Colours faces of the step's assembly (red, green, blue).
template <>
struct CommandContent<CommandType::setColor>
{
    std::vector<GeometryEntity> entities;
    vngeo::Vector<double, 3> color{};
};
// One command of a transform step; the alternative's index is its CommandType.
using Command = std::variant<CommandContent<CommandType::setColor>>;

// How the parts of a tube are cut from stock tubes: each nesting places parts along one
// tube (one transformation each, in order along the tube) and is cut `multiplicity` times.
struct TubeNestingResult
{
    struct Nesting
    {
        std::vector<vngeo::CoordinateSystem<double, 3>> transformations;
        std::int32_t multiplicity = 0;
        friend bool operator==(const Nesting &, const Nesting &) = default;
    };
    // The usable tube length the nesting was made for.
    double inputLength = 0;
    std::vector<Nesting> nestings;
    friend bool operator==(const TubeNestingResult &, const TubeNestingResult &) = default;
};

// The outer shape of a tube profile: a rectangle's two outer extents (dimY >= dimZ as the
// tube-cutting step measures them), or a circle's outer radius.
struct RectangularShape
{
    double dimY = 0;
    double dimZ = 0;
    friend bool operator==(const RectangularShape &, const RectangularShape &) = default;
};
struct CircularShape
{
    double outerRadius = 0;
    friend bool operator==(const CircularShape &, const CircularShape &) = default;
};
using ProfileShape = std::variant<RectangularShape, CircularShape>;

// The types without data of their own hold this.
template <WorkStepType T>
struct WorkStepDataContent
{
};

template <>
struct WorkStepDataContent<WorkStepType::sheet>
{
    // Millimetres; below 1e-4 it counts as unknown.
    double thickness = 0;
};

template <>
struct WorkStepDataContent<WorkStepType::tubeCutting>
{
    // The extent in x of the outer cutting contours of `layered`; -infinity without any.
    double profileExtrusionLength = 0;
    std::optional<ProfileShape> profileShape;
    // The unrolled tube with its cutting layers.
    vngeo::d2::Layered layered;
};

template <>
struct WorkStepDataContent<WorkStepType::sheetBending>
{
    // One per bend, in the edge order of the bend graph.
    std::vector<BendDeduction> bendDeductions;
};

template <>
struct WorkStepDataContent<WorkStepType::packaging>
{
    // The number of packages; -1 until computed.
    std::int32_t containerCount = -1;
    std::vector<double> containerWeights;
};

template <>
struct WorkStepDataContent<WorkStepType::transform>
{
    // Applied in order.
    std::vector<Command> commands;
};

template <>
struct WorkStepDataContent<WorkStepType::tube>
{
    // Empty until a nesting succeeds.
    std::optional<TubeNestingResult> tubeNestingResult;
};

// Alternative 0 holds nothing (a default work step); a step of type t holds alternative
// t + 1.
using WorkStepData = PerWorkStepType<WorkStepDataContent>;

// The initial data of a work-step type.
[[nodiscard]] WorkStepData initialWorkStepData(WorkStepType type);

} // namespace zorv::cam
