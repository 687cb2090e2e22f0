/*
 * Builds, checks, edits, compares and searches a tree of placed nodes that hold solids. A node
 * owns its children through shared pointers and points up through a weak one, so the two
 * directions must be kept in step; isValid tests that they are. Each placement maps a node into
 * its parent's frame, and the box and world-frame queries chain these placements. Equality rests
 * on isIsomorphic, which calls back into operator== for the children, and both the grouping and
 * the search for counterparts in another tree build on that pair.
 */
#include "vngeo3d/d3/assembly.hpp"

#include "vngeo3d/d3/prebrep.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace vngeo::d3 {

namespace {

// make_shared needs a public constructor, which this derived struct has implicitly.
struct AssemblyEnabler : Assembly
{
};

using CS = CoordinateSystem<double, 3>;
using P3 = Point<double, 3>;

// Maps all eight corners, because a rotation can make any of them the extreme one. The bits of the
// counter choose the side: corner 5 is binary 101, so it takes upper x, lower y and upper z.
// Callers must skip empty boxes, whose bounds are not real corners.
Box<double, 3> mappedBox(const CS &cs, const Box<double, 3> &box)
{
    Box<double, 3> result;
    for (int corner = 0; corner < 8; ++corner) {
        const P3 p((corner & 1) ? box.upper.x() : box.lower.x(), (corner & 2) ? box.upper.y() : box.lower.y(),
                   (corner & 4) ? box.upper.z() : box.lower.z());
        result = extended(result, mapToParent(cs, p));
    }
    return result;
}

// A NaN on either side matches every number; otherwise the comparison is exact, without a
// tolerance.
bool numbersEqual(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a == b;
}

bool placementsEqual(const CS &a, const CS &b)
{
    for (int i = 0; i < 3; ++i) {
        if (!numbersEqual(a.origin[i], b.origin[i])) {
            return false;
        }
    }
    for (int i = 0; i < 9; ++i) {
        if (!numbersEqual(a.unitaryMatrix.entries[i], b.unitaryMatrix.entries[i])) {
            return false;
        }
    }
    return true;
}

// Lists the descendants of all children first, then the children themselves, and leaves the node
// out. For a root with children A and B that hold A1 and B1, the order is A1, B1, A, B.
template <typename Handle>
void listRecursively(const Handle &node, std::vector<Handle> &out)
{
    for (const auto &child : node->childList()) {
        listRecursively(Handle(child), out);
    }
    for (const auto &child : node->childList()) {
        out.push_back(child);
    }
}

template <typename T>
std::vector<std::shared_ptr<T>> collectRecursively(const Assembly &root, const std::shared_ptr<T> &(Assembly::*getter)() const)
{
    // In the tree order of each handle's first holder, which is the same in every run (the
    // objects' addresses are not).
    std::vector<std::shared_ptr<T>> result;
    std::unordered_set<const T *> seen;
    std::function<void(const Assembly &)> visit = [&](const Assembly &node) {
        if (const auto &h = (node.*getter)(); h && seen.insert(h.get()).second) {
            result.push_back(h);
        }
        for (const auto &child : node.subAssemblies()) {
            visit(*child);
        }
    };
    visit(root);
    return result;
}

} // namespace

std::shared_ptr<Assembly> Assembly::create()
{
    return std::make_shared<AssemblyEnabler>();
}

// Sets the link up only. The parent's child list stays as it was, whereas addSubAssembly sets both
// directions.
std::shared_ptr<Assembly> Assembly::create(std::weak_ptr<Assembly> &&parent)
{
    auto node = create();
    node->parentLink = std::move(parent);
    return node;
}

