/*
 * Presents the user tables to scripts as a Qt object whose signals and slots are registered
 * through Verdigris macros instead of moc. Tables, database states and permissions come in through
 * the four slots, and table sets and error messages go out through the signals. The members keep
 * the tables apart by origin.
 */
#pragma once

#include "jsbase.hpp"

#include <backendtypes.hpp>

namespace zorv::backend {

// The script object zorv.tables: the user tables.
class JsTables : public JsBase<JsTables>
{
    W_OBJECT(JsTables)

public:
    static constexpr std::string_view scriptName = "tables";

    using JsBase::JsBase;

    void setDatabaseTables(zorv::rowapi::AnyTables anyTables) W_SIGNAL(setDatabaseTables, anyTables)
    void internalTablesChanged(zorv::rowapi::AnyTables tables) W_SIGNAL(internalTablesChanged, tables)
    void externalTablesChanged(zorv::rowapi::AnyTables tables) W_SIGNAL(externalTablesChanged, tables)
    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    void onDatabaseTablesChanged(zorv::rowapi::AnyTables tables, zorv::DbStateMap dbStateMap);
    W_SLOT(onDatabaseTablesChanged)
    void onInternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onInternalTablesChanged)
    void onExternalTablesChanged(zorv::rowapi::AnyTables tables);
    W_SLOT(onExternalTablesChanged)
    void onDatabasePermissionsChanged(zorv::DatabasePermissions permissions);
    W_SLOT(onDatabasePermissionsChanged)

    [[nodiscard]] const zorv::DatabasePermissions &permissions() const { return databasePermissions; }

private:
    zorv::rowapi::AnyTables databaseTables;
    zorv::DbStateMap dbStates;
    zorv::rowapi::AnyTables internalTables;
    zorv::rowapi::AnyTables externalTables;
    // permissions() hands out a reference to this member, so a caller must not keep it longer than
    // this object lives.
    zorv::DatabasePermissions databasePermissions;
};

} // namespace zorv::backend
