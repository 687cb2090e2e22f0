/*
 * Draws text as line and arc segments with a built-in stroke font whose characters share a cell 2
 * units wide and 5 high. One compact table holds the strokes of the drawn characters except "W",
 * which is derived from "M". A request for a glyph first passes the index lookup, which separates
 * unsupported bytes and the space from the rest, then has its paths rebuilt from the table and
 * scaled to the wanted height. Text output shifts each glyph by its byte position and gathers all
 * segments in one flat path. The table and the index array are constant, so calls share no
 * changing state.
 */
#include "vngeo/d2/strokefont.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

namespace vngeo::d2 {

namespace {

// Glyph indices of the bytes 32 to 95, eight to a row.
constexpr std::array<std::int8_t, 64> printableIndices = {
    38, 39, 39, 39, 39, 39, 39, 39, //  !"#$%&'
    39, 39, 39, 39, 39, 37, 39, 39, // ()*+,-./
    0,  1,  2,  3,  4,  5,  6,  7,  // 01234567
    8,  9,  39, 39, 39, 39, 39, 39, // 89:;<=>?
    39, 10, 11, 12, 13, 14, 15, 16, // @ABCDEFG
    17, 18, 19, 20, 21, 22, 23, 24, // HIJKLMNO
    25, 26, 27, 28, 29, 30, 31, 32, // PQRSTUVW
    33, 34, 35, 39, 39, 39, 39, 36, // XYZ[\]^_
};

// One entry of the glyph table: the start of a glyph, the start of a further stroke
// path within it, or a segment of the current path in glyph units. Arcs carry the centre
// handed to the arc constructor, which settles on the centre that is equally far from
// both ends (within 2e-4 of the given one, the corner points being rounded).
struct Step
{
    // The kind decides which other fields count: a glyph start uses only the character, a new path
    // uses none, and a segment uses the type and the points.
    enum class Kind : std::uint8_t { glyph, newPath, segment };
    Kind kind = Kind::segment;
    char character = 0; // of a glyph start
    Segment::Type type = Segment::Type::line;
    Point2d from;
    Point2d to;
    // Read only for arcs; line entries leave it default-constructed.
    Point2d center;
};

constexpr Step glyph(char c)
{
    return {Step::Kind::glyph, c, Segment::Type::line, Point2d(), Point2d(), Point2d()};
}

// Separates strokes and does not introduce them: the first stroke of a glyph needs no such entry,
// because tableGlyph opens a path by itself.
constexpr Step newPath{Step::Kind::newPath, 0, Segment::Type::line, Point2d(), Point2d(), Point2d()};

constexpr Step line(double x0, double y0, double x1, double y1)
{
    return {Step::Kind::segment, 0, Segment::Type::line, Point2d(x0, y0), Point2d(x1, y1), Point2d()};
}

// The ends and centre alone leave two possible arcs, so the direction picks one. In "G", the
// clockwise arc from (1, 2) to (0, 1) about (1, 1) runs through the right and the bottom, three
// quarters of a turn; counter-clockwise it would be just the upper left quarter.
constexpr Step cw(double x0, double y0, double x1, double y1, double cx, double cy)
{
    return {Step::Kind::segment, 0, Segment::Type::arcCw, Point2d(x0, y0), Point2d(x1, y1), Point2d(cx, cy)};
}

constexpr Step ccw(double x0, double y0, double x1, double y1, double cx, double cy)
{
    return {Step::Kind::segment, 0, Segment::Type::arcCcw, Point2d(x0, y0), Point2d(x1, y1), Point2d(cx, cy)};
}

// A full clockwise circle starting and ending at (x, y).
constexpr Step cwCircle(double x, double y, double cx, double cy)
{
    return cw(x, y, x, y, cx, cy);
}

// The start height of "5" is the double just below 0.3432.
constexpr double fiveStartY = 0.34319999999999995;

// A glyph runs from its start entry to the next glyph entry or the end of the table, so moving an
// entry across a start gives it to another character. Within a stroke, each segment begins exactly
// where the previous one ended; keep the shared corner identical in both entries when changing it.
// The order of the glyphs themselves is free, since they are found by character. A new character
// also needs an index in printableIndices, otherwise glyphOutline rejects it before it looks here.
constexpr Step glyphTable[] = {
    glyph('0'), line(2, 4, 2, 1), cw(2, 1, 0, 1, 1, 1), line(0, 1, 0, 4), cw(0, 4, 2, 4, 1, 4),
        cw(2, 4, 1.96594, 3.87403, 1.75, 4), line(1.96594, 3.87403, 0, 1), // the slash
    glyph('1'), line(0, 3, 0.782939, 4.87403), cw(0.782939, 4.87403, 1.25, 4.75, 1, 4.75),
        line(1.25, 4.75, 1.25, 0),
        newPath, line(0.75, 0, 1.75, 0),
    glyph('2'), cw(0, 4, 1.86262, 3.49414, 1, 4), line(1.86262, 3.49414, 0.0343456, 0.376464),
        ccw(0.0343456, 0.376464, 0.25, 0, 0.25, 0.25), line(0.25, 0, 2, 0),
    glyph('3'), cw(0, 4, 1, 3, 1, 4), ccw(1, 3, 1, 2, 1, 2.5), cw(1, 2, 0, 1, 1, 1),
    glyph('4'), line(1.75, 0, 1.75, 4.75), ccw(1.75, 4.75, 1.26666, 4.83974, 1.5, 4.75),
        line(1.26666, 4.83974, 0.0166636, 1.58974), ccw(0.0166636, 1.58974, 0.25, 1.25, 0.25, 1.5),
        line(0.25, 1.25, 2, 1.25),
    glyph('5'), ccw(0, fiveStartY, 0.350507, 2.2413, 0.8284, 1.1716),
        cw(0.350507, 2.2413, 0, 2.47021, 0.25, 2.47021), line(0, 2.47021, 0, 4.75),
        cw(0, 4.75, 0.25, 5, 0.25, 4.75), line(0.25, 5, 2, 5),
    glyph('6'), cwCircle(0, 1, 1, 1), cw(0, 1, 2, 5, 5, 1),
    glyph('7'), line(0, 5, 1.75, 5), cw(1.75, 5, 1.98012, 4.65205, 1.75, 4.75), line(1.98012, 4.65205, 0, 0),
    glyph('8'), line(0.254644, 1.66667, 1.74536, 3.33333), ccw(1.74536, 3.33333, 0.254644, 3.33333, 1, 4),
        line(0.254644, 3.33333, 1.74536, 1.66667), cw(1.74536, 1.66667, 0.254644, 1.66667, 1, 1),
    glyph('9'), cwCircle(2, 4, 1, 4), cw(2, 4, 0, 0, -3, 4),
    glyph('A'), line(0, 0, 0, 4), cw(0, 4, 2, 4, 1, 4), line(2, 4, 2, 0),
        newPath, line(0, 2, 2, 2),
    glyph('B'), line(0, 0.25, 0, 4.75), cw(0, 4.75, 0.25, 5, 0.25, 4.75), line(0.25, 5, 0.875, 5),
        cw(0.875, 5, 0.875, 2.75, 0.875, 3.875), line(0.875, 2.75, 0.25, 2.75),
        ccw(0.25, 2.75, 0.25, 2.25, 0.25, 2.5), line(0.25, 2.25, 0.875, 2.25),
        cw(0.875, 2.25, 0.875, 0, 0.875, 1.125), line(0.875, 0, 0.25, 0), cw(0.25, 0, 0, 0.25, 0.25, 0.25),
    glyph('C'), cw(2, 0, 0, 2, 2, 2), line(0, 2, 0, 3), cw(0, 3, 2, 5, 2, 3),
    glyph('D'), line(0, 0.25, 0, 4.75), cw(0, 4.75, 0.25, 5, 0.25, 4.75), cw(0.25, 5, 2, 3.25, 0.25, 3.25),
        line(2, 3.25, 2, 1.75), cw(2, 1.75, 0.25, 0, 0.25, 1.75), cw(0.25, 0, 0, 0.25, 0.25, 0.25),
    glyph('E'), line(2, 0, 0.25, 0), cw(0.25, 0, 0, 0.25, 0.25, 0.25), line(0, 0.25, 0, 4.75),
        cw(0, 4.75, 0.25, 5, 0.25, 4.75), line(0.25, 5, 2, 5),
        newPath, line(1, 2.5, 0, 2.5),
    glyph('F'), line(0, 0, 0, 4.75), cw(0, 4.75, 0.25, 5, 0.25, 4.75), line(0.25, 5, 2, 5),
        newPath, line(1, 2.5, 0, 2.5),
    glyph('G'), cw(1, 2, 0, 1, 1, 1), line(0, 1, 0, 4), cw(0, 4, 2, 4, 1, 4),
    glyph('H'), line(0, 0, 0, 5),
        newPath, line(0, 2.5, 2, 2.5),
        newPath, line(2, 0, 2, 5),
    glyph('I'), line(0.5, 0, 1.5, 0),
        newPath, line(1, 0, 1, 5),
        newPath, line(0.5, 5, 1.5, 5),
    glyph('J'), ccw(0, 0, 1, 1, 0, 1), line(1, 1, 1, 5),
    glyph('K'), line(2, 5, 0.045192, 2.64337), ccw(0.045192, 2.64337, 0.045192, 2.35663, 0.25, 2.5),
        line(0.045192, 2.35663, 2, 0),
        newPath, line(0, 0, 0, 5),
    glyph('L'), line(0, 5, 0, 0.25), ccw(0, 0.25, 0.25, 0, 0.25, 0.25), line(0.25, 0, 2, 0),
    glyph('M'), line(0, 0, 0, 4.75), cw(0, 4.75, 0.489236, 4.82257, 0.25, 4.75),
        line(0.489236, 4.82257, 0.760764, 3.92743), ccw(0.760764, 3.92743, 1.239236, 3.92743, 1, 4),
        line(1.239236, 3.92743, 1.510764, 4.82257), cw(1.510764, 4.82257, 2, 4.75, 1.75, 4.75),
        line(2, 4.75, 2, 0),
    glyph('N'), line(0, 0, 0, 4.75), cw(0, 4.75, 0.494183, 4.80362, 0.25, 4.75),
        line(0.494183, 4.80362, 1.50582, 0.196383), ccw(1.50582, 0.196383, 2, 0.25, 1.75, 0.25),
        line(2, 0.25, 2, 5),
    glyph('O'), line(0, 1, 0, 4), cw(0, 4, 2, 4, 1, 4), line(2, 4, 2, 1), cw(2, 1, 0, 1, 1, 1),
    glyph('P'), line(0, 0, 0, 4.75), cw(0, 4.75, 0.25, 5, 0.25, 4.75), cw(0.25, 5, 0.25, 2.75, 0.25, 3.875),
        line(0.25, 2.75, 0, 2.75),
    glyph('Q'), line(0, 1, 0, 4), cw(0, 4, 2, 4, 1, 4), line(2, 4, 2, 1), cw(2, 1, 0, 1, 1, 1),
        newPath, ccw(1, 1, 2, 0, 2, 1), // the tail
    glyph('R'), line(0, 0, 0, 4.75), cw(0, 4.75, 0.25, 5, 0.25, 4.75), cw(0.25, 5, 0.25, 2.75, 0.25, 3.875),
        ccw(0.25, 2.75, 0.0574105, 2.34016, 0.25, 2.5), line(0.0574105, 2.34016, 2, 0),
    glyph('S'), ccw(2, 4, 0.254644, 3.33333, 1, 4), line(0.254644, 3.33333, 1.74536, 1.66667),
        cw(1.74536, 1.66667, 0, 1, 1, 1),
    glyph('T'), line(1, 0, 1, 5),
        newPath, line(0, 5, 2, 5),
    glyph('U'), line(0, 5, 0, 1), ccw(0, 1, 2, 1, 1, 1), line(2, 1, 2, 5),
    glyph('V'), line(0, 5, 0.755363, 0.198497), ccw(0.755363, 0.198497, 1.244637, 0.198497, 1, 0.25),
        line(1.244637, 0.198497, 2, 5),
    // "W" is "M" turned about the cell centre (halfTurnedM).
    glyph('X'), line(0, 5, 2, 0),
        newPath, line(2, 5, 0, 0),
    glyph('Y'), line(0, 5, 0.85, 4.05), ccw(0.85, 4.05, 1.15, 4.05, 1, 4.25), line(1.15, 4.05, 2, 5),
        newPath, line(1, 4, 1, 0),
    glyph('Z'), line(0, 5, 1.75, 5), cw(1.75, 5, 1.97752, 4.64638, 1.75, 4.75),
        line(1.97752, 4.64638, 0.0224838, 0.353617), ccw(0.0224838, 0.353617, 0.25, 0, 0.25, 0.25),
        line(0.25, 0, 2, 0),
    glyph('_'), line(0, 0, 2, 0),
    glyph('-'), line(0, 2.5, 2, 2.5),
};

// The stroke paths of a drawn glyph in glyph units, built anew from the table; empty for
// a character that the table does not draw.
std::vector<Path> tableGlyph(char c)
{
    std::vector<Path> paths;
    // The kind is tested as well because segment and new-path entries carry character 0, which a
    // search for the zero byte would otherwise match.
    const auto *step = std::find_if(std::begin(glyphTable), std::end(glyphTable), [c](const Step &s) {
        return s.kind == Step::Kind::glyph && s.character == c;
    });
    if (step == std::end(glyphTable)) {
        return paths;
    }
    // Opened before the loop so that back() below always has a path to add to. "A" ends up with
    // two paths: three segments for the outline and one for the bar.
    paths.emplace_back();
    // The end test must come before the read of the kind: the last glyph, "-", has no following
    // glyph entry to stop at.
    for (++step; step != std::end(glyphTable) && step->kind != Step::Kind::glyph; ++step) {
        if (step->kind == Step::Kind::newPath) {
            paths.emplace_back();
        } else if (step->type == Segment::Type::line) {
            paths.back().emplace_back(step->from, step->to);
        } else {
            paths.back().emplace_back(step->from, step->to, step->center, step->type);
        }
    }
    return paths;
}

// "W": "M" under the half-turn (x, y) -> (2 - x, 5 - y) about the cell centre, which keeps
// the order of the segments and the direction of every arc.
std::vector<Path> halfTurnedM()
{
    // Negating both axes is a rotation, so arcs keep their direction; negating just one would
    // mirror the glyph and reverse them. The origin brings the result back into the cell: the
    // first line of "M", (0, 0) to (0, 4.75), becomes (2, 5) to (2, 0.25).
    CoordinateSystem<double, 2> halfTurn;
    halfTurn.origin = Vector2d(2.0, 5.0);
    halfTurn.unitaryMatrix(0, 0) = -1.0;
    halfTurn.unitaryMatrix(1, 1) = -1.0;
    std::vector<Path> paths = tableGlyph('M');
    for (Path &path : paths) {
        path = transformed(path, halfTurn);
    }
    return paths;
}

} // namespace

// "A" is byte 65, offset 33, and gets index 10. Lowercase letters start at offset 65, beyond the
// 64 entries, and so have no glyph. A line feed, byte 10, wraps round to 234 and is rejected by
// the same single comparison.
int glyphIndex(char c)
{
    // The byte value, not the char: bytes 128 to 255 land above 63 whatever the
    // signedness of char, as do the control bytes below 32.
    const auto offset = static_cast<unsigned char>(static_cast<unsigned char>(c) - 32u);
    return offset < printableIndices.size() ? printableIndices[offset] : noGlyph;
}

// An empty list and no value mean different things: a space is a valid glyph without strokes,
// while no value means that the character is unsupported or that scaling failed.
std::optional<std::vector<Path>> glyphOutline(char c, double height)
{
    const int index = glyphIndex(c);
    if (index == noGlyph) {
        return std::nullopt;
    }
    if (index == spaceGlyph) {
        return std::vector<Path>{};
    }
    // "W" has an index but no table entry, so tableGlyph would return an empty list for it and the
    // letter would look like a space.
    const std::vector<Path> cellPaths = c == 'W' ? halfTurnedM() : tableGlyph(c);
    const double factor = glyphScalePerHeight * height;
    std::vector<Path> paths;
    paths.reserve(cellPaths.size());
    for (const Path &path : cellPaths) {
        // The same factor on both axes keeps arcs circular. If one path cannot be scaled, the
        // whole glyph is dropped, not returned with strokes missing.
        std::optional<Path> s = scaled(path, factor, factor);
        if (!s) {
            return std::nullopt;
        }
        paths.push_back(std::move(*s));
    }
    return paths;
}

// The result is one flat list: breaks between strokes and between glyphs remain only as jumps from
// one segment's end to the next one's start, so callers must not take neighbouring segments as
// connected.
Path textToPaths(std::string_view text, double height)
{
    Path result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::optional<std::vector<Path>> glyphPaths = glyphOutline(text[i], height);
        if (!glyphPaths) {
            continue;
        }
        // The offset comes from the byte index, not from the glyphs drawn so far, so skipped
        // characters and spaces still leave a blank cell. In "A B" the "B" is shifted by two
        // advances. A character encoded in several bytes takes one cell per byte, and a line feed
        // does not start a new line.
        const double dx = static_cast<double>(i) * glyphAdvancePerHeight * height;
        for (const Path &path : *glyphPaths) {
            for (const Segment &s : path) {
                result.push_back(translated(s, dx, 0.0));
            }
        }
    }
    return result;
}

} // namespace vngeo::d2
