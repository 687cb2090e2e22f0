#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include <QVariant>

namespace zorv::backend {

// The script object zorv.geo.brep: boundary representations of solids.
class JsBrep : public JsBase<JsBrep>
{
    W_OBJECT(JsBrep)

public:
    static constexpr std::string_view scriptName = "geo.brep";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // The script functions, in their meta-object order.
    QVariant toPolyJson(QVariant brep);
    W_INVOKABLE(toPolyJson)
    QVariant area(QVariant brep);
    W_INVOKABLE(area)
    QVariant faceArea(QVariant brep, QVariant fd);
    W_INVOKABLE(faceArea)
    QVariant widestGap(QVariant brep);
    W_INVOKABLE(widestGap)
};

} // namespace zorv::backend
