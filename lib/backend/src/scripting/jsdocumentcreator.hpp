#pragma once

#include "jsbase.hpp"

#include <QVariantList>

namespace zorv::backend {

// The script object zorv.documentCreator: builds documents (HTML, PDF) row by row.
class JsDocumentCreator : public JsBase<JsDocumentCreator>
{
    W_OBJECT(JsDocumentCreator)

public:
    static constexpr std::string_view scriptName = "documentCreator";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    // The rows of the document being built.
    QVariantList rows;
};

} // namespace zorv::backend
