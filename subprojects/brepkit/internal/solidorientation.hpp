#pragma once

// The orientation of a solid's shells by the sign of the volume they enclose. Shared by the
// kit and its STEP module.

#include <TopoDS_Shape.hxx>

#include <vector>

namespace brepkit::Internal {

// Turns the closed shells of a solid that enclose their volume the wrong way round: the
// outer shell (the one of the largest volume) must enclose a positive volume, the others
// (its voids) a negative one. The shells are turned in place, in the solid's own list, so
// that every shape that shares the solid sees them turned. Whether any was turned; a shape
// that is no solid is left alone, and so is a shell flatter than the kit's tolerance.
//
// The STEP translator's healing decides the orientation of a solid's shell by classifying a
// point at infinity against the solid; that classification intersects rays with the faces
// at their coordinates, and for a small solid far from the origin (a tube of 0.1 mm at
// 1e6 mm) it takes a sound shell for one turned inside out and reverses it: the solid
// imports with the negative of its volume. The volume itself keeps its digits there, as
// Open CASCADE integrates the faces about a point of the shape (its first vertex), not
// about the world's origin, and its sign tells the right way round.
bool orientShellsOutwards(const TopoDS_Shape &solid);

// The two halves of orientShellsOutwards, so that other readers of the solid may run
// beside the first: which shells of the solid's own list are to be turned (one flag for
// each, or none where nothing is to be turned), read from the solid without changing it;
// then the turning of those shells, whether any was turned.
std::vector<bool> shellsToTurn(const TopoDS_Shape &solid);
bool turnShells(const TopoDS_Shape &solid, const std::vector<bool> &turn);

} // namespace brepkit::Internal
