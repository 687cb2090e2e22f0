// The PDF rendering: its HTML variant (row tables, checked tables, image boxes and
// resource names) and the PDF bytes, which hold only this rendering's images.

#include "documentitems.hpp"
#include "renderers/documenthtml.hpp"

#include "testsupport.hpp"

#include <QBuffer>
#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace documenttest;
using testing::HasSubstr;

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Image image(int width, DocumentImageType type, QByteArray data, const char *uuid = "img")
{
    Image i;
    i.width = width;
    i.type = type;
    i.data = std::move(data);
    i.uuid = QString::fromUtf8(uuid);
    return i;
}

// pdfHtml needs a vector to put the image resources in. Callers that look only at the markup leave
// the pointer null and the local one takes them.
std::string variant(const Document &document, std::vector<detail::ImageResource> *images = nullptr)
{
    std::vector<detail::ImageResource> own;
    return detail::pdfHtml(document, images ? *images : own).toStdString();
}

TEST(DocumentPdf, ImagesFillTheirFourToThreeBox)
{
    struct Case
    {
        const char *name;
        Image image;
        std::string size;
    };
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\"/>";
    // The full 12 columns are 1108 wide, and the box is three quarters as high, 831. The picture
    // is scaled to the tighter side with its proportions kept: 1000 x 500 gives 1108 x 554, while
    // 300 x 600 is limited by the height and gives 415.5 x 831. Two columns make a box of 1108 * 2
    // / 12 = 184.667 by 138.5. Data that cannot be read as an image gets the whole box, 554 x
    // 415.5 for six columns.
    const std::vector<Case> cases{
        {"exactly 4:3", image(12, DocumentImageType::png, png(800, 600)), "width=1108 height=831"},
        {"wide", image(12, DocumentImageType::png, png(1000, 500)), "width=1108 height=554"},
        {"tall", image(12, DocumentImageType::png, png(300, 600)), "width=415.5 height=831"},
        {"svg of 400 x 300, two columns", image(2, DocumentImageType::svg, svg), "width=184.667 height=138.5"},
        {"not an image", image(6, DocumentImageType::png, "no image"), "width=554 height=415.5"},
        {"not an svg", image(6, DocumentImageType::svg, "<svg"), "width=554 height=415.5"},
    };
    for (const Case &c : cases) {
        EXPECT_THAT(variant({{c.image}}), HasSubstr(c.size)) << c.name;
    }
    // The cell takes 2 of 12 columns, 16.6667%. The resource name is the uuid with an ending
    // chosen by the image type.
    EXPECT_THAT(variant({{image(2, DocumentImageType::svg, svg, "logo")}}),
                HasSubstr(R"(<td width=16.6667% align="center"><p><img src="internal://logo.svg" alt="logo" )"
                          R"(width=184.667 height=138.5 align="center"></p></td>)"));

    // One resource per image item; equal names share one resource name.
    std::vector<detail::ImageResource> images;
    (void)variant({{image(6, DocumentImageType::png, png(4, 3), "a\"&"), image(6, DocumentImageType::png, png(4, 3), "a\"&")}},
                  &images);
    // An ASSERT, because the next lines index both elements.
    ASSERT_EQ(images.size(), 2u);
    // The resource keeps the raw name, while the markup checked below has it escaped. Parsing the
    // attribute turns it back into the raw form, so the two match.
    EXPECT_EQ(images[0].name, QStringLiteral("a\"&.png"));
    EXPECT_EQ(images[1].name, images[0].name);
    EXPECT_THAT(variant({{image(6, DocumentImageType::png, png(4, 3), "a\"&")}}),
                HasSubstr(R"(src="internal://a&quot;&amp;.png" alt="a&quot;&amp;")"));
}

TEST(DocumentPdf, RowsAreTablesAndBadTablesAreEmptyCells)
{
    Table table;
    table.columnWidths = {40, 60};
    table.rows = {{{QStringLiteral("x"), DocumentAlignment::left}, {QStringLiteral("y"), DocumentAlignment::right}}};
    // The copy is taken while the table is still well formed; the extra row then has one cell for
    // two columns, which makes only the copy invalid.
    Table bad = table;
    bad.rows.push_back({{QStringLiteral("z"), DocumentAlignment::left}});
    Paragraph right;
    right.width = 6;
    right.text = QStringLiteral("r");
    right.alignment = DocumentAlignment::right;
    Heading heading;
    heading.level = 1;
    heading.text = QStringLiteral("H");

    // One empty row, not an empty document: it still produces its own table with an empty <tr>.
    EXPECT_THAT(variant({{}}), HasSubstr("<body><table width=100%><tr></tr></table></body>"));
    // Unlike the HTML page, this variant puts the column width on each cell instead of in <col>
    // elements, and writes no empty header row.
    EXPECT_THAT(variant({{table}}),
                HasSubstr(R"(<td width=100% align="left"><table width=100%><tr><td align="left" width=40%>x</td>)"
                          R"(<td align="right" width=60%>y</td></tr></table></td>)"));
    // The invalid table leaves an empty cell, so the paragraph after it stays the second cell. The
    // row is 12 + 6 = 18 columns wide; it is put into the document directly, so the width check of
    // addRow does not apply.
    EXPECT_THAT(variant({{bad, right}}),
                HasSubstr(R"(<tr><td width=100% align="left"></td><td width=50% align="right"><p align="right">r</p></td></tr>)"));
    // Each document row closes its table before the next one opens a new table.
    EXPECT_THAT(variant({{heading}, {Separator{}}}),
                HasSubstr(R"(<td width=100% align="left"><h1>H</h1></td></tr></table><table width=100%><tr>)"
                          R"(<td width=100% align="left"><p></p><div)"));
}

TEST(DocumentPdf, OnlyTheRenderingsOwnImagesAreLoaded)
{
    const std::string folder = zorvtest::makeTempDir("pdfimages");
    const std::string file = folder + "/outside.png";
    {
        // The inner scope closes the stream, so the whole picture is on disk before anything is
        // rendered.
        std::ofstream out(file, std::ios::binary);
        // The file is a readable picture of the same size as the one in withImage, so loading it
        // would leave the same "/Width 64" mark in the PDF.
        const QByteArray bytes = png(64, 48);
        out.write(bytes.constData(), bytes.size());
    }
    // Markup in a text that names the file as a path, as a URL and as a background.
    Paragraph markup;
    markup.text = QString::fromStdString("<img src=\"" + file + "\"><img src=\"file://" + file
                                         + "\"><table background=\"" + file + "\"><tr><td>x</td></tr></table>");
    const QByteArray withMarkup = pdf({{markup}});
    const QByteArray withImage = pdf({{image(6, DocumentImageType::png, png(64, 48))}});
    const QByteArray empty = pdf({});

    // A document without rows still gives a PDF.
    EXPECT_TRUE(empty.startsWith("%PDF-"));
    EXPECT_TRUE(withMarkup.startsWith("%PDF-"));
    // An image of that size is written as an image object of width 64.
    EXPECT_TRUE(withImage.contains("/Width 64"));
    // This means something only together with the check above: withImage proves that the mark can
    // be found in the bytes when a picture of this size is drawn.
    EXPECT_FALSE(withMarkup.contains("/Width 64"));
}

} // namespace
