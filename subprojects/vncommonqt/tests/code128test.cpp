// Code 128 symbols: the symbol strings of both code sets with their check characters, the
// cleaning of characters outside the sets, and a painted symbol that a scanner reads.

#include "code128.hpp"
#include "vncommonqt/renderers/documentgenerator.hpp"

#include "testsupport.hpp"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vncommonqt::Code128;

TEST(Code128, SymbolStringsAndCleanedTexts)
{
    struct Case
    {
        QString text;
        Code128::CodeSet set;
        QString symbol;
        QString cleaned;
    };
    const QString startA(QChar(0xD0));
    const QString startB(QChar(0xD1));
    const QString stop(QChar(0xD3));
    const std::vector<Case> cases{
        {"ABC", Code128::CodeSet::B, startB + "ABC!" + stop, "ABC"},
        {"abc", Code128::CodeSet::A, startA + "___e" + stop, "___"},
        {"", Code128::CodeSet::B, startB + "!" + stop, ""},
        {"", Code128::CodeSet::A, startA + " " + stop, ""},
        // Check value 95 is the first glyph above the printable range.
        {"~", Code128::CodeSet::B, startB + "~" + QChar(0xC8) + stop, "~"},
        {QString::fromUtf8("é\t\n"), Code128::CodeSet::B, startB + "___f" + stop, "___"},
        // No caller-supplied start or stop character survives.
        {startA + "x" + stop, Code128::CodeSet::B, startB + "_x_" + QChar(0x20 + (104 + 63 + 2 * 88 + 3 * 63) % 103) + stop,
         "_x_"},
        // A character beyond the Basic Multilingual Plane is one character; so is a lone
        // surrogate.
        {QString::fromUtf8("a\xF0\x9F\x98\x80") + QChar(0xD800), Code128::CodeSet::B,
         startB + "a__" + QChar(0x20 + (104 + 65 + 2 * 63 + 3 * 63) % 103) + stop, "a__"},
    };
    for (const Case &c : cases) {
        Code128 code;
        code.setCodeSet(c.set);
        QString text = c.text;
        EXPECT_EQ(code.encode(text), c.symbol) << c.text.toStdString();
        EXPECT_EQ(text, c.cleaned) << c.text.toStdString();
    }
    const Code128 defaults;
    EXPECT_EQ(defaults.codeSet(), Code128::CodeSet::B);
    EXPECT_EQ(defaults.font().family(), "Code 128");
}

TEST(Code128, PaintedSymbolScans)
{
    const QString scanner = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    ZORV_REQUIRE(scanner.isEmpty() ? std::string("zbarimg is not installed") : std::string());
    const QByteArray font = vncommonqt::renderers::readFile(QStringLiteral("://fonts/code128.ttf"));
    ASSERT_FALSE(font.isEmpty());
    ASSERT_GE(QFontDatabase::addApplicationFontFromData(font), 0);

    Code128 code;
    code.setFont(QFont(QStringLiteral("Code 128"), 40));
    QImage image(1400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString text = QStringLiteral("A<B>&C é");
    {
        QPainter painter(&image);
        code.paint(&painter, QRectF(100, 0, 1200, 300), text);
    }
    EXPECT_EQ(text, QStringLiteral("A<B>&C é")); // the caller's text stays
    const std::string file = zorvtest::makeTempDir("code128") + "/symbol.png";
    ASSERT_TRUE(image.save(QString::fromStdString(file)));

    QProcess zbar;
    zbar.start(scanner, {QStringLiteral("-q"), QStringLiteral("--raw"), QString::fromStdString(file)});
    ASSERT_TRUE(zbar.waitForFinished(60000));
    EXPECT_EQ(zbar.readAllStandardOutput().trimmed().toStdString(), "A<B>&C _");
}

} // namespace
