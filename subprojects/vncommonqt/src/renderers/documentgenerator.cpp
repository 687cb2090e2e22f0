/*
 * Builds HTML for documents made of rows of items, and holds the fragment builders that the PDF
 * rendering shares. renderIntoHtml() turns each row into a CSS grid whose column widths come from
 * columnShare(); htmlItem() renders tables and images and leaves the other items to
 * sharedFragment(). The barcode font and the images go in as base64 data rather than links. Markup
 * is joined from strings: htmlAttribute() makes the attributes, htmlElement() wraps content with
 * them, and neither escapes anything. addRow() checks the item widths before a row enters a
 * document; the rendering does not repeat that check.
 */
#include "renderers/documenthtml.hpp"
#include "vncommonqt/renderers/documentgenerator.hpp"

#include "code128.hpp"

#include <QFile>
#include <QStringList>

#include <spdlog/spdlog.h>

#include <cstdint>

namespace vncommonqt::renderers {

namespace detail {

// The value is written as given, so callers pass the double quotes with it where they are wanted.
// The trailing space parts this attribute from the next.
QString htmlAttribute(const QString &name, const QString &value)
{
    return name + QLatin1Char('=') + value + QLatin1Char(' ');
}

namespace {

// The elements that HTML defines without content and end tag.
bool isVoidElement(const QString &tag)
{
    static const QStringList voidElements{
        QStringLiteral("area"), QStringLiteral("base"),  QStringLiteral("br"),     QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),   QStringLiteral("img"),    QStringLiteral("input"),
        QStringLiteral("link"), QStringLiteral("meta"),  QStringLiteral("source"), QStringLiteral("track"),
        QStringLiteral("wbr")};
    return voidElements.contains(tag);
}

} // namespace

// Joins the attributes behind the tag name and trims the last one's trailing space. Content is
// inserted as markup, so plain text has to pass escapedData() first. For a void element the
// content is dropped and no end tag follows.
QString htmlElement(const QString &tag, const QString &content, std::initializer_list<QString> attributes)
{
    QString opening = tag + QLatin1Char(' ');
    for (const QString &attribute : attributes) {
        opening += attribute;
    }
    const QString start = QLatin1Char('<') + opening.trimmed() + QLatin1Char('>');
    if (isVoidElement(tag)) {
        return start;
    }
    return start + content + QStringLiteral("</") + tag + QLatin1Char('>');
}

// The quotes are part of the value, as htmlAttribute() adds none.
QString alignmentValue(DocumentAlignment alignment)
{
    switch (alignment) {
    case DocumentAlignment::center: return QStringLiteral("\"center\"");
    case DocumentAlignment::right: return QStringLiteral("\"right\"");
    case DocumentAlignment::left: break;
    }
    return QStringLiteral("\"left\"");
}

// Six significant digits hide the rounding left by columnShare(): a share just below 50 is written
// as 50, and 8.333333333333332 as 8.33333. QString::number() ignores the locale, so the decimal
// sign is a point, as CSS needs.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Double quotes are escaped too, so the result also fits inside a double-quoted attribute.
QString escapedData(const QString &text)
{
    return text.toHtmlEscaped();
}

// The choice rests on whether the content type has a member named width; a type without one gets
// the full row. A width of 3 gives 25 percent, up to rounding.
double columnShare(const DocumentItem &item)
{
    // 100 times the double 1/12, not 100/12.
    constexpr double percentPerColumn = 8.333333333333332;
    return std::visit(
        [](const auto &content) {
            if constexpr (requires { content.width; }) {
                return content.width * percentPerColumn;
            } else {
                return 99.99999999999999; // a page break
            }
        },
        item);
}

namespace {

QString paragraphFragment(const QString &text, DocumentAlignment alignment)
{
    return htmlElement(QStringLiteral("p"), text, {htmlAttribute(QStringLiteral("align"), alignmentValue(alignment))});
}

// The symbol in the barcode font. The symbol keeps "<", ">" and "&" of the data, so it is
// written as escaped character data; the container is a div, because a paragraph cannot
// hold the symbol's paragraph.
QString barcodeFragment(const DocumentItemContent<DocumentItemType::barcode> &barcode)
{
    QString text = barcode.text;
    const QString symbol = Code128().encode(text);
    // The family name has to match the one in the font rule of renderIntoHtml().
    const QString style = QStringLiteral("\"font-size:%1").arg(QStringLiteral("18pt"))
                          + QStringLiteral("; font-family:'Code 128';\"");
    const QString inner =
        htmlElement(QStringLiteral("p"), escapedData(symbol), {htmlAttribute(QStringLiteral("style"), style)});
    return htmlElement(QStringLiteral("div"), inner,
                       {htmlAttribute(QStringLiteral("align"), alignmentValue(barcode.alignment))});
}

} // namespace

QString sharedFragment(const DocumentItem &item)
{
    // The variant's index is read as the enum value, so the alternatives must stand in the order
    // of DocumentItemType; in another order std::get would throw.
    switch (static_cast<DocumentItemType>(item.index())) {
    case DocumentItemType::paragraph: {
        const auto &p = std::get<DocumentItemContent<DocumentItemType::paragraph>>(item);
        return paragraphFragment(p.text, p.alignment);
    }
    case DocumentItemType::heading: {
        const auto &h = std::get<DocumentItemContent<DocumentItemType::heading>>(item);
        return htmlElement(QStringLiteral("h") + QString::number(h.level), h.text);
    }
    case DocumentItemType::barcode:
        return barcodeFragment(std::get<DocumentItemContent<DocumentItemType::barcode>>(item));
    case DocumentItemType::separator:
        return htmlElement(QStringLiteral("p"), {})
               + htmlElement(QStringLiteral("div"), {},
                             {htmlAttribute(QStringLiteral("style"), QStringLiteral("\"border-top: 1px solid lightgray;\""))})
               + htmlElement(QStringLiteral("p"), {});
    case DocumentItemType::pageBreak:
        return htmlElement(QStringLiteral("p"), {},
                           {htmlAttribute(QStringLiteral("style"), QStringLiteral("\"page-break-after: always;\""))});
    case DocumentItemType::table:
    case DocumentItemType::image: break;
    }
    return {};
}

} // namespace detail

