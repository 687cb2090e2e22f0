#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include <QVariant>

#include <memory>

namespace zorv::backend {

// The script object zorv.documentCreator: renders rows of document items into an HTML
// page or a PDF file, and collects a document row by row. The collected document lasts
// from one script run to the next until it is cleared.
class JsDocumentCreator : public JsBase<JsDocumentCreator>
{
    W_OBJECT(JsDocumentCreator)

public:
    static constexpr std::string_view scriptName = "documentCreator";

    JsDocumentCreator(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent = nullptr);
    ~JsDocumentCreator() override;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // Empties the collected document.
    QVariant clear();
    W_INVOKABLE(clear)
    // (row): appends the row unless its item widths add up to more than 12 (logged).
    QVariant addRow(QVariant row);
    W_INVOKABLE(addRow)
    // The collected document as a portrait PDF.
    QVariant pdf();
    W_INVOKABLE(pdf)
    // (rows, format): PDF bytes of the rows; the collected document is not touched.
    QVariant renderIntoPdf(QVariant rows, QVariant format);
    W_INVOKABLE(renderIntoPdf)
    // (rows, format): the HTML page of the rows.
    QVariant renderIntoHtml(QVariant rows, QVariant format);
    W_INVOKABLE(renderIntoHtml)

private:
    struct Collected;
    std::unique_ptr<Collected> collected;
};

} // namespace zorv::backend
