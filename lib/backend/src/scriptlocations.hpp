#pragma once

#include <QString>

#include <wobjectdefs.h>

#include <optional>

namespace zorv {

// The two settings from which script modules are looked up: the customer database in
// use (selects a customer folder of the built-in library) and the user's script folder.
struct ScriptLocations
{
    QString databaseName;
    QString scriptDir;
};

// The first existing file among: the user's script folder, the customer folder of the
// database, the built-in library ":/js". Paths are joined as text; nothing is logged.
[[nodiscard]] std::optional<QString> findScriptPath(const QString &modulePath,
                                                    const ScriptLocations &locations);

// The customer folder below ":/js/usr" that a database name selects (exact match).
[[nodiscard]] std::optional<QString> customerFolder(const QString &databaseName);

} // namespace zorv

W_REGISTER_ARGTYPE(zorv::ScriptLocations)
