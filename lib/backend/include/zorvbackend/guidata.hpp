#pragma once

// The GUI data record that scripts hand to a graphical front end through
// zorv.internal.emitGuiData: a picture of the current document graph (vertices, articles,
// multiplicities between articles) with per-vertex resources. The program only reads and
// relays it. Every collection is a list; entries name their vertex by node id.

#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/processtype.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace vngeo {
namespace d2 {
struct Scene;
} // namespace d2
namespace d3 {
class Assembly;
} // namespace d3
} // namespace vngeo

namespace vnqtbase {
template <typename T>
class Future;
} // namespace vnqtbase

namespace zorv::api::internal {

// The node id and root id of "no vertex": all 32 bits set.
inline constexpr std::uint32_t noGuiNode = 4294967295u;

enum class GuiDataType : std::int32_t { graphRep };

constexpr std::array<std::string_view, 1> vnenumNames(GuiDataType)
{
    return {"graphRep"};
}

struct NodeRepresentation
{
    GraphNodeId nodeId{noGuiNode};
    GraphNodeRootId rootId{noGuiNode};
    std::vector<GraphNodeId> sourceNodeIds;
    std::vector<GraphNodeId> targetNodeIds;
    cam::WorkStepType workStepType = cam::WorkStepType::undefined;
    ProcessType processType = ProcessType::undefined;
    QString processId;
    QString processName;
};

struct ArticleRepresentation
{
    QString name;
    QString externalPartNumber;
    QString externalDrawingNumber;
    QString externalRevisionNumber;
    QString comment;
    std::int32_t multiplicity = 0;
    // The article's signature vertex.
    GraphNodeId nodeId{noGuiNode};
    GraphNodeRootId rootId{noGuiNode};
    // All vertices of the article, in article order.
    std::vector<GraphNodeId> nodeIds;
};

// The multiplicity with which a source article enters a target article, both named by
// their signature vertices.
struct SourceMultEntry
{
    GraphNodeId sourceArticleNodeId{noGuiNode};
    GraphNodeId targetArticleNodeId{noGuiNode};
    std::int32_t multiplicity = 0;
};

struct BinaryResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    QByteArray data;
};

struct AssemblyResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
};

struct SceneResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    std::shared_ptr<const vngeo::d2::Scene> data;
};

struct ScenesResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    std::vector<std::shared_ptr<const vngeo::d2::Scene>> data;
};

struct ManufacturingStateEntry
{
    QString level;
    QString message;
};

struct ManufacturingStateResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    std::vector<ManufacturingStateEntry> actualState;
    std::vector<ManufacturingStateEntry> virtualState;
};

struct NodeTextResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    QString brief;   // HTML
    QString details; // HTML
    QString toolTip; // plain text
};

struct ArticleTextResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    QString details; // HTML
};

// Missing figures are empty.
struct ArticleCalcDataResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    std::optional<double> approxSemimanufacturedShare;
    std::optional<double> manufacturingPriceExclSurcharges;
    std::optional<double> manufacturingPriceInclSurcharges;
    std::optional<double> recursiveManufacturingPriceExclSurcharges;
    std::optional<double> recursiveManufacturingPriceInclSurcharges;
    std::optional<double> sellingPrice;
    std::optional<double> recursiveSellingPrice;
};

struct ArticleSignatureNodeResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    QString material; // empty when none
    std::optional<double> mass;
    std::optional<double> sheetThickness;
};

struct NodeCalcDataResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    std::optional<double> materialCosts;
    std::optional<double> setupTime;
    std::optional<double> unitTime;
    std::optional<double> manufacturingPriceExclSurcharges;
    std::optional<double> manufacturingPriceInclSurcharges;
    std::optional<double> sellingPrice;
};

struct ProblematicGeometryResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    bool hasProblematicGeometries = false;
};

// The pending answer whether the vertex can be forced to a sheet-metal part.
struct ForceSheetMetalPartResourceEntry
{
    GraphNodeId nodeId{noGuiNode};
    std::shared_ptr<const vnqtbase::Future<bool>> canForceFuture;
};

struct Resources
{
    std::vector<BinaryResourceEntry> pngs;
    std::vector<AssemblyResourceEntry> inputAssemblies;
    std::vector<AssemblyResourceEntry> outputAssemblies;
    std::vector<SceneResourceEntry> defaultScenes;
    std::vector<SceneResourceEntry> bendZoneScenes;
    std::vector<SceneResourceEntry> lowerDieAffectZoneScenes;
    std::vector<ScenesResourceEntry> technicalDrawingScenes;
    std::vector<SceneResourceEntry> tubeOutlineScenes;
    std::vector<ManufacturingStateResourceEntry> manufacturingStates;
    std::vector<NodeTextResourceEntry> nodeTexts;
    std::vector<ArticleTextResourceEntry> articleTexts;
    std::vector<ArticleCalcDataResourceEntry> articleCalcData;
    std::vector<ArticleSignatureNodeResourceEntry> articleSignatureNodeData;
    std::vector<NodeCalcDataResourceEntry> nodeCalcData;
    std::vector<ProblematicGeometryResourceEntry> nodeProblematicGeometryData;
    std::vector<ForceSheetMetalPartResourceEntry> nodeForceSheetMetalPartData;
};

// Project data of the picture (not the document graph's own graph data).
struct GraphData
{
    QString projectName;
};

template <GuiDataType>
struct GuiDataContent;

template <>
struct GuiDataContent<GuiDataType::graphRep>
{
    std::vector<NodeRepresentation> nodes;
    std::vector<ArticleRepresentation> articles;
    std::vector<SourceMultEntry> sourceMults;
    Resources resources;
    GraphData data;
};

// Script form {"type": "graphRep", "content": ...}.
using GuiData = std::variant<GuiDataContent<GuiDataType::graphRep>>;

} // namespace zorv::api::internal
