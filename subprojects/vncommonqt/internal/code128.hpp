#pragma once

// Code 128 symbols (code sets A and B) as text for the barcode font of family "Code 128":
// every symbol value has its own glyph there, so the symbol of a text is a string of
// start, data, check and stop characters. The font itself is a resource of the program
// (/fonts/code128.ttf); this class neither loads nor registers it.

#include <QFont>
#include <QString>

class QPainter;
class QRectF;

namespace vncommonqt {

class Code128
{
public:
    enum class CodeSet : int { A = 0, B = 1 };

    Code128();

    // The symbol string of the text: start, the cleaned text, check, stop. Cleans the text
    // in place: every character outside the code set (also a character beyond the Basic
    // Multilingual Plane, or a lone surrogate) becomes "_".
    [[nodiscard]] QString encode(QString &text) const;

    // Paints the symbol into the rectangle, from its left edge, centred vertically, in
    // black with the painting font. The first form cleans the text it is given; the
    // second leaves the caller's text as it is.
    void paint(QPainter *painter, const QRectF &rect, QString &&text) const;
    void paint(QPainter *painter, const QRectF &rect, const QString &text) const;

    [[nodiscard]] QFont font() const { return paintFont; }
    void setFont(const QFont &font) { paintFont = font; }
    [[nodiscard]] CodeSet codeSet() const { return set; }
    void setCodeSet(CodeSet codeSet) { set = codeSet; }

private:
    QFont paintFont;
    CodeSet set = CodeSet::B;
};

} // namespace vncommonqt