// Headers may be absent, but if present they must match the column widths in number, as must each
// row. The first mismatch is logged and ends the check. pdfTable() relies on this when it indexes
// columnWidths by cell.
bool DocumentItemContent<DocumentItemType::table>::valid() const
{
    if (columnWidths.empty()) {
        SPDLOG_ERROR("Table columnWidths is mandatory but missing / empty.");
        return false;
    }
    if (!columnHeaders.empty() && columnHeaders.size() != columnWidths.size()) {
        SPDLOG_ERROR("Table columnHeaders length invalid ({} vs. {})", columnHeaders.size(), columnWidths.size());
        return false;
    }
    for (const DocumentTableRow &row : rows) {
        if (row.size() != columnWidths.size()) {
            SPDLOG_ERROR("Table row length invalid({} vs. {})", row.size(), columnWidths.size());
            return false;
        }
    }
    return true;
}

// A row that is too wide is logged and dropped, and the caller gets no sign of it. A narrower or
// empty row is accepted. A page break counts as a full row, so next to an item of width 1 it is
// over the limit.
void addRow(Document &document, DocumentRow row)
{
    if (!row.empty()) {
        // In 64 bits: widths near the int limits must not wrap into an accepted sum.
        std::int64_t width = 0;
        for (const DocumentItem &item : row) {
            width += std::visit(
                [](const auto &content) -> std::int64_t {
                    if constexpr (requires { content.width; }) {
                        return content.width;
                    } else {
                        return documentRowWidth; // a page break
                    }
                },
                item);
        }
        if (width > documentRowWidth) {
            SPDLOG_ERROR("Document Row's Item widths inconsistent. Max width is {}. Actual width of row is {}.  "
                         "Skipping row.",
                         documentRowWidth, width);
            return;
        }
    }
    document.push_back(std::move(row));
}

