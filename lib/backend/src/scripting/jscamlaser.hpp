#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.cam.laser: laser cutting: technology and times.
class JsCamLaser : public JsBase<JsCamLaser>
{
    W_OBJECT(JsCamLaser)

public:
    static constexpr std::string_view scriptName = "cam.laser";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
