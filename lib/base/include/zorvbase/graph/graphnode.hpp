#pragma once

// The content of one vertex of the document graph. Nodes are immutable once shared: a
// change of a vertex is made on a derived copy, which gets a new GraphNodeId and keeps the
// GraphNodeRootId, so that one vertex can be followed across graph values (root
// identifier) and its versions told apart (node identifier).

#include "zorvbase/data/rowbase.hpp"
#include "zorvbase/data/userdata.hpp"
#include "zorvbase/graph/workstep.hpp"
#include "zorvbase/graph/workstepspecific.hpp"

#include "vnstd/vnstrongtype.hpp"

#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace zorv {

enum class GraphNodeProcessingState : std::int32_t {
    CreateWorkStep,
    UpdateWorkStep,
    CreateSources,
    FillFromSources,
    AfterFillFromSources,
    Finished,
};
inline constexpr std::size_t graphNodeProcessingStateCount = 6;

constexpr std::array<std::string_view, graphNodeProcessingStateCount> vnenumNames(GraphNodeProcessingState)
{
    return {"CreateWorkStep",  "UpdateWorkStep",       "CreateSources",
            "FillFromSources", "AfterFillFromSources", "Finished"};
}

struct GraphNodeIdTag;
struct GraphNodeRootIdTag;
using GraphNodeId = ::detail::VNStrongTypeBaseMinimal<std::uint32_t, GraphNodeIdTag>;
using GraphNodeRootId = ::detail::VNStrongTypeBaseMinimal<std::uint32_t, GraphNodeRootIdTag>;

// The process forced on a node by the user; a type other than undefined means forced.
struct GraphNodeAttributes
{
    ProcessType processType{};
    QString processId;
    friend bool operator==(const GraphNodeAttributes &, const GraphNodeAttributes &) = default;
};

// The options a node's first work step was created with.
struct InitialGraphNodeAttributes
{
    cam::CreateWorkStepOptions createWorkStepOptions;
    friend bool operator==(const InitialGraphNodeAttributes &, const InitialGraphNodeAttributes &) = default;
};

// The multiplicity of an import node, from which the other multiplicities follow.
struct ImportGraphNodeAttributes
{
    std::int32_t multiplicity = 1;
    friend bool operator==(const ImportGraphNodeAttributes &, const ImportGraphNodeAttributes &) = default;
};

// Shared by the nodes of one article.
struct ArticleAttributes
{
    UserData userData;
    friend bool operator==(const ArticleAttributes &, const ArticleAttributes &) = default;
};

class GraphNode
{
public:
    // Result levels: 0 done, 1 done with problems, 2 no result (also: not run yet).
    static constexpr std::size_t stateEntryCount = 5;

    [[nodiscard]] static std::shared_ptr<GraphNode> create();
    // The next version of the same vertex: a new node identifier, the same root.
    [[nodiscard]] static std::shared_ptr<GraphNode> createDerived(const GraphNode &node);
    // A new vertex that starts as a duplicate: both identifiers new.
    [[nodiscard]] static std::shared_ptr<GraphNode> createIndependentCopy(const GraphNode &node);

    [[nodiscard]] const cam::WorkStep &workStep() const { return step; }
    [[nodiscard]] cam::WorkStepType workStepType() const { return step.type; }
    [[nodiscard]] GraphNodeProcessingState processingState() const { return state; }
    [[nodiscard]] const GraphNodeAttributes &graphNodeAttributes() const { return attributes; }
    [[nodiscard]] const std::shared_ptr<const ArticleAttributes> &articleAttributes() const { return article; }
    [[nodiscard]] const std::optional<InitialGraphNodeAttributes> &initialGraphNodeAttributes() const
    {
        return initial;
    }
    [[nodiscard]] const std::optional<ImportGraphNodeAttributes> &importGraphNodeAttributes() const
    {
        return import;
    }
    [[nodiscard]] ProcessType processType() const { return process; }
    [[nodiscard]] const QString &processId() const { return processIdentifier; }
    [[nodiscard]] const UserData &userData() const { return user; }
    [[nodiscard]] const WorkStepSpecificData &workStepSpecificData() const { return specific; }
    [[nodiscard]] const QVariantMap &deducedData() const { return deduced; }
    [[nodiscard]] GraphNodeId nodeId() const { return id; }
    [[nodiscard]] GraphNodeRootId rootId() const { return root; }
    [[nodiscard]] bool isInitial() const { return initial.has_value(); }
    [[nodiscard]] bool isImport() const { return import.has_value(); }

