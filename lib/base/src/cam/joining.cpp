/*
 * Turns an assembly of several parts into a joining work step and carries the parts through it.
 * The source query groups isomorphic sub-assemblies, so that a group becomes one source and its
 * part is processed once. The fill then puts the processed part back at the place of each group
 * member, and defaultJoining arranges the same kind of placed copies as one step per source.
 * Creation and query both ask for at least two parts, so they agree on what can be joined.
 */
#include "cam/joining.hpp"

#include "vngeo3d/d3/assembly.hpp"

namespace zorv::cam {

namespace {

using vngeo::d3::Assembly;

constexpr std::int32_t undefinedErrorCode = 0;

// The sub-assemblies that make up the joined assembly: those below the single children.
std::vector<std::shared_ptr<const Assembly>> parts(const std::shared_ptr<const Assembly> &input)
{
    if (!input) {
        return {};
    }
    // An outer assembly whose one child holds three parts yields those three, not the one child.
    return vngeo::d3::descendSingleChildren(input)->subAssemblies();
}

// A step that is already joining may be created anew; a step of another specific type is refused.
bool mayBecomeJoining(WorkStepType type)
{
    return type == WorkStepType::undefined || type == WorkStepType::joining || type == WorkStepType::userDefinedBase;
}

// The processed part of a source, or null when the source made nothing to place.
const Assembly *processedPart(const WorkStepSource &source)
{
    const auto &assembly = source.workStep.assembly;
    return assembly && !assembly->isEmpty() ? assembly.get() : nullptr;
}

// A copy of the processed part where the instance sits: its own placement inside that
// of the instance in the joined assembly's frame.
std::shared_ptr<Assembly> placedCopy(const Assembly &part, const Assembly &instance)
{
    auto copy = Assembly::deepCopy(part, nullptr);
    // The instance's world placement is the outer one, so the argument order matters. Without
    // rotations, a part at x = 5 in an instance at x = 100 ends at x = 105.
    copy->setCoordinateSystem(vngeo::d3::compose(instance.worldCoordinateSystem(), copy->coordinateSystem()));
    return copy;
}

} // namespace

template <>
WorkStepReply createWorkStep<WorkStepType::joining>(const WorkStep &workStep,
                                                    const std::optional<CreateWorkStepOptions> & /*options*/)
{
    WorkStepReply reply;
    reply.workStep = workStep;
    // On refusal the caller gets its step back unchanged, and the status is not set.
    if (!mayBecomeJoining(workStep.type) || parts(workStep.inputAssembly).size() < 2) {
        return reply;
    }
    reply.status = 1;
    reply.workStep.type = WorkStepType::joining;
    reply.workStep.data = initialWorkStepData(WorkStepType::joining);
    return reply;
}

std::vector<std::vector<std::shared_ptr<const Assembly>>>
groupIsomorphicAssemblies(std::vector<std::shared_ptr<const Assembly>> assemblies)
{
    return vngeo::d3::groupIsomorphic(std::move(assemblies));
}

SourceQueryResult joiningSourceQuery(const WorkStep &workStep)
{
    auto members = parts(workStep.inputAssembly);
    SourceQueryResult result;
    if (members.size() < 2) {
        return result;
    }
    for (auto &group : groupIsomorphicAssemblies(std::move(members))) {
        auto &source = result.sources.emplace_back();
        // The copy must be taken before the group is moved into the source below. Its placement is
        // reset, while the group members keep theirs for the later fill.
        auto part = Assembly::deepCopy(*group.front(), nullptr);
        part->setCoordinateSystem({});
        source.workStep.inputAssembly = std::move(part);
        source.assemblies = std::move(group);
    }
    result.status = 1;
    return result;
}

WorkStepReply fillJoiningFromSources(const WorkStep &workStep, const std::vector<WorkStepSource> &sources)
{
    WorkStepReply reply;
    reply.workStep = workStep;
    // An empty source list is answered with an indicator. Sources that made nothing are merely
    // skipped, and the status is still 1.
    if (sources.empty()) {
        reply.indicators = singleIndicator(WorkStepType::joining, undefinedErrorCode);
        return reply;
    }
    auto joined = Assembly::create();
    for (const auto &source : sources) {
        if (const Assembly *part = processedPart(source)) {
            for (const auto &instance : source.assemblies) {
                joined->addSubAssembly(placedCopy(*part, *instance));
            }
        }
    }
    reply.status = 1;
    reply.workStep.assembly = std::move(joined);
    return reply;
}

std::vector<joining::JoiningStep> defaultJoining(const std::vector<WorkStepSource> &sources)
{
    std::vector<joining::JoiningStep> steps;
    steps.reserve(sources.size());
    for (const auto &source : sources) {
        const Assembly *part = processedPart(source);
        // A skipped source leaves no empty step, so step and source indexes can differ: if the
        // second of three sources made nothing, steps[1] belongs to sources[2].
        if (!part) {
            continue;
        }
        auto &step = steps.emplace_back();
        step.entries.reserve(source.assemblies.size());
        for (const auto &instance : source.assemblies) {
            step.entries.push_back({placedCopy(*part, *instance)});
        }
    }
    return steps;
}

} // namespace zorv::cam