// Nodes are new, but the solid and pending handles are shared with the source. Children get the
// new copy as their parent; the copy itself links up to the given parent without being entered in
// that parent's child list.
std::shared_ptr<Assembly> Assembly::deepCopy(const Assembly &source, const std::shared_ptr<Assembly> &parent)
{
    auto copy = create();
    copy->children.reserve(source.children.size());
    for (const auto &child : source.children) {
        copy->children.push_back(deepCopy(*child, copy));
    }
    copy->solid = source.solid;
    copy->pending = source.pending;
    copy->placement = source.placement;
    copy->nodeName = source.nodeName;
    copy->parentLink = parent;
    return copy;
}

std::vector<std::shared_ptr<const Assembly>> Assembly::subAssemblies() const
{
    return {children.begin(), children.end()};
}

CoordinateSystem<double, 3> Assembly::worldCoordinateSystem() const
{
    // Without a living parent the placement is already the world frame. Otherwise the recursion
    // climbs to the root, so the outermost placement is applied last.
    const auto p = parentLink.lock();
    return p ? compose(p->worldCoordinateSystem(), placement) : placement;
}

// The child must not be null, and this node must already be owned by a shared_ptr, or the link up
// stays empty. The child is not taken out of the list of an earlier parent.
void Assembly::addSubAssembly(std::shared_ptr<Assembly> &&child)
{
    child->parentLink = weak_from_this();
    children.push_back(std::move(child));
}

bool Assembly::isValidSubtree() const
{
    // A node holds a finished solid or a pending one, not both, and only a node without children
    // may hold either.
    if (solid && pending) {
        return false;
    }
    if ((solid || pending) && !children.empty()) {
        return false;
    }
    if (!children.empty()) {
        // shared_from_this throws when no shared_ptr owns the node, so it is called only if there
        // are child links to compare.
        const auto self = shared_from_this();
        for (const auto &child : children) {
            // A stored tree may name an empty child, or the node itself.
            if (!child || child.get() == this || child->parentLink.lock() != self) {
                return false;
            }
        }
    }
    // Only a node without a living parent may be empty.
    if (!parentLink.expired() && isEmpty()) {
        return false;
    }
    // The recursion dereferences the children freely because null ones were refused above.
    return std::all_of(children.begin(), children.end(), [](const auto &c) { return c->isValidSubtree(); });
}

bool Assembly::isValid() const
{
    // A stored tree may link parents in a ring that no child list matches (a root whose
    // parent is its own descendant): walking up to the root would never end. Every node
    // below must link up to this one, so its own way up decides for the whole subtree;
    // checked first, so that the walk down meets no ring either.
    std::unordered_set<const Assembly *> ancestors{this};
    for (auto p = parentLink.lock(); p; p = p->parentLink.lock()) {
        if (!ancestors.insert(p.get()).second) {
            return false;
        }
    }
    return isValidSubtree();
}

// Returns the number of nodes that hold the solid, so a part placed three times gives 3. A null
// argument counts the nodes that hold any solid; pending ones do not count.
int Assembly::containsBrep(const std::shared_ptr<const Brep> &b) const
{
    int count = (b ? solid == b : solid != nullptr) ? 1 : 0;
    for (const auto &child : children) {
        count += child->containsBrep(b);
    }
    return count;
}

// Works from the bottom up, so a node that loses its last child below is seen as empty here and
// goes too. The predicate sees nodes after their own subtrees were pruned, and it is not asked
// about this node.
void Assembly::removeSubAssembliesIf(const std::function<bool(const Assembly &)> &predicate)
{
    for (const auto &child : children) {
        child->removeSubAssembliesIf(predicate);
    }
    std::erase_if(children, [&](const std::shared_ptr<Assembly> &c) { return c->isEmpty() || predicate(*c); });
}

void Assembly::removeEmptySubAssemblies(const std::shared_ptr<PreBrep> &selector)
{
    for (const auto &child : children) {
        child->removeEmptySubAssemblies(selector);
    }
    // The calls above have already turned the children's selected pending solids into finished
    // ones, so this emptiness test sees the outcome. This node's own pending solid is resolved
    // afterwards, for its parent to judge.
    std::erase_if(children, [](const std::shared_ptr<Assembly> &c) { return c->isEmpty(); });
    // A null selector resolves every pending solid in the subtree; otherwise only the nodes
    // holding that very object are resolved.
    if (pending && (!selector || selector == pending)) {
        solid = pending->brep();
        pending.reset();
    }
}

