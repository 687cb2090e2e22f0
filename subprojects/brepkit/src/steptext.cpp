#include "steptext.hpp"

#include <cmath>
#include <cstdlib>
#include <locale.h>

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

std::string atLine(std::size_t line)
{
    return "STEP import: line " + std::to_string(line) + ": ";
}

} // namespace

std::optional<StepTextFault> checkStepText(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t line = 1;
    int depth = 0;
    // Skips to the closing character of a string or binary literal; false when there is none.
    const auto skipQuoted = [&](std::size_t &i, char quote) {
        std::size_t j = i + 1;
        for (;;) {
            j = text.find(quote, j);
            if (j == std::string_view::npos) {
                return false;
            }
            if (quote == '\'' && j + 1 < n && text[j + 1] == '\'') {
                j += 2;
                continue;
            }
            break;
        }
        for (std::size_t k = i; k < j; ++k) {
            line += text[k] == '\n' ? 1 : 0;
        }
        i = j + 1;
        return true;
    };
    for (std::size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? n : end + 2;
            for (std::size_t k = i; k < stop; ++k) {
                line += text[k] == '\n' ? 1 : 0;
            }
            i = stop;
        } else if (c == '\'' || c == '"') {
            const std::size_t start = line;
            if (!skipQuoted(i, c)) {
                return StepTextFault{StepTextFault::Kind::string, atLine(start) + "a string is not closed"};
            }
        } else if (c == '(') {
            if (++depth > maxStepNesting) {
                return StepTextFault{StepTextFault::Kind::nesting, atLine(line) + "parentheses nested deeper than " +
                                                                       std::to_string(maxStepNesting) + " levels"};
            }
            ++i;
        } else if (c == ')') {
            depth = depth > 0 ? depth - 1 : 0;
            ++i;
        } else if (c == '#') {
            ++i;
            while (i < n && isDigit(text[i])) {
                ++i;
            }
        } else if (isLetter(c)) {
            while (i < n && isNameCharacter(text[i])) {
                ++i;
            }
        } else if (isDigit(c) || ((c == '+' || c == '-') && i + 1 < n && (isDigit(text[i + 1]) || text[i + 1] == '.'))) {
            std::size_t j = i + 1;
            bool real = false;
            while (j < n) {
                const char d = text[j];
                if (isDigit(d)) {
                    ++j;
                } else if (d == '.') {
                    real = true;
                    ++j;
                } else if (d == 'E' || d == 'e') {
                    real = true;
                    ++j;
                    if (j < n && (text[j] == '+' || text[j] == '-')) {
                        ++j;
                    }
                } else {
                    break;
                }
            }
            if (real) {
                const std::string_view token = text.substr(i, j - i);
                const double value = realValue(token);
                if (!std::isfinite(value)) {
                    return StepTextFault{StepTextFault::Kind::number,
                                         atLine(line) + std::string(token) + " is no finite number"};
                }
                if (std::abs(value) >= kitInfinity) {
                    return StepTextFault{StepTextFault::Kind::number,
                                         atLine(line) + std::string(token) + " lies outside the kit's range (below 2e100)"};
                }
            }
            i = j;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

} // namespace brepkit::Internal
