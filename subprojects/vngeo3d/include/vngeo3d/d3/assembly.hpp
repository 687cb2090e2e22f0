#pragma once

// One node of a 3-D model tree: a name, a placement in its parent, and either one solid
// (a finished Brep, or a PreBrep still to be finished) or an ordered list of children.
// Nodes are always owned by std::shared_ptr; a node owns its children and shares its
// solid, a child knows its parent only weakly. Trees that have been handed on are not
// changed: derived trees are deep copies (which copy nodes only, not solids).

#include "vngeo3d/d3/brep.hpp"

#include "vngeo/vngeotypes.hpp"

#include <cereal/access.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vngeo::d3 {

class PreBrep;

class Assembly : public std::enable_shared_from_this<Assembly>
{
public:
    static std::shared_ptr<Assembly> create();
    // With the parent link preset; the caller still appends the node to the parent.
    static std::shared_ptr<Assembly> create(std::weak_ptr<Assembly> &&parent);
    // The whole subtree, sharing the solids; the copy's parent link is set to `parent`
    // (which does not list it).
    static std::shared_ptr<Assembly> deepCopy(const Assembly &source, const std::shared_ptr<Assembly> &parent);

    [[nodiscard]] const std::string &name() const { return nodeName; }
    void setName(std::string name) { nodeName = std::move(name); }
    [[nodiscard]] const std::shared_ptr<const Brep> &brep() const { return solid; }
    void setBrep(std::shared_ptr<const Brep> b) { solid = std::move(b); }
    [[nodiscard]] const std::shared_ptr<PreBrep> &preBrep() const { return pending; }
    void setPreBrep(std::shared_ptr<PreBrep> p) { pending = std::move(p); }
    [[nodiscard]] const CoordinateSystem<double, 3> &coordinateSystem() const { return placement; }
    void setCoordinateSystem(const CoordinateSystem<double, 3> &cs) { placement = cs; }
    [[nodiscard]] std::shared_ptr<Assembly> parent() const { return parentLink.lock(); }
    // A snapshot of the child handles.
    [[nodiscard]] std::vector<std::shared_ptr<const Assembly>> subAssemblies() const;
    [[nodiscard]] std::size_t subAssemblyCount() const { return children.size(); }
    // The placement composed with those of all live ancestors.
    [[nodiscard]] CoordinateSystem<double, 3> worldCoordinateSystem() const;

    void addSubAssembly(std::shared_ptr<Assembly> &&child);
    // A node holds a Brep or a PreBrep or children (not two of them); children link
    // back to it; only a root may be empty; following parents from it comes to an end.
    [[nodiscard]] bool isValid() const;
    // Nodes of the subtree holding that Brep (any Brep for an empty argument).
    [[nodiscard]] int containsBrep(const std::shared_ptr<const Brep> &brep) const;
    // Removes at every level, children first, the children that are empty or match.
    void removeSubAssembliesIf(const std::function<bool(const Assembly &)> &predicate);
    // Removes empty children at every level and finishes the PreBreps (those that are
    // the selector, or all for an empty selector) into Breps.
    void removeEmptySubAssemblies(const std::shared_ptr<PreBrep> &selector);

    // Exact placements (NaN equal to anything) and isomorphic structure.
    bool operator==(const Assembly &other) const;

    // Children, for the code of this library that builds and edits trees.
    [[nodiscard]] const std::vector<std::shared_ptr<Assembly>> &childList() const { return children; }
    void setChildList(std::vector<std::shared_ptr<Assembly>> list) { children = std::move(list); }
    [[nodiscard]] bool isEmpty() const { return !solid && !pending && children.empty(); }

protected:
    Assembly() = default;

private:
    // isValid without the walk up from this node.
    [[nodiscard]] bool isValidSubtree() const;

    friend class cereal::access;
    template <typename Archive>
    void save(Archive &archive, std::uint32_t version) const;
    template <typename Archive>
    void load(Archive &archive, std::uint32_t version);

