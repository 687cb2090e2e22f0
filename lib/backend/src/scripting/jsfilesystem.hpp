#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.io.fs: files and folders.
class JsFileSystem : public JsBase<JsFileSystem>
{
    W_OBJECT(JsFileSystem)

public:
    static constexpr std::string_view scriptName = "io.fs";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