// Adds the node's own placement to the comparison, which isIsomorphic leaves out for the two nodes
// it is given.
bool Assembly::operator==(const Assembly &other) const
{
    return placementsEqual(placement, other.placement) && isIsomorphic(*this, other);
}

// Stops at a leaf or at the first node with several children. The result keeps only its own
// subtree alive, since links up are weak: if the caller holds no other handle to the root, the
// nodes above are freed.
std::shared_ptr<const Assembly> descendSingleChildren(std::shared_ptr<const Assembly> node)
{
    while (node->subAssemblyCount() == 1) {
        node = node->childList().front();
    }
    return node;
}

std::shared_ptr<Assembly> descendSingleChildren(std::shared_ptr<Assembly> node)
{
    while (node->subAssemblyCount() == 1) {
        node = node->childList().front();
    }
    return node;
}

std::shared_ptr<Assembly> rootAssembly(const Assembly &node)
{
    // The node must be owned by a shared_ptr. The result is mutable even though the argument is
    // const.
    auto current = std::const_pointer_cast<Assembly>(node.shared_from_this());
    while (auto p = current->parent()) {
        current = p;
    }
    return current;
}

std::string nearestName(const Assembly &node)
{
    if (!node.name().empty()) {
        return node.name();
    }
    for (auto up = node.parent(); up; up = up->parent()) {
        if (!up->name().empty()) {
            return up->name();
        }
    }
    return {};
}

// The root comes last, so a node always follows its descendants in the list.
std::vector<std::shared_ptr<Assembly>> recursiveSubAssemblies(std::shared_ptr<Assembly> root)
{
    std::vector<std::shared_ptr<Assembly>> out;
    listRecursively(root, out);
    out.push_back(std::move(root));
    return out;
}

std::vector<std::shared_ptr<const Assembly>> recursiveSubAssemblies(std::shared_ptr<const Assembly> root)
{
    std::vector<std::shared_ptr<const Assembly>> out;
    listRecursively(root, out);
    out.push_back(std::move(root));
    return out;
}

std::vector<std::shared_ptr<const Brep>> collectBreps(const Assembly &root)
{
    return collectRecursively<const Brep>(root, &Assembly::brep);
}

std::vector<std::shared_ptr<PreBrep>> collectPreBreps(const Assembly &root)
{
    return collectRecursively<PreBrep>(root, &Assembly::preBrep);
}

// ---- queries -------------------------------------------------------------------------

CoordinateSystem<double, 3> compose(const CoordinateSystem<double, 3> &outer, const CoordinateSystem<double, 3> &inner)
{
    // The result applies inner first, then outer. The origin goes through the whole outer frame,
    // while the rotations multiply as outer times inner. With no rotation, outer origin (10, 0, 0)
    // and inner origin (1, 0, 0) give (11, 0, 0).
    CS result;
    result.origin = asVector(mapToParent(outer, asPoint(inner.origin)));
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t r = 0; r < 3; ++r) {
            double s = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                s += outer.unitaryMatrix(r, k) * inner.unitaryMatrix(k, c);
            }
            result.unitaryMatrix(r, c) = s;
        }
    }
    return result;
}

// The box is in the node's own frame: the children's placements are applied, the node's is not.
// Each level boxes the mapped corners of the box below, so rotations can widen it: a unit square
// turned by 45 degrees gets a box about 1.41 wide.
Box<double, 3> boundingBox3d(const Assembly &node)
{
    Box<double, 3> box;
    if (node.brep()) {
        box = united(box, node.brep()->boundingBox());
    }
    for (const auto &child : node.childList()) {
        const Box<double, 3> childBox = boundingBox3d(*child);
        if (!childBox.isEmpty()) {
            box = united(box, mappedBox(child->coordinateSystem(), childBox));
        }
    }
    return box;
}

