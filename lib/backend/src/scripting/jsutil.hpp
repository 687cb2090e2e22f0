#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.util: general-purpose utilities.
class JsUtil : public JsBase<JsUtil>
{
    W_OBJECT(JsUtil)

public:
    static constexpr std::string_view scriptName = "util";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    bool debug = false;
};

} // namespace zorv::backend
