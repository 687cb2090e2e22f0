#pragma once

// The stored form of DeductionBendGraph (class version 2): the source graph as a shared
// pointer, then the shape-improvement flag. Versions 0 and 1 hold a shared legacy graph
// instead, which is converted on reading; version 0 has no flag (false); later versions
// read as 2. Reading sets up the deduction again without running it.

#include "vncad/bendgrapharchive.hpp"
#include "vncad/deductionbendgraph.hpp"

#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>

#include <utility>

namespace vncad::bendgraph {

template <typename Archive>
void DeductionBendGraph::save(Archive &archive, std::uint32_t /*version*/) const
{
    archive(cereal::make_nvp("bendGraph", source), cereal::make_nvp("shapeImprovement", improve));
}

template <typename Archive>
void DeductionBendGraph::load(Archive &archive, std::uint32_t version)
{
    bool flag = false;
    if (version >= 2) {
        std::shared_ptr<BendGraph> graph;
        archive(cereal::make_nvp("bendGraph", graph));
        vngeo::Internal::loadFlag(archive, "shapeImprovement", flag);
        // The deduction starts from the graph: a stored one without it cannot be used.
        if (!graph) {
            throw VNCerealException("DeductionBendGraph without bend graph");
        }
        source = std::move(graph);
    } else {
        std::shared_ptr<LegacyBendGraph> legacy;
        archive(cereal::make_nvp("bendGraph", legacy));
        if (!legacy) {
            throw VNCerealException("DeductionBendGraph::serialize(): LegacyBendGraph invalid");
        }
        if (version == 1) {
            vngeo::Internal::loadFlag(archive, "shapeImprovement", flag);
        }
        // A legacy graph that other stored references share is converted from a copy.
        source = std::make_shared<const BendGraph>(
            legacy.use_count() == 1 ? convertBendGraph(std::move(*legacy)) : convertBendGraph(std::as_const(*legacy)));
    }
    improve = flag;
    startDeduction();
}

} // namespace vncad::bendgraph

CEREAL_CLASS_VERSION(vncad::bendgraph::DeductionBendGraph, vncad::bendgraph::DeductionBendGraph::classVersion);
VNGEO_TRACKED_POINTEE(vncad::bendgraph::DeductionBendGraph);
