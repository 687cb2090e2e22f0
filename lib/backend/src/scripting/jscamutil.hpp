#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.cam.util: cAM utilities on two-dimensional representations.
class JsCamUtil : public JsBase<JsCamUtil>
{
    W_OBJECT(JsCamUtil)

public:
    static constexpr std::string_view scriptName = "cam.util";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
