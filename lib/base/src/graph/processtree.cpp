#include "zorvbase/graph/processtree.hpp"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdint>

namespace zorv {

namespace {

using ProcessTable = rowapi::Table<rowapi::Type::process>;

// Whether the link of a row to its parent row (rows.size() for none) suits the row's type.
bool linkSuitsType(const ProcessRow &row, std::size_t parent, const ProcessTable &rows)
{
    if (parent == rows.size())
        return row.parentIdentifier.isEmpty() && parentProcessType(row.type) == ProcessType::undefined;
    const ProcessType parentType = rows[parent].type;
    return parentType == parentProcessType(row.type) || parentType == row.type;
}

std::size_t typeIndex(ProcessType type)
{
    return static_cast<std::size_t>(type);
}

} // namespace

namespace backend {

std::pair<std::size_t, bool> findParentProcess(const ProcessRow &row, const ProcessTable &rows)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const ProcessRow &candidate) {
        return candidate.identifier == row.parentIdentifier;
    });
    const auto parent = static_cast<std::size_t>(found - rows.begin());
    return {parent, linkSuitsType(row, parent, rows)};
}

// Every rule is a refusal that the row-by-row reading of the table meets at some row, so
// the links and the counts per type are gathered once and the rules checked against them:
// quadratic search and cubic recounting are avoided for large tables.
bool isValidProcessTree(const ProcessTable &rows)
{
    const std::size_t end = rows.size();
    QHash<QString, std::size_t> firstOfIdentifier;
    for (std::size_t i = end; i-- > 0;)
        firstOfIdentifier.insert(rows[i].identifier, i); // backwards, so the first one stays

    std::vector<std::size_t> parents(end);
    for (std::size_t i = 0; i < end; ++i) {
        const ProcessRow &row = rows[i];
        if (!isDefinedProcessType(row.type))
            return false;
        parents[i] = firstOfIdentifier.value(row.parentIdentifier, end);
        if (!linkSuitsType(row, parents[i], rows))
            return false;
    }

    // Per type: rows with an empty link, rows without parent row, and rows below a parent
    // row of each type.
    std::array<int, processTypeCount> emptyLinks{};
    std::array<int, processTypeCount> withoutParent{};
    std::vector<int> belowParentType(processTypeCount * processTypeCount, 0);
    for (std::size_t i = 0; i < end; ++i) {
        const std::size_t type = typeIndex(rows[i].type);
        emptyLinks[type] += rows[i].parentIdentifier.isEmpty() ? 1 : 0;
        if (parents[i] == end)
            ++withoutParent[type];
        else
            ++belowParentType[type * processTypeCount + typeIndex(rows[parents[i]].type)];
    }

    for (std::size_t i = 0; i < end; ++i) {
        const ProcessRow &row = rows[i];
        const std::size_t type = typeIndex(row.type);
        if (parents[i] == end) {
            // A top-level base process: the only top-level one of its type.
            if (emptyLinks[type] != 1)
                return false;
            continue;
        }
        if (row.parentIdentifier.isEmpty())
            return false;
        const ProcessType parentType = rows[parents[i]].type;
        if (parentType != parentProcessType(row.type))
            continue; // a variant below a process of its own type
        // A base process below a process of the parent type: the only one of its type below
        // a process of that type, and no process of its type is top-level.
        if (withoutParent[type] != 0 || belowParentType[type * processTypeCount + typeIndex(parentType)] != 1)
            return false;
    }
    return true;
}

bool isAcyclic(const ProcessTree &tree)
{
    const auto &vertices = tree.vertices();
    std::vector<std::size_t> pending(vertices.size());
    std::vector<std::size_t> ready;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        pending[v] = vertices[v].in.size();
        if (pending[v] == 0)
            ready.push_back(v);
    }
    std::size_t sorted = 0;
    while (!ready.empty()) {
        const std::size_t v = ready.back();
        ready.pop_back();
        ++sorted;
        for (const std::size_t edge : vertices[v].out) {
            const std::size_t target = tree.edges()[edge].second;
            if (--pending[target] == 0)
                ready.push_back(target);
        }
    }
    return sorted == vertices.size();
}

} // namespace backend

