#pragma once

// Conversion of text in one of fourteen Windows code pages (874, 932, 936, 949, 950 and
// 1250 to 1258) to UTF-8, with the vendors' mapping tables and nothing more: bytes and
// byte pairs that a page does not map are dropped.

#include <string>
#include <string_view>

namespace codepage_convert {

// A code page number outside the fourteen.
class UnsupportedCodePage
{
};

// The UTF-8 form of the text; throws UnsupportedCodePage for an unknown code page.
[[nodiscard]] std::string toUtf8(int codePage, std::string_view text);

} // namespace codepage_convert
