#include "zorvbase/data/rowserialization.hpp"
#include "zorvbase/data/tablevalue.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The JSON text of tables, written and read straight from and into the rows: no variant
// tree and no JSON document in between. The text is the one that QJsonDocument's indented
// output gives for the rows' variant tree (members sorted by key, four blanks per level,
// numbers in the shortest form that reads back, non-finite numbers as null), so that both
// forms of a table stay one text.
//
// The reader takes the texts that such a writer makes, and others of the same plain
// shape: an array of objects whose members hold strings, numbers, booleans or null, each
// of the kind of its column. Everything else (nested values, texts in number columns,
// repeated keys, lone surrogates, damaged texts and so on) is left to the general reader,
// whose rules of conversion and failure then apply unchanged.

namespace zorv::rowapi {

namespace {

constexpr const char *versionKey = "serialization_version";

// ---------------------------------------------------------------------------------------
// Writing

// The text under construction, in UTF-16, grown as it fills.
class TextBuffer
{
public:
    explicit TextBuffer(std::size_t expected) { grow(expected); }

    void reserve(std::size_t count)
    {
        if (capacity - used < count)
            grow(std::max(capacity * 2, used + count));
    }

    // Callers reserve first.
    void put(char16_t c) { data[used++] = c; }
    void put(const char *ascii)
    {
        while (*ascii != '\0')
            data[used++] = static_cast<unsigned char>(*ascii++);
    }
    void put(const char *ascii, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            data[used++] = static_cast<unsigned char>(ascii[i]);
    }
    void blanks(std::size_t count)
    {
        std::fill_n(data + used, count, u' ');
        used += count;
    }

    [[nodiscard]] std::size_t size() const { return used; }

    QString take()
    {
        text.resize(static_cast<int>(used));
        return std::move(text);
    }

private:
    void grow(std::size_t size)
    {
        // Beyond what a QString holds, as the document's text would be.
        if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw std::bad_alloc();
        text.resize(static_cast<int>(size));
        data = reinterpret_cast<char16_t *>(text.data());
        capacity = size;
    }

