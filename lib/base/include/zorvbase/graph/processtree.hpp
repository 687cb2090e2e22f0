#pragma once

// The process tree: the rows of the process table linked by their parentIdentifier, with
// the check that a table forms a consistent hierarchy of process types, the sub-tree
// activity test and the flat list of rows parents first.

#include "zorvbase/data/rowtypes.hpp"
#include "zorvbase/graph/processtype.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace zorv {

namespace detail {

// Gives a process row's parent identifier.
struct ParentGetter
{
    const QString &operator()(const rowapi::Row<rowapi::Type::process> &row) const { return row.parentIdentifier; }
};

// A directed graph in adjacency-list form: vertices numbered from 0 in the order in which
// they were added, each with a copy of a row and its outgoing (to children) and incoming
// (from parents) edges in insertion order; the edges also in one list in insertion order.
template <typename RowT, typename ParentGetterT>
class Tree
{
public:
    using Row = RowT;
    using Edge = std::pair<std::size_t, std::size_t>; // (source, target)

    struct Vertex
    {
        Row row;
        std::vector<std::size_t> out; // edge indices
        std::vector<std::size_t> in; // edge indices

        friend bool operator==(const Vertex &, const Vertex &) = default;
    };

    std::size_t addVertex(Row row)
    {
        vertices_.push_back({std::move(row), {}, {}});
        return vertices_.size() - 1;
    }

    // Adds the edge unless the source already has one to the target; whether it was added.
    bool addEdge(std::size_t source, std::size_t target)
    {
        for (const std::size_t edge : vertices_[source].out) {
            if (edges_[edge].second == target)
                return false;
        }
        vertices_[source].out.push_back(edges_.size());
        vertices_[target].in.push_back(edges_.size());
        edges_.emplace_back(source, target);
        return true;
    }

    [[nodiscard]] const std::vector<Vertex> &vertices() const { return vertices_; }
    [[nodiscard]] const std::vector<Edge> &edges() const { return edges_; }
    [[nodiscard]] std::size_t size() const { return vertices_.size(); }

    friend bool operator==(const Tree &, const Tree &) = default;

private:
    std::vector<Vertex> vertices_;
    std::vector<Edge> edges_;
};

} // namespace detail

using ProcessRow = rowapi::Row<rowapi::Type::process>;
using ProcessTree = detail::Tree<ProcessRow, detail::ParentGetter>;

// The vertex whose row equals the row (process row equality), added when there is none.
// Fails (vertex 0) when two vertices hold equal rows; the tree is then unchanged.
[[nodiscard]] std::pair<std::size_t, bool> treeVertexOfRow(ProcessTree &tree, const ProcessRow &row);

// The tree of a table; none when the table fails isValidProcessTree or the links form a
// cycle or give a vertex two parents.
[[nodiscard]] std::optional<ProcessTree> makeProcessTree(const rowapi::Table<rowapi::Type::process> &rows);

// Whether the process of the identifier and every process above it have childrenActive
// set; false for an identifier that no vertex holds.
[[nodiscard]] bool processSubTreeActive(const QString &identifier, const ProcessTree &tree);

// Whether a row is not offered: it is inactive, cut off by processSubTreeActive, or of an
// undefined type.
[[nodiscard]] bool isUnusableProcess(const ProcessRow &row, const ProcessTree &tree);

namespace detail {
// The rows of a tree without cycles, by depth (roots 0, children one more than their
// deepest parent), rows of equal depth by the order of process rows.
[[nodiscard]] std::vector<ProcessRow> rowsByDepth(const ProcessTree &tree);
} // namespace detail

namespace backend {

// The parent row of a row (the first row whose identifier is the row's parentIdentifier,
// or rows.size() when none) and whether the link suits the row's type: the parent has the
// parent type or the row's own type; without parent the row needs an empty link and a
// type without parent type.
[[nodiscard]] std::pair<std::size_t, bool> findParentProcess(const ProcessRow &row,
                                                             const rowapi::Table<rowapi::Type::process> &rows);

// Whether the rows form a consistent hierarchy of process types; an empty table does.
[[nodiscard]] bool isValidProcessTree(const rowapi::Table<rowapi::Type::process> &rows);

// Whether a topological sort of the tree meets no cycle; an empty tree has none.
[[nodiscard]] bool isAcyclic(const ProcessTree &tree);

// The rows of an accepted tree in the order of detail::rowsByDepth.
[[nodiscard]] inline std::vector<ProcessRow> processRowsByDepth(const ProcessTree &tree)
{
    return zorv::detail::rowsByDepth(tree);
}

} // namespace backend

} // namespace zorv
