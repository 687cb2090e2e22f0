#include "jsdocumentgraphmanipulator.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsDocumentGraphManipulator)

namespace zorv::backend {

void JsDocumentGraphManipulator::onInternalTablesChanged(zorv::rowapi::AnyTables tables)
{
    internalTables = std::move(tables);
}

void JsDocumentGraphManipulator::onExternalTablesChanged(zorv::rowapi::AnyTables tables)
{
    externalTables = std::move(tables);
}

void JsDocumentGraphManipulator::onSharedDataChanged(zorv::UserData data)
{
    userData = std::move(data);
}

void JsDocumentGraphManipulator::setScriptLocations(zorv::ScriptLocations newLocations)
{
    locations = std::move(newLocations);
}

} // namespace zorv::backend
