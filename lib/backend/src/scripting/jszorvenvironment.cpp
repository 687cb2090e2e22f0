/*
 * Lets scripts raise an error, ask to quit and read the program version, each body running inside
 * scriptCall under the method's own name.
 */
#include "scripting/jszorvenvironment.hpp"

#include "scripting/jscall.hpp"

#include <QVariantMap>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsZorvEnvironment)

namespace zorv::backend {

JsZorvEnvironment::JsZorvEnvironment(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent)
    : JsBase(activeReferencer, callProfile, parent)
{
}

QVariant JsZorvEnvironment::throwError(QVariant message)
{
    // The message is converted inside the call, so a conversion that fails does so within
    // scriptCall too.
    return scriptCall(*this, "throwError", [&] {
        raiseScriptError(fromQVariant<QString>(**activeReferencer, message));
        return QVariant();
    });
}

// Only emits quitSignal; the actual ending is up to whatever is connected to it.
QVariant JsZorvEnvironment::quit()
{
    return scriptCall(*this, "quit", [&] {
        Q_EMIT quitSignal();
        return QVariant();
    });
}

QVariant JsZorvEnvironment::version()
{
    return scriptCall(*this, "version", [&] {
        zorv::ProgramVersion value;
        if (programVersion) {
            value = *programVersion;
        } else {
            raiseScriptError(QStringLiteral("zorv.version() is limited to main script engine"));
        }
        // Version 2.5.1 gives major 2, minor 5 and patch 1, as separate numbers.
        QVariantMap result;
        result.insert(QStringLiteral("major"), value.major);
        result.insert(QStringLiteral("minor"), value.minor);
        result.insert(QStringLiteral("patch"), value.patch);
        return QVariant(result);
    });
}

} // namespace zorv::backend
