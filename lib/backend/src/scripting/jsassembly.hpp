#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.geo.assembly: assemblies: their tree, placements and exports.
class JsAssembly : public JsBase<JsAssembly>
{
    W_OBJECT(JsAssembly)

public:
    static constexpr std::string_view scriptName = "geo.assembly";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;
};

} // namespace zorv::backend