std::pair<std::size_t, bool> treeVertexOfRow(ProcessTree &tree, const ProcessRow &row)
{
    const auto &vertices = tree.vertices();
    std::optional<std::size_t> match;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        if (vertices[v].row == row) {
            if (match)
                return {0, false};
            match = v;
        }
    }
    if (match)
        return {*match, true};
    return {tree.addVertex(row), true};
}

std::optional<ProcessTree> makeProcessTree(const ProcessTable &rows)
{
    if (!backend::isValidProcessTree(rows))
        return std::nullopt;
    ProcessTree tree;
    const detail::ParentGetter parentOf;
    for (const ProcessRow &row : rows) {
        const auto parentRow = std::find_if(rows.begin(), rows.end(), [&](const ProcessRow &candidate) {
            return candidate.identifier == parentOf(row);
        });
        const ProcessRow &parent = parentRow == rows.end() ? row : *parentRow;
        const auto [p, parentFound] = treeVertexOfRow(tree, parent);
        if (!parentFound)
            return std::nullopt;
        if (row == parent)
            continue;
        const auto [c, childFound] = treeVertexOfRow(tree, row);
        if (!childFound)
            return std::nullopt;
        tree.addEdge(p, c);
    }
    const auto &vertices = tree.vertices();
    if (!backend::isAcyclic(tree) ||
        std::any_of(vertices.begin(), vertices.end(), [](const auto &vertex) { return vertex.in.size() > 1; }))
        return std::nullopt;
    return tree;
}

bool processSubTreeActive(const QString &identifier, const ProcessTree &tree)
{
    const auto &vertices = tree.vertices();
    const auto found = std::find_if(vertices.begin(), vertices.end(),
                                    [&](const auto &vertex) { return vertex.row.identifier == identifier; });
    if (found == vertices.end())
        return false;
    // The walk up to the root; a tree that was not accepted (a vertex with two parents, a
    // cycle) gives false rather than a wrong answer or an endless walk.
    auto v = static_cast<std::size_t>(found - vertices.begin());
    for (std::size_t steps = 0; steps <= vertices.size(); ++steps) {
        const auto &vertex = vertices[v];
        if (!vertex.row.childrenActive)
            return false;
        if (vertex.in.empty())
            return true;
        if (vertex.in.size() > 1)
            return false;
        v = tree.edges()[vertex.in.front()].first;
    }
    return false;
}

bool isUnusableProcess(const ProcessRow &row, const ProcessTree &tree)
{
    return !(row.active && processSubTreeActive(row.identifier, tree) && isDefinedProcessType(row.type));
}

namespace detail {

std::vector<ProcessRow> rowsByDepth(const ProcessTree &tree)
{
    const auto &vertices = tree.vertices();
    constexpr std::int32_t unknown = -1;
    constexpr std::int32_t inProgress = -2;
    std::vector<std::int32_t> depth(vertices.size(), unknown);
    // Depth first with an explicit stack: a chain of variants below variants may be as long
    // as the table.
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < vertices.size(); ++start) {
        if (depth[start] != unknown)
            continue;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t v = stack.back();
            if (depth[v] >= 0) { // reached again through a second child
                stack.pop_back();
                continue;
            }
            depth[v] = inProgress;
            bool parentsKnown = true;
            std::int32_t deepest = -1;
            for (const std::size_t edge : vertices[v].in) {
                const std::size_t parent = tree.edges()[edge].first;
                if (depth[parent] == unknown) {
                    stack.push_back(parent);
                    parentsKnown = false;
                } else if (depth[parent] >= 0) {
                    deepest = std::max(deepest, depth[parent]);
                } // a parent in progress closes a cycle, which accepted trees do not have
            }
            if (parentsKnown) {
                depth[v] = deepest + 1;
                stack.pop_back();
            }
        }
    }

    std::vector<std::pair<std::int32_t, std::size_t>> order;
    order.reserve(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v)
        order.emplace_back(depth[v], v);
    std::sort(order.begin(), order.end(), [&](const auto &lhs, const auto &rhs) {
        if (lhs.first != rhs.first)
            return lhs.first < rhs.first;
        return vertices[lhs.second].row < vertices[rhs.second].row;
    });
    std::vector<ProcessRow> result;
    result.reserve(order.size());
    for (const auto &entry : order)
        result.push_back(vertices[entry.second].row);
    return result;
}

} // namespace detail

} // namespace zorv
