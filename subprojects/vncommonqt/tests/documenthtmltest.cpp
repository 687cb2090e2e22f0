// The HTML page of documents: head and page rule, the grid of each row, the fragment of
// each item kind, escaped barcode symbols and image names, and the embedded font. Every
// page is read by libxml2's HTML parser (xmllint), which must find no error in it.

#include "documentitems.hpp"

#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace documenttest;
using testing::HasSubstr;
using testing::StartsWith;

// What `xmllint --html --noout` says of the page: nothing for a well-formed one.
std::string xmllintComplaints(const std::string &page)
{
    QProcess xmllint;
    // The trailing "-" makes xmllint read the page from standard input, so no temporary file is
    // needed.
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), QStringLiteral("-")});
    // A missing tool comes back as a complaint, not as a skip, so the comparison with "" in html()
    // fails and shows what to install.
    if (!xmllint.waitForStarted()) {
        return "xmllint does not start: install libxml2-utils";
    }
    xmllint.write(QByteArray::fromStdString(page));
    // Closing the channel marks the end of the input. Without it xmllint would keep waiting for
    // more, and the wait below would use up its whole minute.
    xmllint.closeWriteChannel();
    xmllint.waitForFinished(60000);
    std::string complaints = xmllint.readAllStandardError().toStdString();
    // The exit code is appended so that a crash or a failure with nothing on standard error still
    // yields a non-empty string.
    if (xmllint.exitStatus() != QProcess::NormalExit || xmllint.exitCode() != 0) {
        complaints += "exit code " + std::to_string(xmllint.exitCode());
    }
    return complaints;
}

// The tests here get their pages through this function, directly or by way of body(), so each page
// compared has also been parsed. The check is an EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value.
std::string html(const Document &document, DocumentOrientation orientation = DocumentOrientation::portrait)
{
    const std::string page = renderIntoHtml(document, DocumentFormat{orientation}).toStdString();
    EXPECT_EQ(xmllintComplaints(page), "");
    return page;
}

// The text between <body> and </body>.
std::string body(const Document &document)
{
    const std::string page = html(document);
    // 6 is the length of "<body>". The style sheet in the head also says "body", but without angle
    // brackets, so the first match is the tag itself.
    const auto start = page.find("<body>") + 6;
    return page.substr(start, page.rfind("</body>") - start);
}

// The width counts columns of the 12-column grid: 6 comes out as 50%, 4 as 33.3333%. Alignment
// keeps its default, which the expected fragments show as left.
Paragraph paragraph(int width, const char *text)
{
    Paragraph p;
    p.width = width;
    p.text = QString::fromUtf8(text);
    return p;
}

TEST(DocumentHtml, PageHeadAndFont)
{
    // An empty document still gives the complete head, with nothing between the body tags.
    const std::string page = html({});
    EXPECT_THAT(page, StartsWith("<!DOCTYPE html><html><head><meta charset=utf-8><style>@font-face "
                                 "{font-family: 'Code 128';src: url('data:font/ttf;base64,"));
    EXPECT_THAT(page, HasSubstr("');}\nbody {width: 210mm;margin-left: auto;margin-right: auto;}@media print {body "
                                "{width: auto;height: auto;}}</style></head><body></body></html>"));
    EXPECT_THAT(html({}, DocumentOrientation::landscape), HasSubstr("body {width: 297mm;"));

    // The embedded font is the resource itself.
    const auto start = page.find("base64,") + 7;
    // The base64 alphabet has no single quote, so the next one ends the data; 7 is the length of
    // "base64,".
    const QByteArray font = QByteArray::fromBase64(QByteArray::fromStdString(page.substr(start, page.find('\'', start) - start)));
    EXPECT_EQ(font, readFile(QStringLiteral("://fonts/code128.ttf")));
    // The comparison above would also hold if the resource were missing and both sides were empty,
    // so the font must have content too.
    EXPECT_FALSE(font.isEmpty());
}