    QString text;
    char16_t *data = nullptr;
    std::size_t used = 0;
    std::size_t capacity = 0;
};

// A number as the JSON writer prints it: integral values below 2^64 in full digits, others
// in the shortest round-trip digits, in decimal form unless the exponent form is shorter
// (exponent with a sign and at least two digits). Zero has no sign. Returns the length.
std::size_t formatNumber(double value, char *out)
{
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    char scientific[32];
    const std::to_chars_result written =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    const char *cursor = scientific;
    std::size_t length = 0;
    if (*cursor == '-') {
        out[length++] = '-';
        ++cursor;
    }
    char digits[24];
    int digitCount = 0;
    for (; *cursor != 'e'; ++cursor) {
        if (*cursor != '.')
            digits[digitCount++] = *cursor;
    }
    int exponent = 0;
    std::from_chars(cursor + (cursor[1] == '+' ? 2 : 1), written.ptr, exponent);
    const int point = exponent + 1; // digits before the decimal point

    const double magnitude = std::fabs(value);
    bool exponentForm = false;
    if (!(magnitude < 18446744073709551616.0 && std::floor(magnitude) == magnitude)) {
        int cutoff = 6;
        if (point > 0) {
            cutoff = digitCount + 4;
            if (point <= 10)
                ++cutoff;
            else
                cutoff += point > 100 ? 2 : 1;
            if (digitCount > point)
                ++cutoff;
        }
        exponentForm = point != digitCount && (point <= -4 || point > cutoff);
    }
    if (exponentForm) {
        out[length++] = digits[0];
        if (digitCount > 1) {
            out[length++] = '.';
            std::memcpy(out + length, digits + 1, static_cast<std::size_t>(digitCount - 1));
            length += static_cast<std::size_t>(digitCount - 1);
        }
        out[length++] = 'e';
        out[length++] = exponent < 0 ? '-' : '+';
        const int shown = std::abs(exponent);
        if (shown < 10)
            out[length++] = '0';
        length = static_cast<std::size_t>(std::to_chars(out + length, out + length + 4, shown).ptr - out);
    } else if (point <= 0) {
        out[length++] = '0';
        out[length++] = '.';
        std::fill_n(out + length, -point, '0');
        length += static_cast<std::size_t>(-point);
        std::memcpy(out + length, digits, static_cast<std::size_t>(digitCount));
        length += static_cast<std::size_t>(digitCount);
    } else if (point >= digitCount) {
        std::memcpy(out + length, digits, static_cast<std::size_t>(digitCount));
        length += static_cast<std::size_t>(digitCount);
        std::fill_n(out + length, point - digitCount, '0');
        length += static_cast<std::size_t>(point - digitCount);
    } else {
        std::memcpy(out + length, digits, static_cast<std::size_t>(point));
        length += static_cast<std::size_t>(point);
        out[length++] = '.';
        std::memcpy(out + length, digits + point, static_cast<std::size_t>(digitCount - point));
        length += static_cast<std::size_t>(digitCount - point);
    }
    return length;
}

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

// A string in quotes: quotation mark, backslash and control characters (NUL among them)
// escaped, all other characters as they are, except what the UTF-8 round trip of a text
// value changes: a surrogate without its partner becomes "?" and a byte order mark at the
// start goes.
void putString(TextBuffer &out, const QString &text)
{
    const auto *chars = reinterpret_cast<const char16_t *>(text.utf16());
    const auto size = static_cast<std::size_t>(text.size());
    out.reserve(size * 6 + 2);
    out.put(u'"');
    for (std::size_t i = size > 0 && chars[0] == 0xFEFF ? 1 : 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (c >= 0x20 && c != u'"' && c != u'\\' && (c < 0xD800 || c >= 0xE000)) {
            out.put(c);
            continue;
        }
        switch (c) {
        case u'"': out.put("\\\""); break;
        case u'\\': out.put("\\\\"); break;
        case u'\b': out.put("\\b"); break;
        case u'\f': out.put("\\f"); break;
        case u'\n': out.put("\\n"); break;
        case u'\r': out.put("\\r"); break;
        case u'\t': out.put("\\t"); break;
        default:
            if (c < 0x20) {
                constexpr const char *hex = "0123456789abcdef";
                out.put("\\u00");
                out.put(static_cast<char16_t>(hex[c >> 4]));
                out.put(static_cast<char16_t>(hex[c & 0xF]));
            } else if (isHighSurrogate(c) && i + 1 < size && isLowSurrogate(chars[i + 1])) {
                out.put(c);
                out.put(chars[++i]);
            } else {
                out.put(u'?');
            }
        }
    }
    out.put(u'"');
}

// The order of a row's members by key, kept for the names last seen: every row of a table
// but the first (which also holds the version) names the same keys.
class KeyOrder
{
public:
    struct Place
    {
        std::uint8_t field;      // index in field order; the field count for the version
        std::uint8_t nameLength; // of the member's key
    };

    const std::vector<Place> &of(const RowFieldList &fields, bool withVersion)
    {
        bool same = names.size() == fields.count + (withVersion ? 1 : 0);
        for (std::size_t i = 0; same && i < fields.count; ++i)
            same = fields.names[i] == names[i];
        if (!same) {
            names.assign(fields.names.begin(), fields.names.begin() + static_cast<std::ptrdiff_t>(fields.count));
            if (withVersion)
                names.push_back(versionKey);
            order.clear();
            for (std::size_t i = 0; i < names.size(); ++i)
                order.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(std::strlen(names[i]))});
            std::stable_sort(order.begin(), order.end(), [&](const Place &a, const Place &b) {
                return std::strcmp(names[a.field], names[b.field]) < 0;
            });
        }
        return order;
    }

    [[nodiscard]] const char *name(const Place &place) const { return names[place.field]; }

private:
    std::vector<const char *> names;
    std::vector<Place> order;
};

void reportNonFinite(Type type, std::size_t row, const char *column, double value)
{
    spdlog::warn("Table {}, row {}, column \"{}\": {} is not finite and is written as null; it reads back as NaN",
                 std::string(vnenum::toString(type)), row, column, value);
}

template <typename Integer>
void putInteger(TextBuffer &out, Integer value)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value);
    out.reserve(sizeof digits);
    out.put(digits, static_cast<std::size_t>(end.ptr - digits));
}

// The value of a field; type, row and column name the field in the warning about a number
// that is not finite.
struct ValueWriter
{
    TextBuffer &out;
    Type type;
    std::size_t row;
    const char *column;

