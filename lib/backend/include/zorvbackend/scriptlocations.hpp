#pragma once

#include <QString>

#include <wobjectdefs.h>

#include <optional>
#include <vector>

namespace zorv {

// The two settings from which script modules are looked up: the customer database in
// use (selects a customer folder of the built-in library) and the user's script folder.
struct ScriptLocations
{
    QString databaseName;
    QString scriptDir;
};

// Where a module is looked for, in order: below the user's script folder (when one is
// set), the customer folder of the database (when it has one), the built-in library
// ":/js". Paths are joined as text.
[[nodiscard]] std::vector<QString> scriptPathCandidates(const QString &modulePath, const ScriptLocations &locations);

// The first existing file among the candidates; nothing is logged.
[[nodiscard]] std::optional<QString> findScriptPath(const QString &modulePath,
                                                    const ScriptLocations &locations);

// The customer folder below ":/js/usr" that a database name selects (exact match).
[[nodiscard]] std::optional<QString> customerFolder(const QString &databaseName);

} // namespace zorv

W_REGISTER_ARGTYPE(zorv::ScriptLocations)