TEST(DocumentHtml, RowsAndItemFragments)
{
    Heading heading;
    heading.level = 2;
    heading.text = QStringLiteral("Parts");
    Table table;
    table.width = 12;
    // Column widths of a table are percentages of the table, not grid columns: 30 becomes <col
    // width=30%>.
    table.columnWidths = {30, 70};
    table.rows = {{{QStringLiteral("a"), DocumentAlignment::left}, {QStringLiteral("b"), DocumentAlignment::left}}};
    struct Case
    {
        const char *name;
        DocumentRow row;
        std::string body;
    };
    // The bodies are compared whole, so spacing counts, such as the blank after each grid column.
    // Heading, separator and page break set no width here and take the full 100%. Paragraph text
    // goes out as markup: the <br> in "a<br>b" stays a tag. A table without headers still begins
    // with an empty <tr></tr>.
    const std::vector<Case> cases{
        {"empty row", {}, R"(<div style="display: grid; grid-template-columns: ;"></div>)"},
        {"page break", {PageBreak{}},
         R"(<div style="display: grid; grid-template-columns: 100% ;"><div><p style="page-break-after: always;"></p></div></div>)"},
        {"heading", {heading},
         R"(<div style="display: grid; grid-template-columns: 100% ;"><div><h2>Parts</h2></div></div>)"},
        {"halves", {paragraph(6, "Total"), paragraph(6, "a<br>b")},
         R"(<div style="display: grid; grid-template-columns: 50% 50% ;"><div><p align="left">Total</p></div>)"
         R"(<div><p align="left">a<br>b</p></div></div>)"},
        {"a third", {paragraph(4, "x")},
         R"(<div style="display: grid; grid-template-columns: 33.3333% ;"><div><p align="left">x</p></div></div>)"},
        {"separator", {Separator{}},
         R"(<div style="display: grid; grid-template-columns: 100% ;"><div><p></p><div style="border-top: 1px solid )"
         R"(lightgray;"></div><p></p></div></div>)"},
        {"table", {table},
         R"(<div style="display: grid; grid-template-columns: 100% ;"><div><table width=100%><col width=30%>)"
         R"(<col width=70%><tr></tr><tr><td align="left">a</td><td align="left">b</td></tr></table></div></div>)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(body({c.row}), c.body) << c.name;
    }
}

TEST(DocumentHtml, BarcodesAndImageNamesAreEscaped)
{
    Barcode barcode;
    barcode.text = QStringLiteral("A<B>&C");
    Image image;
    // The name ends up in the quoted alt attribute, where a bare quote would end the value early.
    image.uuid = QStringLiteral("say \"hi\" & <go>");
    // These three bytes are no real PNG. The page only carries them as base64, "ABC" as QUJD,
    // under the media type of the item's type.
    image.data = QByteArrayLiteral("ABC");
    image.alignment = DocumentAlignment::right;
    Image svg;
    svg.type = DocumentImageType::svg;
    svg.uuid = QStringLiteral("logo");
    svg.data = QByteArrayLiteral("<svg/>");
    // The check value is summed over the raw characters, before escaping: 104 + 33 + 2*28 + 3*34 +
    // 4*30 + 5*6 + 6*35 = 655, and 655 mod 103 = 37. Counting "&lt;" in place of "<" would change
    // it. In the expected text the literal is split after \x91, because the hex escape would
    // otherwise swallow the following A.
    const std::string text = body({{barcode}, {image, svg}});
    // The symbol: start B, the data, check value 37 ("E"), stop.
    EXPECT_THAT(text, HasSubstr("<div><div align=\"center\"><p style=\"font-size:18pt; font-family:'Code 128';\">"
                                "\xC3\x91" "A&lt;B&gt;&amp;CE\xC3\x93</p></div></div>"));
    EXPECT_THAT(text, HasSubstr(R"(<img src="data:image/png;base64,QUJD" alt="say &quot;hi&quot; &amp; &lt;go&gt;" )"
                                R"(style="display: block; width: auto; height: auto; max-width: 100%; max-height: )"
                                R"(100%;" align="right">)"));
    // The match stops after the alt text, so this line checks only the media type, the data and
    // the name of the second image.
    EXPECT_THAT(text, HasSubstr(R"(<img src="data:image/svg+xml;base64,PHN2Zy8+" alt="logo" )"));
}

} // namespace
