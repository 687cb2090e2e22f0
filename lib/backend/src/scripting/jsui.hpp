#pragma once

#include "jsbase.hpp"

#include <backendtypes.hpp>

#include <optional>

namespace zorv::backend {

// The script object zorv.ui: asks the user for input through the front end.
class JsUi : public JsBase<JsUi>
{
    W_OBJECT(JsUi)

public:
    static constexpr std::string_view scriptName = "ui";

    using JsBase::JsBase;

    void userInputRequest(zorv::api::ui::WidgetConfig config, std::optional<zorv::api::ui::WidgetResult> *resultOpt,
                          QMutex *mutex, QWaitCondition *waitCondition)
        W_SIGNAL(userInputRequest, config, resultOpt, mutex, waitCondition)
    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    // Waits for the front end's answer only when the program runs with threads.
    bool useThreads = false;
};

} // namespace zorv::backend
