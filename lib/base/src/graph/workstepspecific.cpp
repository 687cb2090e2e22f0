#include "zorvbase/graph/workstepspecific.hpp"

#include "zorvbase/graph/graphnode.hpp"

#include <spdlog/spdlog.h>

namespace zorv {

namespace {
// Doubles count as equal when neither is less than the other.
bool same(double a, double b)
{
    return !(a < b) && !(b < a);
}
} // namespace

bool operator==(const SheetFilter &a, const SheetFilter &b)
{
    return a.ids == b.ids;
}

bool operator!=(const SheetFilter &a, const SheetFilter &b)
{
    return !(a == b);
}

bool operator==(const std::vector<cam::joining::JoiningStep> &a, const std::vector<cam::joining::JoiningStep> &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i];
        const auto &y = b[i];
        if (x.comment != y.comment || x.cameraOrientation.has_value() != y.cameraOrientation.has_value()
            || x.entries.size() != y.entries.size()) {
            return false;
        }
        if (x.cameraOrientation) {
            for (std::size_t k = 0; k < x.cameraOrientation->size(); ++k) {
                if (!same((*x.cameraOrientation)[k], (*y.cameraOrientation)[k])) {
                    return false;
                }
            }
        }
        for (std::size_t k = 0; k < x.entries.size(); ++k) {
            if (x.entries[k].assembly != y.entries[k].assembly) {
                return false;
            }
        }
    }
    return true;
}

bool operator==(const DieChoiceMapEntry &a, const DieChoiceMapEntry &b)
{
    const auto &x = a.bendDieChoice;
    const auto &y = b.bendDieChoice;
    return a.bendDescriptor == b.bendDescriptor && x.upperDieGroupId == y.upperDieGroupId
        && x.lowerDieGroupId == y.lowerDieGroupId && same(x.baseClass.roundDeduction, y.baseClass.roundDeduction)
        && same(x.baseClass.innerRadius, y.baseClass.innerRadius) && same(x.thickness, y.thickness)
        && x.type == y.type;
}

GraphNodeProcessingState graphNodeProcessingState(const WorkStepSpecificData &before, const WorkStepSpecificData &after)
{
    using cam::WorkStepType;
    using State = GraphNodeProcessingState;
    constexpr auto sheet = static_cast<std::size_t>(WorkStepType::sheet) + 1;
    constexpr auto joining = static_cast<std::size_t>(WorkStepType::joining) + 1;
    constexpr auto bending = static_cast<std::size_t>(WorkStepType::sheetBending) + 1;

    State result = State::Finished;
    if (before.index() != after.index()) {
        // Callers apply only data of the vertex's own type; nothing to compare otherwise.
        return result;
    }
    switch (before.index()) {
    case 0:
    case joining:
        break;
    case sheet:
        if (std::get<sheet>(before).sheetFilter != std::get<sheet>(after).sheetFilter) {
            capProcessingState(result, State::UpdateWorkStep);
        }
        break;
    case bending:
        if (!(std::get<bending>(before).dieChoices == std::get<bending>(after).dieChoices)) {
            capProcessingState(result, State::UpdateWorkStep);
        }
        break;
    default:
        SPDLOG_ERROR("Missing implementation for graphNodeProcessingState");
        break;
    }
    return result;
}

namespace {
template <std::size_t I>
void convertAlternative(const LegacyWorkStepSpecificData &legacy, WorkStepSpecificData &result)
{
    using cam::WorkStepType;
    constexpr auto type = static_cast<WorkStepType>(I - 1);
    const auto &old = std::get<I>(legacy);
    auto &now = result.template emplace<I>();
    if constexpr (type == WorkStepType::sheet) {
        now.sheetFilter = old.sheetFilter;
    } else if constexpr (type == WorkStepType::joining) {
        now.joiningSteps = old.joiningSteps;
    } else if constexpr (type == WorkStepType::sheetBending) {
        now.dieChoices.reserve(old.dieChoices.size());
        for (std::size_t i = 0; i < old.dieChoices.size(); ++i) {
            now.dieChoices.push_back({static_cast<std::int32_t>(i), old.dieChoices[i]});
        }
    }
}

template <std::size_t... I>
WorkStepSpecificData convertAny(const LegacyWorkStepSpecificData &legacy, std::index_sequence<I...>)
{
    WorkStepSpecificData result;
    ((legacy.index() == I + 1 ? convertAlternative<I + 1>(legacy, result) : void()), ...);
    return result;
}
} // namespace

WorkStepSpecificData convertWorkStepSpecificContent(const LegacyWorkStepSpecificData &legacy)
{
    return convertAny(legacy, std::make_index_sequence<cam::workStepTypeCount>{});
}

} // namespace zorv
