#pragma once

// A bend graph together with the graph its flat width corrections give: every bend that
// carries a correction is widened by it in the flat pattern and its rhs flange moved
// along, and, on request, bend zones that run into each other at a flange are trimmed by
// a 10 degree wedge around the corner's bisector. The derived graph, and the flat pattern
// laid out from it, are each computed once, in the first thread that asks for them;
// threads asking meanwhile wait, and a failure is rethrown to every caller. Copies share
// the source graph and the results.

#include "vncad/bendgraph.hpp"

#include <future>
#include <memory>
#include <optional>
#include <utility>

namespace cereal {
class access;
}

namespace vncad::bendgraph {

// The derived graph: the very source pointer when no bend has a correction of 1e-4 or
// more (and then no shape improvement runs), else a new graph.
[[nodiscard]] std::shared_ptr<const BendGraph> computeDeductedBendGraph(std::shared_ptr<const BendGraph> source,
                                                                       bool shapeImprovement);

class DeductionBendGraph
{
public:
    using Result = std::shared_future<std::shared_ptr<const BendGraph>>;
    using FlatResult = std::shared_future<std::shared_ptr<const std::optional<BendGraph>>>;

    DeductionBendGraph(BendGraph graph, bool shapeImprovement);
    DeductionBendGraph(std::shared_ptr<const BendGraph> graph, bool shapeImprovement);

    [[nodiscard]] const std::shared_ptr<const BendGraph> &bendGraph() const { return source; }
    [[nodiscard]] bool shapeImprovement() const { return improve; }
    // get() computes on the first request.
    [[nodiscard]] const Result &deductedBendGraph() const { return deducted; }
    // deriveBendGraph of the deducted graph, which must have a flange: the flat outline,
    // the cutting contours and the flat solid all start from it, and laying it out (the
    // planar booleans of the unfolded area) costs more than the rest of each of them.
    // Derived on the first request.
    [[nodiscard]] const std::optional<BendGraph> &flatPattern() const { return *flat.get(); }

    // Version 2 stores the graph and the flag; 0 and 1 held a legacy graph (converted on
    // reading), 0 without the flag. The derived graph is not stored.
    static constexpr std::uint32_t classVersion = 2;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t version) const;
    template <typename Archive>
    void load(Archive &archive, std::uint32_t version);

private:
    friend class cereal::access;
    DeductionBendGraph() = default;
    void startDeduction();

    std::shared_ptr<const BendGraph> source;
    bool improve = false;
    Result deducted;
    FlatResult flat;
};

// The bend of the first out-edge of `flange` that leads to `neighbour`; null without one.
[[nodiscard]] Bend *bendOfEdge(BendGraph &graph, Vertex flange, Vertex neighbour);
[[nodiscard]] const Bend *bendOfEdge(const BendGraph &graph, Vertex flange, Vertex neighbour);

// A copy with every pair of bends at every flange improved (improveBendPair), pairs in
// out-edge order, each seeing the results of those before it.
[[nodiscard]] BendGraph improveShape(const BendGraph &graph);

// One bend seen from a flange: its other flange and, where known, the bend itself.
struct BendEdgeRef
{
    Vertex flange = nullVertex;
    Vertex neighbour = nullVertex;
    const Bend *bend = nullptr;
};

struct BendPair
{
    BendEdgeRef first;
    BendEdgeRef second;
};

// The two bends with their zones trimmed where they overlap at their common flange;
// unchanged when they meet at different flanges or do not overlap. Throws
// vncad::Exception "invalid bends" when removing the overlap would cut a zone off its
// flange, "Invalid bends" for overlapping bends with parallel bend lines.
[[nodiscard]] std::pair<Bend, Bend> improveBendPair(const BendGraph &graph, const BendPair &pair);

namespace detail {
// The box (in F's coordinates) split by the directed line from p along d (both in the
// flange frame): (the part left of the line, the part right of it), in F's coordinates.
[[nodiscard]] std::pair<vngeo::d2::Area, vngeo::d2::Area> splitCornerBox(vngeo::Point2d p, vngeo::Vector2d d,
                                                                         const vngeo::CoordinateSystem<double, 2> &frame,
                                                                         const vngeo::Box2d &box);
} // namespace detail

} // namespace vncad::bendgraph
