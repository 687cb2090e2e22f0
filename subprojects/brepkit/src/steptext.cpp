#include "steptext.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <utility>
#include <vector>

namespace brepkit::Internal {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameCharacter(char c)
{
    return isLetter(c) || isDigit(c) || c == '-';
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isUtf8(std::string_view bytes)
{
    std::size_t k = 0;
    while (k < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        if (b < 0x80) {
            ++k;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
            least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
            least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (k + length > bytes.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto c = static_cast<unsigned char>(bytes[k + i]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (c & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        k += length;
    }
    return true;
}

// The value of a real literal, read in the "C" locale whatever the process's locale is
// (the application object sets the user's). Overflow gives an infinity.
double realValue(std::string_view token)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(token);
    return strtod_l(copy.c_str(), nullptr, c);
}

enum class Token { end, keyword, entity, number, string, binary, enumeration, open, close, comma, semicolon, equals,
                   omitted, derived, other };

struct Fault
{
    StepTextFault fault;
};

// The tokens of the text in order, comments passed over, with their line.
class Lexer
{
public:
    explicit Lexer(std::string_view text) : text(text) { next(); }

    Token token = Token::end;
    std::string_view word;
    std::size_t line = 1;
    RawStringBytes rawStringBytes = RawStringBytes::utf8;

    void next()
    {
        skipSpaceAndComments();
        word = {};
        if (at >= text.size()) {
            token = Token::end;
            return;
        }
        const std::size_t start = at;
        const char c = text[at];
        if (c == '\'' || c == '"') {
            token = c == '\'' ? Token::string : Token::binary;
            quoted(c);
        } else if (c == '#') {
            ++at;
            const std::size_t digits = at;
            while (at < text.size() && isDigit(text[at])) {
                ++at;
            }
            token = at > digits ? Token::entity : Token::other;
        } else if (isLetter(c) || c == '!') {
            ++at;
            while (at < text.size() && isNameCharacter(text[at])) {
                ++at;
            }
            token = Token::keyword;
        } else if (isDigit(c) || ((c == '+' || c == '-') && at + 1 < text.size() &&
                                   (isDigit(text[at + 1]) || text[at + 1] == '.'))) {
            number();
        } else if (c == '.' && at + 1 < text.size() && isLetter(text[at + 1])) {
            ++at;
            while (at < text.size() && (isLetter(text[at]) || isDigit(text[at]))) {
                ++at;
            }
            if (at < text.size() && text[at] == '.') {
                ++at;
                token = Token::enumeration;
            } else {
                token = Token::other;
            }
        } else {
            ++at;
            switch (c) {
            case '(': token = Token::open; break;
            case ')': token = Token::close; break;
            case ',': token = Token::comma; break;
            case ';': token = Token::semicolon; break;
            case '=': token = Token::equals; break;
            case '$': token = Token::omitted; break;
            case '*': token = Token::derived; break;
            default: token = Token::other; break;
            }
        }
        word = text.substr(start, at - start);
    }

    // Where the current token begins in the text (its size at the end).
    [[nodiscard]] std::size_t offset() const
    {
        return token == Token::end ? text.size() : static_cast<std::size_t>(word.data() - text.data());
    }

    [[noreturn]] void fail(StepTextFault::Kind kind, const std::string &what) const
    {
        throw Fault{{kind, "STEP import: line " + std::to_string(line) + ": " + what}};
    }

private:
    void skipSpaceAndComments()
    {
        while (at < text.size()) {
            const char c = text[at];
            if (c == '\n') {
                ++line;
                ++at;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++at;
            } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
                const std::size_t end = text.find("*/", at + 2);
                const std::size_t stop = end == std::string_view::npos ? text.size() : end + 2;
                countLines(at, stop);
                at = stop;
            } else {
                return;
            }
        }
    }

    void countLines(std::size_t from, std::size_t to)
    {
        for (std::size_t k = from; k < to; ++k) {
            line += text[k] == '\n' ? 1 : 0;
        }
    }

    // A string ('' stands for one quote) or a binary literal; it must close.
    void quoted(char quote)
    {
        std::size_t j = at + 1;
        for (;;) {
            j = text.find(quote, j);
            if (j == std::string_view::npos) {
                fail(StepTextFault::Kind::string, "a string is not closed");
            }
            if (quote == '\'' && j + 1 < text.size() && text[j + 1] == '\'') {
                j += 2;
                continue;
            }
            break;
        }
        if (quote == '\'') {
            noteRawBytes(text.substr(at + 1, j - at - 1));
        }
        countLines(at, j);
        at = j + 1;
    }

    // A string's bytes above 0x7F: whether they all read as UTF-8.
    void noteRawBytes(std::string_view content)
    {
        const auto high = std::find_if(content.begin(), content.end(),
                                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (high != content.end() && !isUtf8(content.substr(static_cast<std::size_t>(high - content.begin())))) {
            rawStringBytes = RawStringBytes::latin1;
        }
    }

    // An integer or a real as the standard writes them; a real must be finite and within
    // the kit's range. The token runs over every character that may stand in a number or
    // a name, so that "1..2", "1.E+" or "0x10" are refused whole.
    void number()
    {
        const std::size_t start = at;
        ++at;
        while (at < text.size() && (isNameCharacter(text[at]) || text[at] == '.' || text[at] == '+')) {
            ++at;
        }
        token = Token::number;
        const std::string_view literal = text.substr(start, at - start);
        const auto form = numberForm(literal);
        if (!form) {
            fail(StepTextFault::Kind::syntax,
                 "syntax error: \"" + std::string(literal.substr(0, 40)) + "\" is no number of ISO 10303-21");
        }
        if (*form == NumberForm::integer) {
            return;
        }
        const double value = realValue(literal);
        if (!std::isfinite(value)) {
            fail(StepTextFault::Kind::number, std::string(literal) + " is no finite number");
        }
        if (std::abs(value) >= kitInfinity) {
            fail(StepTextFault::Kind::number, std::string(literal) + " lies outside the kit's range (below 2e100)");
        }
        // A real other than 0 that reads as a subnormal number or as 0 (1.E-400): fewer
        // digits than a double holds, hundreds of places below any tolerance. Such a value
        // is what is left of a damaged one; the geometry takes it as 0 and builds a part
        // of other measures from it.
        const std::string_view mantissa = literal.substr(0, literal.find('E'));
        if (std::abs(value) < kitSmallest && mantissa.find_first_of("123456789") != std::string_view::npos) {
            fail(StepTextFault::Kind::number,
                 std::string(literal) + " lies outside the kit's range (a value other than 0 is at least 2.2e-308 in size)");
        }
    }

    enum class NumberForm { integer, real };

    // INTEGER = [sign] digit {digit}; REAL = [sign] digit {digit} "." {digit}
    // ["E" [sign] digit {digit}]. Nothing when the literal is neither.
    static std::optional<NumberForm> numberForm(std::string_view literal)
    {
        std::size_t k = 0;
        const auto sign = [&] {
            if (k < literal.size() && (literal[k] == '+' || literal[k] == '-')) {
                ++k;
            }
        };
        const auto digits = [&] {
            const std::size_t first = k;
            while (k < literal.size() && isDigit(literal[k])) {
                ++k;
            }
            return k - first;
        };
        sign();
        if (digits() == 0) {
            return std::nullopt;
        }
        if (k == literal.size()) {
            return NumberForm::integer;
        }
        if (literal[k] != '.') {
            return std::nullopt;
        }
        ++k;
        digits();
        if (k < literal.size() && literal[k] == 'E') {
            ++k;
            sign();
            if (digits() == 0) {
                return std::nullopt;
            }
        }
        return k == literal.size() ? std::optional(NumberForm::real) : std::nullopt;
    }

    std::string_view text;
    std::size_t at = 0;
};

// The records whose first parameter, the name, the translator's readers take only as a
// string (see UnsetName).
constexpr std::string_view nameOnlyAsString[] = {"ITEM_DEFINED_TRANSFORMATION", "REPRESENTATION_RELATIONSHIP",
                                                 "SHAPE_REPRESENTATION_RELATIONSHIP", "PRODUCT_DEFINITION_SHAPE"};

// The entry of nameOnlyAsString for the keyword, or nothing.
std::string_view nameOnlyAsStringKind(std::string_view keyword)
{
    for (const std::string_view kind : nameOnlyAsString) {
        if (kind == keyword) {
            return kind;
        }
    }
    return {};
}

// The exchange structure: "ISO-10303-21;", sections of records ("HEADER;" … "ENDSEC;",
// "DATA;" … "ENDSEC;", and the others by the same pattern), then "END-ISO-10303-21;". An
// entity instance is "#n = record;" or "#n = (record record …);", a record a keyword with
// its parameter list, and a parameter a value, a typed value or a list. Nothing after the
// end is looked at.
class Parser
{
public:
    explicit Parser(std::string_view text) : lex(text) {}

    [[nodiscard]] RawStringBytes rawStringBytes() const { return lex.rawStringBytes; }
    [[nodiscard]] std::vector<UnsetName> takeUnsetNames() { return std::move(unsetNames); }

    void file()
    {
        if (lex.token != Token::keyword || lex.word != "ISO-10303-21") {
            lex.fail(StepTextFault::Kind::notStep, "the text does not begin with ISO-10303-21");
        }
        lex.next();
        expect(Token::semicolon, "';'");
        for (;;) {
            if (lex.token == Token::end) {
                return; // an exchange structure cut before its end: the reader reports it
            }
            if (lex.token != Token::keyword) {
                syntax("a section");
            }
            const std::string_view name = lex.word;
            lex.next();
            if (name == "END-ISO-10303-21") {
                expect(Token::semicolon, "';'");
                return;
            }
            section(name == "DATA");
        }
    }

private:
    void section(bool data)
    {
        inData = data;
        if (lex.token == Token::open) {
            list();
        }
        expect(Token::semicolon, "';'");
        for (;;) {
            if (lex.token == Token::keyword && lex.word == "ENDSEC") {
                lex.next();
                expect(Token::semicolon, "';'");
                return;
            }
            if (data || lex.token == Token::entity) {
                instance();
            } else {
                record();
                expect(Token::semicolon, "';'");
            }
        }
    }

    void instance()
    {
        expect(Token::entity, "an entity instance");
        expect(Token::equals, "'='");
        if (lex.token == Token::open) {
            nest();
            lex.next();
            record();
            while (lex.token != Token::close) {
                record();
            }
            unnest();
            lex.next();
        } else {
            record();
        }
        expect(Token::semicolon, "';'");
    }

    void record()
    {
        if (lex.token != Token::keyword) {
            syntax("a keyword");
        }
        const std::string_view nameKind = inData ? nameOnlyAsStringKind(lex.word) : std::string_view();
        lex.next();
        list(nameKind);
    }

    // "(" [parameter {"," parameter}] ")". With the kind of a record whose name is taken
    // only as a string, an unset first parameter is noted.
    void list(std::string_view nameKind = {})
    {
        if (lex.token != Token::open) {
            syntax("'('");
        }
        nest();
        lex.next();
        if (lex.token != Token::close) {
            if (!nameKind.empty() && lex.token == Token::omitted) {
                const std::size_t at = lex.offset();
                lex.next();
                unsetNames.push_back({at, lex.offset(), nameKind});
            } else {
                parameter();
            }
            while (lex.token == Token::comma) {
                lex.next();
                parameter();
            }
        }
        expect(Token::close, "')' or ','");
        unnest();
    }

    void parameter()
    {
        switch (lex.token) {
        case Token::omitted:
        case Token::derived:
        case Token::number:
        case Token::string:
        case Token::binary:
        case Token::enumeration:
        case Token::entity:
            lex.next();
            return;
        case Token::open:
            list();
            return;
        case Token::keyword:
            // A typed value: KEYWORD(value).
            lex.next();
            if (lex.token != Token::open) {
                syntax("'(' after a type name");
            }
            nest();
            lex.next();
            parameter();
            expect(Token::close, "')'");
            unnest();
            return;
        default:
            syntax("a parameter");
        }
    }

    void nest()
    {
        if (++depth > maxStepNesting) {
            lex.fail(StepTextFault::Kind::nesting,
                     "parentheses nested deeper than " + std::to_string(maxStepNesting) + " levels");
        }
    }
    void unnest() { --depth; }

    void expect(Token token, const char *what)
    {
        if (lex.token != token) {
            syntax(what);
        }
        lex.next();
    }

    [[noreturn]] void syntax(const char *expected) const
    {
        const std::string found = lex.token == Token::end ? std::string("the end of the text")
                                                          : "\"" + std::string(lex.word.substr(0, 40)) + "\"";
        lex.fail(StepTextFault::Kind::syntax, "syntax error: expected " + std::string(expected) + ", found " + found);
    }

    Lexer lex;
    int depth = 0;
    bool inData = false;
    std::vector<UnsetName> unsetNames;
};

} // namespace

StepTextCheck checkStepText(std::string_view text)
{
    StepTextCheck check;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); })) {
        check.fault = StepTextFault{StepTextFault::Kind::notStep, "STEP import: the file is empty"};
        return check;
    }
    try {
        Parser parser(text);
        parser.file();
        check.rawStringBytes = parser.rawStringBytes();
        check.unsetNames = parser.takeUnsetNames();
    } catch (const Fault &fault) {
        check.fault = fault.fault;
    }
    return check;
}

