/*
 * Derives facts about a work step from whichever of its data is present: the sheet thickness, the
 * deducted bend graph and the placement of its flat representation in space. Where several sources
 * could answer, they are tried in a fixed order and the first one present decides. It also creates
 * the data variant that fits a step type and compares the pockets on the two sides of a part.
 */
#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/cam/workstep.hpp"

#include "vncad/bendgraph.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/part.hpp"

#include <future>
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
    // Alternative 0 belongs to no type, hence the offset: type value 0 gets alternative 1. The
    // variant must therefore list its contents in the order of the enum.
    return initialData(static_cast<std::size_t>(type) + 1, std::make_index_sequence<std::variant_size_v<WorkStepData>>{});
}

std::optional<double> WorkStep::sheetThickness() const
{
    if (type == WorkStepType::sheet) {
        const double thickness = std::get<WorkStepDataContent<WorkStepType::sheet>>(data).thickness;
        // A sheet step answers from its own data only and never falls through to the part: 0.00005
        // gives nothing, 0.0001 is returned.
        return thickness < minimumSheetThickness ? std::nullopt : std::optional<double>(thickness);
    }
    if (part && part->hasSheet()) {
        return part->sheet().thickness;
    }
    if (part && part->hasCircularTube()) {
        return part->circularTube().wallThickness();
    }
    if (twoDimInput) {
        return twoDimInput->sheetThickness;
    }
    return std::nullopt;
}

// Needs a step with a deduction graph whose result holds a bend graph. The reference points into
// that result, so it must not outlive it.
const vncad::bendgraph::BendGraph &WorkStep::deferredData() const
{
    const auto &result = internalDetails.deductionBendGraph->deductedBendGraph();
    if (!result.valid()) {
        throw std::future_error(std::future_errc::no_state);
    }
    return *result.get();
}

std::optional<vngeo::CoordinateSystem<double, 3>> twoDimRepTransformation(const WorkStep &step)
{
    using Frame = vngeo::CoordinateSystem<double, 3>;
    if (!step.twoDimRep) {
        return std::nullopt;
    }
    const auto &o = step.twoDimRep->coordinateSystem.origin;
    const auto &m = step.twoDimRep->coordinateSystem.unitaryMatrix;
    if (step.hasBendData()) {
        // The determinant is 1 for a turn and -1 for a mirrored frame. Applied to the normal, it
        // keeps the handedness of the part's frame.
        const double det = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
        const Frame &part = (*step.bendData())[boost::graph_bundle].coordinateSystem;
        Frame result;
        for (std::size_t i = 0; i < 3; ++i) {
            const double x = part.unitaryMatrix(i, 0);
            const double y = part.unitaryMatrix(i, 1);
            // x and y are the i-th components of the part's first two axes, so an origin of (10,
            // 5) moves 10 along the first and 5 along the second.
            result.origin[i] = part.origin[i] + o[0] * x + o[1] * y;
            result.unitaryMatrix(i, 0) = m(0, 0) * x + m(1, 0) * y;
            result.unitaryMatrix(i, 1) = m(0, 1) * x + m(1, 1) * y;
            result.unitaryMatrix(i, 2) = det * part.unitaryMatrix(i, 2);
        }
        return result;
    }
    if (step.twoDimInput) {
        Frame result;
        // Without bend data the representation lies in the plane z = 0; matrix entries not set
        // below keep the defaults of Frame.
        result.origin = {o[0], o[1], 0.0};
        for (std::size_t i = 0; i < 2; ++i) {
            result.unitaryMatrix(i, 0) = m(i, 0);
            result.unitaryMatrix(i, 1) = m(i, 1);
        }
        result.unitaryMatrix(2, 2) = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
        return result;
    }
    return std::nullopt;
}

bool fewerUpperSideFeatures(const vncad::Part &part)
{
    std::size_t upper = 0;
    std::size_t lower = 0;
    for (const auto &feature : part.features()) {
        // std::get_if returns null for a valueless variant, so without this check such a feature
        // would be skipped silently.
        if (feature.valueless_by_exception()) {
            throw std::bad_variant_access();
        }
        if (const auto *pocket = std::get_if<vncad::Pocket>(&feature)) {
            upper += pocket->upperSurfaceGraphFlag == 1;
            lower += pocket->upperSurfaceGraphFlag == 0;
        }
    }
    // A tie, including a part without pockets, is false; sheet bending then keeps the upper side
    // when no options are given.
    return upper < lower;
}

} // namespace zorv::cam
