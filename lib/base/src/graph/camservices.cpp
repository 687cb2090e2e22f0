#include "graph/camservices.hpp"

#include "cam/twodimrep.hpp"

#include <bendgraph.hpp>

namespace zorv::cam {

namespace {
Services &current()
{
    static Services s = defaultServices();
    return s;
}
// The neutral answer of an update: created, the work step as it was.
WorkStepReply unchangedReply(const WorkStep &step)
{
    WorkStepReply reply;
    reply.status = 1;
    reply.workStep = step;
    return reply;
}
} // namespace

Services defaultServices()
{
    Services s;
    s.createWorkStep = [](const WorkStep &input, WorkStepType, const std::optional<CreateWorkStepOptions> &) {
        WorkStepReply reply;
        reply.workStep = input;
        reply.workStep.type = WorkStepType::undefined;
        return reply;
    };
    s.mergeReplyStateIndicators = [](const ReplyStateIndicatorMap &first, const ReplyStateIndicatorMap &second) {
        return error::merge(first, second);
    };
    s.isValid = [](const TwoDimRepresentation &r) { return r.isValid(); };
    s.isEquivalent = [](const TwoDimRepresentation &a, const TwoDimRepresentation &b) { return a.isEquivalent(b); };
    s.partForCandidates = [](const std::shared_ptr<const vngeo::d3::Assembly> &, const std::vector<WorkStepType> &) {
        return std::shared_ptr<const vncad::Part>();
    };
    // Raw material needs no sources; without the CAM layer no other source is computed.
    s.sourcesForNode = [](const GraphNode &node) {
        SourcesReply reply;
        const WorkStepType t = node.workStepType();
        reply.status = t == WorkStepType::sheet || t == WorkStepType::userDefinedBase || t == WorkStepType::tube;
        return reply;
    };
    s.fillWorkStepFromSources = [](const GraphNode &node, const std::vector<SourceInput> &,
                                   const FillFromSourcesInput &) { return unchangedReply(node.workStep()); };
    s.joiningFromSources = [](const std::vector<SourceInput> &) { return JoiningData(); };
    // A sequence the vertex has is never replaced by an empty one.
    s.mergeJoining = [](const JoiningData &present, const JoiningData &computed) {
        return present.joiningSteps.empty() ? computed : present;
    };
    s.dieChoicesForNode = [](const WorkStep &input) { return unchangedReply(input); };
    s.tubeNodeData = [](const GraphNode &node, const TubeUpdateInput &) { return unchangedReply(node.workStep()); };
    s.twoDimRepresentationForNode = [](const WorkStep &input, const SheetNestingInput &) {
        return unchangedReply(input);
    };
    s.bendCount = [](const WorkStep &step) {
        return step.hasBendData() ? std::optional<std::size_t>(boost::num_edges(*step.bendData())) : std::nullopt;
    };
    s.sheetThickness = [](const WorkStep &step) { return step.sheetThickness(); };
    s.twoDimRepTransformation = [](const WorkStep &step) { return cam::twoDimRepTransformation(step); };
    return s;
}

const Services &services()
{
    return current();
}

Services setServices(Services replacement)
{
    Services previous = current();
    Services &s = current();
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
