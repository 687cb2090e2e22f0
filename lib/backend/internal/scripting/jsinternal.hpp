#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include "zorvbackend/backendtypes.hpp"

#include <QVariant>

namespace zorv::backend {

// The script object zorv.internal: hands a GUI data record to the host, which relays it to
// a graphical front end. Only the main engine has it.
class JsInternal : public JsBase<JsInternal>
{
    W_OBJECT(JsInternal)

public:
    static constexpr std::string_view scriptName = "internal";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)
    void guiData(zorv::api::internal::GuiData gd) ZORV_NATIVE_SIGNAL(guiData, gd)

    // Reads the record and emits guiData with it before returning undefined.
    QVariant emitGuiData(QVariant data);
    W_INVOKABLE(emitGuiData)
};

// The record from its script form {"type": "graphRep", "content": ...}: every member
// required but the optional numbers, handles resolved in the run's referencer (a null
// handle refused). Any failure names the record's variant type.
template <>
[[nodiscard]] zorv::api::internal::GuiData fromQVariant<zorv::api::internal::GuiData>(ScriptReferencer &referencer,
                                                                                      const QVariant &argument);

} // namespace zorv::backend
