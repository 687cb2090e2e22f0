#pragma once

// The one entry point through which the graph model and its handler reach the CAM
// computations: the work-step dispatch, part detection, joining sequences and the record
// queries (indicator merge, validity and equivalence of representations, sheet thickness,
// bend count, placement of a representation). Each defaults to the real function; tests
// put stubs in its place.

#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/cam/workstepinputs.hpp"
#include "zorvbase/graph/workstep.hpp"

#include <QVariant>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorv::cam {

// The inputs of the tube and sheet updates, as the hooks deliver them.
using TubeUpdateInput = WorkStepUpdateInput<WorkStepType::tube>;
using SheetNestingInput = WorkStepUpdateInput<WorkStepType::sheet>;
// The joining sequence of a joining vertex.
using JoiningData = WorkStepSpecificContent<WorkStepType::joining>;

// The part read from a solid; without one, why the solid could not be read where its
// reading failed (rather than finding no sheet or tube).
struct DetectedPart
{
    std::shared_ptr<const vncad::Part> part;
    std::string failure;
};

struct Services
{
    std::function<WorkStepReply(const WorkStep &input, WorkStepType type,
                                const std::optional<CreateWorkStepOptions> &options)>
        createWorkStep{};
    std::function<ReplyStateIndicatorMap(const ReplyStateIndicatorMap &first, const ReplyStateIndicatorMap &second)>
        mergeReplyStateIndicators{};
    std::function<bool(const TwoDimRepresentation &)> isValid{};
    std::function<bool(const TwoDimRepresentation &a, const TwoDimRepresentation &b)> isEquivalent{};
    // partName: the name under which the log shows the part (DocumentGraph::partName).
    std::function<DetectedPart(const std::shared_ptr<const vngeo::d3::Assembly> &assembly,
                               const std::vector<WorkStepType> &candidates, const std::string &partName)>
        partForCandidates{};
    std::function<SourceQueryResult(const GraphNode &node)> sourcesForNode{};
    std::function<WorkStepReply(const GraphNode &node, const std::vector<WorkStepSource> &sources,
                                const FillInput &input)>
        fillWorkStepFromSources{};
    // The joining sequence computed from all sources of a joining vertex, and its merge
    // with the sequence the vertex already holds (which carries the user's edits).
    std::function<JoiningData(const std::vector<WorkStepSource> &sources)> joiningFromSources{};
    std::function<JoiningData(const JoiningData &present, const JoiningData &computed)> mergeJoining{};
    std::function<WorkStepReply(const WorkStep &input)> dieChoicesForNode{};
    std::function<WorkStepReply(const GraphNode &node, const TubeUpdateInput &input)> tubeNodeData{};
    std::function<WorkStepReply(const WorkStep &input, const SheetNestingInput &nesting)>
        twoDimRepresentationForNode{};
    // The number of bends of a step's bend graph; none when it has none.
    std::function<std::optional<std::size_t>(const WorkStep &)> bendCount{};
    // The sheet thickness of a step: its sheet's, its part's, or its own.
    std::function<std::optional<double>(const WorkStep &)> sheetThickness{};
    // The system that places a step's two-dimensional representation into its B-rep's
    // coordinates.
    std::function<std::optional<vngeo::CoordinateSystem<double, 3>>(const WorkStep &)> twoDimRepTransformation{};
};

[[nodiscard]] const Services &services();
// Replaces the functions that are set in `replacement`; returns the previous set. Called
// before graph work starts on any thread (at start-up, in tests): the set is read unlocked.
Services setServices(Services replacement);
[[nodiscard]] Services defaultServices();

} // namespace zorv::cam
