#pragma once

#include <QString>
#include <QVariant>

#include <wobjectdefs.h>

#include <cstdint>

namespace zorv {

// The outcome of one script run. Crosses the script, backend and main threads by value.
struct ScriptResult
{
    enum class Type : std::int32_t {
        Success = 0,
        Error = 1,
        Incomplete = 2,
        ScriptInvalid = 3,
        ModuleInvalid = 4,
    };

    Type type = Type::Success;
    QString runId;
    QString error;
    // The script's return value as nested variant maps, lists and scalars; invalid when
    // the run did not succeed. (Scripts call it "return".)
    QVariant returnValue;
    // The key of the engine's current document graph value ("0x" and a hexadecimal serial);
    // never written to the JSON form.
    QString documentGraphAddress;
    // ModuleInvalid of a module that loaded but has no function of the name asked for:
    // the call was not made and nothing ran (a module that fails to load leaves it false).
    // Never written to the JSON form.
    bool functionMissing = false;
};

// "Success", "Error", ...; the empty text for a value outside the enumeration.
[[nodiscard]] QString scriptResultTypeName(ScriptResult::Type type);

} // namespace zorv

W_REGISTER_ARGTYPE(zorv::ScriptResult)