    void operator()(const QString *text) const { putString(out, *text); }
    void operator()(const double *number) const
    {
        char digits[40];
        out.reserve(sizeof digits);
        if (!std::isfinite(*number)) {
            reportNonFinite(type, row, column, *number);
            out.put("null");
        } else {
            out.put(digits, formatNumber(*number, digits));
        }
    }
    void operator()(const std::int32_t *integer) const { putInteger(out, *integer); }
    void operator()(const bool *flag) const
    {
        out.reserve(8);
        out.put(*flag ? "true" : "false");
    }
    void operator()(const ProcessType *processType) const
    {
        const std::string_view name = vnenum::toString(*processType);
        out.reserve(name.size() + 2);
        out.put(u'"');
        out.put(name.data(), name.size());
        out.put(u'"');
    }
};

template <Type T>
QString writeRows(const Table<T> &table)
{
    TextBuffer out(4096);
    out.reserve(2);
    out.put(u'[');
    out.put(u'\n');
    const std::uint32_t version = rowVersion(T);
    KeyOrder firstOrder;
    KeyOrder order;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const RowFieldList fields = RowFieldList::of<T>(table[i]);
        out.reserve(8);
        out.blanks(4);
        out.put("{\n");
        KeyOrder &keys = i == 0 ? firstOrder : order;
        const std::vector<KeyOrder::Place> &sorted = keys.of(fields, i == 0);
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            const KeyOrder::Place &place = sorted[k];
            const char *name = keys.name(place);
            out.reserve(place.nameLength + 12);
            out.blanks(8);
            out.put(u'"');
            out.put(name, place.nameLength);
            out.put("\": ");
            if (place.field == fields.count)
                putInteger(out, version);
            else
                std::visit(ValueWriter{out, T, i, name}, fields.fields[place.field]);
            out.reserve(2);
            if (k + 1 < sorted.size())
                out.put(u',');
            out.put(u'\n');
        }
        out.reserve(8);
        out.blanks(4);
        out.put(u'}');
        if (i + 1 < table.size())
            out.put(u',');
        out.put(u'\n');
        // Rows of one table differ little in length: room for all as long as the first.
        if (i == 0)
            out.reserve(out.size() * (table.size() - 1) + 16);
    }
    out.reserve(2);
    out.put(u']');
    out.put(u'\n');
    return out.take();
}

// ---------------------------------------------------------------------------------------
// Reading

// Thrown where the text leaves the plain shape: the general reader decides then.
struct NotPlain
{
};

[[noreturn]] void notPlain()
{
    throw NotPlain{};
}

bool isNonCharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The four hex digits of a \u escape at p, or -1.
int hexUnit(const char16_t *p, const char16_t *end)
{
    if (end - p < 4)
        return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(p[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// One member of the object in work: its key and its value, still as text.
struct InField
{
    enum class Kind : std::uint8_t { string, number, trueValue, falseValue, null };
    const char16_t *key;
    std::uint32_t keyLength;
    Kind kind;
    bool escaped;  // a string with escapes
    bool integral; // a number without fraction and exponent
    const char16_t *value; // strings: the characters between the quotes
    std::uint32_t valueLength;
    const char *readAs; // the column name it was read for, if any
};

// The scanner of the plain shape over the UTF-16 text.
class PlainScanner
{
public:
    PlainScanner(const char16_t *begin, const char16_t *end)
        : p(begin)
        , end(end)
    {
    }

    void skipBlanks()
    {
        // Most tokens follow each other without blanks.
        if (p < end && *p > u' ')
            return;
        skipSomeBlanks();
    }

    // The next character after blanks, which must be there.
    char16_t peek()
    {
        skipBlanks();
        if (p == end)
            notPlain();
        return *p;
    }

    void expect(char16_t c)
    {
        if (peek() != c)
            notPlain();
        ++p;
    }

    bool atEnd()
    {
        skipBlanks();
        return p == end;
    }

    void step() { ++p; }
    [[nodiscard]] const char16_t *position() const { return p; }

    // The members of the object that starts at p (after blanks).
    void readObject(std::vector<InField> &fields)
    {
        fields.clear();
        expect(u'{');
        if (peek() == u'}') {
            ++p;
            return;
        }
        for (;;) {
            expect(u'"');
            // Filled in place: a copy of a member assembled on the stack costs more than
            // the scan of it.
            InField &field = fields.emplace_back();
            field.key = p;
            bool escaped = false;
            field.keyLength = scanString(escaped);
            // Keys with escapes might spell a column's key.
            if (escaped)
                notPlain();
            expect(u':');
            readValue(field);
            const char16_t next = peek();
            ++p;
            if (next == u'}')
                return;
            if (next != u',')
                notPlain();
        }
    }

private:
    void skipSomeBlanks()
    {
        while (p < end) {
            const char16_t c = *p;
            if (c == u' ') {
                p += blankRun();
                continue;
            }
            if (c != u'\n' && c != u'\r' && c != u'\t')
                return;
            ++p;
        }
    }

    void readValue(InField &field)
    {
        const char16_t c = peek();
        if (c == u'"') {
            ++p;
            field.kind = InField::Kind::string;
            field.value = p;
            field.valueLength = scanString(field.escaped);
        } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
            field.kind = InField::Kind::number;
            field.value = p;
            field.integral = scanNumber();
            field.valueLength = static_cast<std::uint32_t>(p - field.value);
        } else if (word(u"true", 4)) {
            field.kind = InField::Kind::trueValue;
        } else if (word(u"false", 5)) {
            field.kind = InField::Kind::falseValue;
        } else if (word(u"null", 4)) {
            field.kind = InField::Kind::null;
        } else {
            notPlain();
        }
    }

    // The number of blanks from p on (at least one), counted many at a time where the text
    // allows: the indentation of the rows is most of the text.
    [[nodiscard]] std::ptrdiff_t blankRun() const
    {
#if defined(__SSE2__)
        // Sixteen at a time: the indentation (four or eight blanks) ends in the first block.
        const __m128i blanks = _mm_set1_epi16(u' ');
        std::ptrdiff_t run = 0;
        while (end - p - run >= 16) {
            const auto *block = reinterpret_cast<const __m128i *>(p + run);
            const auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(block), blanks)));
            const auto high =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(block + 1), blanks)));
            const unsigned others = ~(low | (high << 16));
            if (others != 0)
                return run + __builtin_ctz(others) / 2;
            run += 16;
        }
        return run == 0 ? 1 : run;
