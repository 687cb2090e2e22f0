/*
 * Renders a document into PDF bytes by way of HTML that Qt's rich text engine lays out. pdfHtml()
 * builds the markup with rows as tables and, along the way, collects image data and names in a
 * vector. renderIntoPdf() then loads the markup into a QTextDocument, removes images that are not
 * in that vector, adds the collected ones as resources and prints to a QPdfWriter over a memory
 * buffer. The name of an image ties these steps together: it must be the same in the markup, in
 * the check and in the resource address.
 */
#include "renderers/documenthtml.hpp"
#include "vncommonqt/renderers/documentgenerator.hpp"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSet>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <spdlog/spdlog.h>

#include <utility>
#include <vector>

namespace vncommonqt::renderers {

namespace detail {

namespace {

// Items that are not laid out by their own alignment sit in cells aligned left.
DocumentAlignment cellAlignment(const DocumentItem &item)
{
    return std::visit(
        [](const auto &content) {
            if constexpr (requires { content.alignment; }) {
                return content.alignment;
            } else {
                return DocumentAlignment::left;
            }
        },
        item);
}

QString pdfTable(const DocumentItemContent<DocumentItemType::table> &table)
{
    // Guards the index into columnWidths below, which needs cells and widths in equal number. A
    // bad table is left out, with the reason logged by valid(), and the rest of the document still
    // prints.
    if (!table.valid()) {
        return {};
    }
    auto row = [&](const DocumentTableRow &cells, const QString &tag) {
        QString text;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Unlike in htmlTable(), the widths sit on the cells, not on separate column elements.
            text += htmlElement(tag, cells[i].text,
                                {htmlAttribute(QStringLiteral("align"), alignmentValue(cells[i].alignment)),
                                 htmlAttribute(QStringLiteral("width"), number(table.columnWidths[i]) + QLatin1Char('%'))});
        }
        return htmlElement(QStringLiteral("tr"), text);
    };
    QString body;
    if (!table.columnHeaders.empty()) {
        body += row(table.columnHeaders, QStringLiteral("th"));
    }
    for (const DocumentTableRow &cells : table.rows) {
        body += row(cells, QStringLiteral("td"));
    }
    return htmlElement(QStringLiteral("table"), body, {htmlAttribute(QStringLiteral("width"), QStringLiteral("100%"))});
}

// The natural size of the image data; invalid when the data does not decode.
QSizeF naturalSize(const DocumentItemContent<DocumentItemType::image> &image)
{
    if (image.type == DocumentImageType::svg) {
        const QSvgRenderer renderer(image.data);
        return renderer.isValid() ? QSizeF(renderer.defaultSize()) : QSizeF();
    }
    return QSizeF(QImage::fromData(image.data).size());
}

QString pdfImage(const DocumentItemContent<DocumentItemType::image> &image, std::vector<ImageResource> &images)
{
    // The uuid has to be unique per image type: two images with one name share one address, and
    // the resource added last would serve both.
    const QString name =
        image.uuid + (image.type == DocumentImageType::svg ? QStringLiteral(".svg") : QStringLiteral(".png"));
    images.push_back({image.data, name});
    // The image fills a 4:3 box of its grid share, keeping its proportions.
    const double fraction = image.width * 0.08333333333333333;
    const double boxWidth = fraction * 1108;
    const double boxHeight = fraction * 831;
    const QSizeF size = naturalSize(image);
    double width = boxWidth;
    double height = boxHeight;
    // Data that did not decode arrives as a negative or zero size. The test avoids dividing by it
    // and leaves the full box.
    if (size.width() > 0 && size.height() > 0) {
        const double aspect = size.width() / size.height();
        if (aspect > 1.3333333333333333) {
            height = width / aspect;
        } else {
            width = aspect * height;
        }
    }
    const QString img = htmlElement(
        QStringLiteral("img"), {},
        {htmlAttribute(QStringLiteral("src"), QStringLiteral("\"internal://") + escapedData(name) + QLatin1Char('"')),
         htmlAttribute(QStringLiteral("alt"), QLatin1Char('"') + escapedData(image.uuid) + QLatin1Char('"')),
         htmlAttribute(QStringLiteral("width"), number(width)), htmlAttribute(QStringLiteral("height"), number(height)),
         htmlAttribute(QStringLiteral("align"), alignmentValue(image.alignment))});
    return htmlElement(QStringLiteral("p"), img);
}

QString pdfItem(const DocumentItem &item, std::vector<ImageResource> &images)
{
    if (const auto *table = std::get_if<DocumentItemContent<DocumentItemType::table>>(&item)) {
        return pdfTable(*table);
    }
    if (const auto *image = std::get_if<DocumentItemContent<DocumentItemType::image>>(&item)) {
        return pdfImage(*image, images);
    }
    return sharedFragment(item);
}

} // namespace

// Rows become tables of one line because Qt's rich text has no CSS grid; a cell takes its share of
// the width from columnShare(). The images vector is appended to in document order and not
// cleared.
QString pdfHtml(const Document &document, std::vector<ImageResource> &images)
{
    QString body;
    for (const DocumentRow &row : document) {
        QString cells;
        for (const DocumentItem &item : row) {
            cells += htmlElement(QStringLiteral("td"), pdfItem(item, images),
                                 {htmlAttribute(QStringLiteral("width"), number(columnShare(item)) + QLatin1Char('%')),
                                  htmlAttribute(QStringLiteral("align"), alignmentValue(cellAlignment(item)))});
        }
        body += htmlElement(QStringLiteral("table"), htmlElement(QStringLiteral("tr"), cells),
                            {htmlAttribute(QStringLiteral("width"), QStringLiteral("100%"))});
    }
    const QString styleSheet = QStringLiteral("@font-face{ font-family: \"code128\"; src: url(\"%1\") format(\"truetype\"); }")
                                   .arg(QStringLiteral("qrc://fonts/code128.ttf"));
    const QString head =
        htmlElement(QStringLiteral("head"),
                    htmlElement(QStringLiteral("meta"), {}, {htmlAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"))})
                        + htmlElement(QStringLiteral("style"), styleSheet));
    return QStringLiteral("<!DOCTYPE html>")
           + htmlElement(QStringLiteral("html"), head + htmlElement(QStringLiteral("body"), body));
}

} // namespace detail

namespace {

// Qt's rich text ignores @font-face: the barcode font is made known to the font database
// once, before the first layout, from whatever thread renders first.
void registerBarcodeFont()
{
    // The initialiser of a local static runs once, and other threads wait for it. A failure is
    // kept as well and not tried again.
    static const bool registered = [] {
        const QByteArray font = readFile(QStringLiteral("://fonts/code128.ttf"));
        if (font.isEmpty() || QFontDatabase::addApplicationFontFromData(font) < 0) {
            SPDLOG_ERROR("The barcode font could not be registered: barcodes print as text");
            return false;
        }
        return true;
    }();
    (void)registered;
}

// Resolves only the resources that the rendering adds (its images under internal://):
// markup in texts cannot pull files, style sheets or background images into the PDF.
class RenderingDocument : public QTextDocument
{
protected:
    // QTextDocument looks among the added resources first and calls this only for names not found
    // there, so the rendering's own images still appear.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// Removes every image that is not one of the rendering's own: Qt's image drawing loads a
// name that no resource answers straight from the file system.
void removeForeignImages(QTextDocument &document, const std::vector<detail::ImageResource> &images)
{
    // The names are compared with those of the parsed document, where escaping is already undone,
    // so the raw form is needed here.
    QSet<QString> own;
    for (const detail::ImageResource &image : images) {
        own.insert(QStringLiteral("internal://") + image.name);
    }
    std::vector<std::pair<int, int>> foreign; // position and length, in document order
    // Positions are collected first, because removing text during the walk would disturb the
    // iterators. Neighbouring images of equal format share one fragment, hence the stored length.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isImageFormat() && !own.contains(format.toImageFormat().name())) {
                foreign.emplace_back(fragment.fragment().position(), fragment.fragment().length());
            }
        }
    }
    // From the end, so that earlier positions stay valid.
    for (auto it = foreign.rbegin(); it != foreign.rend(); ++it) {
        // With single foreign images at 3 and 8, removing the one at 3 first would move the other
        // to 7.
        QTextCursor cursor(&document);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

} // namespace

QByteArray renderIntoPdf(const Document &document, DocumentFormat format)
{
    std::vector<detail::ImageResource> images;
    const QString html = detail::pdfHtml(document, images);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        return {};
    }
    registerBarcodeFont();
    {
        // The writer lives in this block only, so it is gone before the buffer it writes to is
        // closed.
        QPdfWriter writer(&buffer);
        writer.setResolution(150);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        writer.setPageOrientation(format.orientation == DocumentOrientation::landscape ? QPageLayout::Landscape
                                                                                      : QPageLayout::Portrait);
        constexpr double inchesPerMillimetre = 0.03937007874015748;
        RenderingDocument text;
        // Millimetres to dots: 254 mm at 150 dots per inch are 1500. With a page size set, print()
        // keeps this pagination instead of making its own with extra margins and page numbers.
        text.setPageSize(QSizeF(writer.widthMM() * writer.logicalDpiX() * inchesPerMillimetre,
                                writer.heightMM() * writer.logicalDpiY() * inchesPerMillimetre));
        text.setHtml(html);
        // Has to come after setHtml(), which creates the images, and before print(), whose drawing
        // would load foreign names from disk.
        removeForeignImages(text, images);
        // The resources must be present when print() draws; they are still encoded bytes, which Qt
        // decodes then.
        for (const detail::ImageResource &image : images) {
            text.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("internal://") + image.name),
                             QVariant(image.data));
        }
        text.print(&writer);
    }
    buffer.close();
    return bytes;
}

QByteArray pdf(const Document &document)
{
    return renderIntoPdf(document, DocumentFormat{DocumentOrientation::portrait});
}

} // namespace vncommonqt::renderers
