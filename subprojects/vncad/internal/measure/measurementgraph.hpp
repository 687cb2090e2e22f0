#pragma once

// The measures of one bend step: a vertex per flange with its lengths on both sheet
// surfaces, an edge per bend with its dimensions on both surfaces. The dimension
// builders of the step's drawing read it.

#include "measure/flangemeasures.hpp"

#include "vnstd/vngraph.hpp"

#include <cstdint>
#include <vector>

namespace vncad {

struct FlangeDimensions
{
    // A vertex standing for a face-less flange of the step (a bend end without faces of
    // its own): it carries no lengths and the dimension builders skip it.
    bool faceless = false;
    FlangeLength first;
    FlangeLength second;
};

struct BendDimensions
{
    bool BendOnUpper = false; // of the first-surface dimension
    UseList borderFaces;
    BendDimension first;
    BendDimension second;
};

using MeasurementGraph = vngraph::Graph<FlangeDimensions, BendDimensions>;

// A vertex per flange of the step (ascending), then one per face-less step vertex; an
// edge per step bend, measured once: from the vertex whose first bend it is, else from
// its lower end. std::bad_optional_access for a flange without a bend in the step;
// vncad::Exception for a flange or bend whose lists name no edge to measure on.
[[nodiscard]] MeasurementGraph computeMeasurementGraph(const vngeo::d3::Brep &brep, const MeasurementStep &step);
void setDimensionEdge(MeasurementGraph &graph, vngraph::Vertex u, vngraph::Vertex v, BendDimensions record);

// The chain of flanges reached from a start vertex, following the first qualifying
// neighbour at each vertex (no backtracking); run from the start with an empty path.
// The path may pass face-less vertices.
struct WalkFlangeChain
{
    const MeasurementGraph &graph;
    vngraph::Vertex start;
    [[nodiscard]] std::vector<vngraph::Vertex> operator()(const std::vector<vngraph::Vertex> &exclusion,
                                                          std::vector<vngraph::Vertex> path,
                                                          vngraph::Vertex current) const;
};

} // namespace vncad
