#include "jsgraphnode.hpp"

#include <graph/documentgraph.hpp>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsGraphNode)

namespace zorv::backend {

JsGraphNode::JsGraphNode(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent)
    : JsBase(activeReferencer, callProfile, parent)
    , graph(std::make_shared<const zorv::DocumentGraph>())
{
}

void JsGraphNode::onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> newGraph)
{
    graph = std::move(newGraph);
}

void JsGraphNode::onInternalTablesChanged(zorv::rowapi::AnyTables tables)
{
    internalTables = std::move(tables);
}

} // namespace zorv::backend
