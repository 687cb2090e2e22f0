#pragma once

#include "scripting/jsbase.hpp"

#include "zorvbackend/backendtypes.hpp"

#include <QVariant>

#include <optional>

namespace zorv::backend {

// The script object zorv.ui: asks the user for input through the front end and opens
// links. The native side shows nothing itself; the front end answers each request.
class JsUi : public JsBase<JsUi>
{
    W_OBJECT(JsUi)

public:
    static constexpr std::string_view scriptName = "ui";

    using JsBase::JsBase;

    // The receiver may emplace a result, then locks the mutex, wakes the waiting thread and
    // unlocks; it keeps none of the arguments.
    void userInputRequest(zorv::api::ui::WidgetConfig config, std::optional<zorv::api::ui::WidgetResult> *resultOpt,
                          QMutex *mutex, QWaitCondition *waitCondition)
        ZORV_NATIVE_SIGNAL(userInputRequest, config, resultOpt, mutex, waitCondition)
    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // (url text): hands the link to the desktop services; undefined whatever they do.
    QVariant openUrl(QVariant url);
    W_INVOKABLE(openUrl)
    // (widget configuration {"type", "content"}): the front end's answer {"type",
    // "content"}, or undefined when it gives none.
    QVariant show(QVariant config);
    W_INVOKABLE(show)

    // Waits for the front end's answer only when the script engine has a thread of its
    // own; otherwise the receiver answers inside the emission.
    bool useThreads = false;
};

// The configuration of a widget from its script value. Any failure throws the conversion
// exception of WidgetConfig, whatever its cause.
[[nodiscard]] api::ui::WidgetConfig loadWidgetConfig(ScriptReferencer &handles, const QVariant &value);

// The script value {"type", "content"} of an answer, handles registered in the run's
// referencer; undefined for an empty one.
[[nodiscard]] QVariant widgetResultValue(ScriptReferencer &handles, const std::optional<api::ui::WidgetResult> &result);

} // namespace zorv::backend
