#pragma once

// The flat pattern of an unfolded part with a K-factor bend allowance, for the tests
// and benchmarks that compare it with makers' drawings, and the minimum-area rectangle of
// its outline.

#include "vncad/bendgraph.hpp"

#include <memory>
#include <optional>

namespace flattest {

struct KFactorPattern
{
    // The bend graph with every bend widened to its arc at r_inner + K t.
    std::shared_ptr<const vncad::bendgraph::BendGraph> deducted;
    // Its one-flange flat pattern.
    std::optional<vncad::bendgraph::BendGraph> flat;
};

// Per bend of the unfolded graph the flat width correction c = |angle| (r_inner + K t) -
// |angle| r_unfolded, set on the bends (kFactorCorrected), then applied through a
// DeductionBendGraph without shape improvement.
vncad::bendgraph::BendGraph kFactorCorrected(vncad::bendgraph::BendGraph graph, double k);
std::shared_ptr<const vncad::bendgraph::BendGraph> kFactorDeducted(vncad::bendgraph::BendGraph graph, double k);
// That graph and its flat pattern.
KFactorPattern kFactorFlatPattern(vncad::bendgraph::BendGraph graph, double k);

// The outer boundary of the largest face of an area, from its outline's points: the area
// it encloses and the sides of the smallest rectangle around it; zeros for an empty area.
struct OutlineMeasures
{
    double outlineArea = 0;
    double rectLong = 0;
    double rectShort = 0;
};
OutlineMeasures outlineMeasures(const vngeo::d2::Area &area);

} // namespace flattest
