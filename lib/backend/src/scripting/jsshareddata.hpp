#pragma once

#include "jsbase.hpp"

#include <backendtypes.hpp>

#include <QStringList>
#include <QVariant>

namespace zorv::backend {

// The script object zorv.sharedData: data that scripts hand to the script hooks, and the
// program's command-line arguments.
class JsSharedData : public JsBase<JsSharedData>
{
    W_OBJECT(JsSharedData)

public:
    static constexpr std::string_view scriptName = "sharedData";

    using JsBase::JsBase;

    void writeSignal(zorv::UserData data) W_SIGNAL(writeSignal, data)
    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    void onSetCommandLineArguments(QStringList positionalArguments, QStringList scriptArgs);
    W_SLOT(onSetCommandLineArguments)

    // The values of the command line's script arguments as texts, in command-line order.
    QVariant scriptArgs();
    W_INVOKABLE(scriptArgs)

    zorv::UserData userData;
    QStringList positionalArguments;
    QStringList scriptArguments;
};

} // namespace zorv::backend
