#pragma once

// The measures of one bend step: a vertex per flange with its lengths on both sheet
// surfaces, an edge per bend with its dimensions on both surfaces. The dimension
// builders of the step's drawing read it.

#include "measure/flangemeasures.hpp"

#include <vngraph.hpp>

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

[[nodiscard]] MeasurementGraph computeMeasurementGraph(const vngeo::d3::Brep &brep, const MeasurementStep &step);
void setDimensionEdge(MeasurementGraph &graph, vngraph::Vertex u, vngraph::Vertex v, BendDimensions record);

// The chain of flanges reached from a start vertex, following the first qualifying
// neighbour at each vertex (no backtracking); run from the start with an empty path.
struct WalkFlangeChain
{
    const MeasurementGraph &graph;
    vngraph::Vertex start;
    [[nodiscard]] std::vector<vngraph::Vertex> operator()(const std::vector<vngraph::Vertex> &exclusion,
                                                          std::vector<vngraph::Vertex> path,
                                                          vngraph::Vertex current) const;
};

} // namespace vncad
