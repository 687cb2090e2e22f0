/*
 * Splits a bend graph into its connected components and returns one filtered view of the graph for
 * each, built from the component's list of vertices.
 */
#include "cam/componentviews.hpp"

#include <boost/graph/connected_components.hpp>

namespace zorv::cam {

std::vector<std::unique_ptr<ComponentView>> componentViews(const vncad::bendgraph::BendGraph &graph)
{
    const std::size_t n = boost::num_vertices(graph);
    std::vector<int> component(n, 0);
    // Writes a component number, counted from 0, for each vertex and returns the count; vertices
    // serve as indices from 0 to n - 1.
    const int count = n == 0 ? 0 : boost::connected_components(graph, component.data());
    std::vector<std::vector<vncad::bendgraph::Vertex>> members(static_cast<std::size_t>(count));
    for (std::size_t v = 0; v < n; ++v) {
        members[static_cast<std::size_t>(component[v])].push_back(v);
    }
    std::vector<std::unique_ptr<ComponentView>> views;
    for (auto &list : members) {
        if (list.empty()) {
            continue;
        }
        views.push_back(std::make_unique<ComponentView>(
            graph, EdgeMembershipFilter{false, {}}, MembershipFilter<vncad::bendgraph::Vertex>{true, std::move(list)}));
    }
    return views;
}

} // namespace zorv::cam
