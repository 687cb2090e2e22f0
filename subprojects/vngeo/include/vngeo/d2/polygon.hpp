#pragma once

// The closed planar contour of the system, with derived values that are computed
// lazily: not when the polygon is built, but the first time somebody asks, on the
// asking thread, and then kept.

#include "vngeo/d1/intervalindex.hpp"
#include "vngeo/d2/path.hpp"

#include "vnstd/vnindexedvector.hpp"
#include "vnstd/vnstdvector.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace vngeo::d2 {

namespace Internal {

// A value computed on its first request, once: the first thread that asks computes it,
// threads that ask meanwhile wait for it, and later requests get the stored value or
// rethrow the stored exception. Unlike a deferred std::shared_future, a request costs no
// system call unless another thread is waiting.
template <typename T>
class LazyValue
{
public:
    LazyValue() = default;
    LazyValue(const LazyValue &) = delete;
    LazyValue &operator=(const LazyValue &) = delete;

    template <typename Compute>
    const T &get(Compute &&compute) const
    {
        int s = state.load(std::memory_order_acquire);
        if (s == ready) {
            return *value;
        }
        if (s == empty && state.compare_exchange_strong(s, running, std::memory_order_acquire)) {
            try {
                value.emplace(compute());
                state.store(ready, std::memory_order_release);
            } catch (...) {
                failure = std::current_exception();
                state.store(failed, std::memory_order_release);
            }
            state.notify_all();
        } else {
            while ((s = state.load(std::memory_order_acquire)) == running) {
                state.wait(running, std::memory_order_acquire);
            }
        }
        if (state.load(std::memory_order_acquire) == failed) {
            std::rethrow_exception(failure);
        }
        return *value;
    }

    [[nodiscard]] bool isComputed() const { return state.load(std::memory_order_acquire) >= ready; }
    // Forgets the value; no request may be running.
    void reset()
    {
        value.reset();
        failure = nullptr;
        state.store(empty, std::memory_order_release);
    }

private:
    static constexpr int empty = 0;
    static constexpr int running = 1;
    static constexpr int ready = 2;
    static constexpr int failed = 3;
    mutable std::atomic<int> state{empty};
    mutable std::optional<T> value;
    mutable std::exception_ptr failure;
};

} // namespace Internal

class Polygon
{
public:
    // The sample points of the contour (`first`) and, for each, the position of its
    // segment in `path` (`second`). Sample i and i + 1 bound interval i.
    using SamplePoints = std::pair<vnstd::IndexedVector<d1::IntervalIndex, Point2d>,
                                   vnstd::IndexedVector<d1::IntervalIndex, std::size_t>>;
    // Every 32nd sample and the first sample of each longer segment, with their indices.
    using ReducedSamples = std::pair<vnstd::vector<Point2d>, vnstd::vector<d1::IntervalIndex>>;

    // The segments in travel order. Code that changes them on an existing polygon calls
    // assignFutures() afterwards; no value may be requested meanwhile.
    Path path;

    Polygon();
    // Joins the segments of the path into a closed chain and drops degenerate ones.
    explicit Polygon(const Path &path);
    // Takes the segments over unchanged.
    explicit Polygon(std::vector<Segment> &&segments);
    Polygon(const Polygon &other);
    Polygon(Polygon &&other) noexcept;
    Polygon &operator=(const Polygon &other);
    Polygon &operator=(Polygon &&other) noexcept;
    ~Polygon();

    // Re-creates the deferred values for the current segments and empties the sub-path
    // cache, whose entries belong to the old segments.
    void assignFutures();

