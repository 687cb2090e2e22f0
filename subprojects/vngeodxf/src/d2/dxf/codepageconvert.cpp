/*
 * Converts text in a numbered code page to UTF-8 by table lookup, dropping bytes and pairs without
 * a mapping. The stored hex tables are expanded once, on the first conversion, into a map of pages
 * that later calls only read. A conversion then walks the bytes: a mapped single byte gives one
 * character, while a lead byte takes the next byte with it and the two select a cell. A code page
 * without a table ends in an exception, even for an empty text.
 */
#include "d2/dxf/codepageconvert.hpp"

#include "d2/dxf/codepagetables.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace codepage_convert {

namespace {

using namespace Internal;

// A page expanded for lookup: the code unit of every single byte (0 for none, but byte
// 00 is U+0000) and, for double-byte pages, the row of every lead byte (-1 for none).
struct Page
{
    std::array<char16_t, 256> single{};
    // Tells byte 00 from a byte without a character, since both hold 0 in single.
    std::array<bool, 256> singleMapped{};
    std::array<int, 256> leadRow{};
    // Rows in the order of leadRow's numbers, each trailLast - trailFirst + 1 units long; 0 where
    // a pair has no character.
    std::vector<char16_t> cells;
};

// Takes 0-9 and upper-case A-F only: a lower-case 'a' would give 42, not 10.
int hexDigit(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

char16_t unitAt(const char *hex, std::size_t index)
{
    const char *p = hex + 4 * index;
    return static_cast<char16_t>((hexDigit(p[0]) << 12) | (hexDigit(p[1]) << 8) | (hexDigit(p[2]) << 4)
                                 | hexDigit(p[3]));
}

// Needs 128 units of four digits in high, for the bytes 80 to FF. The unit 0000 leaves a byte
// unmapped, so that it can still become a lead byte.
Page basePage(const char *high)
{
    Page page;
    page.leadRow.fill(-1);
    for (int b = 0; b < 0x80; ++b) {
        page.single[b] = static_cast<char16_t>(b);
        page.singleMapped[b] = true;
    }
    for (int b = 0x80; b < 0x100; ++b) {
        page.single[b] = unitAt(high, static_cast<std::size_t>(b - 0x80));
        page.singleMapped[b] = page.single[b] != 0;
    }
    return page;
}

std::map<int, Page> expandPages()
{
    std::map<int, Page> pages;
    for (const SingleBytePage &stored : singleBytePages) {
        pages.emplace(stored.number, basePage(stored.high));
    }
    constexpr std::size_t rowLength = trailLast - trailFirst + 1;
    for (const DoubleBytePage &stored : doubleBytePages) {
        Page page = basePage(stored.high);
        int row = 0;
        // Two digits name one lead byte: "8182" gives 81 row 0 and 82 row 1. Afterwards row is the
        // number of leads, which sizes the cells.
        for (const char *lead = stored.leads; lead[0] != '\0'; lead += 2, ++row) {
            page.leadRow[static_cast<std::size_t>((hexDigit(lead[0]) << 4) | hexDigit(lead[1]))] = row;
        }
        page.cells.resize(static_cast<std::size_t>(row) * rowLength);
        for (std::size_t i = 0; i < page.cells.size(); ++i) {
            page.cells[i] = unitAt(stored.cells, i);
        }
        pages.emplace(stored.number, std::move(page));
    }
    return pages;
}

const Page &pageOf(int codePage)
{
    // Threads converting pieces of a drawing may arrive here together; the language runs this
    // initialisation once and lets the others wait. The map is never changed afterwards, so the
    // returned references stay valid.
    static const std::map<int, Page> pages = expandPages();
    const auto found = pages.find(codePage);
    if (found == pages.end()) {
        throw UnsupportedCodePage();
    }
    return found->second;
}

// Three bytes are enough for a 16-bit unit: 20AC becomes E2 82 AC.
void appendUtf8(std::string &out, char16_t unit)
{
    const auto u = static_cast<std::uint32_t>(unit);
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

} // namespace

std::string toUtf8(int codePage, std::string_view text)
{
    const Page &page = pageOf(codePage);
    constexpr std::size_t rowLength = trailLast - trailFirst + 1;
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (page.singleMapped[byte]) {
            appendUtf8(out, page.single[byte]);
            ++i;
            continue;
        }
        const int row = page.leadRow[byte];
        if (row < 0) {
            ++i; // neither a character nor the start of one
            continue;
        }
        if (i + 1 == text.size()) {
            break; // a lead byte without its trail byte
        }
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (trail >= trailFirst && trail <= trailLast) {
            const char16_t unit = page.cells[static_cast<std::size_t>(row) * rowLength + (trail - trailFirst)];
            if (unit != 0) {
                appendUtf8(out, unit);
            }
        }
        // A pair without mapping is dropped whole, even when its second byte is ASCII.
        i += 2;
    }
    return out;
}

} // namespace codepage_convert
