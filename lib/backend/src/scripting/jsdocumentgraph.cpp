#include "jsdocumentgraph.hpp"

#include <graph/documentgraph.hpp>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsDocumentGraph)

namespace zorv::backend {

JsDocumentGraph::JsDocumentGraph(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent)
    : JsBase(activeReferencer, callProfile, parent)
    , graph(std::make_shared<const zorv::DocumentGraph>())
{
}

void JsDocumentGraph::onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> newGraph)
{
    graph = std::move(newGraph);
}

} // namespace zorv::backend
