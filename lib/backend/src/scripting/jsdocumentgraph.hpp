/*
 * Gives scripts read access to a shared, constant document graph that a slot replaces as a whole.
 * documentGraph() returns a reference to the member itself, so a caller that must outlast a
 * replacement has to copy the pointer.
 */
#pragma once

#include "jsbase.hpp"

#include <backendtypes.hpp>

#include <memory>

namespace zorv::backend {

// The script object zorv.graph: read operations on the current document graph.
class JsDocumentGraph : public JsBase<JsDocumentGraph>
{
    W_OBJECT(JsDocumentGraph)

public:
    static constexpr std::string_view scriptName = "graph";

    JsDocumentGraph(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent = nullptr);

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    void onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> graph);
    W_SLOT(onDocumentGraphChanged)

    [[nodiscard]] const std::shared_ptr<const zorv::DocumentGraph> &documentGraph() const { return graph; }

private:
    std::shared_ptr<const zorv::DocumentGraph> graph;
};

} // namespace zorv::backend
