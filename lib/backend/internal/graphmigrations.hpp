#pragma once

// The migrations that bring a graph value saved by an older version to the current
// structure. Each step takes the current value and yields a new one with derived nodes,
// or nothing when nothing needs changing (two steps yield the given value instead). The
// script-backed steps ask the script library's import hooks through the handler.

#include "zorvbase/data/userdata.hpp"
#include "scripting/vertexobject.hpp"
#include "zorvbase/graph/documentgraph.hpp"

#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorv::backend {

class DocumentGraphHandler;
using GraphValue = std::shared_ptr<const DocumentGraph>;

// ---- native steps
// Per-type work-step data of another type becomes the default data of the step's type.
[[nodiscard]] GraphValue updateWorkStepDataTypes(const GraphValue &graph);
// Sheets without work-step-specific data get a sheet content with an empty filter.
[[nodiscard]] GraphValue updateMissingSheetContents(const GraphValue &graph);
// Representations with a contour of the wrong orientation are copied with all contours
// normalized.
[[nodiscard]] GraphValue updateTwoDimRepOrientations(const GraphValue &graph);
// Nodes whose work-step type does not fit their process type restart with that process
// type forced; the given value when there is none.
[[nodiscard]] GraphValue updateInconsistentProcessTypes(const GraphValue &graph);
// User-defined base nodes with no import up- or downstream become imports of multiplicity 1.
[[nodiscard]] GraphValue updateUnmarkedImportNodes(const GraphValue &graph);
// Whether v is such a node: of type userDefinedBase, no import, and no import among the
// vertices reaching it or reached from it.
[[nodiscard]] bool isUnmarkedImport(const DocumentGraph &graph, vngraph::Vertex v);
// Sheets whose representation holds no nesting lose it and restart; the given value when
// there is none.
[[nodiscard]] GraphValue updateIncompleteSheetNodes(const GraphValue &graph);

// ---- script-backed steps
// A hook's answer entry: the vertex the script saw and the map for it.
struct VertexWithUserData
{
    struct Vertex
    {
        std::int64_t vertex = -1;
        std::string documentGraph;
    };
    Vertex vertex;
    UserData userData;
};

// The hook's list; not a list gives none. Reading stops silently at the first entry that
// cannot be read, which keeps the defaults, as do all after it.
[[nodiscard]] std::vector<VertexWithUserData> readVertexWithUserDataList(const QVariant &value);
// The entry names no vertex holding a node in the graph value.
[[nodiscard]] bool isInvalidEntry(const VertexWithUserData &entry, const GraphValue &graph);

// Each runs its hook of the import module against the handler's current graph. An answer
// with an invalid entry is logged and changes nothing.
[[nodiscard]] GraphValue updateUserData(DocumentGraphHandler &handler, const GraphValue &graph);
[[nodiscard]] GraphValue migrateSheetFilterSheetIds(DocumentGraphHandler &handler, const GraphValue &graph);
[[nodiscard]] GraphValue updateDeducedData(DocumentGraphHandler &handler, const GraphValue &graph);

} // namespace zorv::backend
