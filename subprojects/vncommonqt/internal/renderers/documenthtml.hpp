#pragma once

// The HTML building blocks that both document renderings share: attribute and element
// texts, alignment values, numbers, column shares and the fragments of the items that
// both lay out alike. Nothing here escapes except escapedData.

#include "vncommonqt/renderers/documentgenerator.hpp"

#include <QString>

#include <initializer_list>
#include <vector>

namespace vncommonqt::renderers::detail {

// name=value and one blank; the value is written as it is (quoted values carry their
// own quotes).
[[nodiscard]] QString htmlAttribute(const QString &name, const QString &value);
// <tag attributes>content</tag>; a void element of HTML (img, col, meta, br, ...) is its
// start tag alone, since it can hold no content and has no end tag.
[[nodiscard]] QString htmlElement(const QString &tag, const QString &content,
                                  std::initializer_list<QString> attributes = {});
// "left", "center" or "right", quotes included.
[[nodiscard]] QString alignmentValue(DocumentAlignment alignment);
// At most six significant digits.
[[nodiscard]] QString number(double value);
// Text as character data or inside a quoted attribute value: & < > " escaped.
[[nodiscard]] QString escapedData(const QString &text);
// The item's width in percent of the full row.
[[nodiscard]] double columnShare(const DocumentItem &item);

// The items laid out alike by both renderings; others give an empty text.
[[nodiscard]] QString sharedFragment(const DocumentItem &item);

// An image of the PDF rendering, handed to the text document under its name.
struct ImageResource
{
    QByteArray data;
    QString name;
};

// The HTML variant of the PDF rendering for Qt's rich-text engine; the images are
// appended to `images`.
[[nodiscard]] QString pdfHtml(const Document &document, std::vector<ImageResource> &images);

} // namespace vncommonqt::renderers::detail
