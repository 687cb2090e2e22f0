#pragma once

// Closed offsets against shapely's buffers of the polygon (tests/shapelyoracle.py): where
// the two may differ, and the check of a table of rings, shared by the offset tests of the
// geometry and of the drawings read from files.

#include "testshapes.hpp"

#include <string>
#include <vector>

namespace vngeotest {

// The signed area of a closed path, exactly: the polygon of its ends and the circular
// segments between its arcs and their chords.
double exactArea(const Path &path);

// Shapely's round joins of this many chords a quarter turn.
inline constexpr int oracleQuadrantSegments = 64;

// How far the region of an offset with the arcs of `result` may differ from shapely's in
// area: their join chords and the oracle's cut of the result's arcs.
double arcTolerance(const Path &result, double d, double area);

struct RingCase
{
    std::string name;
    Path path;
    double distance;
    bool dense = false;  // merges of straight pieces along the whole ring
    // Against the union of the regions within the distance of each segment, each made
    // exactly, instead of GEOS's buffer of the cut polygon, whose simplification of its
    // input cuts finely cut arcs short; with a bound of the Hausdorff distance.
    bool swept = false;
};

// Each ring's offset bounds the region of shapely's buffer of the polygon (grown for an
// outward offset, shrunk for an inward one), the piece of it that the offset's region
// overlaps, and runs in the ring's direction.
void expectRingsBoundBuffers(const std::vector<RingCase> &cases);

} // namespace vngeotest
