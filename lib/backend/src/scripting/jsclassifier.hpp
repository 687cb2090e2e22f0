#pragma once

#include "jsbase.hpp"

namespace zorv::backend {

// The script object zorv.classifier: classification of input files.
class JsClassifier : public JsBase<JsClassifier>
{
    W_OBJECT(JsClassifier)

public:
    static constexpr std::string_view scriptName = "classifier";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)
};

} // namespace zorv::backend
