// The reference of zorv.graph for the shell's help, in the object's function order.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/scripttypename.hpp"

namespace zorv::backend {

namespace {

namespace type = scripttype;

// Shared by article, sources, targets and reachable, so a change to this text shows in the help of
// those four. Functions that say something else about their vertex, such as
// serializeUndirectedConnectedComponent and sourceMultiplicity, write out their own parameter
// entries.
constexpr ParameterDoc vertex{"vertex", type::vertex, "A `Vertex` of the current graph"};

// Parameters stand in the order in which the script passes them, which is the order of the C++
// parameters: serializeUndirectedConnectedComponent takes the vertex first and the user data
// second. The compiler joins neighbouring string literals without a separator, so a text that is
// broken over two source lines needs its own space at the seam, as at the end of "directly or
// indirectly ". Texts in `details` end with a newline, the one-line descriptions do not. When a
// function changes its parameters, its entry has to be changed by hand, because nothing here ties
// the two together.
constexpr FunctionDoc functions[] = {
    {.name = "vertices",
     .resultDescription = "`Vertex`s the current graph consists of",
     .description = "Get vertices of current graph"},
    {.name = "userData",
     .resultDescription = "`UserData` of current graph",
     .description = "Get userData of current graph"},
    {.name = "serialize",
     .resultDescription = "Serialized version of current graph",
     .description = "Get serialization of graph"},
    {.name = "undirectedConnectedComponents",
     .resultDescription = "Every vertex in every sub graph",
     .description = "Get vertices of all underlying undirected connected components of the graph",
     .details = "An undirected connected component consists of a set of all vertices that are directly or indirectly "
                "connected regardless of the direction.\n"},
    {.name = "serializeUndirectedConnectedComponent",
     .parameters = {{"vertex", type::vertex, "A `Vertex` of the undirected connected component"},
                    {"userData", type::stringIndexedInterface, "UserData for the resulting sub graph"}},
     .resultDescription = "Serialization of the resulting sub-graph",
     .description = "Creates serialization of the sub-graph formed by the assocated undirected connected component",
     .details = "The sub-graph consists of all `Vertex`s that are (possibly indirectly) connected with `vertex`.\n"},
    {.name = "article",
     .parameters = {vertex},
     .resultDescription = "All `Vertex`s of the article that `vertex` belongs to",
     .description = "Get all vertices of an article",
     .details = "An _article_ is a maximal component of the graph where all but the first and last vertex have exactly "
                "one source and one target..\n"},
    {.name = "articles",
     .resultDescription = "Every vertex in every article",
     .description = "Get all articles",
     .details = "An *article* is a connected component of the graph such that all its vertices have exactly one source "
                "and one target, except for the first and the last, which only have exactly one target and source "
                "respectively.  This function returns an array of all articles.\n"},
    {.name = "sources",
     .parameters = {vertex},
     .resultDescription = "`Vertex`s of all source nodes of `vertex`'s associated node",
     .description = "Get source `Vertex`s of `vertex`"},
    {.name = "targets",
     .parameters = {vertex},
     .resultDescription = "`Vertex`s of all target nodes of `vertex`'s associated node",
     .description = "Get target `Vertex`s of `vertex`"},
    {.name = "reaching",
     .parameters = {{"vertex", type::vertex, "`Vertex the targets should be returned for"}},
     .resultDescription = "`Vertex`s of all reaching-nodes of `vertex`'s associated node",
     .description = "Get target `Vertex`s of `vertex`"},
    {.name = "reachable",
     .parameters = {vertex},
     .resultDescription = "`Vertex`s of all reachable nodes of `vertex`'s associated node",
     .description = "Get reachable `Vertex`s of a given `Vertex`",
     .details = "A vertex `w` is reachable from a vertex `v` if there exists a path from `v` to `w`.\n"},
    {.name = "sourceMultiplicity",
     .parameters = {{"sourceVertex", type::vertex, ""}, {"targetVertex", type::vertex, ""}},
     .description = "Get multiplicity of `sourceVertex` in `targetVertex`",
     .details = "If `sourceVertex` is not a source of `targetVertex` an error is thrown.\n"},
    {.name = "currentUuid",
     .resultDescription = "UUID of the current graph",
     .description = "Get UUID of current graph",
     .details = "UUID changes when docugraph is modified\n"},
    {.name = "verticesOfType",
     .parameters = {{"workStepType", type::workStepType, "The `WorkStepType` of the vertices wanted"}},
     .resultDescription = "The `Vertex`s whose work step is of `workStepType`, in the order of `vertices()`",
     .description = "Get the vertices of one work-step type",
     .details = "The same vertices as `vertices()` filtered by `zorv.node.workStepType`, without a script value "
                "for every vertex of the graph.\n"},
};

} // namespace

// The first field has to equal JsDocumentGraph::scriptName, the name by which scripts reach the
// object. The definition stands outside the unnamed namespace that hides `functions`, and after
// it, since the table must be declared before it can be used here.
constexpr ModuleDoc graphDoc{"graph", "Read operations on the current graph", functions};

} // namespace zorv::backend
