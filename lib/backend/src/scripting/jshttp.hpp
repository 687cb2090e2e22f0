#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.io.net.http: hTTP requests.
class JsHttp : public JsBase<JsHttp>
{
    W_OBJECT(JsHttp)

public:
    static constexpr std::string_view scriptName = "io.net.http";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
