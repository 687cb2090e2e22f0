#pragma once

// Documents that scripts assemble (job cards, quotations, bend drawings): rows laid out
// top to bottom, each row a grid of twelve columns holding items side by side. Rendered
// into one self-contained HTML page or into the bytes of an A4 PDF file.
//
// Texts of paragraphs, headings and table cells are HTML and are inserted as they are
// (scripts put inline markup such as <br> or <sub> into them); barcode texts and image
// names are data and are escaped.

#include "vnstd/vnstdvector.hpp"

#include <QByteArray>
#include <QString>

#include <array>
#include <string_view>
#include <variant>
#include <vector>

namespace vncommonqt::renderers {

enum class DocumentItemType : int { paragraph, heading, table, image, barcode, separator, pageBreak };
enum class DocumentAlignment : int { left, center, right };
enum class DocumentImageType : int { png, svg };
enum class DocumentOrientation : int { portrait, landscape };

// The names of the values in script values.
constexpr std::array<std::string_view, 7> vnenumNames(DocumentItemType)
{
    return {"paragraph", "heading", "table", "image", "barcode", "separator", "pageBreak"};
}
constexpr std::array<std::string_view, 3> vnenumNames(DocumentAlignment)
{
    return {"left", "center", "right"};
}
constexpr std::array<std::string_view, 2> vnenumNames(DocumentImageType)
{
    return {"png", "svg"};
}
constexpr std::array<std::string_view, 2> vnenumNames(DocumentOrientation)
{
    return {"portrait", "landscape"};
}

struct DocumentFormat
{
    DocumentOrientation orientation = DocumentOrientation::portrait;
};

// The full width of a row in grid columns.
inline constexpr int documentRowWidth = 12;

struct DocumentTableCell
{
    QString text;
    DocumentAlignment alignment = DocumentAlignment::left;
};

using DocumentTableRow = std::vector<DocumentTableCell>;

// Widths are in grid columns (twelfths of the row).
template <DocumentItemType>
struct DocumentItemContent;

template <>
struct DocumentItemContent<DocumentItemType::paragraph>
{
    int width = documentRowWidth;
    QString text;
    DocumentAlignment alignment = DocumentAlignment::left;
};

template <>
struct DocumentItemContent<DocumentItemType::heading>
{
    int level = 0; // the HTML heading level, written as it is
    QString text;
    int width = documentRowWidth;
};

template <>
struct DocumentItemContent<DocumentItemType::table>
{
    int width = documentRowWidth;
    std::vector<double> columnWidths; // percent of the table width, one per column
    DocumentTableRow columnHeaders;   // empty: no header row
    std::vector<DocumentTableRow> rows;

    // Column widths given, and the header and every row as long as they; logs the first
    // fault.
    [[nodiscard]] bool valid() const;
};

template <>
struct DocumentItemContent<DocumentItemType::image>
{
    int width = documentRowWidth;
    DocumentImageType type = DocumentImageType::png;
    QString uuid;    // the image's name: its alternative text and resource name
    QByteArray data; // the file: PNG bytes or SVG text
    DocumentAlignment alignment = DocumentAlignment::center;
};

template <>
struct DocumentItemContent<DocumentItemType::barcode>
{
    int width = documentRowWidth;
    QString text; // the data that the Code 128 symbol encodes
    DocumentAlignment alignment = DocumentAlignment::center;
};

template <>
struct DocumentItemContent<DocumentItemType::separator>
{
    int width = documentRowWidth;
};

// Counts as a full row.
template <>
struct DocumentItemContent<DocumentItemType::pageBreak>
{
};

// The held alternative's index is the item's type value.
using DocumentItem = std::variant<DocumentItemContent<DocumentItemType::paragraph>,
                                  DocumentItemContent<DocumentItemType::heading>,
                                  DocumentItemContent<DocumentItemType::table>,
                                  DocumentItemContent<DocumentItemType::image>,
                                  DocumentItemContent<DocumentItemType::barcode>,
                                  DocumentItemContent<DocumentItemType::separator>,
                                  DocumentItemContent<DocumentItemType::pageBreak>>;

using DocumentRow = vnstd::vector<DocumentItem>;
using Document = vnstd::vector<DocumentRow>;

// Appends the row unless its widths add up to more than a full row (then logs the sums
// and drops it). Only the sum is checked.
void addRow(Document &document, DocumentRow row);

// One HTML page: rows as CSS grids, images as data URLs, the barcode font embedded.
// Renders any rows, unchecked.
[[nodiscard]] QString renderIntoHtml(const Document &document, DocumentFormat format);

// A4 pages at 150 dpi with margins of 10 mm, laid out by Qt's rich-text engine; empty
// when the output buffer cannot be opened. Only this rendering's images are loaded.
[[nodiscard]] QByteArray renderIntoPdf(const Document &document, DocumentFormat format);
// renderIntoPdf in portrait.
[[nodiscard]] QByteArray pdf(const Document &document);

// The whole file (here: a resource), or empty bytes after logging an error.
[[nodiscard]] QByteArray readFile(const QString &path);

} // namespace vncommonqt::renderers