#else
        return 1;
#endif
    }

    // The number of characters from p on that need no look of their own in a string: no
    // quote, backslash, control character or surrogate (and so no non-character either).
    [[nodiscard]] std::ptrdiff_t plainRun() const
    {
        std::ptrdiff_t run = 0;
#if defined(__SSE2__)
        // Unsigned comparisons, as signed ones on the values with the top bit flipped.
        const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
        const __m128i belowBlank = _mm_set1_epi16(static_cast<short>(0x20 ^ 0x8000));
        const __m128i aboveSurrogates = _mm_set1_epi16(static_cast<short>(0xD7FF ^ 0x8000));
        const __m128i quote = _mm_set1_epi16(u'"');
        const __m128i backslash = _mm_set1_epi16(u'\\');
        while (end - p - run >= 8) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + run));
            const __m128i flipped = _mm_xor_si128(chunk, flip);
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, quote), _mm_cmpeq_epi16(chunk, backslash)),
                             _mm_or_si128(_mm_cmplt_epi16(flipped, belowBlank), _mm_cmpgt_epi16(flipped, aboveSurrogates)));
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
            if (mask != 0)
                return run + __builtin_ctz(mask) / 2;
            run += 8;
        }
#endif
        while (p + run < end) {
            const char16_t c = p[run];
            if (c < 0x20 || c == u'"' || c == u'\\' || c >= 0xD800)
                break;
            ++run;
        }
        return run;
    }

    bool word(const char16_t *text, std::ptrdiff_t length)
    {
        if (end - p < length || !std::equal(text, text + length, p))
            return false;
        p += length;
        return true;
    }

    // The characters of a string up to its closing quote (p after the opening one; left
    // after the closing one). Control characters, surrogates without their partner and
    // non-characters, raw or escaped, leave the plain shape, and so does a byte order mark
    // at the start, which the JSON reader drops.
    std::uint32_t scanString(bool &escaped)
    {
        const char16_t *start = p;
        escaped = false;
        if (p < end && *p == 0xFEFF)
            notPlain();
        for (;;) {
            p += plainRun();
            if (p == end)
                notPlain();
            const char16_t c = *p;
            if (c == u'"')
                break;
            if (c == u'\\') {
                escaped = true;
                scanEscape();
                continue;
            }
            if (c < 0x20)
                notPlain();
            if (isHighSurrogate(c)) {
                if (end - p < 2 || !isLowSurrogate(p[1]))
                    notPlain();
                const char32_t code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
                if (isNonCharacter(code))
                    notPlain();
                p += 2;
                continue;
            }
            if (isLowSurrogate(c) || isNonCharacter(c))
                notPlain();
            ++p;
        }
        const auto length = static_cast<std::uint32_t>(p - start);
        ++p;
        return length;
    }

    void scanEscape()
    {
        if (end - p < 2)
            notPlain();
        switch (p[1]) {
        case u'"':
        case u'\\':
        case u'/':
        case u'b':
        case u'f':
        case u'n':
        case u'r':
        case u't':
            p += 2;
            return;
        case u'u':
            break;
        default:
            notPlain();
        }
        const int unit = hexUnit(p + 2, end);
        if (unit < 0 || isLowSurrogate(static_cast<char16_t>(unit)) || isNonCharacter(static_cast<char32_t>(unit)))
            notPlain();
        p += 6;
        if (!isHighSurrogate(static_cast<char16_t>(unit)))
            return;
        // A high surrogate counts only with its low partner escaped right after it.
        if (end - p < 2 || p[0] != u'\\' || p[1] != u'u')
            notPlain();
        const int low = hexUnit(p + 2, end);
        if (low < 0 || !isLowSurrogate(static_cast<char16_t>(low)))
            notPlain();
        const char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
        if (isNonCharacter(code))
            notPlain();
        p += 6;
    }

    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    // A number in the strict JSON grammar; whether it has neither fraction nor exponent.
    bool scanNumber()
    {
        if (*p == u'-')
            ++p;
        if (p < end && *p == u'0') {
            ++p;
        } else {
            if (p == end || !isDigit(*p))
                notPlain();
            while (p < end && isDigit(*p))
                ++p;
        }
        bool integral = true;
        if (p < end && *p == u'.') {
            integral = false;
            ++p;
            if (p == end || !isDigit(*p))
                notPlain();
            while (p < end && isDigit(*p))
                ++p;
        }
        if (p < end && (*p == u'e' || *p == u'E')) {
            integral = false;
            ++p;
            if (p < end && (*p == u'+' || *p == u'-'))
                ++p;
            if (p == end || !isDigit(*p))
                notPlain();
            while (p < end && isDigit(*p))
                ++p;
        }
        return integral;
    }

    const char16_t *p;
    const char16_t *end;
};

