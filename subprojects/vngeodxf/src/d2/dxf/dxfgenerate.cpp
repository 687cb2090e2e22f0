// DXF text of an export document. The frame (section heads and ends, table heads and
// entry markers, the empty BLOCKS section, EOF) is fixed; everything else is written group
// by group from the document, each group as a code line and a value line ended by CR LF.
// Numbers are appended directly with std::to_chars, which ignores the process locale.

#include "vngeodxf/d2/dxf/dxfexport.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace vngeo::d2::dxf {

namespace {

void appendInteger(std::string &out, std::uint64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendInteger(std::string &out, std::int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Real numbers of the DXF text: fixed notation, never an exponent; the fraction rounded
// half up on the magnitude to eight places (more where a caller asks for them), trailing
// zeros dropped but one digit kept ("7.0"); "." whatever the locale; "-" only when the
// rounded value is not zero; nan, -nan, inf and -inf for the values that are no numbers.
struct DoublePolicy
{
    static constexpr int decimals = 8;
    // Beyond 15 places the scaled fraction no longer holds whole numbers exactly.
    static constexpr int maxDecimals = 15;

    static void write(std::string &out, double value, int places = decimals)
    {
        const bool negative = std::signbit(value);
        if (std::isnan(value)) {
            out.append(negative ? "-nan" : "nan");
            return;
        }
        if (std::isinf(value)) {
            out.append(negative ? "-inf" : "inf");
            return;
        }
        const double scale = powerOfTen(places);
        double whole = 0;
        const double fraction = std::modf(std::abs(value), &whole);
        // The product is rounded to a double before the half is added.
        volatile double scaled = fraction * scale;
        double rounded = std::floor(scaled + 0.5);
        if (rounded >= scale) {
            whole += 1;
            rounded -= scale;
        }
        if (negative && (whole != 0 || rounded != 0)) {
            out.push_back('-');
        }
        appendWhole(out, whole);
        out.push_back('.');
        appendFraction(out, static_cast<std::uint64_t>(rounded), places);
    }

private:
    static double powerOfTen(int places)
    {
        double p = 1;
        for (int i = 0; i < places; ++i) {
            p *= 10;
        }
        return p;
    }

    // Every digit of the integer part, also beyond 2^64 (1e20 has 21 digits).
    static void appendWhole(std::string &out, double whole)
    {
        if (whole < 18446744073709551616.0) { // 2^64
            appendInteger(out, static_cast<std::uint64_t>(whole));
            return;
        }
        char buffer[400]; // the largest double has 309 digits
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
        out.append(buffer, result.ptr);
    }

    static void appendFraction(std::string &out, std::uint64_t digits, int places)
    {
        if (digits == 0) {
            out.push_back('0');
            return;
        }
        char buffer[maxDecimals];
        for (int i = places - 1; i >= 0; --i) {
            buffer[i] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        int length = places;
        while (buffer[length - 1] == '0') {
            --length;
        }
        out.append(buffer, static_cast<std::size_t>(length));
    }
};

// An ARC places its ends by its start and end angle (degrees), so an angle rounded to d
// places moves an end by up to radius * pi / 180 * 0.5e-d. Arcs of large radius get the
// places that keep this below a tenth of a micrometre, within what a double holds.
constexpr double arcEndDeviation = 1e-7;

int arcAngleDecimals(double radius)
{
    const double move = std::abs(radius) * 0.5 * 0.017453292519943295 / arcEndDeviation; // in units of 10^-d
    if (!(move > 1e8)) { // NaN, small or moderate radii: the common eight places
        return DoublePolicy::decimals;
    }
    return std::min(DoublePolicy::maxDecimals, static_cast<int>(std::ceil(std::log10(move))));
}

bool isArcEntity(const GroupList &entity)
{
    if (entity.empty() || entity.front().first != 0) {
        return false;
    }
    const auto *kind = std::get_if<std::string>(&entity.front().second);
    return kind != nullptr && *kind == "ARC";
}

// The places of the angle groups (50, 51) of an entity: those its radius (40) needs for an
// ARC, the common eight otherwise.
int angleDecimals(const GroupList &entity)
{
    if (!isArcEntity(entity)) {
        return DoublePolicy::decimals;
    }
    for (const auto &[code, value] : entity) {
        if (const auto *radius = std::get_if<double>(&value); code == 40 && radius != nullptr) {
            return arcAngleDecimals(*radius);
        }
    }
    return DoublePolicy::decimals;
}

// String values are written as the bytes they hold; only CR and LF, which would end the
// value line and split the group, become blanks.
void appendString(std::string &out, std::string_view value)
{
    std::size_t start = 0;
    for (std::size_t at = value.find_first_of("\r\n"); at != std::string_view::npos;
         at = value.find_first_of("\r\n", start)) {
        out.append(value.substr(start, at - start));
        out.push_back(' ');
        start = at + 1;
    }
    out.append(value.substr(start));
}

class Generator
{
public:
    explicit Generator(std::string &out)
        : out(out)
    {
    }

    void document(const Document &d)
    {
        headerSection(d.header);
        tablesSection(d.tables);
        entitiesSection(d.entities);
        out.append("0\r\nEOF\r\n");
    }

private:
    void groupValue(const GroupValue &value, int places)
    {
        if (const auto *i = std::get_if<std::int32_t>(&value)) {
            appendInteger(out, *i);
        } else if (const auto *r = std::get_if<double>(&value)) {
            DoublePolicy::write(out, *r, places);
        } else {
            appendString(out, std::get<std::string>(value));
        }
    }

    // Angles (50, 51) with `anglePlaces`, every other real with the common eight places.
    void groupList(const GroupList &groups, int anglePlaces = DoublePolicy::decimals)
    {
        for (const auto &[code, value] : groups) {
            appendInteger(out, code);
            out.append("\r\n");
            groupValue(value, code == 50 || code == 51 ? anglePlaces : DoublePolicy::decimals);
            out.append("\r\n");
        }
    }

    void headerSection(const vnstd::vector<HeaderVariable> &header)
    {
        out.append("0\r\nSECTION\r\n2\r\nHEADER\r\n");
        for (const auto &[name, value] : header) {
            out.append("9\r\n");
            appendString(out, name);
            out.append("\r\n");
            groupList(value);
        }
        out.append("0\r\nENDSEC\r\n");
    }

    void tablesSection(const Tables &tables)
    {
        out.append("0\r\nSECTION\r\n2\r\nTABLES\r\n");
        for (const auto &[name, entries] : tables) {
            // Every TableName has its text, BLOCK_RECORD included; other values throw.
            const std::string_view text = vnenum::toString(name);
            out.append("0\r\nTABLE\r\n2\r\n");
            out.append(text);
            out.append("\r\n70\r\n");
            appendInteger(out, static_cast<std::uint64_t>(entries.size()));
            out.append("\r\n");
            for (const GroupList &entry : entries) {
                out.append("0\r\n");
                out.append(text);
                out.append("\r\n");
                groupList(entry);
            }
            out.append("0\r\nENDTAB\r\n");
        }
        out.append("0\r\nENDSEC\r\n");
    }

    void entitiesSection(const vnstd::vector<GroupList> &entities)
    {
        out.append("0\r\nSECTION\r\n2\r\nBLOCKS\r\n0\r\nENDSEC\r\n");
        out.append("0\r\nSECTION\r\n2\r\nENTITIES\r\n");
        for (const GroupList &entity : entities) {
            groupList(entity, angleDecimals(entity));
        }
        out.append("0\r\nENDSEC\r\n");
    }

    std::string &out;
};

} // namespace

std::string generate(const Document &document)
{
    std::string out;
    Generator(out).document(document);
    return out;
}

} // namespace vngeo::d2::dxf