// Same frame and same widening as boundingBox3d, but starting from the boxes of the meshes.
Box<double, 3> meshBoundingBox(const Assembly &node)
{
    Box<double, 3> box;
    if (node.brep()) {
        box = united(box, node.brep()->polyBrep().boundingBox);
    }
    for (const auto &child : node.childList()) {
        const Box<double, 3> childBox = meshBoundingBox(*child);
        if (!childBox.isEmpty()) {
            box = united(box, mappedBox(child->coordinateSystem(), childBox));
        }
    }
    return box;
}

// Maps the mesh vertices one by one straight into the world frame, so rotations do not widen the
// box as they do in meshBoundingBox. Placements above the node count as well.
Box<double, 3> worldMeshBoundingBox(const Assembly &node)
{
    Box<double, 3> box;
    if (node.brep()) {
        const CS world = node.worldCoordinateSystem();
        for (const auto &v : node.brep()->polyBrep().polyVertices) {
            box = extended(box, mapToParent(world, v.point));
        }
    }
    for (const auto &child : node.childList()) {
        box = united(box, worldMeshBoundingBox(*child));
    }
    return box;
}

// Placements are left out because rigid motions keep volume. A solid held by two nodes counts
// twice, and pending solids add nothing.
double assemblyVolume(const Assembly &node)
{
    double v = node.brep() ? node.brep()->volume() : 0.0;
    for (const auto &child : node.childList()) {
        v += assemblyVolume(*child);
    }
    return v;
}

// Ignores the placements of a and b themselves, but compares their children with ==, which
// includes theirs. Children may come in any order. Solids match only if both nodes share the same
// object, not merely the same shape.
bool isIsomorphic(const Assembly &a, const Assembly &b)
{
    if (a.name() != b.name() || a.subAssemblyCount() != b.subAssemblyCount()) {
        return false;
    }
    const auto &ca = a.childList();
    const auto &cb = b.childList();
    if (!std::is_permutation(ca.begin(), ca.end(), cb.begin(), cb.end(),
                             [](const auto &x, const auto &y) { return *x == *y; })) {
        return false;
    }
    return a.brep() == b.brep();
}

// Recurses through this same overload rather than ==, so no placement is compared at any depth,
// and solids match by shape within the tolerance instead of by shared object.
bool isIsomorphic(const Assembly &a, const Assembly &b, double tolerance)
{
    if (a.name() != b.name() || a.subAssemblyCount() != b.subAssemblyCount()) {
        return false;
    }
    const auto &ca = a.childList();
    const auto &cb = b.childList();
    if (!std::is_permutation(ca.begin(), ca.end(), cb.begin(), cb.end(),
                             [&](const auto &x, const auto &y) { return isIsomorphic(*x, *y, tolerance); })) {
        return false;
    }
    if (!a.brep() || !b.brep()) {
        return !a.brep() && !b.brep();
    }
    return a.brep()->isGeometricallyEqual(*b.brep(), tolerance);
}

namespace {

// How many siblings before `node` in its parent's list equal it. Equal siblings (one part
// placed several times at one spot, say) are told apart by this rank alone.
std::size_t rankAmongEqualSiblings(const Assembly &node)
{
    const auto parent = node.parent();
    if (!parent) {
        return 0;
    }
    std::size_t rank = 0;
    for (const auto &sibling : parent->childList()) {
        if (sibling.get() == &node) {
            break;
        }
        rank += *sibling == node;
    }
    return rank;
}

} // namespace