    // ---- lazily computed values; references stay valid until assignFutures() ----
    [[nodiscard]] const SamplePoints &samplePoints() const;
    [[nodiscard]] const ReducedSamples &reducedSamples() const;
    // The vertex list: line starts and chord points of the arcs.
    [[nodiscard]] const vnstd::vector<Point2d> &points() const;
    [[nodiscard]] const Box<double, 2> &boundingBox() const;
    [[nodiscard]] const Point2d &centroid() const;
    // Every segment is an arc of the first one's type around its centre.
    [[nodiscard]] const bool &isCircle() const;
    // Shoelace area of the vertex list, positive counter-clockwise.
    [[nodiscard]] const double &signedArea() const;

    [[nodiscard]] double area() const;
    [[nodiscard]] bool isClockwise() const;
    // 0 when the absolute signed area is below 1e-4, else its sign.
    [[nodiscard]] int orientation() const;
    [[nodiscard]] double width() const;
    [[nodiscard]] double height() const;
    [[nodiscard]] double length() const;

    // Distance of the point to the contour; sqrt of the largest double without segments.
    [[nodiscard]] double distance(Point2d p, double tolerance) const;
    // Crossing count of the horizontal ray from (x - tolerance, y) towards +x. A positive
    // tolerance widens the ray into a band of that half-width: points on a right edge or
    // less than the tolerance beyond it are inside, points on a left edge outside. A
    // tolerance of 0 counts exactly, vertices level with the point included: a point on
    // the contour gets the answer of a point an infinitesimal step to its left and then a
    // far smaller step up: right and bottom edges are inside, left and top edges outside,
    // and so is the lowest point of a circle, where the point left of it is outside.
    [[nodiscard]] bool contains(double x, double y, double tolerance) const;
    [[nodiscard]] bool contains(Point2d p, double tolerance) const { return contains(p.x(), p.y(), tolerance); }
    // The point lies within `tolerance` of the contour; closureTolerance decides when an
    // arc counts as a full circle.
    [[nodiscard]] bool isNear(Point2d p, double tolerance, double closureTolerance) const;
    // A point inside the contour: half way from the middle of the longest segment to the
    // nearest boundary point met by a ray sent inwards from there. Needs a segment.
    [[nodiscard]] Point2d interiorPoint() const;

    // ---- sample queries; indices must be below the sample count ----
    [[nodiscard]] d1::IntervalIndex nearestSampleIndex(double x, double y) const;
    [[nodiscard]] d1::IntervalIndex nearestSampleIndex(Point2d p) const { return nearestSampleIndex(p.x(), p.y()); }
    // Steps between two samples the shorter way around.
    [[nodiscard]] std::uint32_t indexDistance(d1::IntervalIndex a, d1::IntervalIndex b) const;
    [[nodiscard]] d1::IndexRanges nearestSampleRanges(double x, double y) const;
    [[nodiscard]] d1::IndexRanges nearestSampleRanges(Point2d p) const { return nearestSampleRanges(p.x(), p.y()); }
    // The contour from sample `from` to sample `to` in travel order, the whole loop when
    // they are equal. Cached per pair; the reference stays valid while the polygon
    // lives and no assignment replaces its contour.
    [[nodiscard]] const Path &subPath(d1::IntervalIndex from, d1::IntervalIndex to) const;
    [[nodiscard]] const Segment &outgoingSegment(d1::IntervalIndex i) const;
    [[nodiscard]] const Segment &incomingSegment(d1::IntervalIndex i) const;
    [[nodiscard]] Point2d outgoingDirection(d1::IntervalIndex i) const;
    [[nodiscard]] Point2d incomingDirection(d1::IntervalIndex i) const;
    // The contour turns by less than 3 degrees at the sample.
    [[nodiscard]] bool isSmoothAt(d1::IntervalIndex i) const;
    // The largest double where the contour is not smooth.
    [[nodiscard]] double curvatureAt(d1::IntervalIndex i) const;
    // The contour turns the way it runs (convex) or against it (concave).
    [[nodiscard]] bool isConvexAt(d1::IntervalIndex i) const;
    [[nodiscard]] bool isConcaveAt(d1::IntervalIndex i) const;
    // The stretches, at least minLength long, that no distant part of the contour
    // approaches closer than `distance`.
    [[nodiscard]] d1::IndexRanges clearanceRanges(double minLength, double distance) const;

private:
    struct KeyHash
    {
        std::size_t operator()(const std::pair<d1::IntervalIndex, d1::IntervalIndex> &key) const noexcept
        {
            return (static_cast<std::size_t>(key.first.value()) << 32) ^ key.second.value();
        }
    };
    using SubPathCache = std::unordered_map<std::pair<d1::IntervalIndex, d1::IntervalIndex>, Path, KeyHash>;

