#pragma once

// A solid read from a STEP file and not yet finished. Finishing takes three steps of
// very different cost, which a controller may drive one by one (the per-face
// tessellation tasks in parallel) or all at once through brep():
//   1. conversion of the translator's body into a kit solid with its topology index,
//   2. preparation of the tessellation (one task per face), the tasks themselves,
//   3. finalising: the mesh is collected and the Brep created.
// Steps 2 and 3 spread their work per edge and per face over `parallel` when given. A
// controller may also take the Brep with its mesh left to its first request
// (finalizeMeshOnRequest), the same mesh made later.

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/prepolybrep.hpp"

#include "brepkit/solid.hpp"

#include <memory>
#include <sstream>

namespace vngeo::d3 {

class PreBrep : public std::enable_shared_from_this<PreBrep>
{
public:
    struct Source
    {
        brepkit::StepBody body;
        // Already limited to 1e-8 .. 1e-4.
        double tolerance = 1e-6;
    };

    ~PreBrep();
    PreBrep(const PreBrep &) = delete;
    PreBrep &operator=(const PreBrep &) = delete;

    static std::shared_ptr<PreBrep> create(std::unique_ptr<Source> source, int faceCount);

    [[nodiscard]] int faceCount() const { return faces; }
    // 0 created, 1 converted, 2 tessellation prepared, 3 finalised.
    static constexpr int finishedState = 3;
    [[nodiscard]] int state() const { return current; }
    // What the translator said while converting.
    [[nodiscard]] std::string messages() const { return messageStream.str(); }

    void buildSharedData();
    void buildKitBrep(const brepkit::ParallelFor &parallel = {});
    void prepareTessellation(const brepkit::ParallelFor &parallel = {});
    [[nodiscard]] int tessellationTaskCount() const;
    void runTessellationTask(int task);
    void finalize(const brepkit::ParallelFor &parallel = {});
    void finalizeTask() { finalize(); }
    // Converts (where not done yet) and finalises without the mesh, which the Brep makes on
    // its first request on `parallel`'s threads; a caller may then have it made ahead
    // while others read the Brep. A failure of the solid's bounding box, on which the mesh's
    // settings depend, is raised here as prepareTessellation raises it.
    void finalizeMeshOnRequest(const brepkit::ParallelFor &parallel);
    // Runs every step not done yet; null when the conversion failed.
    const std::shared_ptr<const Brep> &brep();
    void finish() { (void)brep(); }

protected:
    PreBrep(std::unique_ptr<Source> source, int faceCount);

private:
    std::unique_ptr<Source> source;
    int faces = 0;
    int current = 0;
    std::shared_ptr<BrepSharedData> sharedData;
    std::ostringstream messageStream;
    std::unique_ptr<PrePolyBrepHolder> tessellation;
    std::shared_ptr<const Brep> finished;
};

// Converts a translator body into shared data; null when anything fails (the
// translator's messages are in the stream).
[[nodiscard]] std::shared_ptr<BrepSharedData> convertStepObjects(std::ostream &messages, const brepkit::StepBody &body,
                                                                 double tolerance);

} // namespace vngeo::d3
