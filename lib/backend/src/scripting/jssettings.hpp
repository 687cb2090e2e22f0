#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.io.settings: values kept in the persistent settings.
class JsSettings : public JsBase<JsSettings>
{
    W_OBJECT(JsSettings)

public:
    static constexpr std::string_view scriptName = "io.settings";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
