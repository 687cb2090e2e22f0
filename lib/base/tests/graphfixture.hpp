#pragma once

// A tiny notation for small document graphs in tests.
//
// Vertices: space-separated tokens, vertex i being the i-th token: a work-step type name,
// then optionally "*N" (an import node of multiplicity N), "@S" (processing state S as a
// number 0..5, default Finished) and "!" (an initial node). Example: "sheet sheetCutting*2@3".
// Arcs: space-separated "u>v", optionally "*K" for K individual sources, each a fresh
// assembly. Example: "0>1 1>2*4".

#include "zorvbase/graph/documentgraph.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace graphtest {

inline zorv::cam::WorkStepType workStepTypeNamed(const std::string &name)
{
    const auto names = vnenumNames(zorv::cam::WorkStepType{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<zorv::cam::WorkStepType>(i);
        }
    }
    ADD_FAILURE() << "no work-step type " << name;
    return zorv::cam::WorkStepType::undefined;
}

inline std::shared_ptr<zorv::GraphNode> makeNode(zorv::cam::WorkStepType type,
                                                 zorv::GraphNodeProcessingState state
                                                 = zorv::GraphNodeProcessingState::Finished)
{
    auto n = zorv::GraphNode::create();
    n->workStep().type = type;
    n->workStep().data = zorv::cam::initialWorkStepData(type);
    n->setProcessingStateField(state);
    return n;
}

inline zorv::DocumentGraph makeGraph(const std::string &vertices, const std::string &arcs = {})
{
    zorv::DocumentGraph g;
    std::istringstream vin(vertices);
    for (std::string token; vin >> token;) {
        const auto end = token.find_first_of("*@!");
        auto n = makeNode(workStepTypeNamed(token.substr(0, end)));
        for (std::size_t i = end; i < token.size();) {
            const char mark = token[i++];
            std::size_t used = 0;
            if (mark == '!') {
                n->setInitialGraphNodeAttributes(zorv::InitialGraphNodeAttributes{});
                continue;
            }
            const int value = std::stoi(token.substr(i), &used);
            i += used;
            if (mark == '*') {
                n->setImportGraphNodeAttributes(zorv::ImportGraphNodeAttributes{value});
            } else {
                n->setProcessingStateField(static_cast<zorv::GraphNodeProcessingState>(value));
            }
        }
        g.addVertex(std::move(n));
    }
    std::istringstream ain(arcs);
    for (std::string token; ain >> token;) {
        const auto gt = token.find('>');
        const auto star = token.find('*');
        const auto u = std::stoul(token.substr(0, gt));
        const auto v = std::stoul(token.substr(gt + 1, star == std::string::npos ? std::string::npos : star - gt - 1));
        zorv::ArcData data;
        if (star != std::string::npos) {
            for (int k = std::stoi(token.substr(star + 1)); k > 0; --k) {
                data.individualSources.push_back({vngeo::d3::Assembly::create()});
            }
        }
        EXPECT_TRUE(g.addArc(u, v, std::move(data)).second) << token;
    }
    return g;
}

// Changes the node of vertex v on a derived copy (the fixture owns the graph).
template <typename Change>
void changeNode(zorv::DocumentGraph &g, vngraph::Vertex v, Change change)
{
    auto n = zorv::GraphNode::createDerived(g.node(v));
    change(*n);
    g.setNode(v, std::move(n));
}

inline std::vector<vngraph::Vertex> sorted(std::vector<vngraph::Vertex> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace graphtest
