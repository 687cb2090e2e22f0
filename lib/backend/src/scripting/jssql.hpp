#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.io.sql: sQL databases through ODBC.
class JsSql : public JsBase<JsSql>
{
    W_OBJECT(JsSql)

public:
    static constexpr std::string_view scriptName = "io.sql";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