std::string withEmptyNames(std::string_view text, const std::vector<UnsetName> &unsetNames)
{
    std::string mended;
    mended.reserve(text.size() + unsetNames.size());
    std::size_t from = 0;
    for (const UnsetName &name : unsetNames) {
        mended.append(text.substr(from, name.offset - from));
        mended.append("''");
        const std::string_view between = text.substr(name.offset + 1, name.next - name.offset - 1);
        mended.append(static_cast<std::size_t>(std::count(between.begin(), between.end(), '\n')), '\n');
        from = name.next;
    }
    mended.append(text.substr(from));
    return mended;
}

std::string unsetNamesWarning(const std::vector<UnsetName> &unsetNames)
{
    if (unsetNames.empty()) {
        return {};
    }
    std::vector<std::pair<std::string_view, std::size_t>> kinds;
    for (const UnsetName &name : unsetNames) {
        const auto known = std::find_if(kinds.begin(), kinds.end(), [&](const auto &k) { return k.first == name.kind; });
        if (known != kinds.end()) {
            ++known->second;
        } else {
            kinds.emplace_back(name.kind, 1);
        }
    }
    std::string listed;
    for (const auto &[kind, count] : kinds) {
        listed += (listed.empty() ? "" : ", ") + std::to_string(count) + " " + std::string(kind);
    }
    const std::size_t count = unsetNames.size();
    return "STEP import: " + std::to_string(count) + (count == 1 ? " entity leaves its" : " entities leave their") +
           " name unset ($), read as empty: " + listed;
}

} // namespace brepkit::Internal
