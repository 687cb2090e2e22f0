/*
 * Turns a JSON text with an object at its top level into a QVariantMap by recursive descent over
 * its UTF-16 units, and gives nothing as soon as the text leaves what it handles. plainJsonObject
 * makes one reader per text; read looks at the first unit of a value and hands over to the
 * function for that kind, and objects and arrays call read again for what they hold. All functions
 * share the cursor `at`, which only moves forward and is not put back on failure, so a false has
 * to end the whole reading. An empty result therefore does not prove the text invalid: very deep
 * nesting or a very long number gives it too.
 */
#include "requestbody.hpp"

#include <QVariantList>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A JSON reader of the plain texts that requestbody.hpp describes. Every function returns
// false where the text leaves plain JSON; the text is read as UTF-16, as the request
// server decoded it.
class PlainReader
{
public:
    // Keeps pointers into the text's own buffer and copies nothing, so the string must outlive the
    // reader and stay unchanged meanwhile. An empty text gives at == end.
    explicit PlainReader(const QString &text)
        : at(text.constData())
        , end(at + text.size())
    {
    }

    // Good for one call, since it uses up the cursor. The brace is tested before read, which would
    // also accept an array or a plain value; after the object only white space may follow, so "{}
    // x" gives nothing.
    std::optional<QVariantMap> object()
    {
        skipSpace();
        QVariant value;
        if (at == end || at->unicode() != u'{' || !read(value, 0)) {
            return std::nullopt;
        }
        skipSpace();
        if (at != end) {
            return std::nullopt;
        }
        return value.toMap();
    }

private:
    // Deeper nesting is left to Qt's reader and its own limit.
    static constexpr int depthLimit = 512;
    // The longest number read here: a longer one (thousands of digits) is Qt's to read.
    static constexpr std::ptrdiff_t numberLimit = 64;

