#include "vngeo3d/d3/facedistance.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "d3/facedistancesampling.hpp"
#include "vngeo3d/d3/polybrep.hpp"

#include "vnstd/vnexception.hpp"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace vngeo::d3 {

namespace Internal {

Point<double, 3> closestPointOnSegment(const Point<double, 3> &x, const Point<double, 3> &s, const Point<double, 3> &t)
{
    const Vector<double, 3> e = t - s;
    const double ee = dot(e, e);
    if (ee == 0) {
        return s;
    }
    const double xe = dot(asVector(x), e);
    if (xe < dot(asVector(s), e)) {
        return s;
    }
    if (xe > dot(asVector(t), e)) {
        return t;
    }
    return s + e * (dot(x - s, e) / ee);
}

Point<double, 3> closestPointOnTriangle(const Point<double, 3> &x, const Point<double, 3> &a, const Point<double, 3> &b,
                                        const Point<double, 3> &c)
{
    // Corners on one line: sin² of the angle at A below this (no plane to project on).
    constexpr double collinearSine2 = 1e-24;
    const std::array<std::array<const Point<double, 3> *, 2>, 3> sides{{{&a, &b}, {&b, &c}, {&c, &a}}};
    // The nearest of the sides' closest points to `from`, the first one on ties.
    const auto nearestOnSides = [&](const Point<double, 3> &from, auto &&sideCounts) {
        Point<double, 3> best;
        double bestDistance = -1;
        for (const auto &[s, t] : sides) {
            if (!sideCounts(*s, *t)) {
                continue;
            }
            const Point<double, 3> q = closestPointOnSegment(from, *s, *t);
            const double d = squaredDistance(q, from);
            if (bestDistance < 0 || d < bestDistance) {
                best = q;
                bestDistance = d;
            }
        }
        return std::pair{best, bestDistance >= 0};
    };

    const Vector<double, 3> ab = b - a;
    const Vector<double, 3> ac = c - a;
    const Vector<double, 3> n = cross(ab, ac);
    const double nn = dot(n, n);
    if (!(nn > collinearSine2 * dot(ab, ab) * dot(ac, ac))) {
        return nearestOnSides(x, [](const auto &, const auto &) { return true; }).first;
    }
    const double k = (dot(n, asVector(a)) - dot(n, asVector(x))) / nn;
    const Point<double, 3> projected = x + n * k;
    // A side fails when the projected point lies outside its line; C is always inside
    // A->B here. Outside the triangle the nearest point lies on a failing side: on an
    // obtuse corner not necessarily on the first one, so all of them are compared.
    const auto [onSide, outside] = nearestOnSides(projected, [&](const Point<double, 3> &s, const Point<double, 3> &t) {
        return dot(cross(n, t - s), projected - s) < 0;
    });
    return outside ? onSide : projected;
}

} // namespace Internal

namespace {

// Both planar faces must be parallel or antiparallel within this squared cosine
// (|cos| >= 0.99999, about 0.26 degrees).
constexpr double parallelCosine2 = 0.9999800001000001;
constexpr int sampleCount = 50;

using TriangleList = vnstd::vector<std::uint32_t>;

// The point of the face's triangles nearest to p: the first triangle in list order whose
// closest point no later triangle beats strictly.
Point<double, 3> closestPointOnFace(const PolyBrep &mesh, const TriangleList &triangles, const Point<double, 3> &p)
{
    Point<double, 3> best;
    double bestDistance = -1;
    for (const std::uint32_t t : triangles) {
        const auto &corners = mesh.polyTriangles[t].polyVertexDescriptorTriangle;
        const Point<double, 3> q = Internal::closestPointOnTriangle(p, mesh.polyVertices[corners[0]].point,
                                                                    mesh.polyVertices[corners[1]].point,
                                                                    mesh.polyVertices[corners[2]].point);
        const double d = squaredDistance(p, q);
        if (bestDistance < 0 || d < bestDistance) {
            best = q;
            bestDistance = d;
        }
    }
    return best;
}

double computeDistance(const Brep &brep, FaceDescriptor row, FaceDescriptor column, double tolerance)
{
    constexpr double none = FaceDistanceMatrix::notAtConstantDistance;
    const PolyBrep &mesh = brep.polyBrep();
    const auto trianglesOf = [&](FaceDescriptor f) -> const TriangleList * {
        const auto &lists = mesh.faceDescriptorToPolyTriangleDescriptors;
        return f.value() < lists.size() && !lists[f.value()].empty()
            ? &lists[f.value()]
            : nullptr;
    };
    const TriangleList *rowTriangles = trianglesOf(row);
    const TriangleList *columnTriangles = trianglesOf(column);
    if (rowTriangles == nullptr || columnTriangles == nullptr) {
        return none;
    }
    const bool rowPlanar = brep.isPlanar(row);
    if (rowPlanar != brep.isPlanar(column)) {
        return none;
    }
    if (rowPlanar) {
        const Vector<double, 3> ni = brep.faceNormal(row, 0.5, 0.5);
        const Vector<double, 3> nj = brep.faceNormal(column, 0.5, 0.5);
        const double cosine = dot(ni, nj);
        if (!(cosine * cosine >= dot(ni, ni) * dot(nj, nj) * parallelCosine2)) {
            return none;
        }
    }

    // Squared distances from sample corners of the row face must agree within tol², and
    // each must be confirmed from the column face back.
    Internal::Xoroshiro128Plus random;
    const double tolerance2 = tolerance * tolerance;
    double best = -1;
    for (int i = 0; i < sampleCount; ++i) {
        const std::uint64_t r1 = random.next();
        const std::uint64_t r2 = random.next();
        const PolyTriangle &triangle = mesh.polyTriangles[(*rowTriangles)[r1 % rowTriangles->size()]];
        const Point<double, 3> &p = mesh.polyVertices[triangle.polyVertexDescriptorTriangle[r2 % 3]].point;
        const Point<double, 3> q = closestPointOnFace(mesh, *columnTriangles, p);
        const double d = squaredDistance(p, q);
        if (best >= 0 && std::abs(d - best) >= tolerance2) {
            continue;
        }
        if (d <= 0) {
            best = 0;
            continue;
        }
        const Point<double, 3> back = closestPointOnFace(mesh, *rowTriangles, q);
        if (std::abs(squaredDistance(q, back) - d) > tolerance2) {
            return none;
        }
        best = d;
    }
    return std::sqrt(best);
}

} // namespace

