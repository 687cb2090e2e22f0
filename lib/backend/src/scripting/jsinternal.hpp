#pragma once

#include "jsbase.hpp"

#include <backendtypes.hpp>

namespace zorv::backend {

// The script object zorv.internal: data for a graphical front end.
class JsInternal : public JsBase<JsInternal>
{
    W_OBJECT(JsInternal)

public:
    static constexpr std::string_view scriptName = "internal";

    using JsBase::JsBase;

    void guiData(zorv::api::internal::GuiData gd) W_SIGNAL(guiData, gd)
    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
