/*
 * Creates graph nodes with process-wide ids and answers questions about their processing state.
 * Every creation path goes through GraphNodeEnablerAccess and draws a new node id, while the root
 * id is either kept or drawn anew, depending on whether the result continues an existing node. The
 * values stored per state count only for states below the current one. The stateAfter functions
 * turn a change into a state that capProcessingState can use as a limit, with Finished meaning
 * that nothing has to fall.
 */
#include "zorvbase/graph/graphnode.hpp"

#include "zorvbase/graph/camservices.hpp"

#include <atomic>

namespace zorv {

namespace {
// The only shared mutable state of the graph model: nodes are made on any thread.
std::atomic<std::uint32_t> nodeCounter{0};
std::atomic<std::uint32_t> rootCounter{0};

GraphNodeId nextNodeId()
{
    // fetch_add returns the value before the increment, so ids start at 0 and two threads never
    // draw the same one until the 32-bit counter wraps.
    return GraphNodeId(nodeCounter.fetch_add(1));
}
GraphNodeRootId nextRootId()
{
    return GraphNodeRootId(rootCounter.fetch_add(1));
}
} // namespace

// Makes the private constructors reachable for std::make_shared, so that a node and its
// reference count share one allocation.
class GraphNodeEnablerAccess
{
public:
    struct Enabler : GraphNode
    {
        explicit Enabler(GraphNode::Fresh f)
            : GraphNode(f)
        {
        }
        explicit Enabler(const GraphNode &other)
            : GraphNode(other)
        {
        }
    };
    static std::shared_ptr<GraphNode> fresh() { return std::make_shared<Enabler>(GraphNode::Fresh{}); }
    static std::shared_ptr<GraphNode> copy(const GraphNode &n) { return std::make_shared<Enabler>(n); }
    static void setIds(GraphNode &n, GraphNodeId id, GraphNodeRootId root)
    {
        n.id = id;
        n.root = root;
    }
};

GraphNode::GraphNode(Fresh)
{
    id = nextNodeId();
    root = nextRootId();
}

std::shared_ptr<GraphNode> GraphNode::create()
{
    return GraphNodeEnablerAccess::fresh();
}

// Keeps the root: a node with id 7 and root 3 may yield id 12, again with root 3. That lets a root
// id follow a node through its edits.
std::shared_ptr<GraphNode> GraphNode::createDerived(const GraphNode &node)
{
    auto copy = GraphNodeEnablerAccess::copy(node);
    GraphNodeEnablerAccess::setIds(*copy, nextNodeId(), node.root);
    return copy;
}

std::shared_ptr<GraphNode> GraphNode::createIndependentCopy(const GraphNode &node)
{
    auto copy = GraphNodeEnablerAccess::copy(node);
    // Drawn in its own statement because the order in which call arguments are evaluated is
    // unspecified.
    const GraphNodeId id = nextNodeId();
    GraphNodeEnablerAccess::setIds(*copy, id, nextRootId());
    return copy;
}

void GraphNode::setProcessingState(GraphNodeProcessingState newState)
{
    // Moving from index 1 to 3 clears levels 1 and 2, the states about to be passed again. Moving
    // down clears nothing, as the loop does not run; the leftover levels are ignored by
    // maxStateValue and zeroed on the way up. The cap keeps states without an entry from indexing
    // past the array.
    const auto last = std::min(index(newState), stateEntryCount);
    for (std::size_t s = index(state); s < last; ++s) {
        levels[s] = 0;
    }
    state = newState;
}

std::int32_t GraphNode::maxStateValue() const
{
    std::int32_t result = 0;
    const auto last = std::min(index(state), stateEntryCount);
    for (std::size_t s = 0; s < last; ++s) {
        raiseTo(result, levels[s]);
    }
    return result;
}

cam::ReplyStateIndicatorMap GraphNode::replyStateIndicators() const
{
    cam::ReplyStateIndicatorMap result;
    const auto last = std::min(index(state), stateEntryCount);
    // Merged from the lowest state upwards; at index 0 the map stays empty.
    const auto &merge = cam::services().mergeReplyStateIndicators;
    for (std::size_t s = 0; s < last; ++s) {
        result = merge(result, indicators[s]);
    }
    return result;
}

void capProcessingState(GraphNodeProcessingState &state, GraphNodeProcessingState limit)
{
    state = std::min(state, limit);
}

GraphNodeProcessingState stateAfterProcessChange(const GraphNodeAttributes &before, const GraphNodeAttributes &after)
{
    return before == after ? GraphNodeProcessingState::Finished : GraphNodeProcessingState::CreateWorkStep;
}

GraphNodeProcessingState stateAfterInitialAttributesChange(const InitialGraphNodeAttributes &before,
                                                           const InitialGraphNodeAttributes &after)
{
    return before == after ? GraphNodeProcessingState::Finished : GraphNodeProcessingState::CreateWorkStep;
}

GraphNodeProcessingState stateAfterImportChange(const ImportGraphNodeAttributes &, const ImportGraphNodeAttributes &)
{
    return GraphNodeProcessingState::Finished;
}

GraphNodeProcessingState stateAfterArticleAttributesChange(const ArticleAttributes *, const ArticleAttributes &)
{
    return GraphNodeProcessingState::Finished;
}

// A multiplicity going from 2 to 3 sends a tubeCutting back to CreateSources, while a sheet gets
// Finished, as does any type whose multiplicity is unchanged.
GraphNodeProcessingState stateAfterImportChangeOfCutting(cam::WorkStepType type, std::int32_t multiplicityBefore,
                                                         std::int32_t multiplicityAfter)
{
    if (multiplicityBefore == multiplicityAfter) {
        return GraphNodeProcessingState::Finished;
    }
    const bool cutting = type == cam::WorkStepType::sheetCutting || type == cam::WorkStepType::tubeCutting;
    return cutting ? GraphNodeProcessingState::CreateSources : GraphNodeProcessingState::Finished;
}

} // namespace zorv
