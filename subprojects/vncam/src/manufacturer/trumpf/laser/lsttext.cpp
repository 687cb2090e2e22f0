#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <utility>

namespace vncam::manufacturer::trumpf {

namespace {

// The magnitude's integral part and its fraction in thousandths, rounded half up.
std::pair<double, double> roundedParts(double value)
{
    double integral = 0;
    const double fraction = std::modf(std::fabs(value), &integral);
    double thousandths = std::floor(fraction * 1000.0 + 0.5);
    if (thousandths >= 1000.0) {
        integral += 1.0;
        thousandths -= 1000.0;
    }
    return {integral, thousandths};
}

} // namespace

double writtenValue(double value)
{
    if (std::isnan(value) || std::isinf(value)) {
        return value;
    }
    const auto [integral, thousandths] = roundedParts(value);
    return std::copysign(integral + thousandths / 1000.0, value);
}

void DoublePolicy::operator()(std::string &out, double value) const
{
    if (std::isnan(value) || std::isinf(value)) {
        if (std::signbit(value)) {
            out += '-';
        }
        out += std::isnan(value) ? "nan" : "inf";
        return;
    }
    const auto [integral, thousandths] = roundedParts(value);
    if (std::signbit(value) && (integral != 0.0 || thousandths != 0.0)) {
        out += '-';
    }
    // Every digit of the integral part: up to 309 for the largest double.
    char buffer[320];
    const auto written = integral < 1e19
        ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(integral))
        : std::to_chars(buffer, buffer + sizeof buffer, integral, std::chars_format::fixed, 0);
    out.append(buffer, written.ptr);
    out += '.';
    const auto d = static_cast<unsigned>(thousandths);
    if (d == 0) {
        out += '0';
        return;
    }
    const char digits[3] = {static_cast<char>('0' + d / 100), static_cast<char>('0' + d / 10 % 10),
                            static_cast<char>('0' + d % 10)};
    std::size_t kept = 3;
    while (digits[kept - 1] == '0') {
        --kept;
    }
    out.append(digits, kept);
}

void appendInteger(std::string &out, long long value)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

namespace {

constexpr std::string_view lineEnd = "\r\n";

// The one check of every text that goes into the file: a control character would end a
// line or add one (a program's own line feeds excepted, they become line ends), and the
// quote that encloses the text would end it early.
struct TextRule
{
    char quote = '\0';
    bool lineFeeds = false;
};
constexpr TextRule plainText{};
constexpr TextRule quotedText{'\'', false};
constexpr TextRule listText{'"', false};
constexpr TextRule programText{'\0', true};

bool isWritable(std::string_view text, TextRule rule)
{
    return std::none_of(text.begin(), text.end(), [rule](char c) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            return !(rule.lineFeeds && c == '\n');
        }
        return rule.quote != '\0' && c == rule.quote;
    });
}

