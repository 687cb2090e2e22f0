#pragma once

// The records that only document files hold, with their class versions: the file header,
// the document graph, its nodes with their contents of every stored version, the variants
// of work-step-specific contents, and the legacy records of old documents, which are read
// and dropped. Counts read here are checked against the bytes left before anything is
// allocated for them (vngeo::StoredBytesBound, which the document loader sets up).

#include "cam/workstepsarchive.hpp"
#include "zorvbase/graph/documentfile.hpp"
#include "zorvbase/graph/grapharchive.hpp"
#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/workstepspecific.hpp"

#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vnexception.hpp"
#include "vnstd/vnflagset.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/variant.hpp>
#include <cereal/types/vector.hpp>

#include <bitset>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace zorv {

// ---- file header

template <typename Archive>
void save(Archive &ar, const FileHeader &header, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("bitmap", header.bitmap));
}

// Only version 1 is read: 0 is outdated, any other unknown.
template <typename Archive>
void load(Archive &ar, FileHeader &header, std::uint32_t version)
{
    if (version == 0) {
        throw OutdatedStructureException();
    }
    if (version != 1) {
        throw UnsupportedVersionException();
    }
    ar(cereal::make_nvp("bitmap", header.bitmap));
}

// ---- legacy flag sets of old node contents

namespace legacy {
// Reply states and constraints of old nodes, 14 and 11 flags; read and dropped.
enum class ReplyStateIndicator : std::uint8_t {};
enum class Constraint : std::uint8_t {};
inline constexpr std::size_t replyStateIndicatorCount = 14;
inline constexpr std::size_t constraintCount = 11;

namespace detail {
// The archive library's forms of a set of N bits: a type byte, then (0, 1) a 64-bit word,
// (2) a text of '0' and '1' whose first N characters, read from the last, are the flags,
// or (3) ceil(N / 8) bytes, flag i in bit 0x80 >> (i mod 8) of byte i / 8; after any other
// type byte nothing follows.
template <std::size_t N, typename Archive>
std::uint64_t loadBits(Archive &ar)
{
    std::uint8_t type = 0;
    ar(type);
    switch (type) {
    case 0:
    case 1: {
        std::uint64_t word = 0;
        ar(word);
        return std::bitset<N>(word).to_ullong();
    }
    case 2: {
        std::string text;
        vngeo::Internal::loadCheckedString(ar, text);
        // std::invalid_argument ("bitset::_M_copy_from_ptr") for another character.
        return std::bitset<N>(text).to_ullong();
    }
    case 3: {
        std::uint64_t word = 0;
        for (std::size_t byte = 0; byte * 8 < N; ++byte) {
            std::uint8_t bits = 0;
            ar(bits);
            for (std::size_t i = byte * 8; i < N && i < byte * 8 + 8; ++i) {
                if ((bits & (0x80u >> (i % 8))) != 0) {
                    word |= std::uint64_t{1} << i;
                }
            }
        }
        return word;
    }
    default:
        return 0;
    }
}

template <std::size_t N, typename Archive>
void saveBits(Archive &ar, std::uint64_t word)
{
    ar(std::uint8_t{3});
    for (std::size_t byte = 0; byte * 8 < N; ++byte) {
        std::uint8_t bits = 0;
        for (std::size_t i = byte * 8; i < N && i < byte * 8 + 8; ++i) {
            if (((word >> i) & 1u) != 0) {
                bits = static_cast<std::uint8_t>(bits | (0x80u >> (i % 8)));
            }
        }
        ar(bits);
    }
}
} // namespace detail

template <typename Archive>
void save(Archive &ar, const VNflagSet<ReplyStateIndicator> &flags, std::uint32_t /*version*/)
{
    detail::saveBits<replyStateIndicatorCount>(ar, flags.word());
}
template <typename Archive>
void load(Archive &ar, VNflagSet<ReplyStateIndicator> &flags, std::uint32_t /*version*/)
{
    flags = VNflagSet<ReplyStateIndicator>::fromWord(detail::loadBits<replyStateIndicatorCount>(ar));
}
template <typename Archive>
void save(Archive &ar, const VNflagSet<Constraint> &flags, std::uint32_t /*version*/)
{
    detail::saveBits<constraintCount>(ar, flags.word());
}
template <typename Archive>
void load(Archive &ar, VNflagSet<Constraint> &flags, std::uint32_t /*version*/)
{
    flags = VNflagSet<Constraint>::fromWord(detail::loadBits<constraintCount>(ar));
}
} // namespace legacy

