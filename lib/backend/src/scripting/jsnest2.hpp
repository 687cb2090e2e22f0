#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.cam.nest2: two-dimensional nesting of parts on sheets.
class JsNest2 : public JsBase<JsNest2>
{
    W_OBJECT(JsNest2)

public:
    static constexpr std::string_view scriptName = "cam.nest2";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;
};

} // namespace zorv::backend