bool keyIs(const InField &field, const char *name)
{
    std::uint32_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i == field.keyLength || field.key[i] != static_cast<unsigned char>(name[i]))
            return false;
    }
    return i == field.keyLength;
}

// The ASCII characters of a number, for std::from_chars.
struct NumberText
{
    char chars[64];
    std::size_t length;

    explicit NumberText(const InField &field)
    {
        if (field.valueLength > sizeof chars)
            notPlain();
        length = field.valueLength;
        for (std::size_t i = 0; i < length; ++i)
            chars[i] = static_cast<char>(field.value[i]);
    }
};

template <typename Integer>
Integer integerOf(const InField &field)
{
    if (field.kind != InField::Kind::number || !field.integral)
        notPlain();
    const NumberText text(field);
    Integer value{};
    const auto [end, error] = std::from_chars(text.chars, text.chars + text.length, value);
    if (error != std::errc() || end != text.chars + text.length)
        notPlain();
    return value;
}

// A number column: an integer literal is the double of its 64-bit value, zero has no sign
// (the JSON reader keeps integral numbers as integers), null is NaN. Numbers beyond the
// double range, or so small that they would read as 0, are left to the general reader.
double numberOf(const InField &field)
{
    if (field.kind == InField::Kind::null)
        return std::numeric_limits<double>::quiet_NaN();
    if (field.kind != InField::Kind::number)
        notPlain();
    const NumberText text(field);
    double value = 0;
    if (field.integral) {
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(text.chars, text.chars + text.length, integer);
        if (error == std::errc() && end == text.chars + text.length)
            return static_cast<double>(integer);
    }
    // Integer literals beyond 64 bits are read as doubles, as the JSON reader reads them.
    const auto [end, error] = std::from_chars(text.chars, text.chars + text.length, value);
    if (error != std::errc() || end != text.chars + text.length)
        notPlain();
    return value == 0 ? 0.0 : value;
}