// ---- work-step-specific contents

namespace detail {
template <typename T>
inline constexpr bool isSpecificContent = false;
template <cam::WorkStepType T>
inline constexpr bool isSpecificContent<WorkStepSpecificContent<T>> = true;
template <typename T, cam::WorkStepType Type>
inline constexpr bool isContentOf = std::is_same_v<T, WorkStepSpecificContent<Type>>;
template <typename T, cam::WorkStepType Type>
inline constexpr bool isLegacyContentOf = std::is_same_v<T, LegacyWorkStepSpecificContent<Type>>;
template <typename T>
inline constexpr bool isLegacyContent = false;
template <cam::WorkStepType T>
inline constexpr bool isLegacyContent<LegacyWorkStepSpecificContent<T>> = true;
} // namespace detail

// The contents without data write their class version once per archive and nothing else.
// (Each form takes its content type exactly, so that the legacy contents, which derive
// from the current ones, keep forms of their own.)
template <typename Archive, typename Content>
    requires(detail::isSpecificContent<Content> && std::is_empty_v<Content>)
void serialize(Archive & /*ar*/, Content & /*content*/, std::uint32_t /*version*/)
{
}

// The sheet filter in a versioned record, in today's contents and in the legacy ones.
template <typename Archive, typename Content>
    requires(detail::isContentOf<Content, cam::WorkStepType::sheet> ||
             detail::isLegacyContentOf<Content, cam::WorkStepType::sheet>)
void serialize(Archive &ar, Content &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("sheetFilter", content.sheetFilter));
}

namespace detail {
// The joining steps as a joining record, inside today's content and directly in a legacy one.
template <typename Archive, typename Content>
void saveJoining(Archive &ar, const Content &content)
{
    ar(cereal::make_nvp("joining", cam::joining::Joining{content.joiningSteps}));
}
template <typename Archive, typename Content>
void loadJoining(Archive &ar, Content &content)
{
    cam::joining::Joining joining;
    ar(cereal::make_nvp("joining", joining));
    content.joiningSteps = std::move(joining.joiningSteps);
}
} // namespace detail

template <typename Archive, typename Content>
    requires detail::isContentOf<Content, cam::WorkStepType::joining>
void save(Archive &ar, const Content &content, std::uint32_t /*version*/)
{
    detail::saveJoining(ar, content);
}
template <typename Archive, typename Content>
    requires detail::isContentOf<Content, cam::WorkStepType::joining>
void load(Archive &ar, Content &content, std::uint32_t /*version*/)
{
    detail::loadJoining(ar, content);
}

template <typename Archive, typename Content>
    requires detail::isContentOf<Content, cam::WorkStepType::sheetBending>
void save(Archive &ar, const Content &content, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("dieChoiceMap", content.dieChoices));
}
template <typename Archive, typename Content>
    requires detail::isContentOf<Content, cam::WorkStepType::sheetBending>
void load(Archive &ar, Content &content, std::uint32_t /*version*/)
{
    // An entry: its descriptor, and a die choice of two texts and three numbers.
    Internal::loadList(ar, "dieChoiceMap", content.dieChoices, 48);
}

// The legacy contents of node contents of versions 4 to 7: nothing at all for the types
// without data; the joining and the plain die choices directly.
template <typename Archive, typename Content>
    requires(detail::isLegacyContent<Content> && !detail::isLegacyContentOf<Content, cam::WorkStepType::sheet> &&
             !detail::isLegacyContentOf<Content, cam::WorkStepType::joining> &&
             !detail::isLegacyContentOf<Content, cam::WorkStepType::sheetBending>)
