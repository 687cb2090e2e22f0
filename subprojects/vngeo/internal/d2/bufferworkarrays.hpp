#pragma once

// The work arrays of the builder of the loops of segments' buffers (d2/bufferbuilder.hpp):
// the records it keeps of a path, its curves and their pieces, and the memory of those
// arrays that each thread keeps from one offset to the next.

#include "vngeo/d2/segment.hpp"

#include "vnstd/vnprocessmemory.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vngeo::d2::Internal::buffers {

// The memory of each thread's work arrays: one stretch of address space, asked for huge
// pages, from which the arrays of one use after another are cut in turn. The first use
// in a process writes its arrays' pages for the first time with a fault for every 2 MiB
// instead of every 4 KiB (those faults were most of a first offset); a later use takes
// the pages written before, of which the thread keeps up to threadWorkBytes. Blocks that
// do not fit take the system's huge page blocks (vnstd::hugePageBlock) or the heap.
class WorkArena
{
public:
    // The calling thread's arena.
    static WorkArena &ofThisThread();

    WorkArena() = default;
    ~WorkArena();
    WorkArena(const WorkArena &) = delete;
    WorkArena &operator=(const WorkArena &) = delete;

    [[nodiscard]] void *allocate(std::size_t bytes);
    void deallocate(void *block, std::size_t bytes) noexcept;

    // The bytes of written pages that the arena keeps while no block is in use.
    [[nodiscard]] std::size_t keptBytes() const { return written; }

private:
    // Blocks start at multiples of this.
    static constexpr std::size_t alignment = 64;

    [[nodiscard]] bool holds(const void *block) const;

    char *base = nullptr;
    std::size_t reserved = 0; // bytes of address space from base
    std::size_t top = 0;      // bytes cut from base so far
    std::size_t written = 0;  // bytes from base whose pages may have been written
    std::size_t inUse = 0;    // blocks not given back
    bool tried = false;       // whether the address space was asked for
};

// The allocator of the work arrays: from the arena of the thread that made it.
template <typename T>
struct WorkAllocator
{
    using value_type = T;

    WorkAllocator() noexcept
        : arena(&WorkArena::ofThisThread())
    {
    }
    template <typename U>
    WorkAllocator(const WorkAllocator<U> &other) noexcept
        : arena(other.arena)
    {
    }

