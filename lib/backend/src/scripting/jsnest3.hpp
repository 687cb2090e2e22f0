#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.cam.nest3: packing of parts into packages.
class JsNest3 : public JsBase<JsNest3>
{
    W_OBJECT(JsNest3)

public:
    static constexpr std::string_view scriptName = "cam.nest3";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;
};

} // namespace zorv::backend