QString textOf(const InField &field)
{
    if (field.kind != InField::Kind::string)
        notPlain();
    if (!field.escaped)
        return QString(reinterpret_cast<const QChar *>(field.value), static_cast<int>(field.valueLength));
    QString text(static_cast<int>(field.valueLength), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    std::size_t length = 0;
    const char16_t *in = field.value;
    const char16_t *end = field.value + field.valueLength;
    while (in < end) {
        if (*in != u'\\') {
            out[length++] = *in++;
            continue;
        }
        const char16_t c = in[1];
        in += 2;
        switch (c) {
        case u'b': out[length++] = u'\b'; break;
        case u'f': out[length++] = u'\f'; break;
        case u'n': out[length++] = u'\n'; break;
        case u'r': out[length++] = u'\r'; break;
        case u't': out[length++] = u'\t'; break;
        case u'u':
            out[length++] = static_cast<char16_t>(hexUnit(in, end));
            in += 4;
            break;
        default: out[length++] = c; break;
        }
    }
    text.truncate(static_cast<int>(length));
    return text;
}

ProcessType processTypeOf(const InField &field)
{
    if (field.kind != InField::Kind::string || field.escaped || field.valueLength > 64)
        notPlain();
    char name[64];
    for (std::uint32_t i = 0; i < field.valueLength; ++i) {
        if (field.value[i] > 0x7F)
            notPlain();
        name[i] = static_cast<char>(field.value[i]);
    }
    const std::optional<ProcessType> type = vnenum::tryFromString<ProcessType>(std::string_view(name, field.valueLength));
    if (!type)
        notPlain();
    return *type;
}

// The source that the row description reads a row from: the members of one object, found
// by key. Where each key stood in the previous row is tried first.
class RowSource
{
public:
    using is_loading = std::true_type;
    using is_saving = std::false_type;

    template <typename... Pairs>
    void operator()(Pairs &&...pairs)
    {
        (read(pairs), ...);
    }

    void start(std::vector<InField> &members)
    {
        fields = &members;
        next = 0;
        usedCount = 0;
    }

    // The class version member, marked as read; none when it is missing.
    const InField *findVersion()
    {
        std::size_t place = 0;
        return find(versionKey, place);
    }

    // The members that no column read: a number must still be one that the JSON reader
    // takes, and a key that stands twice leaves the choice to the general reader.
    void checkUnread() const
    {
        if (usedCount == fields->size())
            return;
        for (const InField &field : *fields) {
            if (field.readAs != nullptr)
                continue;
            if (field.kind == InField::Kind::number)
                static_cast<void>(numberOf(field));
            for (const InField &read : *fields) {
                if (read.readAs != nullptr && keyIs(field, read.readAs))
                    notPlain();
            }
        }
    }

private:
    // The member under name, marked as read, tried first at hint (and hint set to where it
    // stood); none when it is missing.
    const InField *find(const char *name, std::size_t &hint)
    {
        std::vector<InField> &all = *fields;
        std::size_t found = hint;
        if (found >= all.size() || !keyIs(all[found], name)) {
            found = 0;
            while (found < all.size() && !keyIs(all[found], name))
                ++found;
            if (found == all.size())
                return nullptr;
            hint = found;
        }
        all[found].readAs = name;
        ++usedCount;
        return &all[found];
    }

    // Where the key of a column stood in the previous row, and the key in UTF-16.
    struct Hint
    {
        std::size_t place = 0;
        const char *name = nullptr;
        std::u16string key;
    };

    // The member of the next column: first tried where the previous row had it.
    const InField &column(const char *name)
    {
        const std::size_t ordinal = next++;
        if (ordinal >= hints.size())
            hints.resize(ordinal + 1);
        Hint &hint = hints[ordinal];
        if (hint.name != name) {
            hint.name = name;
            hint.key.assign(name, name + std::strlen(name));
        }
        std::vector<InField> &all = *fields;
        if (hint.place < all.size()) {
            InField &field = all[hint.place];
            if (field.keyLength == hint.key.size() &&
                std::memcmp(field.key, hint.key.data(), hint.key.size() * sizeof(char16_t)) == 0) {
                field.readAs = name;
                ++usedCount;
                return field;
            }
        }
        const InField *field = find(name, hint.place);
        if (field == nullptr)
            notPlain();
        return *field;
    }

    void read(const cereal::NameValuePair<QString &> &pair)
    {
        const std::size_t ordinal = next;
        const InField &field = column(pair.name);
        if (field.kind != InField::Kind::string || field.escaped) {
            pair.value = textOf(field);
            return;
        }
        // Identifiers repeat down a column: a text seen lately in it is shared, not made anew.
        if (ordinal >= recentTexts.size())
            recentTexts.resize(ordinal + 1);
        const char16_t last = field.valueLength > 0 ? field.value[field.valueLength - 1] : u'\0';
        QString &recent = recentTexts[ordinal][(field.valueLength * 31u + last) % recentPerColumn];
        if (recent.isNull() || static_cast<std::uint32_t>(recent.size()) != field.valueLength ||
            std::memcmp(recent.utf16(), field.value, field.valueLength * sizeof(char16_t)) != 0)
            recent = textOf(field);
        pair.value = recent;
    }
    void read(const cereal::NameValuePair<double &> &pair) { pair.value = numberOf(column(pair.name)); }
    void read(const cereal::NameValuePair<std::int32_t &> &pair)
    {
        pair.value = integerOf<std::int32_t>(column(pair.name));
    }
    void read(const cereal::NameValuePair<bool &> &pair)
    {
        const InField &field = column(pair.name);
        if (field.kind == InField::Kind::trueValue)
            pair.value = true;
        else if (field.kind == InField::Kind::falseValue)
            pair.value = false;
        else
            notPlain();
    }
    void read(const cereal::NameValuePair<ProcessType &> &pair) { pair.value = processTypeOf(column(pair.name)); }

    static constexpr std::size_t recentPerColumn = 8;

    std::vector<InField> *fields = nullptr;
    std::vector<Hint> hints;
    std::vector<std::array<QString, recentPerColumn>> recentTexts;
    std::size_t next = 0;
    std::size_t usedCount = 0;
};

template <Type T>
AnyTable readRows(const char16_t *begin, const char16_t *end)
{
    PlainScanner scanner(begin, end);
    scanner.expect(u'[');
    Table<T> rows;
    if (scanner.peek() == u']') {
        scanner.step();
    } else {
        std::vector<InField> members;
        RowSource source;
        // A missing version selects the newest keys.
        std::uint32_t version = std::numeric_limits<std::uint32_t>::max();
        for (;;) {
            scanner.readObject(members);
            source.start(members);
            if (rows.empty()) {
                if (const InField *stored = source.findVersion())
                    version = integerOf<std::uint32_t>(*stored);
            }
            serializeFields(source, rows.emplace_back(), version);
            source.checkUnread();
            const char16_t next = scanner.peek();
            scanner.step();
            if (next == u']')
                break;
            if (next != u',')
                notPlain();
            if (rows.size() == 1) {
                // Room for as many rows as the first one's length suggests (rows of one
                // table differ little in length).
                const auto total = static_cast<std::size_t>(end - begin);
                const auto first = static_cast<std::size_t>(scanner.position() - begin);
                rows.reserve(std::min(total / std::max<std::size_t>(first, 1), total / 16) + 1);
            }
        }
    }
    if (!scanner.atEnd())
        notPlain();
    return makeAnyTable<T>(std::move(rows));
}

template <std::size_t... I>
constexpr auto textWriters(std::index_sequence<I...>)
{
    using Writer = QString (*)(const AnyTable &);
    return std::array<Writer, typeCount>{
        [](const AnyTable &table) { return writeRows<static_cast<Type>(I)>(std::get<I>(table)); }...};
}

template <std::size_t... I>
constexpr auto textReaders(std::index_sequence<I...>)
{
    using Reader = AnyTable (*)(const char16_t *, const char16_t *);
    return std::array<Reader, typeCount>{readRows<static_cast<Type>(I)>...};
}

} // namespace

QString tableToJsonText(const AnyTable &table)
{
    static constexpr auto writers = textWriters(std::make_index_sequence<typeCount>{});
    return writers[table.index()](table);
}

namespace detail {

std::optional<AnyTable> tableFromPlainJsonText(Type type, const QString &text)
{
    static constexpr auto readers = textReaders(std::make_index_sequence<typeCount>{});
    if (!isValidType(type))
        return std::nullopt;
    const auto *begin = reinterpret_cast<const char16_t *>(text.utf16());
    try {
        return readers[static_cast<std::size_t>(type)](begin, begin + text.size());
    } catch (const NotPlain &) {
        return std::nullopt;
    }
}

} // namespace detail

} // namespace zorv::rowapi