bool isWritable(const ProgramByteCode &byteCode)
{
    for (const ByteCodeLine &line : byteCode) {
        for (const ByteCodeWord &word : line) {
            if (const auto *text = std::get_if<std::string>(&word.second); text && !isWritable(*text, plainText)) {
                return false;
            }
            if (const auto *list = std::get_if<ByteCodeList>(&word.second)) {
                for (const ByteCodeListValue &element : *list) {
                    const auto *text = std::get_if<std::string>(&element);
                    if (text && !isWritable(*text, listText)) {
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

void appendPadding(std::string &out, std::size_t used, std::size_t width)
{
    if (used < width) {
        out.append(width - used, ' ');
    }
}

// Writes one job; every step appends to `out` and says whether the text may go on.
class LstBuilder
{
public:
    LstBuilder(const LstTextWriter &writer, std::string &out)
        : writer(writer)
        , out(out)
    {
    }

    bool writeBlock(const std::string &name, const std::vector<program::Table> &tables)
    {
        block = &name;
        if (!tables.empty() && !writable(name, plainText)) {
            return false;
        }
        for (const program::Table &table : tables) {
            out += "C\r\nBEGIN_";
            out += name;
            out += "\r\nC\r\nZA,MM,";
            appendInteger(out, static_cast<long long>(table.identifiers.size()));
            out += lineEnd;
            for (const auto &entry : table.identifiers) {
                if (!writeIdentifier(entry.second)) {
                    return false;
                }
            }
            out += "C\r\nZA,DA,";
            appendInteger(out, static_cast<long long>(table.data.size()));
            out += lineEnd;
            for (const program::BlockDatum &row : table.data) {
                if (!writeDataLine(row.values) || !writeProgram(row)) {
                    return false;
                }
            }
            out += "ENDE_";
            out += name;
            out += lineEnd;
        }
        return true;
    }

private:
    bool refuse()
    {
        if (writer.errors != nullptr) {
            *writer.errors << "Error: text with a quote or a control character in block " << *block << ".\n";
        }
        return false;
    }

    // Every text is checked before its field is written, so a refused text leaves the
    // output cut in front of it.
    bool writable(std::string_view text, TextRule rule)
    {
        return isWritable(text, rule) || refuse();
    }

    // "MM,AT,1,", the number right-aligned in 4 columns, ",1,1,,", the quoted name
    // left-aligned in 50 columns, ",,'", the unit, "',", the type letter.
    bool writeIdentifier(const program::Identifier &identifier)
    {
        out += "MM,AT,1,";
        char digits[12];
        char *end = std::to_chars(digits, digits + sizeof digits, identifier.number).ptr;
        appendPadding(out, static_cast<std::size_t>(end - digits), 4);
        out.append(digits, static_cast<std::size_t>(end - digits));
        out += ",1,1,,";
        if (!writable(identifier.name, quotedText)) {
            return false;
        }
        out += '\'';
        out += identifier.name;
        out += '\'';
        appendPadding(out, identifier.name.size() + 2, 50);
        out += ",,";
        if (!writable(identifier.unit, quotedText)) {
            return false;
        }
        out += '\'';
        out += identifier.unit;
        out += "',";
        if (!writable(std::string_view(&identifier.type, 1), plainText)) {
            return false;
        }
        out += identifier.type;
        out += lineEnd;
        return true;
    }

    // "DA," and the values in identifier order; a continuation line ("*  ") follows every
    // tenth separator. A row without values cannot be written.
    bool writeDataLine(const program::Values &values)
    {
        out += "DA,";
        if (values.empty()) {
            return false;
        }
        std::size_t separators = 0;
        bool first = true;
        for (const auto &[number, value] : values) {
            if (!first) {
                out += ',';
                if (++separators % 10 == 0) {
                    out += "\r\n*  ";
                }
            }
            first = false;
            if (const auto *text = std::get_if<std::string>(&value)) {
                if (!writable(*text, quotedText)) {
                    return false;
                }
                out += '\'';
                out += *text;
                out += '\'';
            } else if (const int *i = std::get_if<int>(&value)) {
                appendInteger(out, *i);
            } else {
                doublePolicy(out, std::get<double>(value));
            }
        }
        out += lineEnd;
        return true;
    }

    // The NC text of a row: generated from its byte code, else its stored text with every
    // line feed made a line end, and a last line end where the text has none, so that
    // "STOP_TEXT" stays a line of its own.
    bool writeProgram(const program::BlockDatum &row)
    {
        if (writer.generateNcText && !row.byteCode.empty()) {
            if (!isWritable(row.byteCode)) {
                return refuse();
            }
            if (writer.ncTextGenerator == nullptr || !writer.ncTextGenerator(row.byteCode, out)) {
                if (writer.errors != nullptr) {
                    *writer.errors << "Error: cannot generate text code from byte code.\n";
                }
                return false;
            }
            return true;
        }
        if (row.text.empty()) {
            return true;
        }
        if (!writable(row.text, programText)) {
            return false;
        }
        out += "START_TEXT\r\n";
        for (const char c : row.text) {
            if (c == '\n') {
                out += '\r';
            }
            out += c;
        }
        if (row.text.back() != '\n') {
            out += lineEnd;
        }
        out += "STOP_TEXT\r\n";
        return true;
    }

    const LstTextWriter &writer;
    std::string &out;
    const std::string *block = nullptr;
};

} // namespace

namespace {

// Room for the text of a job of plain rows, so that a large text is not copied as it grows.
std::size_t estimatedSize(const Program &program)
{
    std::size_t size = 32;
    for (const auto &[name, tables] : program.blocks) {
        for (const program::Table &table : tables) {
            size += 48 + 2 * name.size() + 80 * table.identifiers.size();
            for (const program::BlockDatum &row : table.data) {
                size += 8 + 10 * row.values.size();
            }
        }
    }
    return size;
}

} // namespace

bool LstTextWriter::writeNcText()
{
    text = std::make_shared<std::string>();
    std::string &out = *text;
    if (program) {
        out.reserve(estimatedSize(*program));
    }
    out += "BD\r\n";
    out += program && !program->metric ? "SET_INCH\r\n" : "SET_METRIC\r\n";
    if (program) {
        LstBuilder builder(*this, out);
        for (const auto &[name, tables] : program->blocks) {
            if (!builder.writeBlock(name, tables)) {
                return false;
            }
        }
    }
    out += "ED\r\n";
    return true;
}

} // namespace vncam::manufacturer::trumpf
