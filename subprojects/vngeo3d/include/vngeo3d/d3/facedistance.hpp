#pragma once

// How far apart two faces of one solid are when they run at a constant distance from
// each other: the sheet detection looks for the two skins of a sheet this way. Each
// answer is computed from the solid's triangle mesh when it is first asked for and then
// kept. Only the pairs asked for are stored, so a solid with many faces costs nothing
// up front.
//
// Copies share their answers: a copy sees what the original has computed and the other
// way round. They are kept in shards by pair, each guarded by a mutex; a pair is claimed
// while it is computed (without the mutex, so different pairs are computed at the same
// time) and other threads asking for it wait, so every pair is computed at most once
// however many threads ask at once.

#include "vngeo3d/d3/descriptors.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace vngeo::d3 {

class Brep;

class FaceDistanceMatrix
{
public:
    // The answer for faces that are not at a constant distance or cannot be compared.
    static constexpr double notAtConstantDistance = std::numeric_limits<double>::max();

    // `tolerance`: how much the squared distances measured at different sample points of
    // the row face may differ (compared as tolerance squared).
    FaceDistanceMatrix(std::shared_ptr<const Brep> brep, double tolerance);
    // No B-rep yet (tolerance 0): distance() throws VNexception until one is assigned.
    FaceDistanceMatrix();

    // A copy whose answers are its own: the answers computed so far (each shard copied
    // while its mutex is held), under new mutexes. Later answers of either are not shared.
    [[nodiscard]] FaceDistanceMatrix detachedCopy() const;

    // The distance of the faces of the two uses.
    [[nodiscard]] double distance(FaceUseDescriptor a, FaceUseDescriptor b) const;
    // Measured from sample points of the row face towards the column face; (row, column)
    // and (column, row) are computed separately. Throws VNexception for a face the solid
    // does not have; a failed tessellation is raised again.
    [[nodiscard]] double distance(FaceDescriptor row, FaceDescriptor column) const;

    [[nodiscard]] const std::shared_ptr<const Brep> &brep() const { return solid; }
    [[nodiscard]] double tolerance() const { return distanceTolerance; }
    // How many distances this matrix and its copies have computed so far.
    [[nodiscard]] std::uint64_t computationCount() const;
    // How many answers are stored, and each as (row, column, distance) in no set order.
    [[nodiscard]] std::size_t storedCount() const;
    template <typename Visit>
    void forEachStored(Visit &&visit) const
    {
        forEachStoredImpl([&](FaceDescriptor row, FaceDescriptor column, double d) { visit(row, column, d); });
    }

private:
    struct Cells;
    void forEachStoredImpl(const std::function<void(FaceDescriptor, FaceDescriptor, double)> &visit) const;

    std::shared_ptr<const Brep> solid;
    std::shared_ptr<Cells> cells;
    double distanceTolerance = 0;
};

} // namespace vngeo::d3
