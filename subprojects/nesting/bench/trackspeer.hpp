#pragma once

// libnest2d as the peer of the nesting tracks, behind plain types: libnest2d 5.0 does not
// compile as C++20, so its translation unit is built as C++17.

#include <array>
#include <vector>

namespace trackspeer {

struct PeerPlacement
{
    int bin = -1; // -1: not placed
    double rotation = 0;
    double x = 0;
    double y = 0;
};

// NfpPlacer with FirstFitSelection, DONT_ALIGN from BOTTOM_LEFT, in parallel, on sheets of
// length x height; each outline is rotated about the origin by `rotation` and then moved.
std::vector<PeerPlacement> libnest2dLayout(const std::vector<std::vector<std::array<double, 2>>> &outlines,
                                           const std::vector<double> &rotations, double length, double height,
                                           float accuracy);

} // namespace trackspeer
