#include "cam/workstep.hpp"

#include <part.hpp>

#include <variant>

namespace zorv::cam {

namespace {
// A sheet step's own thickness below this is unknown.
constexpr double minimumSheetThickness = 1e-4;

template <std::size_t... I>
WorkStepData initialData(std::size_t index, std::index_sequence<I...>)
{
    WorkStepData data;
    ((index == I ? void(data.emplace<I>()) : void()), ...);
    return data;
}
} // namespace

WorkStepData initialWorkStepData(WorkStepType type)
{
    return initialData(static_cast<std::size_t>(type) + 1, std::make_index_sequence<std::variant_size_v<WorkStepData>>{});
}

std::optional<double> WorkStep::sheetThickness() const
{
    if (type == WorkStepType::sheet) {
        const double thickness = std::get<WorkStepDataContent<WorkStepType::sheet>>(data).thickness;
        return thickness < minimumSheetThickness ? std::nullopt : std::optional<double>(thickness);
    }
    if (part && part->hasSheet()) {
        return part->sheet().thickness;
    }
    // The wall thickness of a circular tube comes with the tube feature's measures; until
    // then such a part falls through to the two-dimensional input.
    if (twoDimInput) {
        return twoDimInput->sheetThickness;
    }
    return std::nullopt;
}

bool fewerUpperSideFeatures(const vncad::Part &part)
{
    std::size_t upper = 0;
    std::size_t lower = 0;
    for (const auto &feature : part.features()) {
        if (feature.valueless_by_exception()) {
            throw std::bad_variant_access();
        }
        if (const auto *pocket = std::get_if<vncad::Pocket>(&feature)) {
            upper += pocket->upperSurfaceGraphFlag == 1;
            lower += pocket->upperSurfaceGraphFlag == 0;
        }
    }
    return upper < lower;
}

} // namespace zorv::cam