// Records the way from the node up to the old root, then replays it downwards from the new root.
// The two roots are not compared. Equality covers whole subtrees, so a change deep inside a
// recorded node already stops the walk above that node.
std::shared_ptr<Assembly> findCorrespondingAssembly(const std::shared_ptr<const Assembly> &node, const Assembly &oldRoot,
                                                    const Assembly &newRoot)
{
    std::vector<std::shared_ptr<const Assembly>> chain;
    std::shared_ptr<const Assembly> current = node;
    while (current && current.get() != &oldRoot) {
        chain.push_back(current);
        current = current->parent();
    }
    auto result = std::const_pointer_cast<Assembly>(newRoot.shared_from_this());
    for (auto it = chain.rbegin(); it != chain.rend() && result; ++it) {
        // The child of the same rank among the children equal to the recorded node, so
        // that equal siblings keep distinct counterparts.
        std::size_t rank = rankAmongEqualSiblings(**it);
        std::shared_ptr<Assembly> match;
        for (const auto &child : result->childList()) {
            // The rank falls only on equal children. For the second of two equal siblings it is 1:
            // the first match lowers it to 0 and the second is taken.
            if (*child == **it && rank-- == 0) {
                match = child;
                break;
            }
        }
        // No counterpart: the deepest node found so far is the answer.
        if (!match) {
            break;
        }
        result = match;
    }
    return result;
}

const Assembly &resolvePath(const Assembly &start, const AssemblyPath &path)
{
    return *resolvePathConst(start, path);
}

// Indices are not checked here, so the path must have passed isValidPath for the same tree.
const Assembly *resolvePathConst(const Assembly &start, const AssemblyPath &path)
{
    const Assembly *node = &start;
    for (const auto i : path.indices) {
        node = node->childList()[i].get();
    }
    return node;
}

// An empty path is valid for any start, even null.
bool isValidPath(const Assembly *start, const AssemblyPath &path)
{
    const Assembly *node = start;
    for (const auto i : path.indices) {
        if (!node || i >= node->subAssemblyCount()) {
            return false;
        }
        node = node->childList()[i].get();
    }
    return true;
}

// Finds the target by address, not by equality. Indices are put in front as the recursion returns:
// the second child of the root's third child gives {2, 1}. The root itself gives an empty path,
// and a target outside the tree gives nullopt.
std::optional<AssemblyPath> computePath(const Assembly &root, const Assembly &target)
{
    if (&root == &target) {
        return AssemblyPath{};
    }
    const auto &children = root.childList();
    for (std::uint32_t i = 0; i < children.size(); ++i) {
        if (auto sub = computePath(*children[i], target)) {
            sub->indices.insert(sub->indices.begin(), i);
            return sub;
        }
    }
    return std::nullopt;
}

std::vector<std::vector<std::shared_ptr<const Assembly>>>
groupIsomorphic(std::vector<std::shared_ptr<const Assembly>> rest)
{
    // The last element is the pivot. The elements before it are partitioned by a scan from
    // both ends (those unlike the pivot first), so the members of a group come in the order
    // that scan leaves them: [A1, A2, B, A3] gives the group [A2, A1, A3]. Joining sources
    // and STEP definitions are numbered by this order.
    std::vector<std::vector<std::shared_ptr<const Assembly>>> groups;
    groups.reserve(rest.size());
    while (!rest.empty()) {
        const auto pivotAt = rest.end() - 1;
        const Assembly &pivot = **pivotAt;
        const auto unlike = [&](const std::shared_ptr<const Assembly> &a) { return !isIsomorphic(*a, pivot); };
        auto front = rest.begin();
        auto back = pivotAt;
        // Everything before front is unlike the pivot, and everything from back on is like it. The
        // loop ends when the two meet, which makes front the start of the group.
        while (front != back) {
            if (unlike(*front)) {
                ++front;
                continue;
            }
            do {
                --back;
            } while (back != front && !unlike(*back));
            if (back == front) {
                break;
            }
            std::iter_swap(front, back);
            ++front;
        }
        // The pivot is always in the range, so each round removes at least one element and the
        // outer loop ends. The handles are copied into the group before erase drops them from
        // rest.
        groups.emplace_back(front, rest.end());
        rest.erase(front, rest.end());
    }
    return groups;
}

} // namespace vngeo::d3
