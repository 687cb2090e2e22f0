#pragma once

// The one entry point through which the graph model reaches the CAM computations. Until
// the CAM work steps fill it, each function has a neutral default (no work step is created,
// indicator maps merge entry by entry, representations count as empty and as
// equivalent when their bend lists have equal lengths); tests put stubs in its place.

#include "graph/workstep.hpp"

#include <functional>
#include <optional>

namespace zorv::cam {

struct Services
{
    std::function<WorkStepReply(const WorkStep &input, WorkStepType type,
                                const std::optional<CreateWorkStepOptions> &options)>
        createWorkStep{};
    std::function<ReplyStateIndicatorMap(const ReplyStateIndicatorMap &first, const ReplyStateIndicatorMap &second)>
        mergeReplyStateIndicators{};
    std::function<bool(const TwoDimRepresentation &)> isEmpty{};
    std::function<bool(const TwoDimRepresentation &a, const TwoDimRepresentation &b)> isEquivalent{};
    // The sheet thickness of a step: its sheet's, its part's, or its own; none by default.
    std::function<std::optional<double>(const WorkStep &)> sheetThickness{};
    // The system that places a step's two-dimensional representation into its B-rep's
    // coordinates; none by default.
    std::function<std::optional<vngeo::CoordinateSystem<double, 3>>(const WorkStep &)> twoDimRepTransformation{};
};

[[nodiscard]] const Services &services();
// Replaces the functions that are set in `replacement`; returns the previous set. Called
// before graph work starts on any thread (at start-up, in tests): the set is read unlocked.
Services setServices(Services replacement);
[[nodiscard]] Services defaultServices();

} // namespace zorv::cam
