#include "steptext.hpp"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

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
        countLines(at, j);
        at = j + 1;
    }

    // An integer or a real; a real must be finite and within the kit's range.
    void number()
    {
        const std::size_t start = at;
        ++at;
        bool real = false;
        while (at < text.size()) {
            const char d = text[at];
            if (isDigit(d)) {
                ++at;
            } else if (d == '.') {
                real = true;
                ++at;
            } else if (d == 'E' || d == 'e') {
                real = true;
                ++at;
                if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
                    ++at;
                }
            } else {
                break;
            }
        }
        token = Token::number;
        if (!real) {
            return;
        }
        const std::string_view literal = text.substr(start, at - start);
        const double value = realValue(literal);
        if (!std::isfinite(value)) {
            fail(StepTextFault::Kind::number, std::string(literal) + " is no finite number");
        }
        if (std::abs(value) >= kitInfinity) {
            fail(StepTextFault::Kind::number, std::string(literal) + " lies outside the kit's range (below 2e100)");
        }
    }

    std::string_view text;
    std::size_t at = 0;
};

// The exchange structure: "ISO-10303-21;", sections of records ("HEADER;" … "ENDSEC;",
// "DATA;" … "ENDSEC;", and the others by the same pattern), then "END-ISO-10303-21;". An
// entity instance is "#n = record;" or "#n = (record record …);", a record a keyword with
// its parameter list, and a parameter a value, a typed value or a list. Nothing after the
// end is looked at.
class Parser
{
public:
    explicit Parser(std::string_view text) : lex(text) {}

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
        lex.next();
        list();
    }

    // "(" [parameter {"," parameter}] ")"
    void list()
    {
        if (lex.token != Token::open) {
            syntax("'('");
        }
        nest();
        lex.next();
        if (lex.token != Token::close) {
            parameter();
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
};

} // namespace

std::optional<StepTextFault> checkStepText(std::string_view text)
{
    try {
        Parser(text).file();
    } catch (const Fault &fault) {
        return fault.fault;
    }
    return std::nullopt;
}

} // namespace brepkit::Internal
