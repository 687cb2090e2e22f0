#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.geo.util: geometry utilities and scenes.
class JsGeometryUtil : public JsBase<JsGeometryUtil>
{
    W_OBJECT(JsGeometryUtil)

public:
    static constexpr std::string_view scriptName = "geo.util";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;
};

} // namespace zorv::backend
