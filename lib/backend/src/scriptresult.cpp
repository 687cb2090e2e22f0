/*
 * Gives each script result type a fixed text equal to its enumerator's name.
 */
#include "zorvbackend/scriptresult.hpp"

namespace zorv {

QString scriptResultTypeName(ScriptResult::Type type)
{
    switch (type) {
    case ScriptResult::Type::Success:
        return QStringLiteral("Success");
    case ScriptResult::Type::Error:
        return QStringLiteral("Error");
    case ScriptResult::Type::Incomplete:
        return QStringLiteral("Incomplete");
    case ScriptResult::Type::ScriptInvalid:
        return QStringLiteral("ScriptInvalid");
    case ScriptResult::Type::ModuleInvalid:
        return QStringLiteral("ModuleInvalid");
    }
    // Reached only by a value outside the listed enumerators, which gives a null string.
    return {};
}

} // namespace zorv
