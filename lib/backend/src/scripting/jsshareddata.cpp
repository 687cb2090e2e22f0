#include "scripting/jsshareddata.hpp"

#include "scripting/jscall.hpp"
#include "scripting/vertexobject.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsSharedData)

namespace zorv::backend {

void JsSharedData::onSetCommandLineArguments(QStringList positionalArgs, QStringList scriptArgs)
{
    positional = std::move(positionalArgs);
    scriptArguments = std::move(scriptArgs);
}

QVariant JsSharedData::read()
{
    return scriptCall(*this, "read", [&] { return QVariant(QVariantMap(userData)); });
}

QVariant JsSharedData::positionalArguments()
{
    return scriptCall(*this, "positionalArguments", [&] { return QVariant(positional); });
}

QVariant JsSharedData::write(QVariant data)
{
    return scriptCall(*this, "write", [&] {
        Q_EMIT writeSignal(fromQVariant<ScriptObject<void>>(**activeReferencer, data).map);
        return QVariant();
    });
}

QVariant JsSharedData::scriptArgs()
{
    return scriptCall(*this, "scriptArgs", [&] { return QVariant(scriptArguments); });
}

} // namespace zorv::backend
