// The bend graph of older documents turned into the current form.

#include "vncad/bendgraph.hpp"

#include <map>
#include <type_traits>
#include <utility>

namespace vncad::bendgraph {

namespace detail {

// A variant becomes valueless only through an assignment that throws.
void makeValueless(std::variant<BendDataStandard> &data)
{
    struct Interrupted
    {
    };
    struct Interrupting
    {
        operator BendDataStandard() const { throw Interrupted{}; }
    };
    try {
        data.emplace<BendDataStandard>(Interrupting{});
    } catch (const Interrupted &) {
    }
}

} // namespace detail

namespace {

// Moves what the legacy graph holds, or copies it when it is const.
template <typename Legacy>
BendGraph convert(Legacy &legacy)
{
    constexpr bool take = !std::is_const_v<Legacy>;
    const auto handOver = [](auto &value) -> decltype(auto) {
        if constexpr (take) {
            return std::move(value);
        } else {
            return std::decay_t<decltype(value)>(value);
        }
    };
    BendGraph result;
    std::map<Vertex, Vertex> flangeOf;
    for (const auto v : boost::make_iterator_range(boost::vertices(legacy))) {
        const auto flange = boost::add_vertex(result);
        result[flange].area = handOver(legacy[v]);
        flangeOf[v] = flange;
    }
    for (const auto e : boost::make_iterator_range(boost::edges(legacy))) {
        const Vertex u = flangeOf.at(boost::source(e, legacy));
        const Vertex v = flangeOf.at(boost::target(e, legacy));
        // A bend between the two flanges in either direction is reused.
        const auto [found, exists] = boost::edge(u, v, result);
        const Edge edge = exists ? found : boost::add_edge(u, v, result).first;
        Bend &bend = result[edge];
        auto &old = legacy[e];
        if (old.data.valueless_by_exception()) {
            detail::makeValueless(bend.data);
        } else {
            auto &data = std::get<BendDataStandard>(old.data);
            bend.data = BendDataStandard(data.outerRadius, data.angle, handOver(data.area), data.flatWidthCorrection);
        }
        bend.lhs = old.lhs;
        bend.rhs = old.rhs;
    }
    auto &from = legacy[boost::graph_bundle];
    auto &to = result[boost::graph_bundle];
    to.part = handOver(from.part);
    to.surfaceVerticesOfVertex = handOver(from.surfaceVerticesOfVertex);
    to.vertexOfSurfaceVertex = handOver(from.vertexOfSurfaceVertex);
    to.coordinateSystem = from.coordinateSystem;
    return result;
}

} // namespace

BendGraph convertBendGraph(LegacyBendGraph &&legacy)
{
    return convert(legacy);
}

BendGraph convertBendGraph(const LegacyBendGraph &legacy)
{
    return convert(legacy);
}

} // namespace vncad::bendgraph
