#pragma once

// Data edited by the user that belongs to the work-step type of a vertex (the sheet filter
// of a sheet, the joining sequence of a joining step, the die choices of a bending step),
// the state a vertex restarts from when it changes, and the conversion of the older stored
// form.

#include "zorvbase/cam/benddeduction.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace zorv {

enum class GraphNodeProcessingState : std::int32_t;

struct SheetFilter
{
    std::vector<QString> ids;
};
[[nodiscard]] bool operator==(const SheetFilter &a, const SheetFilter &b);
[[nodiscard]] bool operator!=(const SheetFilter &a, const SheetFilter &b);

namespace cam::joining {
// The view of a joining step: the camera's twelve coordinates.
using CameraOrientation = std::array<double, 12>;

struct JoiningStepEntry
{
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
};
struct JoiningStep
{
    std::vector<JoiningStepEntry> entries;
    std::optional<CameraOrientation> cameraOrientation;
    std::string comment;
};
} // namespace cam::joining
[[nodiscard]] bool operator==(const std::vector<cam::joining::JoiningStep> &a,
                              const std::vector<cam::joining::JoiningStep> &b);

enum class BendDieChoiceType : std::int32_t { database, neutralAxis };

struct BendDieChoice
{
    // The deduction the dies give; the work step's bending data holds these.
    using BaseClass = cam::BendDeduction;
    BaseClass baseClass;
    QString upperDieGroupId;
    QString lowerDieGroupId;
    double thickness = 0;
    BendDieChoiceType type = BendDieChoiceType::database;
    double sharpDeduction = 0;
};

struct DieChoiceMapEntry
{
    std::int32_t bendDescriptor = 0;
    BendDieChoice bendDieChoice;
};
// sharpDeduction is not compared.
[[nodiscard]] bool operator==(const DieChoiceMapEntry &a, const DieChoiceMapEntry &b);

// The content of work-step type T; only sheet, joining and sheet bending carry data.
template <cam::WorkStepType T>
struct WorkStepSpecificContent
{
};
template <>
struct WorkStepSpecificContent<cam::WorkStepType::sheet>
{
    SheetFilter sheetFilter;
};
template <>
struct WorkStepSpecificContent<cam::WorkStepType::joining>
{
    std::vector<cam::joining::JoiningStep> joiningSteps;
};
template <>
struct WorkStepSpecificContent<cam::WorkStepType::sheetBending>
{
    std::vector<DieChoiceMapEntry> dieChoices;
};

// The stored form of older documents: bending holds plain die choices without bend numbers.
template <cam::WorkStepType T>
struct LegacyWorkStepSpecificContent : WorkStepSpecificContent<T>
{
};
template <>
struct LegacyWorkStepSpecificContent<cam::WorkStepType::sheetBending>
{
    std::vector<BendDieChoice> dieChoices;
};

// Alternative 0 holds nothing, alternative t + 1 the content of work-step type t.
using WorkStepSpecificData =
    cam::PerWorkStepType<WorkStepSpecificContent>;
using LegacyWorkStepSpecificData =
    cam::PerWorkStepType<LegacyWorkStepSpecificContent>;

// The state from which a vertex is recomputed when its data changes from `before` to
// `after` (both of one alternative); Finished when nothing is redone.
[[nodiscard]] GraphNodeProcessingState graphNodeProcessingState(const WorkStepSpecificData &before,
                                                                const WorkStepSpecificData &after);

[[nodiscard]] WorkStepSpecificData convertWorkStepSpecificContent(const LegacyWorkStepSpecificData &legacy);

} // namespace zorv