void serialize(Archive & /*ar*/, Content & /*content*/)
{
}

template <typename Archive, typename Content>
    requires detail::isLegacyContentOf<Content, cam::WorkStepType::joining>
void save(Archive &ar, const Content &content)
{
    detail::saveJoining(ar, content);
}
template <typename Archive, typename Content>
    requires detail::isLegacyContentOf<Content, cam::WorkStepType::joining>
void load(Archive &ar, Content &content)
{
    detail::loadJoining(ar, content);
}

template <typename Archive, typename Content>
    requires detail::isLegacyContentOf<Content, cam::WorkStepType::sheetBending>
void save(Archive &ar, const Content &content)
{
    ar(cereal::make_nvp("dieChoices", content.dieChoices));
}
template <typename Archive, typename Content>
    requires detail::isLegacyContentOf<Content, cam::WorkStepType::sheetBending>
void load(Archive &ar, Content &content)
{
    Internal::loadList(ar, "dieChoices", content.dieChoices, 44);
}

// ---- graph nodes

// The content of a node in a document file: class version 9, read from 0 on. It stands
// for the node it is made for, which reading fills.
struct GraphNodeContentRecord
{
    GraphNode *node = nullptr;
};

namespace detail {
inline constexpr GraphNodeProcessingState recordedStates[GraphNode::stateEntryCount] = {
    GraphNodeProcessingState::CreateWorkStep, GraphNodeProcessingState::UpdateWorkStep,
    GraphNodeProcessingState::CreateSources, GraphNodeProcessingState::FillFromSources,
    GraphNodeProcessingState::AfterFillFromSources};

// The legacy records that contents of old versions hold where today's have none.
template <typename Archive>
void dropLegacyFlagSets(Archive &ar, std::uint32_t version)
{
    if (version <= 1) {
        VNflagSet<legacy::ReplyStateIndicator> flags;
        ar(flags);
    } else if (version <= 6) {
        for (std::size_t i = 0; i < GraphNode::stateEntryCount; ++i) {
            VNflagSet<legacy::ReplyStateIndicator> flags;
            ar(flags);
        }
    }
    if (version >= 3 && version <= 5) {
        VNflagSet<legacy::Constraint> constraints;
        ar(constraints);
    }
}
} // namespace detail

template <typename Archive>
void save(Archive &ar, const GraphNodeContentRecord &record, std::uint32_t /*version*/)
{
    const GraphNode &node = *record.node;
    ar(cereal::make_nvp("workStep", node.workStep()));
    for (const auto state : detail::recordedStates) {
        ar(cereal::make_nvp("stateValue", node.stateValue(state)));
    }
    ar(cereal::make_nvp("processingState", node.processingState()),
       cereal::make_nvp("graphNodeAttributes", node.graphNodeAttributes()),
       cereal::make_nvp("articleAttributes", node.articleAttributes()),
       cereal::make_nvp("initialGraphNodeAttributes", node.initialGraphNodeAttributes()),
       cereal::make_nvp("importGraphNodeAttributes", node.importGraphNodeAttributes()),
       cereal::make_nvp("processType", node.processType()), cereal::make_nvp("processId", node.processId()),
       cereal::make_nvp("userData", node.userData()),
       cereal::make_nvp("workStepSpecificData", node.workStepSpecificData()));
    for (const auto state : detail::recordedStates) {
        ar(cereal::make_nvp("replyStateIndicators", node.stateData(state)));
    }
    ar(cereal::make_nvp("deducedData", node.deducedData()));
}

