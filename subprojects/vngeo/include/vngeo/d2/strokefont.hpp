#pragma once

// The built-in single-stroke font: texts become centre lines of lines and arcs, not
// outlines. It draws the digits, the capital letters, the underscore and the hyphen
// (and leaves a space empty), one line of text at the origin, fixed pitch.
//
// Every glyph is drawn in a cell of glyph units, 2 wide and 5 high, its origin at the
// lower left corner on the baseline and y pointing up; a text height h maps the cell
// onto 0.4 h by h, and each character position is 0.55 h further along +x.

#include "vngeo/d2/path.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace vngeo::d2 {

// The glyph index of a byte that the font cannot draw. Callers compare against it.
inline constexpr int noGlyph = 39;
// The glyph index of the space: no strokes, but a position.
inline constexpr int spaceGlyph = 38;

// Drawing units per glyph unit, per unit of text height.
inline constexpr double glyphScalePerHeight = 0.2;
// Distance from one character position to the next, per unit of text height.
inline constexpr double glyphAdvancePerHeight = 0.55;

// 0 to 9 for "0" to "9", 10 to 35 for "A" to "Z", 36 "_", 37 "-", 38 the space, and
// noGlyph for every other byte (lower case, punctuation, control and non-ASCII bytes).
[[nodiscard]] int glyphIndex(char c);

// The stroke paths of one glyph scaled to the text height, its cell's lower left corner
// at the origin. Absent for a byte without a glyph, and when some stroke path collapses
// to nothing under the scale (height 0); empty for the space.
[[nodiscard]] std::optional<std::vector<Path>> glyphOutline(char c, double height);

// Every segment of every glyph of one line of text, byte i drawn at x = i * 0.55 * height
// on the baseline y = 0. A byte without a glyph (so every byte of a multi-byte
// character) leaves its position empty. The segments are not joined into paths.
[[nodiscard]] Path textToPaths(std::string_view text, double height);

} // namespace vngeo::d2
