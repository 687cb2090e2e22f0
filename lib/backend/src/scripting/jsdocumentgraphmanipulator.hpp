#pragma once

#include "jsbase.hpp"

#include <backendtypes.hpp>

#include <QStringList>

#include <memory>

namespace zorv::backend {

// The script object zorv.graphManipulator: changes of the document graph, with undo
// and redo.
class JsDocumentGraphManipulator : public JsBase<JsDocumentGraphManipulator>
{
    W_OBJECT(JsDocumentGraphManipulator)

public:
    static constexpr std::string_view scriptName = "graphManipulator";

    using JsBase::JsBase;

    void backgroundThreadChange(int diff) W_SIGNAL(backgroundThreadChange, diff)
    void documentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> documentGraph)
        W_SIGNAL(documentGraphChanged, documentGraph)
    void undoPossible(bool possible) W_SIGNAL(undoPossible, possible)
    void redoPossible(bool possible) W_SIGNAL(redoPossible, possible)
    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    void onInternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onInternalTablesChanged)
    void onExternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onExternalTablesChanged)
    void onSharedDataChanged(zorv::UserData data);
    W_SLOT(onSharedDataChanged)

    void setScriptLocations(zorv::ScriptLocations locations);
    [[nodiscard]] const zorv::ScriptLocations &scriptLocations() const { return locations; }
    [[nodiscard]] const zorv::UserData &sharedData() const { return userData; }

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;
    // Functions of the hook engines whose calls are profiled.
    QStringList profileFunctions;

private:
    zorv::rowapi::AnyTables internalTables;
    zorv::rowapi::AnyTables externalTables;
    zorv::UserData userData;
    zorv::ScriptLocations locations;
};

} // namespace zorv::backend
