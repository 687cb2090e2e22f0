#pragma once

// GEO texts for the tests: small files built from a header and parts with line feeds,
// the example drawings of the format with CR LF, the shared samples, and the reader and
// writer called on strings.

#include "d2/geo/geomodel.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace geotest {

// The lines, each ended by a line feed.
[[nodiscard]] std::string lines(std::initializer_list<std::string_view> text);
// Every line feed turned into CR LF.
[[nodiscard]] std::string crlf(std::string_view text);

// A header section of version 1.03 (35 lines): name "NAME", material "MAT", thickness 2.
[[nodiscard]] std::string header();
// A part section: the block (name "PART", the identity, the optional pair, 19 lines),
// then `sections`, then the end line.
[[nodiscard]] std::string part(const std::string &sections);
// The header, the parts, "#~EOF".
[[nodiscard]] std::string file(const std::string &parts);
// The point section of points (number, x, y), z 0.
[[nodiscard]] std::string points(std::initializer_list<std::initializer_list<double>> numberXY);

// The number of the line (from 1) on which `needle` first starts, in a text with line feeds.
[[nodiscard]] std::uint64_t lineOf(const std::string &text, std::string_view needle);

// The model of the text; the test fails (throws) when the reader refuses it.
[[nodiscard]] std::shared_ptr<TnGeo::TcGeoFile> read(const std::string &text);
// The reader's what() text; empty when it reads the text.
[[nodiscard]] std::string readError(const std::string &text);
[[nodiscard]] std::string write(const TnGeo::TiGeoFile &model, bool compact = false);

// The format's example drawing of one part (93 lines, CR LF).
[[nodiscard]] std::string exampleDrawing();
// One part holding the format's example of every element kind, a contour, a part copy
// and a bending (CR LF).
[[nodiscard]] std::string exampleRecords();

// The bytes of a file of tests/data/geo.
[[nodiscard]] std::string sample(const std::string &name);

} // namespace geotest