struct FaceDistanceMatrix::Cells
{
    // The answers in shards by pair, each with its own mutex, so that threads asking for
    // different pairs seldom wait for each other.
    struct Shard
    {
        std::mutex mutex;
        // Computed distances by (row << 32) | column.
        std::unordered_map<std::uint64_t, double> values;
        // Pairs some thread is computing now; others asking for them wait for `computed`.
        std::unordered_set<std::uint64_t> inProgress;
        std::condition_variable computed;
    };
    static constexpr std::size_t shardCount = 64;

    Shard &shardOf(std::uint64_t key)
    {
        return shards[((key >> 32) * 31 + (key & 0xFFFFFFFFu)) % shardCount];
    }

    std::array<Shard, shardCount> shards;
    std::atomic<std::uint64_t> computations{0};
};

FaceDistanceMatrix::FaceDistanceMatrix(std::shared_ptr<const Brep> brep, double tolerance)
    : solid(std::move(brep))
    , cells(std::make_shared<Cells>())
    , distanceTolerance(tolerance)
{
    if (!solid || solid->sharedData() == nullptr || !solid->sharedData()->topology) {
        throw VNexception("Face distances: the B-rep has no topology");
    }
}

FaceDistanceMatrix::FaceDistanceMatrix()
    : cells(std::make_shared<Cells>())
{
}

FaceDistanceMatrix FaceDistanceMatrix::detachedCopy() const
{
    FaceDistanceMatrix copy;
    copy.solid = solid;
    copy.distanceTolerance = distanceTolerance;
    for (std::size_t i = 0; i < Cells::shardCount; ++i) {
        const std::lock_guard lock(cells->shards[i].mutex);
        copy.cells->shards[i].values = cells->shards[i].values;
    }
    copy.cells->computations = cells->computations.load();
    return copy;
}

std::size_t FaceDistanceMatrix::storedCount() const
{
    std::size_t count = 0;
    for (auto &shard : cells->shards) {
        const std::lock_guard lock(shard.mutex);
        count += shard.values.size();
    }
    return count;
}

void FaceDistanceMatrix::forEachStoredImpl(const std::function<void(FaceDescriptor, FaceDescriptor, double)> &visit) const
{
    for (auto &shard : cells->shards) {
        const std::lock_guard lock(shard.mutex);
        for (const auto &[key, value] : shard.values) {
            visit(FaceDescriptor(static_cast<unsigned>(key >> 32)),
                  FaceDescriptor(static_cast<unsigned>(key & 0xFFFFFFFFu)), value);
        }
    }
}

double FaceDistanceMatrix::distance(FaceUseDescriptor a, FaceUseDescriptor b) const
{
    return distance(Brep::face(a), Brep::face(b));
}

double FaceDistanceMatrix::distance(FaceDescriptor row, FaceDescriptor column) const
{
    if (!solid) {
        throw VNexception("Face distances: no B-rep");
    }
    const unsigned faceCount = solid->faceCount();
    if (row.value() >= faceCount || column.value() >= faceCount) {
        throw VNexception(fmt::format("Face distances: face pair ({}, {}) outside the B-rep's {} faces", row.value(),
                                      column.value(), faceCount));
    }
    const std::uint64_t key = (std::uint64_t{row.value()} << 32) | column.value();
    Cells::Shard &shard = cells->shardOf(key);
    std::unique_lock lock(shard.mutex);
    for (;;) {
        if (const auto found = shard.values.find(key); found != shard.values.end() && !std::isnan(found->second)) {
            return found->second;
        }
        if (shard.inProgress.insert(key).second) {
            break;
        }
        shard.computed.wait(lock);
    }
    // The computation runs without the lock, so that different pairs are computed at the
    // same time; the pair stays claimed until its answer is stored.
    lock.unlock();
    double value = 0;
    try {
        value = computeDistance(*solid, row, column, distanceTolerance);
    } catch (...) {
        lock.lock();
        shard.inProgress.erase(key);
        shard.computed.notify_all();
        throw;
    }
    lock.lock();
    ++cells->computations;
    shard.values.insert_or_assign(key, value);
    shard.inProgress.erase(key);
    shard.computed.notify_all();
    return value;
}

std::uint64_t FaceDistanceMatrix::computationCount() const
{
    return cells->computations.load();
}

} // namespace vngeo::d3
