#pragma once

// The pieces of the face distance computation: the reproducible sample generator and the
// closest point of a triangle. Not part of the interface.

#include "vngeo/vngeotypes.hpp"

#include <cstdint>

namespace vngeo::d3::Internal {

// xoroshiro128+ (rotations and shift 55, 14, 36; output s0 + s1). Every distance
// computation starts from the same state, so a cell's value never depends on which
// cells were computed before it.
class Xoroshiro128Plus
{
public:
    static constexpr std::uint64_t seed0 = 0xf85ceb1b949c9140ull;
    static constexpr std::uint64_t seed1 = 0xda8da974ea24d843ull;

    constexpr std::uint64_t next()
    {
        const std::uint64_t s0 = state0;
        std::uint64_t s1 = state1;
        const std::uint64_t result = s0 + s1;
        s1 ^= s0;
        state0 = rotateLeft(s0, 55) ^ s1 ^ (s1 << 14);
        state1 = rotateLeft(s1, 36);
        return result;
    }

private:
    static constexpr std::uint64_t rotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t state0 = seed0;
    std::uint64_t state1 = seed1;
};

// The point of segment S-T nearest to X (S for a segment of length 0).
Point<double, 3> closestPointOnSegment(const Point<double, 3> &x, const Point<double, 3> &s, const Point<double, 3> &t);

// The point of triangle A, B, C (a closed set) nearest to X. A triangle whose corners lie
// on one line counts as its three sides.
Point<double, 3> closestPointOnTriangle(const Point<double, 3> &x, const Point<double, 3> &a, const Point<double, 3> &b,
                                        const Point<double, 3> &c);

} // namespace vngeo::d3::Internal
