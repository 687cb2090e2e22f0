#include "jsshareddata.hpp"

#include "jscall.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsSharedData)

namespace zorv::backend {

void JsSharedData::onSetCommandLineArguments(QStringList positional, QStringList scriptArgs)
{
    positionalArguments = std::move(positional);
    scriptArguments = std::move(scriptArgs);
}

QVariant JsSharedData::scriptArgs()
{
    return scriptCall(*this, "scriptArgs", [&] { return QVariant(scriptArguments); });
}

} // namespace zorv::backend
