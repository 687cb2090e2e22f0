#include "jstables.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsTables)

namespace zorv::backend {

void JsTables::onDatabaseTablesChanged(zorv::rowapi::AnyTables tables, zorv::DbStateMap dbStateMap)
{
    databaseTables = std::move(tables);
    dbStates = std::move(dbStateMap);
}

void JsTables::onInternalTablesChanged(zorv::rowapi::AnyTables tables)
{
    internalTables = std::move(tables);
}

void JsTables::onExternalTablesChanged(zorv::rowapi::AnyTables tables)
{
    externalTables = std::move(tables);
}

void JsTables::onDatabasePermissionsChanged(zorv::DatabasePermissions permissions)
{
    databasePermissions = permissions;
}

} // namespace zorv::backend
