#pragma once

#include "scripting/jsbase.hpp"

#include "zorvbackend/backendtypes.hpp"

#include <QStringList>
#include <QVariant>

namespace zorv::backend {

// The script object zorv.sharedData: one key/value object that scripts of the main engine
// hand to the script hooks of later graph manipulations, and the program's command-line
// arguments. The engine stores what `write` emits (see its wiring), so the object holds
// the shared data but never sets it itself.
class JsSharedData : public JsBase<JsSharedData>
{
    W_OBJECT(JsSharedData)

public:
    static constexpr std::string_view scriptName = "sharedData";

    using JsBase::JsBase;

    void writeSignal(zorv::UserData data) ZORV_NATIVE_SIGNAL(writeSignal, data)
    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // Called by the engine only (private in the meta-object): the positional arguments and
    // the script arguments of the command line, each taken over whole.
    void onSetCommandLineArguments(QStringList positionalArguments, QStringList scriptArgs);
    W_SLOT(onSetCommandLineArguments, W_Access::Private)

    // A copy of the shared data; an empty object before the first write.
    QVariant read();
    W_INVOKABLE(read)
    // The positional arguments of the command line, in their order.
    QVariant positionalArguments();
    W_INVOKABLE(positionalArguments)
    // Replaces the whole shared data by the members of a script object (no merge).
    QVariant write(QVariant data);
    W_INVOKABLE(write)
    // The values of the command line's script arguments as texts, in command-line order.
    QVariant scriptArgs();
    W_INVOKABLE(scriptArgs)

    zorv::UserData userData;
    QStringList positional;
    QStringList scriptArguments;
};

} // namespace zorv::backend
