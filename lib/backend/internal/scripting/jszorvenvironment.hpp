#pragma once

#include "scripting/jsbase.hpp"

#include "zorvbackend/programversion.hpp"

#include <QVariant>

#include <optional>

namespace zorv::backend {

// The global object zorv: carries the script objects and offers throwError, quit and
// version.
class JsZorvEnvironment : public JsBase<JsZorvEnvironment>
{
    W_OBJECT(JsZorvEnvironment)

public:
    // Its own functions are profiled as ".throwError" and so on.
    static constexpr std::string_view scriptName = "";

    JsZorvEnvironment(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent = nullptr);

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)
    void quitSignal() ZORV_NATIVE_SIGNAL(quitSignal)

    // Raises an error with the message in the calling script.
    QVariant throwError(QVariant message);
    W_INVOKABLE(throwError)
    // Asks the program to end; the script goes on with its next statement.
    QVariant quit();
    W_INVOKABLE(quit)
    // {"major", "minor", "patch"} of the program; only in the main engine.
    QVariant version();
    W_INVOKABLE(version)

    std::optional<zorv::ProgramVersion> programVersion;
};

} // namespace zorv::backend