// Version 0 ends after the import attributes; 1 adds process and user data; 2 to 6 hold
// five legacy reply-state flag sets in place of one, 3 to 5 a constraint set after them;
// versions up to 4 hold attachments. Versions 4 to 7 hold the legacy specific content,
// converted here; 7 adds the reply-state maps, 9 the deduced data.
template <typename Archive>
void load(Archive &ar, GraphNodeContentRecord &record, std::uint32_t version)
{
    GraphNode &node = *record.node;
    ar(cereal::make_nvp("workStep", node.workStep()));
    for (const auto state : detail::recordedStates) {
        ar(cereal::make_nvp("stateValue", node.stateValue(state)));
    }
    GraphNodeProcessingState state{};
    GraphNodeAttributes attributes;
    std::shared_ptr<const ArticleAttributes> article;
    std::optional<InitialGraphNodeAttributes> initial;
    ar(cereal::make_nvp("processingState", state), cereal::make_nvp("graphNodeAttributes", attributes),
       cereal::make_nvp("articleAttributes", article));
    vngeo::Internal::loadOptional(ar, "initialGraphNodeAttributes", initial);
    node.setProcessingStateField(state);
    node.setGraphNodeAttributes(std::move(attributes));
    node.setArticleAttributes(std::move(article));
    node.setInitialGraphNodeAttributes(std::move(initial));
    if (version <= 4) {
        legacy::dropAttachments(ar);
    }
    detail::dropLegacyFlagSets(ar, version);
    std::optional<ImportGraphNodeAttributes> import;
    vngeo::Internal::loadOptional(ar, "importGraphNodeAttributes", import);
    node.setImportGraphNodeAttributes(std::move(import));
    if (version == 0) {
        return;
    }
    ProcessType process{};
    QString processId;
    UserData user;
    ar(cereal::make_nvp("processType", process), cereal::make_nvp("processId", processId),
       cereal::make_nvp("userData", user));
    node.setProcessType(process);
    node.setProcessId(std::move(processId));
    node.setUserData(std::move(user));
    if (version >= 4 && version <= 7) {
        LegacyWorkStepSpecificData legacyContent;
        ar(cereal::make_nvp("workStepSpecificData", legacyContent));
        node.setWorkStepSpecificData(convertWorkStepSpecificContent(legacyContent));
    } else if (version >= 8) {
        WorkStepSpecificData content;
        ar(cereal::make_nvp("workStepSpecificData", content));
        node.setWorkStepSpecificData(std::move(content));
    }
    if (version >= 7) {
        for (const auto s : detail::recordedStates) {
            ar(cereal::make_nvp("replyStateIndicators", node.stateData(s)));
        }
    }
    if (version >= 9) {
        QVariantMap deduced;
        ar(cereal::make_nvp("deducedData", deduced));
        node.setDeducedData(std::move(deduced));
    }
}

// A node is its content alone; its identifiers are not stored.
template <typename Archive>
void save(Archive &ar, const GraphNode &node, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("content", GraphNodeContentRecord{const_cast<GraphNode *>(&node)}));
}
template <typename Archive>
void load(Archive &ar, GraphNode &node, std::uint32_t /*version*/)
{
    GraphNodeContentRecord record{&node};
    ar(cereal::make_nvp("content", record));
}

// ---- the document graph

// The graph: its vertex and arc counts (int32), every vertex's node as a shared pointer (a
// node held by several vertices is written once), every arc's source, target and data in
// arc-list order, then the graph data. Reading makes every node with new identifiers and
// refuses arcs to vertices that do not exist ("deserializing incorrect graph") and a second
// arc between one ordered pair, which the graph model cannot hold.
template <typename Archive>
void save(Archive &ar, const DocumentGraph &graph, std::uint32_t /*version*/)
{
    if (graph.vertexCount() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        graph.arcCount() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw VNCerealException("Document graph too large to store");
    }
    ar(cereal::make_nvp("V", static_cast<std::int32_t>(graph.vertexCount())),
       cereal::make_nvp("E", static_cast<std::int32_t>(graph.arcCount())));
    for (const vngraph::Vertex v : graph.vertices()) {
        ar(cereal::make_nvp("vertex_property", graph[v]));
    }
    for (const auto &a : graph.arcs()) {
        ar(cereal::make_nvp("u", static_cast<std::int32_t>(DocumentGraph::source(a))),
           cereal::make_nvp("v", static_cast<std::int32_t>(DocumentGraph::target(a))),
           cereal::make_nvp("edge_property", graph[a]));
    }
    ar(cereal::make_nvp("graph_property", graph.graphData()));
}