    [[nodiscard]] T *allocate(std::size_t n) { return static_cast<T *>(arena->allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { arena->deallocate(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const WorkAllocator<U> &other) const noexcept
    {
        return arena == other.arena;
    }

    WorkArena *arena;
};

template <typename T>
using WorkVector = std::vector<T, WorkAllocator<T>>;

struct Xy
{
    double x = 0, y = 0;
};

inline Xy operator+(Xy a, Xy b) { return {a.x + b.x, a.y + b.y}; }
inline Xy operator-(Xy a, Xy b) { return {a.x - b.x, a.y - b.y}; }
inline Xy operator*(double f, Xy a) { return {f * a.x, f * a.y}; }
inline double dot(Xy a, Xy b) { return a.x * b.x + a.y * b.y; }
inline double cross(Xy a, Xy b) { return a.x * b.y - a.y * b.x; }
// Lengths of the path's scale: overflow shows as an infinite length, which is refused.
inline double length(Xy a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline Xy xy(Point2d p) { return {p.x(), p.y()}; }
inline Point2d point(Xy p) { return Point2d(p.x, p.y); }
// The direction turned a quarter counter-clockwise.
inline Xy leftOf(Xy v) { return {-v.y, v.x}; }

// A measure in [0, 4) that grows with the angle of v from +x counter-clockwise (a
// quarter turn for each unit): the order of points on a circle without trigonometry.
inline double pseudoAngle(Xy v)
{
    const double r = std::abs(v.x) + std::abs(v.y);
    if (v.y >= 0) {
        return v.x >= 0 ? v.y / r : 1 - v.x / r;
    }
    return v.x < 0 ? 2 - v.y / r : 3 + v.x / r;
}

// A difference of pseudo-angles taken into [0, 4).
inline double wrapped(double a)
{
    return a < 0 ? a + 4 : (a >= 4 ? a - 4 : a);
}

struct Box
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline bool overlap(const Box &a, const Box &b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

inline Box enclosing(const Box &a, const Box &b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Whether the ray from o along v meets the box.
inline bool meets(const Box &box, Xy o, Xy v)
{
    double lo = 0, hi = std::numeric_limits<double>::infinity();
    for (const auto &[origin, direction, low, high] :
         {std::array{o.x, v.x, box.x0, box.x1}, std::array{o.y, v.y, box.y0, box.y1}}) {
        if (direction == 0) {
            if (origin < low || origin > high) {
                return false;
            }
            continue;
        }
        double a = (low - origin) / direction, b = (high - origin) / direction;
        if (a > b) {
            std::swap(a, b);
        }
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }
    return lo <= hi;
}

// No arc: the mark of a line's capsule.
inline constexpr std::uint32_t noArc = std::numeric_limits<std::uint32_t>::max();

// A segment of the path: where it starts, its unit direction there, its length, and for an
// arc (taken by the clipping alone) the index of the rest of it among the arcs.
struct Capsule
{
    Xy a, u;
    double length = 0;
    std::uint32_t arc = noArc;
};

// The rest of an arc of the path: its end, its direction there, its centre and radius,
// its sense, and the pseudo-angles of its points about the centre, counter-clockwise from
// `start` over `span`. Kept apart, so that the capsules of the many lines stay small.
struct ArcPart
{
    Xy b, uEnd;
    Xy centre;
    double radius = 0;
    double start = 0, span = 0;
    bool cw = false;
};

// A line of a cycle from s along the unit e for `length` (a side beside a segment, or a
// leg through a vertex at a turn towards its side), or an arc of the radius `length` about
// the centre s from the pseudo-angle e.x over e.y, counter-clockwise unless `cw`: a join
// (of radius d, counter-clockwise) or, in the clipping, the offset of an arc of the path.
struct Curve
{
    Xy s, e;
    double length = 0;
    std::uint32_t from = 0, to = 0; // end points
    std::uint32_t cycle = 0;
    bool arc = false;
    bool leg = false;
    bool cw = false;

    [[nodiscard]] Xy centre() const { return s; }
    [[nodiscard]] double radius() const { return length; }
    [[nodiscard]] double start() const { return e.x; }
    [[nodiscard]] double span() const { return e.y; }
};

// Where a curve is cut by another: the position along it (the length along a line, the
// pseudo-angle from an arc's start), the cut's point, and the change of the winding
// number right of the curve there.
struct Cut
{
    std::uint32_t curve = 0;
    std::uint32_t point = 0;
    double t = 0;
    int step = 0;
};

struct Piece
{
    std::uint32_t curve = 0;
    std::uint32_t from = 0, to = 0; // points
};

// A stretch of a curve between two positions along it (as Cut's t) and its end points.
struct Stretch
{
    double t0 = 0, t1 = 0;
    Xy p0, p1;
};

// The curves at a joint: `count` curves from `first` in cycle order.
struct Joint
{
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The builder's work arrays, in the calling thread's arena.
struct WorkArrays
{
    WorkVector<Capsule> capsules;
    WorkVector<ArcPart> arcs;
    WorkVector<Xy> points;
    WorkVector<Curve> curves;
    WorkVector<Box> boxes;
    WorkVector<Joint> joints;
    WorkVector<double> trimmed;
    WorkVector<std::uint32_t> cycleStarts, next, cutStarts, order, chains, leaving, loopPieces, loopStarts;
    WorkVector<Cut> cuts, sortedCuts;
    WorkVector<int> levelAtStart, offsets;
    WorkVector<Piece> kept;
    WorkVector<Stretch> covered;
    WorkVector<std::pair<double, Xy>> along; // where a curve meets a capsule's boundary
    WorkVector<std::array<std::uint32_t, 4>> own;
    WorkVector<std::uint32_t> looseEnds, looseStarts, collapsedAt;
};

// A thread keeps up to this much of its arena's written pages for its next use: the
// arrays of paths of some thousands of segments, whose repeats then take no fresh pages.
// The pages of larger ones go back to the system when their use ends, so that a
// long-lived process holds no more than this a thread after offsetting a long path.
inline constexpr std::size_t threadWorkBytes = 4 << 20;

// The work arrays of one user, cut from the calling thread's arena and given back to it
// when the user is done.
struct PooledWorkArrays
{
    // What the calling thread keeps between offsets.
    static std::size_t keptBytes() { return WorkArena::ofThisThread().keptBytes(); }

    WorkArrays arrays;
};

} // namespace vngeo::d2::Internal::buffers
