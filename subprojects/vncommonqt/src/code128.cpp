#include "code128.hpp"

#include <QPainter>
#include <QRectF>

namespace vncommonqt {

namespace {

// Both code sets start at the blank; a character's symbol value is its code point less 32.
constexpr char16_t firstCharacter = 0x20;
constexpr char16_t lastCharacterA = 0x5F;
constexpr char16_t lastCharacterB = 0x7E;
constexpr char16_t startA = 0xD0;
constexpr char16_t startB = 0xD1;
constexpr char16_t stop = 0xD3;
constexpr int startValueA = 103;
constexpr int startValueB = 104;

// Values 0 to 94 sit at U+0020 + value in the font, 95 to 106 at U+00C8 + (value - 95).
QChar glyphOf(int value)
{
    return value <= 94 ? QChar(firstCharacter + value) : QChar(0xC8 + (value - 95));
}

} // namespace

Code128::Code128()
    : paintFont(QStringLiteral("Code 128"), -1)
{
}

QString Code128::encode(QString &text) const
{
    const char16_t last = set == CodeSet::A ? lastCharacterA : lastCharacterB;
    QString cleaned;
    cleaned.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character outside the code sets.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        const bool inSet = c.unicode() >= firstCharacter && c.unicode() <= last;
        cleaned += inSet ? c : QLatin1Char('_');
    }
    text = cleaned;

    QString symbol;
    symbol.reserve(cleaned.size() + 3);
    symbol += QChar(set == CodeSet::A ? startA : startB);
    symbol += cleaned;
    long long sum = set == CodeSet::A ? startValueA : startValueB;
    for (int i = 0; i < cleaned.size(); ++i) {
        sum = (sum + (i + 1LL) * (cleaned.at(i).unicode() - firstCharacter)) % 103;
    }
    symbol += glyphOf(static_cast<int>(sum % 103));
    symbol += QChar(stop);
    return symbol;
}

void Code128::paint(QPainter *painter, const QRectF &rect, QString &&text) const
{
    painter->save();
    painter->setBrush(QBrush());
    painter->setPen(QPen(Qt::black));
    painter->setFont(paintFont);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, encode(text));
    painter->restore();
}

void Code128::paint(QPainter *painter, const QRectF &rect, const QString &text) const
{
    paint(painter, rect, QString(text));
}

} // namespace vncommonqt