namespace {

using namespace detail;

QString htmlTable(const DocumentItemContent<DocumentItemType::table> &table)
{
    QString cols;
    for (const double w : table.columnWidths) {
        cols += htmlElement(QStringLiteral("col"), {}, {htmlAttribute(QStringLiteral("width"), number(w) + QLatin1Char('%'))});
    }
    auto cells = [](const DocumentTableRow &row, const QString &tag) {
        QString text;
        for (const DocumentTableCell &cell : row) {
            text += htmlElement(tag, cell.text, {htmlAttribute(QStringLiteral("align"), alignmentValue(cell.alignment))});
        }
        return htmlElement(QStringLiteral("tr"), text);
    };
    // Without headers this still yields an empty table row, whereas pdfTable() leaves the row out.
    QString body = cols + cells(table.columnHeaders, QStringLiteral("th"));
    for (const DocumentTableRow &row : table.rows) {
        body += cells(row, QStringLiteral("td"));
    }
    return htmlElement(QStringLiteral("table"), body, {htmlAttribute(QStringLiteral("width"), QStringLiteral("100%"))});
}

QString htmlImage(const DocumentItemContent<DocumentItemType::image> &image)
{
    const QString source = (image.type == DocumentImageType::svg ? QStringLiteral("\"data:image/svg+xml;base64,")
                                                                 : QStringLiteral("\"data:image/png;base64,"))
                           + QString::fromLatin1(image.data.toBase64()) + QLatin1Char('"');
    return htmlElement(
        QStringLiteral("img"), {},
        {htmlAttribute(QStringLiteral("src"), source),
         htmlAttribute(QStringLiteral("alt"), QLatin1Char('"') + escapedData(image.uuid) + QLatin1Char('"')),
         htmlAttribute(QStringLiteral("style"),
                       QStringLiteral("\"display: block; width: auto; height: auto; max-width: 100%; max-height: 100%;\"")),
         htmlAttribute(QStringLiteral("align"), alignmentValue(image.alignment))});
}

QString htmlItem(const DocumentItem &item)
{
    // Tables and images must be caught first, since sharedFragment() returns an empty string for
    // them.
    if (const auto *table = std::get_if<DocumentItemContent<DocumentItemType::table>>(&item)) {
        return htmlTable(*table);
    }
    if (const auto *image = std::get_if<DocumentItemContent<DocumentItemType::image>>(&item)) {
        return htmlImage(*image);
    }
    return sharedFragment(item);
}

} // namespace

QString renderIntoHtml(const Document &document, DocumentFormat format)
{
    QString body;
    for (const DocumentRow &row : document) {
        QString items;
        QString columns;
        // An item adds one div and one column, in the same order, so the grid fills a single line.
        // Two items of width 6 give the columns 50% and 50%.
        for (const DocumentItem &item : row) {
            items += htmlElement(QStringLiteral("div"), htmlItem(item));
            columns += number(columnShare(item)) + QStringLiteral("% ");
        }
        body += htmlElement(QStringLiteral("div"), items,
                            {htmlAttribute(QStringLiteral("style"), QStringLiteral("\"display: grid; grid-template-columns: ")
                                                                        + columns + QStringLiteral(";\""))});
    }
    // Millimetres of A4; the width holds on screen only, since the print rule sets it back to
    // auto.
    const int pageWidth = format.orientation == DocumentOrientation::landscape ? 297 : 210;
    const QString pageRule =
        QStringLiteral("body {width: %1mm;margin-left: auto;margin-right: auto;}@media print {body {width: auto;height: "
                       "auto;}}")
            .arg(pageWidth);
    // If the font cannot be read, the array is empty and the page is still made, with barcodes
    // left to whatever font the browser falls back to.
    const QByteArray font = readFile(QStringLiteral("://fonts/code128.ttf"));
    const QString fontRule = QStringLiteral("@font-face {font-family: '%1';src: url('%2');}")
                                 .arg(QStringLiteral("Code 128"),
                                      QStringLiteral("data:font/ttf;base64,") + QString::fromLatin1(font.toBase64()));
    const QString head =
        htmlElement(QStringLiteral("head"),
                    htmlElement(QStringLiteral("meta"), {}, {htmlAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"))})
                        + htmlElement(QStringLiteral("style"), fontRule + QLatin1Char('\n') + pageRule));
    return QStringLiteral("<!DOCTYPE html>")
           + htmlElement(QStringLiteral("html"), head + htmlElement(QStringLiteral("body"), body));
}

// A failure is logged and returned as an empty array, the same as for an empty file, so callers
// can test isEmpty() alone. Paths that begin with a colon are read from Qt's built-in resources.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        SPDLOG_ERROR("Resource not available");
        return {};
    }
    return file.readAll();
}

} // namespace vncommonqt::renderers
