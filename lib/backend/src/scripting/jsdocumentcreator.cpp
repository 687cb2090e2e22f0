/*
 * Builds documents for scripts in two ways. addRow() appends rows to a document kept in the object
 * until clear() empties it, and pdf() renders what has been collected so far. renderIntoPdf() and
 * renderIntoHtml() take all rows and the format from their arguments and leave the collected
 * document alone.
 */
#include "scripting/jsdocumentcreator.hpp"

#include "scripting/documentforms.hpp"
#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "vncommonqt/renderers/documentgenerator.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsDocumentCreator)

namespace zorv::backend {

namespace renderers = vncommonqt::renderers;

struct JsDocumentCreator::Collected
{
    // Shared state of clear(), addRow() and pdf(); it lives as long as the script object, across
    // calls.
    renderers::Document document;
};

JsDocumentCreator::JsDocumentCreator(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent)
    : JsBase(activeReferencer, callProfile, parent)
    , collected(std::make_unique<Collected>())
{
}

// Defaulted here, where Collected is complete, as the unique_ptr needs to delete it.
JsDocumentCreator::~JsDocumentCreator() = default;

QVariant JsDocumentCreator::clear()
{
    return scriptCall(*this, "clear", [&] {
        collected->document.clear();
        return QVariant();
    });
}

QVariant JsDocumentCreator::addRow(QVariant row)
{
    return scriptCall(*this, "addRow", [&] {
        // The row is converted before the document is touched, so a row that does not convert
        // leaves the document as it was.
        renderers::addRow(collected->document, fromQVariant<renderers::DocumentRow>(**activeReferencer, row));
        return QVariant();
    });
}

QVariant JsDocumentCreator::pdf()
{
    return scriptCall(*this, "pdf", [&] { return QVariant(renderers::pdf(collected->document)); });
}

QVariant JsDocumentCreator::renderIntoPdf(QVariant rows, QVariant format)
{
    return scriptCall(*this, "renderIntoPdf", [&] {
        const auto [document, pageFormat] =
            fromQVariants<renderers::Document, renderers::DocumentFormat>(**activeReferencer, {rows, format});
        return QVariant(renderers::renderIntoPdf(document, pageFormat));
    });
}

QVariant JsDocumentCreator::renderIntoHtml(QVariant rows, QVariant format)
{
    return scriptCall(*this, "renderIntoHtml", [&] {
        const auto [document, pageFormat] =
            fromQVariants<renderers::Document, renderers::DocumentFormat>(**activeReferencer, {rows, format});
        return QVariant(renderers::renderIntoHtml(document, pageFormat));
    });
}

} // namespace zorv::backend
