#pragma once

// Coarser meshes of a solid by quadric edge contraction: mesh edges are contracted
// cheapest first while the cheapest costs at most 0.1 (a contraction along an edge
// polyline costs eight times its quadric error). Vertices of different faces, corners
// (met by three faces or by two polylines) and polyline ends are never merged, and
// polyline vertices merge only with their neighbours on the same polyline, so faces,
// the triangle-to-face table and the edge polylines keep their meaning.

namespace vngeo::d3 {

class PolyBrep;

// A complete mesh with as many face lists and edge polylines as the input, which stays
// as it was. Kept vertices keep their positions.
[[nodiscard]] PolyBrep simplifyPolyBrep(const PolyBrep &mesh);

} // namespace vngeo::d3
