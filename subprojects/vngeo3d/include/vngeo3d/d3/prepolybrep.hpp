#pragma once

// One tessellation of one solid in three steps: the constructor copies and sews the
// solid and prepares all faces; tessellateFace meshes one face (calls for different
// faces may run at once); polyBrep collects the mesh. The solid is never changed. The
// constructor and polyBrep spread their work over `parallel` (per edge, per face); the
// mesh does not depend on it.

#include "vngeo3d/d3/polybrep.hpp"

#include "brepkit/kitparallel.hpp"

#include <memory>
#include <optional>

namespace brepkit {
class Tessellation;
}

namespace vngeo::d3 {

class BrepSharedData;

class PrePolyBrep
{
public:
    // Raises what the solid's bounding box raised; a failed preparation is logged and
    // leaves a job without faces.
    explicit PrePolyBrep(const BrepSharedData &data, const brepkit::ParallelFor &parallel = {});
    ~PrePolyBrep();
    PrePolyBrep(PrePolyBrep &&) noexcept;
    PrePolyBrep &operator=(PrePolyBrep &&) noexcept;

    [[nodiscard]] unsigned faceCount() const;
    // Failures leave the face without triangles.
    void tessellateFace(unsigned face);
    // Once, after the faces; the empty mesh (logged) when the preparation failed.
    [[nodiscard]] PolyBrep polyBrep(const brepkit::ParallelFor &parallel = {});

private:
    struct Record;
    std::unique_ptr<Record> record;
};

// A holder of one tessellation job; empty when none could be made.
class PrePolyBrepHolder
{
public:
    std::optional<PrePolyBrep> job;

    [[nodiscard]] int taskCount() const { return job ? static_cast<int>(job->faceCount()) : 0; }
    void runTask(int task)
    {
        if (job) {
            job->tessellateFace(static_cast<unsigned>(task));
        }
    }
};

// Fills the holder with a new job for the shared data (one task per face).
void createPrePolyBrep(const BrepSharedData &data, PrePolyBrepHolder &holder, const brepkit::ParallelFor &parallel = {});
// The mesh of the holder's job; "Tesselation failed" and the empty mesh without a job.
[[nodiscard]] PolyBrep polyBrep(PrePolyBrepHolder &holder, const brepkit::ParallelFor &parallel = {});

} // namespace vngeo::d3