    std::vector<std::shared_ptr<Assembly>> children;
    std::shared_ptr<PreBrep> pending;
    std::shared_ptr<const Brep> solid;
    CoordinateSystem<double, 3> placement;
    std::weak_ptr<Assembly> parentLink;
    std::string nodeName;
};

// Follows single children downward.
[[nodiscard]] std::shared_ptr<const Assembly> descendSingleChildren(std::shared_ptr<const Assembly> node);
[[nodiscard]] std::shared_ptr<Assembly> descendSingleChildren(std::shared_ptr<Assembly> node);
[[nodiscard]] std::shared_ptr<Assembly> rootAssembly(const Assembly &node);
// The node's name, or when it has none that of its nearest live ancestor that has one:
// the name under which a solid without a name of its own (a body of a part of several
// bodies, a part whose product is unnamed) is shown. Empty when no node on the way up has
// a name.
[[nodiscard]] std::string nearestName(const Assembly &node);
// Every node, each after its descendants, the root last.
[[nodiscard]] std::vector<std::shared_ptr<Assembly>> recursiveSubAssemblies(std::shared_ptr<Assembly> root);
[[nodiscard]] std::vector<std::shared_ptr<const Assembly>> recursiveSubAssemblies(std::shared_ptr<const Assembly> root);
// The distinct solids and pre-solids of the subtree, each once, in the order in which a
// walk of the tree (each node before its children) first meets them.
[[nodiscard]] std::vector<std::shared_ptr<const Brep>> collectBreps(const Assembly &root);
[[nodiscard]] std::vector<std::shared_ptr<PreBrep>> collectPreBreps(const Assembly &root);

// ---- queries over a tree
struct AssemblyPath
{
    std::vector<std::uint32_t> indices;
    friend bool operator==(const AssemblyPath &, const AssemblyPath &) = default;
};

// In the node's own frame, from the solids' boxes (its own placement not applied).
[[nodiscard]] Box<double, 3> boundingBox3d(const Assembly &node);
// The same from the meshes' boxes.
[[nodiscard]] Box<double, 3> meshBoundingBox(const Assembly &node);
// All mesh vertices mapped to world coordinates.
[[nodiscard]] Box<double, 3> worldMeshBoundingBox(const Assembly &node);
[[nodiscard]] double assemblyVolume(const Assembly &node);
// Equal names, child lists equal up to order, the same Brep objects.
[[nodiscard]] bool isIsomorphic(const Assembly &a, const Assembly &b);
// Equal names and structure, solids equal within the distance tolerance.
[[nodiscard]] bool isIsomorphic(const Assembly &a, const Assembly &b, double tolerance);
// The node of the new tree at the position of `node` in the old tree: at each level the
// child equal to the old node, and among equal siblings the one of the same rank.
[[nodiscard]] std::shared_ptr<Assembly> findCorrespondingAssembly(const std::shared_ptr<const Assembly> &node,
                                                                  const Assembly &oldRoot, const Assembly &newRoot);
[[nodiscard]] const Assembly &resolvePath(const Assembly &start, const AssemblyPath &path);
[[nodiscard]] const Assembly *resolvePathConst(const Assembly &start, const AssemblyPath &path);
[[nodiscard]] bool isValidPath(const Assembly *start, const AssemblyPath &path);
[[nodiscard]] std::optional<AssemblyPath> computePath(const Assembly &root, const Assembly &target);

// Groups of isomorphic assemblies; every input stands in exactly one group. The first
// group is that of the last input; see the .cpp for the order of the members.
[[nodiscard]] std::vector<std::vector<std::shared_ptr<const Assembly>>>
groupIsomorphic(std::vector<std::shared_ptr<const Assembly>> assemblies);

[[nodiscard]] CoordinateSystem<double, 3> compose(const CoordinateSystem<double, 3> &outer,
                                                  const CoordinateSystem<double, 3> &inner);

} // namespace vngeo::d3