    [[nodiscard]] SamplePoints computeSamplePoints() const;
    [[nodiscard]] ReducedSamples computeReducedSamples() const;
    [[nodiscard]] vnstd::vector<Point2d> computePoints() const;
    [[nodiscard]] Box<double, 2> computeBoundingBox() const;
    [[nodiscard]] Point2d computeCentroid() const;
    [[nodiscard]] bool computeIsCircle() const;
    [[nodiscard]] double computeSignedArea() const;
    [[nodiscard]] Path computeSubPath(d1::IntervalIndex from, d1::IntervalIndex to) const;
    void resetCache() const;
    // Leaves a polygon whose segments were moved out describing the empty contour.
    void releaseMovedFrom() noexcept;

    Internal::LazyValue<SamplePoints> samplePointsValue;
    Internal::LazyValue<ReducedSamples> reducedSamplesValue;
    Internal::LazyValue<vnstd::vector<Point2d>> pointsValue;
    Internal::LazyValue<Box<double, 2>> boundingBoxValue;
    Internal::LazyValue<Point2d> centroidValue;
    Internal::LazyValue<bool> isCircleValue;
    Internal::LazyValue<double> signedAreaValue;
    mutable SubPathCache subPathCache;
    std::unique_ptr<std::mutex> subPathMutex;
};

// The polygon of a path read from a file: the path itself when it is already joined and
// clean (as the path constructor leaves a path), so that a polygon read back holds the very
// segments it was saved with; else the path joined and cleaned by the path constructor,
// whose arcs are fitted again and would move in their last bits at every reading.
[[nodiscard]] Polygon polygonFromStoredPath(Path path);

// The sample points of a path, as a polygon samples its contour.
[[nodiscard]] Polygon::SamplePoints samplePoints(const Path &path);
// The sample points of a path followed by its end when the path is open.
[[nodiscard]] std::vector<Point2d> samplePointList(const Path &path);

// The polygon with the wanted orientation (-1, 0 or +1): its own segments when it has
// it, else its reversed segments joined and cleaned again.
[[nodiscard]] Polygon oriented(Polygon &&polygon, int orientation);
// Sides (x0, y0) -> (x0, y1) -> (x1, y1) -> (x1, y0) -> (x0, y0).
[[nodiscard]] Polygon createRectangle(double x0, double y0, double x1, double y1);
[[nodiscard]] std::optional<Polygon> scaled(const Polygon &polygon, double sx, double sy);
[[nodiscard]] Polygon translated(const Polygon &polygon, double dx, double dy);
[[nodiscard]] Polygon rotated(const Polygon &polygon, double angle);

[[nodiscard]] bool isOutsideBoundingBox(const Polygon &polygon, Point2d p, double margin);
[[nodiscard]] bool isOutsideBoundingBox(const Segment &s, const Polygon &polygon, double margin);
// The largest double when either polygon has no segments.
[[nodiscard]] double distance(const Polygon &a, const Polygon &b, double tolerance);
[[nodiscard]] bool isEqual(const Polygon &a, const Polygon &b, double tolerance);
// The polygon equals the path moved by (dx, dy).
[[nodiscard]] bool isEqual(const Path &path, const Polygon &polygon, double dx, double dy, double tolerance);

[[nodiscard]] std::string toConstructorString(const Polygon &polygon, const std::string &name);

} // namespace vngeo::d2
