#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.locale: the locale of the program.
class JsLocale : public JsBase<JsLocale>
{
    W_OBJECT(JsLocale)

public:
    static constexpr std::string_view scriptName = "locale";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