    // The entries of CreateWorkStep .. AfterFillFromSources; Finished has none
    // (std::out_of_range).
    [[nodiscard]] std::int32_t stateValue(GraphNodeProcessingState s) const { return levels.at(index(s)); }
    [[nodiscard]] std::int32_t &stateValue(GraphNodeProcessingState s) { return levels.at(index(s)); }
    [[nodiscard]] const cam::ReplyStateIndicatorMap &stateData(GraphNodeProcessingState s) const
    {
        return indicators.at(index(s));
    }
    [[nodiscard]] cam::ReplyStateIndicatorMap &stateData(GraphNodeProcessingState s)
    {
        return indicators.at(index(s));
    }

    // Moving forward resets the result levels of the states passed to 0; moving back or
    // staying changes no level.
    void setProcessingState(GraphNodeProcessingState newState);
    // The largest result level of the states before the current one; 0 in CreateWorkStep.
    [[nodiscard]] std::int32_t maxStateValue() const;
    // The indicator maps of the states before the current one, merged in state order.
    [[nodiscard]] cam::ReplyStateIndicatorMap replyStateIndicators() const;

    // For the owner that builds the node, before it is shared.
    [[nodiscard]] cam::WorkStep &workStep() { return step; }
    void setWorkStep(cam::WorkStep s) { step = std::move(s); }
    // Only the state field (no result level changes).
    void setProcessingStateField(GraphNodeProcessingState s) { state = s; }
    void setGraphNodeAttributes(GraphNodeAttributes a) { attributes = std::move(a); }
    void setArticleAttributes(std::shared_ptr<const ArticleAttributes> a) { article = std::move(a); }
    void setInitialGraphNodeAttributes(std::optional<InitialGraphNodeAttributes> a) { initial = std::move(a); }
    void setImportGraphNodeAttributes(std::optional<ImportGraphNodeAttributes> a) { import = std::move(a); }
    void setProcessType(ProcessType t) { process = t; }
    void setProcessId(QString i) { processIdentifier = std::move(i); }
    void setUserData(UserData d) { user = std::move(d); }
    void setWorkStepSpecificData(WorkStepSpecificData d) { specific = std::move(d); }
    void setDeducedData(QVariantMap d) { deduced = std::move(d); }

private:
    struct Fresh
    {
    };
    explicit GraphNode(Fresh);
    GraphNode(const GraphNode &) = default;
    GraphNode &operator=(const GraphNode &) = default;
    friend class GraphNodeEnablerAccess;

    static std::size_t index(GraphNodeProcessingState s) { return static_cast<std::size_t>(s); }

    cam::WorkStep step;
    GraphNodeProcessingState state = GraphNodeProcessingState::CreateWorkStep;
    GraphNodeAttributes attributes;
    std::shared_ptr<const ArticleAttributes> article;
    std::optional<InitialGraphNodeAttributes> initial;
    std::optional<ImportGraphNodeAttributes> import;
    ProcessType process{};
    QString processIdentifier;
    UserData user;
    WorkStepSpecificData specific;
    QVariantMap deduced;
    std::array<std::int32_t, stateEntryCount> levels{2, 2, 2, 2, 2};
    std::array<cam::ReplyStateIndicatorMap, stateEntryCount> indicators{};
    GraphNodeId id;
    GraphNodeRootId root;
};

// ---- restart states of changes: the state a changed node falls back to
void capProcessingState(GraphNodeProcessingState &state, GraphNodeProcessingState limit);
[[nodiscard]] GraphNodeProcessingState stateAfterProcessChange(const GraphNodeAttributes &before,
                                                               const GraphNodeAttributes &after);
[[nodiscard]] GraphNodeProcessingState stateAfterInitialAttributesChange(const InitialGraphNodeAttributes &before,
                                                                         const InitialGraphNodeAttributes &after);
[[nodiscard]] GraphNodeProcessingState stateAfterImportChange(const ImportGraphNodeAttributes &before,
                                                              const ImportGraphNodeAttributes &after);
// Article attributes carry only user data: nothing is recomputed (always Finished).
[[nodiscard]] GraphNodeProcessingState stateAfterArticleAttributesChange(const ArticleAttributes *before,
                                                                         const ArticleAttributes &after);
[[nodiscard]] GraphNodeProcessingState stateAfterImportChangeOfCutting(cam::WorkStepType type,
                                                                       std::int32_t multiplicityBefore,
                                                                       std::int32_t multiplicityAfter);

// ---- small integer helpers of the state computations
constexpr void raiseTo(std::int32_t &value, std::int32_t other)
{
    value = value < other ? other : value;
}
constexpr void lowerTo(std::int32_t &value, std::int32_t other)
{
    value = other < value ? other : value;
}
[[nodiscard]] constexpr std::int32_t maximum(std::int32_t a, std::int32_t b)
{
    return a < b ? b : a;
}
[[nodiscard]] constexpr std::int32_t minimum(std::int32_t a, std::int32_t b)
{
    return b < a ? b : a;
}

} // namespace zorv
