#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.cam.bend: bend data and the choice of bend dies.
class JsBend : public JsBase<JsBend>
{
    W_OBJECT(JsBend)

public:
    static constexpr std::string_view scriptName = "cam.bend";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
