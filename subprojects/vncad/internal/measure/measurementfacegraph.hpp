#pragma once

// The flange-and-bend model of one bent sheet-metal part on which the bend drawings are
// measured: a vertex per flange surface of the sheet (its face uses on both sheet
// surfaces and across the thickness along its rim), an edge per bend (the bend-zone faces
// of both surfaces, the uses across the thickness and the boundary edge uses). Built once
// per drawing job from the sheet and read, never changed, afterwards.

#include "vncad/sheet.hpp"

#include "vnstd/vngraph.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vngeo::d3::graph {
struct EdgeBlock;
}

namespace vncad {

// Face-use or edge-use numbers of the B-rep (entity k has the uses 2k and 2k + 1); a
// sharp bend's border list holds edge uses, so the lists hold plain numbers.
using UseList = std::vector<std::uint32_t>;

struct MeasurementFlange
{
    UseList firstFaces;  // on the first (upper) sheet surface
    UseList secondFaces; // on the second (lower) sheet surface
    UseList borderFaces; // across the thickness along the rim, ascending
    friend bool operator==(const MeasurementFlange &, const MeasurementFlange &) = default;
};

struct MeasurementBend
{
    UseList firstBendFaces;  // bend zone on the first surface; empty for a sharp bend
    UseList secondBendFaces; // bend zone on the second surface
    UseList borderFaces;     // uses joining both sides of the bend, ascending
    UseList firstSourceBoundary;
    UseList firstTargetBoundary;
    UseList secondSourceBoundary;
    UseList secondTargetBoundary;
    friend bool operator==(const MeasurementBend &, const MeasurementBend &) = default;
};

// An edge of the face graph: its two ends and its record in the graph (null when the
// edge is not there).
struct MeasurementEdge
{
    vngraph::Vertex source = 0;
    vngraph::Vertex target = 0;
    const MeasurementBend *bend = nullptr;
};

class MeasurementFaceGraph
{
public:
    using Graph = vngraph::Graph<MeasurementFlange, MeasurementBend>;

    explicit MeasurementFaceGraph(const Sheet &sheet);
    MeasurementFaceGraph(const MeasurementFaceGraph &) = delete;
    MeasurementFaceGraph &operator=(const MeasurementFaceGraph &) = delete;

    Graph graph;
    std::shared_ptr<const vngeo::d3::Brep> brep;
    std::map<std::uint32_t, vngraph::Vertex> faceVertices;
    std::map<std::uint32_t, MeasurementEdge> faceEdges;

private:
    // None when a surface repeats a face use that an earlier flange holds.
    std::optional<vngraph::Vertex> addFlange(UseList first, UseList second, UseList border);
    MeasurementEdge addBend(vngraph::Vertex u, vngraph::Vertex v, const vngeo::d3::graph::EdgeBlock &first,
                            const vngeo::d3::graph::EdgeBlock &second, UseList border);
};

} // namespace vncad
