#pragma once

// The work step of a document-graph vertex and the records around it: the options of its
// creation, the reply of every creation, update and fill, and the sources a step asks
// for. All are values; a work step holds its geometry through shared pointers to
// immutable objects, so a copy is cheap and shares the geometry. Stored forms:
// workstepsarchive.hpp.

#include "zorvbase/cam/bendgraphfwd.hpp"
#include "zorvbase/cam/replystate.hpp"
#include "zorvbase/cam/workstepdata.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace vncad {
class Part;
} // namespace vncad

namespace zorv::cam {

struct TwoDimRepresentation;

struct CreateWorkStepOptions
{
    // The part is made from the other side of the sheet.
    bool flipSide = false;
    // The bends are corrected automatically.
    bool bendCorrection = false;
    // The type the options were made for: a process forced on the vertex, or the type a
    // caller asks the vertex to take. Not stored.
    WorkStepType workStepType = WorkStepType::undefined;

    friend bool operator==(const CreateWorkStepOptions &, const CreateWorkStepOptions &) = default;
};

namespace detail {
struct InternalWorkStepDetails
{
    // The bend graph of a sheet-bending step, as built from the part.
    std::shared_ptr<const vncad::bendgraph::BendGraph> bendGraph;
    // The bend graph with its deductions, computed on first use.
    std::shared_ptr<const vncad::bendgraph::DeductionBendGraph> deductionBendGraph;
    // The options the step was created with, so that a later creation under the same
    // options can reuse what was computed.
    CreateWorkStepOptions createWorkStepOptions;
    // The nesting a sheet step held before its vertex was made again from its part's sheet
    // cutting, which the step's next nesting adjusts to changed counts instead of nesting
    // every part afresh. Never stored.
    std::shared_ptr<const TwoDimRepresentation> previousNesting;
};
} // namespace detail

struct WorkStep
{
    // A flat input given as a drawing instead of a 3-D model.
    struct TwoDimInput
    {
        std::shared_ptr<const TwoDimRepresentation> twoDimRep;
        // Millimetres.
        double sheetThickness = 0;
    };

    WorkStepType type = WorkStepType::undefined;
    // The CAD part of the vertex; empty when none was detected.
    std::shared_ptr<const vncad::Part> part;
    // What the step starts from.
    std::shared_ptr<const vngeo::d3::Assembly> inputAssembly;
    std::optional<TwoDimInput> twoDimInput;
    // What the step produces.
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    // The flat representation of the part, or the nesting of a sheet.
    std::shared_ptr<const TwoDimRepresentation> twoDimRep;
    // Holds alternative type + 1; alternative 0 in a default work step.
    WorkStepData data;
    detail::InternalWorkStepDetails internalDetails;

    // The sheet thickness the step works with: a sheet step's own (none below 1e-4;
    // std::bad_variant_access when its data is not the sheet's), else the thickness of
    // the part's sheet or circular tube, else that of the two-dimensional input.
    [[nodiscard]] std::optional<double> sheetThickness() const;
    [[nodiscard]] bool hasBendData() const { return internalDetails.bendGraph != nullptr; }
    // The bend graph as built; null when not set.
    [[nodiscard]] const vncad::bendgraph::BendGraph *bendData() const { return internalDetails.bendGraph.get(); }
    [[nodiscard]] bool hasDeferredData() const { return internalDetails.deductionBendGraph != nullptr; }
    // The bend graph with the deductions applied, computed by the first caller (others
    // wait); rethrows what that computation threw, std::future_error without a result.
    [[nodiscard]] const vncad::bendgraph::BendGraph &deferredData() const;
};

// The answer of a work-step creation, update or fill: status 0 no work step of the
// requested kind, 1 made, 2 made with remarks. The default reply is status 0, no
// indicator and a default work step.
struct WorkStepReply
{
    std::int32_t status = 0;
    ReplyStateIndicatorMap indicators;
    WorkStep workStep;
    // With status 0, for the log: why the part cannot have the requested kind of work step
    // ("no sheet ... was found in its solid"), or why an update failed; empty where no reason
    // is known. Not stored.
    std::string declined{};
};

// A reply of status 0 with the reason of the refusal.
[[nodiscard]] inline WorkStepReply declinedReply(std::string reason, ReplyStateIndicatorMap indicators = {})
{
    WorkStepReply reply;
    reply.indicators = std::move(indicators);
    reply.declined = std::move(reason);
    return reply;
}

// A source vertex to be made, or a source as its target sees it: its work step and the
// instances it stands for inside the target's input assembly.
struct WorkStepSource
{
    WorkStep workStep;
    std::vector<std::shared_ptr<const vngeo::d3::Assembly>> assemblies;
};

// Status 1 when the listed sources are wanted or none are needed, 0 when none can be made.
struct SourceQueryResult
{
    std::int32_t status = 0;
    std::vector<WorkStepSource> sources;
};

// Whether the part has fewer pockets on the upper sheet surface than on the lower one.
[[nodiscard]] bool fewerUpperSideFeatures(const vncad::Part &part);

} // namespace zorv::cam
