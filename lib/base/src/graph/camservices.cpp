/*
 * Keeps one process-wide set of replaceable functions through which graph code reaches the CAM
 * computations. The set starts out as the defaults, lambdas that mostly forward to the CAM
 * functions and adapt arguments or results where the signatures differ. Callers read it through a
 * const reference, and a replacement is merged into it member by member, so a stub for one
 * computation leaves the others working.
 */
#include "zorvbase/graph/camservices.hpp"

#include "cam/dispatch.hpp"
#include "cam/joining.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include "vncad/bendgraph.hpp"

namespace zorv::cam {

namespace {
Services &current()
{
    // Built on the first call, so code that runs during static initialization elsewhere still
    // finds a filled set. The language makes this construction thread-safe, but not later
    // assignments to the members.
    static Services s = defaultServices();
    return s;
}
} // namespace

// Builds a fresh set on each call and leaves the installed one alone; it takes effect only when
// passed to setServices.
Services defaultServices()
{
    Services s;
    s.createWorkStep = [](const WorkStep &input, WorkStepType type,
                          const std::optional<CreateWorkStepOptions> &options) {
        return cam::createWorkStep(input, type, options);
    };
    s.mergeReplyStateIndicators = [](const ReplyStateIndicatorMap &first, const ReplyStateIndicatorMap &second) {
        return error::merge(first, second);
    };
    s.isValid = [](const TwoDimRepresentation &r) { return r.isValid(); };
    s.isEquivalent = [](const TwoDimRepresentation &a, const TwoDimRepresentation &b) { return a.isEquivalent(b); };
    s.partForCandidates = [](const std::shared_ptr<const vngeo::d3::Assembly> &assembly,
                             const std::vector<WorkStepType> &candidates, const std::string &partName) {
        DetectedPart detected;
        // Without an assembly no detection runs, and the caller gets a default-constructed result.
        // Otherwise detectPart reports the reason for a failure through the pointer, next to the
        // part.
        if (assembly) {
            detected.part = detectPart(*assembly, candidates, partName, &detected.failure);
        }
        return detected;
    };
    s.sourcesForNode = [](const GraphNode &node) { return createSources(node.workStep()); };
    s.fillWorkStepFromSources = [](const GraphNode &node, const std::vector<WorkStepSource> &sources,
                                   const FillInput &input) {
        return cam::fillWorkStepFromSources(node.workStep(), sources, input);
    };
    s.joiningFromSources = [](const std::vector<WorkStepSource> &sources) {
        return JoiningData{defaultJoining(sources)};
    };
    s.mergeJoining = [](const JoiningData &present, const JoiningData &computed) {
        return JoiningData{cam::mergeJoining(present.joiningSteps, computed.joiningSteps)};
    };
    s.dieChoicesForNode = [](const WorkStep &input) { return updateWorkStep<WorkStepType::sheetBending>(input); };
    s.tubeNodeData = [](const GraphNode &node, const TubeUpdateInput &input) {
        return updateWorkStep<WorkStepType::tube>(node.workStep(), input);
    };
    s.twoDimRepresentationForNode = [](const WorkStep &input, const SheetNestingInput &nesting) {
        return updateWorkStep<WorkStepType::sheet>(input, nesting);
    };
    s.bendCount = [](const WorkStep &step) {
        // The check guards the dereference and keeps two cases apart: a bend graph with no edges
        // gives 0, a step without bend data gives nullopt.
        return step.hasBendData() ? std::optional<std::size_t>(boost::num_edges(*step.bendData())) : std::nullopt;
    };
    s.sheetThickness = [](const WorkStep &step) { return step.sheetThickness(); };
    s.twoDimRepTransformation = [](const WorkStep &step) { return cam::twoDimRepTransformation(step); };
    return s;
}

const Services &services()
{
    // This refers to the live set: a later setServices shows through a reference already held.
    return current();
}

Services setServices(Services replacement)
{
    // Must be a full copy taken before the moves below, so that handing it back to setServices
    // restores the functions it holds.
    Services previous = current();
    Services &s = current();
    // An empty std::function means "keep the present one": a replacement with only bendCount set
    // changes bendCount alone. An installed function therefore cannot be cleared this way.
    if (replacement.createWorkStep) {
        s.createWorkStep = std::move(replacement.createWorkStep);
    }
    if (replacement.mergeReplyStateIndicators) {
        s.mergeReplyStateIndicators = std::move(replacement.mergeReplyStateIndicators);
    }
    if (replacement.isValid) {
        s.isValid = std::move(replacement.isValid);
    }
    if (replacement.isEquivalent) {
        s.isEquivalent = std::move(replacement.isEquivalent);
    }
    // Generic because the members have different std::function signatures.
    const auto take = [](auto &target, auto &source) {
        if (source) {
            target = std::move(source);
        }
    };
    take(s.partForCandidates, replacement.partForCandidates);
    take(s.sourcesForNode, replacement.sourcesForNode);
    take(s.fillWorkStepFromSources, replacement.fillWorkStepFromSources);
    take(s.joiningFromSources, replacement.joiningFromSources);
    take(s.mergeJoining, replacement.mergeJoining);
    take(s.dieChoicesForNode, replacement.dieChoicesForNode);
    take(s.tubeNodeData, replacement.tubeNodeData);
    take(s.twoDimRepresentationForNode, replacement.twoDimRepresentationForNode);
    take(s.bendCount, replacement.bendCount);
    if (replacement.sheetThickness) {
        s.sheetThickness = std::move(replacement.sheetThickness);
    }
    if (replacement.twoDimRepTransformation) {
        s.twoDimRepTransformation = std::move(replacement.twoDimRepTransformation);
    }
    return previous;
}

} // namespace zorv::cam