namespace detail {
// One vertex's node: a new identifier makes a node of its own (fresh identifiers) before
// its content is read; a known one shares the node read under it.
template <typename Archive>
std::shared_ptr<const GraphNode> loadNodePointer(Archive &ar)
{
    std::uint32_t id = 0;
    ar(cereal::make_nvp("id", id));
    if (id == 0) {
        return nullptr;
    }
    if ((id & cereal::detail::msb_32bit) != 0) {
        const vngeo::StoredPointers::Level level(id & ~cereal::detail::msb_32bit, typeid(GraphNode));
        std::shared_ptr<GraphNode> node = GraphNode::create();
        ar.registerSharedPointer(id, node);
        ar(cereal::make_nvp("data", *node));
        return node;
    }
    vngeo::StoredPointers::check(id, typeid(GraphNode));
    return std::static_pointer_cast<const GraphNode>(ar.getSharedPointer(id));
}

inline std::size_t checkedIndex(std::int32_t index, std::size_t count)
{
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        throw cereal::Exception("deserializing incorrect graph");
    }
    return static_cast<std::size_t>(index);
}
} // namespace detail

template <typename Archive>
void load(Archive &ar, DocumentGraph &graph, std::uint32_t /*version*/)
{
    std::int32_t vertexCount = 0;
    std::int32_t arcCount = 0;
    ar(cereal::make_nvp("V", vertexCount), cereal::make_nvp("E", arcCount));
    if (vertexCount < 0 || arcCount < 0) {
        throw cereal::Exception("deserializing incorrect graph");
    }
    // A vertex holds at least a pointer id, an arc two indices and a count.
    vngeo::StoredBytesBound::check(static_cast<std::uint64_t>(vertexCount), 4);
    vngeo::StoredBytesBound::check(static_cast<std::uint64_t>(arcCount), 16);
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        graph.addVertex(detail::loadNodePointer(ar));
    }
    for (std::int32_t i = 0; i < arcCount; ++i) {
        std::int32_t source = 0;
        std::int32_t target = 0;
        ar(cereal::make_nvp("u", source), cereal::make_nvp("v", target));
        const std::size_t s = detail::checkedIndex(source, graph.vertexCount());
        const std::size_t t = detail::checkedIndex(target, graph.vertexCount());
        ArcData data;
        ar(cereal::make_nvp("edge_property", data));
        if (!graph.addArc(s, t, std::move(data)).second) {
            throw VNCerealException("Document graph with a second arc from vertex " + std::to_string(s) +
                                    " to vertex " + std::to_string(t));
        }
    }
    ar(cereal::make_nvp("graph_property", graph.graphData()));
}

} // namespace zorv

CEREAL_CLASS_VERSION(::zorv::FileHeader, 1)
CEREAL_CLASS_VERSION(::zorv::DocumentGraph, 0)
CEREAL_CLASS_VERSION(::zorv::GraphNode, 0)
CEREAL_CLASS_VERSION(::zorv::GraphNodeContentRecord, 9)
CEREAL_CLASS_VERSION(::VNflagSet<::zorv::legacy::ReplyStateIndicator>, 0)
CEREAL_CLASS_VERSION(::VNflagSet<::zorv::legacy::Constraint>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::undefined>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::sheet>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::sheetCutting>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::joining>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::tubeCutting>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::sheetBending>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::userDefined>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::userDefinedBase>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::packaging>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::transform>, 0)
CEREAL_CLASS_VERSION(::zorv::WorkStepSpecificContent<::zorv::cam::WorkStepType::tube>, 0)
CEREAL_CLASS_VERSION(::zorv::LegacyWorkStepSpecificContent<::zorv::cam::WorkStepType::sheet>, 0)
