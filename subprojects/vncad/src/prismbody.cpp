/*
 * Picks one straight line for each bend that has an opposite bend, sorts the lines into groups of
 * parallel ones, and turns a line into a unit direction on request.
 */
#include "vncad/prismbody.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <algorithm>
#include <cmath>

namespace vncad {

using vngeo::d3::Brep;
using vngeo::d3::EdgeDescriptor;

std::vector<std::vector<EdgeDescriptor>> prismBodyProfile(const Sheet &sheet)
{
    const Brep &brep = *sheet.brep;
    const auto &graph = sheet.surfaceGraph;
    std::vector<EdgeDescriptor> lines;
    lines.reserve(graph.edgeCount());
    for (const BendRef &bend : graph.edges()) {
        if (!sheet.oppositeBendOfEdge(bend)) {
            continue;
        }
        // Only the first edge use of this side is taken, so a bend adds at most one line.
        const auto &secondSide = graph[bend].boundaryEUsTo;
        if (secondSide.empty()) {
            continue;
        }
        const EdgeDescriptor line = brep.edge(secondSide.front());
        if (brep.isStraightEdge(line)) {
            lines.push_back(line);
        }
    }

    std::vector<std::vector<EdgeDescriptor>> groups;
    for (const EdgeDescriptor line : lines) {
        const auto isParallel = [&](EdgeDescriptor member) {
            return vngeo::d3::areStraightEdgesParallel(brep, line, brep, member);
        };
        // One parallel member is enough to join, and the first matching group wins; groups are not
        // merged later.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto &g) { return std::any_of(g.begin(), g.end(), isParallel); });
        if (group == groups.end()) {
            groups.push_back({line});
        } else {
            group->push_back(line);
        }
    }
    return groups;
}

vngeo::Vector<double, 3> prismBodyDirection(const Sheet &sheet, EdgeDescriptor edge)
{
    // The sign follows the edge's own tangent, and the division needs a tangent of non-zero
    // length.
    const vngeo::Vector<double, 3> t = sheet.brep->edgeTangent(edge, 0.5);
    return t * (1 / vngeo::norm(t));
}

} // namespace vncad