    // Skips just the four characters that JSON counts as white space; a no-break space, for
    // instance, stays and makes the next step fail.
    void skipSpace()
    {
        while (at != end) {
            const char16_t c = at->unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') {
                return;
            }
            ++at;
        }
    }

    bool take(char16_t expected)
    {
        skipSpace();
        if (at == end || at->unicode() != expected) {
            return false;
        }
        ++at;
        return true;
    }

    // Does not look at what follows the word: of "truex" it takes "true", and the x then fails in
    // more, which wants a comma or a bracket.
    bool literal(const char16_t *word)
    {
        for (; *word != 0; ++word, ++at) {
            if (at == end || at->unicode() != *word) {
                return false;
            }
        }
        return true;
    }

    // `depth` is the number of containers already open around this value. The outermost object is
    // read with 0, so 512 nested containers pass and the 513th is refused, which bounds the
    // recursion on the call stack.
    bool read(QVariant &value, int depth)
    {
        skipSpace();
        if (at == end) {
            return false;
        }
        switch (at->unicode()) {
        case u'{':
            return depth < depthLimit && readObject(value, depth + 1);
        case u'[':
            return depth < depthLimit && readArray(value, depth + 1);
        case u'"': {
            QString text;
            if (!readString(text)) {
                return false;
            }
            value = std::move(text);
            return true;
        }
        case u't':
            value = true;
            return literal(u"true");
        case u'f':
            value = false;
            return literal(u"false");
        case u'n':
            value = QVariant();
            return literal(u"null");
        default:
            return readNumber(value);
        }
    }

    // Whether the container's closing bracket follows (and is taken).
    bool closes(char16_t close)
    {
        skipSpace();
        if (at == end || at->unicode() != close) {
            return false;
        }
        ++at;
        return true;
    }
    // After a member: whether a comma follows (another member comes) or the closing bracket
    // (`closed`); anything else ends the reading.
    bool more(char16_t close, bool &closed)
    {
        // A comma promises another member: in "[1,]" the comma is taken, and the next read then
        // meets the bracket and fails.
        closed = closes(close);
        return closed || take(u',');
    }

    bool readObject(QVariant &value, int depth)
    {
        // read has already seen the brace, so it is skipped without a test.
        ++at; // {
        QVariantMap map;
        bool closed = closes(u'}');
        while (!closed) {
            skipSpace();
            QString key;
            QVariant member;
            if (at == end || at->unicode() != u'"' || !readString(key) || !take(u':') || !read(member, depth)) {
                return false;
            }
            // A repeated key replaces the earlier value, so the last one wins. The map sorts by
            // key; the order in the text is lost.
            map.insert(key, std::move(member));
            if (!more(u'}', closed)) {
                return false;
            }
        }
        value = std::move(map);
        return true;
    }

    bool readArray(QVariant &value, int depth)
    {
        ++at; // [
        QVariantList list;
        bool closed = closes(u']');
        while (!closed) {
            QVariant element;
            if (!read(element, depth)) {
                return false;
            }
            list.append(std::move(element));
            if (!more(u']', closed)) {
                return false;
            }
        }
        value = std::move(list);
        return true;
    }

    static int hexDigit(char16_t c)
    {
        if (c >= u'0' && c <= u'9') {
            return c - u'0';
        }
        if (c >= u'a' && c <= u'f') {
            return c - u'a' + 10;
        }
        if (c >= u'A' && c <= u'F') {
            return c - u'A' + 10;
        }
        return -1;
    }

    // The four hexadecimal digits after "\u".
    bool unit(char16_t &code)
    {
        // This one test covers all four steps of the loop, which reads without looking at the end
        // again.
        if (end - at < 4) {
            return false;
        }
        int value = 0;
        for (int i = 0; i < 4; ++i, ++at) {
            const int digit = hexDigit(at->unicode());
            if (digit < 0) {
                return false;
            }
            // For "00e9" the value goes 0, 0, 14, 14 * 16 + 9 = 233.
            value = value * 16 + digit;
        }
        code = static_cast<char16_t>(value);
        return true;
    }

    bool readString(QString &text)
    {
        ++at; // "
        const QChar *start = at;
        // The plain stretch up to the end or the first escape.
        while (at != end && at->unicode() != u'"' && at->unicode() != u'\\') {
            if (at->unicode() < 0x20) {
                return false;
            }
            ++at;
        }
        if (at == end) {
            return false;
        }
        // Copies the plain stretch in one go; a string without escapes is complete here and the
        // loop below does not run. With ab\nc, "ab" is copied, escape adds the line feed and the
        // loop adds the c.
        text = QString(start, static_cast<int>(at - start));
        while (at->unicode() != u'"') {
            if (at->unicode() < 0x20) {
                return false;
            }
            if (at->unicode() != u'\\') {
                text += *at++;
            } else if (!escape(text)) {
                return false;
            }
            // Keeps the loop's condition valid: it reads the unit at the cursor without testing
            // for the end first.
            if (at == end) {
                return false;
            }
        }
        ++at; // "
        return true;
    }

    bool escape(QString &text)
    {
        ++at; // backslash
        if (at == end) {
            return false;
        }
        const char16_t c = at->unicode();
        ++at;
        switch (c) {
        case u'"':
        case u'\\':
        case u'/':
            text += QChar(c);
            return true;
        case u'b':
            text += QChar(u'\b');
            return true;
        case u'f':
            text += QChar(u'\f');
            return true;
        case u'n':
            text += QChar(u'\n');
            return true;
        case u'r':
            text += QChar(u'\r');
            return true;
        case u't':
            text += QChar(u'\t');
            return true;
        case u'u': {
            char16_t code = 0;
            if (!unit(code)) {
                return false;
            }
            if (QChar::isLowSurrogate(code)) {
                return false;
            }
            if (QChar::isHighSurrogate(code)) {
                char16_t low = 0;
                if (end - at < 2 || at->unicode() != u'\\' || (at + 1)->unicode() != u'u') {
                    return false;
                }
                at += 2;
                if (!unit(low) || !QChar::isLowSurrogate(low)) {
                    return false;
                }
                text += QChar(code);
                code = low;
            }
            text += QChar(code);
            return true;
        }
        default:
            return false;
        }
    }

    // The double of a number of at most 15 digits whose power of ten lies within 22: the
    // digits and the power are both exact doubles, so one multiplication or division gives
    // the nearest double, as a full conversion would. Larger numbers are left to
    // std::from_chars.
    static bool exactDouble(const char *text, std::ptrdiff_t length, double &number)
    {
        static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const char *c = text;
        const char *const stop = text + length;
        const bool negative = *c == '-';
        c += negative ? 1 : 0;
        std::uint64_t digits = 0;
        int count = 0;
        int power = 0;
        for (; c != stop && *c >= '0' && *c <= '9'; ++c) {
            digits = digits * 10 + static_cast<std::uint64_t>(*c - '0');
            // Leading zeros do not count as digits: 0.00125 gives digits 125, count 3 and power
            // -5, hence 125 / 1e5.
            count += digits != 0 ? 1 : 0;
        }
        if (c != stop && *c == '.') {
            for (++c; c != stop && *c >= '0' && *c <= '9'; ++c) {
                digits = digits * 10 + static_cast<std::uint64_t>(*c - '0');
                count += digits != 0 ? 1 : 0;
                --power;
            }
        }
        // Must come before `digits` is used: a longer number may have wrapped the 64-bit value. Up
        // to 15 digits stay below 2^53, so the conversion to double is exact.
        if (count > 15) {
            return false;
        }
        if (c != stop) { // the exponent
            ++c;
            const bool down = *c == '-';
            c += *c == '-' || *c == '+' ? 1 : 0;
            int exponent = 0;
            for (; c != stop; ++c) {
                // Stops before the int can overflow; the exponent reaches 10009 at most.
                if (exponent > 1000) {
                    return false;
                }
                exponent = exponent * 10 + (*c - '0');
            }
            // Adds to the places after the point: 1.5e3 has digits 15 and power -1 + 3 = 2, hence
            // 15 * 100 = 1500.
            power += down ? -exponent : exponent;
        }
        if (power < -22 || power > 22) {
            return false;
        }
        const double magnitude = static_cast<double>(digits);
        number = power < 0 ? magnitude / powers[-power] : magnitude * powers[power];
        number = negative ? -number : number;
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool readNumber(QVariant &value)
    {
        const QChar *start = at;
        const auto digits = [this] {
            const QChar *first = at;
            while (at != end && at->unicode() >= u'0' && at->unicode() <= u'9') {
                ++at;
            }
            return at - first;
        };
        if (at != end && at->unicode() == u'-') {
            ++at;
        }
        const QChar *whole = at;
        const std::ptrdiff_t wholeDigits = digits();
        // Refuses "01" and a lone minus sign, and also any unit that starts no JSON value, since
        // read sends those here.
        if (wholeDigits == 0 || (wholeDigits > 1 && whole->unicode() == u'0')) {
            return false;
        }
        bool integral = true;
        if (at != end && at->unicode() == u'.') {
            ++at;
            integral = false;
            if (digits() == 0) {
                return false;
            }
        }
        if (at != end && (at->unicode() == u'e' || at->unicode() == u'E')) {
            ++at;
            integral = false;
            if (at != end && (at->unicode() == u'+' || at->unicode() == u'-')) {
                ++at;
            }
            if (digits() == 0) {
                return false;
            }
        }
        const std::ptrdiff_t length = at - start;
        // Guards the buffer below, which holds exactly numberLimit characters and no terminator.
        // The syntax checks above let only ASCII through, so the narrowing loses nothing.
        if (length > numberLimit) {
            return false;
        }
        char ascii[numberLimit];
        for (std::ptrdiff_t i = 0; i < length; ++i) {
            ascii[i] = static_cast<char>(start[i].unicode());
        }
        // 2147483647 becomes an int here; 2147483648, or a number too long for 64 bits, goes on to
        // be read as a double.
        if (integral) {
            std::int64_t number = 0;
            const auto [end64, error64] = std::from_chars(ascii, ascii + length, number);
            if (error64 == std::errc() && end64 == ascii + length && number >= std::numeric_limits<int>::min() &&
                number <= std::numeric_limits<int>::max()) {
                value = static_cast<int>(number); // "-0" too: Qt reads it as the integer 0
                return true;
            }
        }
        double number = 0;
        if (!exactDouble(ascii, length, number)) {
            // Takes what exactDouble declines. A result that overflows, such as 1e400, or is
            // subnormal, such as 1e-310, is refused.
            const auto [last, error] = std::from_chars(ascii, ascii + length, number);
            if (error != std::errc() || last != ascii + length || !std::isfinite(number) ||
                (number != 0 && std::fpclassify(number) != FP_NORMAL)) {
                return false;
            }
        }
        // Qt reads a whole number (3.0, 1e2, -0.0) as an integer, too.
        if (std::trunc(number) == number && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            value = static_cast<int>(number);
        } else {
            value = number;
        }
        return true;
    }

    // The next unit to read; it may equal `end`, so each function tests that before it reads,
    // unless its caller already has.
    const QChar *at;
    const QChar *end;
};

} // namespace

std::optional<QVariantMap> plainJsonObject(const QString &text)
{
    return PlainReader(text).object();
}
