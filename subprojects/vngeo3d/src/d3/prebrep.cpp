/*
 * Turns a STEP body into a finished Brep in stages that a caller can run one by one or leave to
 * brep(). The stage counter goes from 0 through converted (1) and tessellation prepared (2) to
 * finished (3). It advances even when conversion fails, in which case the shared data is null, the
 * later stages do nothing and brep() returns null, with the reason in the message stream.
 */
#include "vngeo3d/d3/prebrep.hpp"

#include "vnstd/vnexception.hpp"

namespace vngeo::d3 {

namespace {
// std::make_shared needs a constructor it can reach, and this derived type offers one.
struct PreBrepEnabler : PreBrep
{
    PreBrepEnabler(std::unique_ptr<Source> source, int faceCount) : PreBrep(std::move(source), faceCount) {}
};

struct FinishedBrep : Brep
{
    explicit FinishedBrep(std::shared_ptr<const BrepSharedData> d) : Brep(std::move(d)) {}
};
} // namespace

// Returns null after writing the reason to messages. Only a VNexception is caught here; other
// exceptions pass through.
std::shared_ptr<BrepSharedData> convertStepObjects(std::ostream &messages, const brepkit::StepBody &body, double tolerance)
{
    if (!body.hasFaces()) {
        messages << "the shape has no faces: it holds no solid, shell or surface, only curves or points or nothing\n";
        return nullptr;
    }
    auto solid = brepkit::convertStepBody(body, tolerance, messages);
    if (!solid) {
        messages << solid.error().message << '\n';
        return nullptr;
    }
    try {
        return std::make_shared<BrepSharedData>(std::make_unique<detail::BrepTopology>(std::move(solid).value()));
    } catch (const VNexception &e) {
        messages << e.what() << '\n';
        return nullptr;
    }
}

PreBrep::PreBrep(std::unique_ptr<Source> s, int faceCount)
    : source(std::move(s))
    , faces(faceCount)
{
}

// Releases the results before the data they were made from, whatever the order of the members.
PreBrep::~PreBrep()
{
    finished.reset();
    tessellation.reset();
    sharedData.reset();
    source.reset();
}

std::shared_ptr<PreBrep> PreBrep::create(std::unique_ptr<Source> source, int faceCount)
{
    return std::make_shared<PreBrepEnabler>(std::move(source), faceCount);
}

void PreBrep::buildSharedData()
{
    sharedData.reset();
    if (source) {
        sharedData = convertStepObjects(messageStream, source->body, source->tolerance);
    }
    current = 1;
}

void PreBrep::buildKitBrep(const brepkit::ParallelFor &parallel)
{
    buildSharedData();
    prepareTessellation(parallel);
}

void PreBrep::prepareTessellation(const brepkit::ParallelFor &parallel)
{
    if (sharedData) {
        auto holder = std::make_unique<PrePolyBrepHolder>();
        createPrePolyBrep(*sharedData, *holder, parallel);
        tessellation = std::move(holder);
    }
    current = 2;
}

int PreBrep::tessellationTaskCount() const
{
    return tessellation ? tessellation->taskCount() : 0;
}

void PreBrep::runTessellationTask(int task)
{
    if (tessellation) {
        tessellation->runTask(task);
    }
}

// Ends the staged path and hands the shared data over to the Brep. A second call finds no shared
// data and leaves the finished Brep as it is.
void PreBrep::finalize(const brepkit::ParallelFor &parallel)
{
    if (!sharedData) {
        current = 3;
        return;
    }
    PolyBrep mesh = tessellation ? polyBrep(*tessellation, parallel) : PolyBrep{};
    // Set before the wrapping, because FinishedBrep sees the data as const.
    sharedData->setPolyBrep(std::move(mesh));
    finished = std::make_shared<FinishedBrep>(sharedData);
    sharedData.reset();
    tessellation.reset();
    current = 3;
}

void PreBrep::finalizeMeshOnRequest(const brepkit::ParallelFor &parallel)
{
    if (current == 0) {
        buildSharedData();
    }
    // Only a body that is converted but not yet prepared for tessellation can take this path; at
    // stages 2 and 3 the call changes nothing.
    if (current != 1) {
        return;
    }
    if (sharedData) {
        (void)sharedData->boundingBox.get();
        sharedData->meshOnRequest(parallel);
        finished = std::make_shared<FinishedBrep>(sharedData);
    }
    sharedData.reset();
    current = 3;
}

// Runs whatever stages remain. At stage 2 it runs all tasks one after another in the calling
// thread, so a caller that has already run them itself calls finalize first.
const std::shared_ptr<const Brep> &PreBrep::brep()
{
    if (current == 0) {
        buildSharedData();
    }
    if (current == 1) {
        prepareTessellation();
    }
    if (current == 2) {
        for (int i = 0; i < tessellationTaskCount(); ++i) {
            runTessellationTask(i);
        }
        finalize();
    }
    return finished;
}

} // namespace vngeo::d3
