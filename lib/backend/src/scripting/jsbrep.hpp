#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.geo.brep: boundary representations of solids.
class JsBrep : public JsBase<JsBrep>
{
    W_OBJECT(JsBrep)

public:
    static constexpr std::string_view scriptName = "geo.brep";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
