#pragma once

// The boundary of the union of the buffers of a path of lines and arcs, found without the
// buffers.

#include "vngeo/d2/polygon.hpp"

#include <optional>
#include <vector>

namespace vngeo::d2::Internal {

// The boundary loops of the union of the buffers at the distance d > 0 around the
// segments of a path (the capsules and arc buffers of segmentBuffer), each with the union
// on its left (outer loops counter-clockwise, holes clockwise), as the loop extraction
// gives them after uniting the buffers: merged by mergeSegments, loops without area left
// out.
//
// The boundary lies on the raw offset cycles of the path: the lines at the distance beside
// its segments, joined by the round joins at the outer side of each turn and, at its inner
// side, by two legs through the vertex; an open path's cycle goes round its caps. Those
// cycles are cut where they cross; the pieces whose right side no capsule holds (where the
// winding number of the cycles is 0) are chained at their shared crossing points. A path
// with arcs, or one whose cycles the chaining cannot follow (crossings at the ends of
// curves or at one point, curves along one line, vertices at one point), has each side
// and cap clipped instead by the buffers of the segments near it, what stays chained at
// the ends of the clipped stretches. A closed path's segments shorter than 1e-4 are
// merged into their neighbours first. Absent for a gap between segments, an open path's
// segment shorter than 1e-4 or a turn back onto itself, wherever neither way finds the
// loops, and where a loop that leaves the pieces would cross itself; the caller then
// unites the buffers themselves. Kept pieces shorter than the loop
// extraction's snapping distance of 1e-3 collapse as they would there; a piece beside
// them whose end that moves off its line or circle by more than 1e-4 keeps its line or
// circle, and a line takes it to the moved end.
[[nodiscard]] std::optional<std::vector<Polygon>> lineBufferLoops(const Path &path, double d);

// Whether the loop is a strip narrower than the coincidence distance all along its length
// (its area under that distance times half its length: what stays of a stroke shrunk by
// nearly its half width). Its sides' ends and crossings lie nearer than the snapping, and
// cleaning its polygon again may leave two points of it or sides that cross: such a loop
// is left out of the union's boundary.
[[nodiscard]] bool narrowStrip(const Polygon &loop);

// The bytes of work arrays that the calling thread keeps from one offset to the next,
// at most a few MiB whatever the paths were.
[[nodiscard]] std::size_t keptWorkBytes();

// offsetPath of a closed path of lines and arcs that crosses and touches itself nowhere:
// the loop of the union of the buffers of its segments on the side of the distance (the
// outer loop beside the outside, the first hole beside the inside, which the path must
// contain), in the path's direction, from the sample of loopSectionAlongPath. Only that
// side's raw offset cycle is built; for a path with an arc, where the cycle crosses itself
// more than a few times a curve (bays crowded with segments nearer than the distance to
// each other), or in a way its cutting cannot follow (curves along one line), its curves
// (offset arcs of radius r + d or r - d among them; none for an arc whose radius would
// shrink below nothing) are clipped instead by the buffers that come near them, and what
// stays makes the loops; segments that meet within 1e-4 are first made to chain exactly.
// Empty where there is no such loop; absent for a gap between segments, a segment shorter
// than 1e-4 or a turn back onto itself, a path that is not
// simple or of an area below 1e-4, and where the clipped stretches do not chain.
[[nodiscard]] std::optional<Path> closedPathOffset(const Path &path, double distance);

// Turns the loop in place into loopSectionAlongPath of a closed path starting at p and a
// polygon of the loop (whose segments the polygon keeps), from the loop's segments and the
// samples of those near p alone, merged as the polygon merges them. False, the loop as it
// was, where the samples nearest to p do not make one run, more than 256 segments come
// near p, or a start near p is met twice or lies on a sample of another segment.
[[nodiscard]] bool startAtNearest(Path &loop, Point2d p);

// For an open path of lines and arcs and the loop of lineBufferLoops that runs round it
// (the only loop of the union): what loopSectionAlongPath gives at the signed distance
// (the loop as it is for a positive one, reversed for a negative one), taken from the
// loop's segments without its samples. That section runs from the start cap to the end cap when
// each cap is one arc about the path's end (cut short where the distance exceeds the path
// and the caps cut each other), and nothing else of the loop comes within the samples'
// nearness margin of that end. Absent otherwise.
[[nodiscard]] std::optional<Path> capToCapSection(const Path &path, const Polygon &loop, double distance);

// As capToCapSection, the section of the loop between the path's ends, each end taken as
// the loop sees it: the end of its cap where the loop has one arc about it, else the loop's
// point nearest to it (a start inside the path's hull, whose cap other buffers cover). Where
// the loop is too long to sample this stands for loopSectionAlongPath, whose nearest
// samples lie within their spacing of these points. Absent for a path that
// capToCapSection refuses, an end with several arcs about it, or with an arc about it
// that is not the nearest place alone.
[[nodiscard]] std::optional<Path> nearestSection(const Path &path, const Polygon &loop, double distance);

} // namespace vngeo::d2::Internal
