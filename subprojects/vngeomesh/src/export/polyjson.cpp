/*
 * Turns the mesh of a solid into JSON text by appending to one string, without a JSON library.
 * toPolyJson takes the mesh from polyBrep and writes the sections in a fixed order, with the face
 * colours read from the solid. The list helpers put a comma after each item and cut the last one
 * off before the closing bracket. Reals go through one formatter that rounds to two decimals.
 * Vertices and normals that are not finite, and triangles without a face number, are raised as
 * exceptions.
 */
#include "vngeomesh/export/polyjson.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/polybrep.hpp"

#include "vnstd/vnexception.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vngeo::d3 {

namespace {

// 2^63: below it the integer part is written through a 64-bit integer.
constexpr double integerLimit = 9223372036854775808.0;

// 24 characters hold any 64-bit integer with its sign, so the conversion cannot run out of room
// and its error code is not looked at.
template <typename T>
void appendInteger(std::string &text, T value)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), end);
}

// The doubles 1e0 to 1e308, as the literals read.
const std::array<double, 309> &powersOfTen()
{
    static const std::array<double, 309> powers = [] {
        std::array<double, 309> p{};
        for (std::size_t k = 0; k < p.size(); ++k) {
            p[k] = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        }
        return p;
    }();
    return powers;
}

// The digits of a whole number from 2^63 on, each taken from the quotient by a power of
// ten in double arithmetic.
void appendLargeInteger(std::string &text, double whole)
{
    const auto &powers = powersOfTen();
    std::size_t top = 0;
    // Finds the highest power that still gives a digit; the first test keeps the index within the
    // table, whose last power is 1e308.
    while (top + 1 < powers.size() && std::floor(whole / powers[top + 1]) != 0) {
        ++top;
    }
    // Counts down to 0 inclusive with an unsigned index.
    for (std::size_t k = top + 1; k-- > 0;) {
        text += static_cast<char>('0' + static_cast<int>(std::floor(std::fmod(std::floor(whole / powers[k]), 10.0))));
    }
}

void appendReal(std::string &text, double value)
{
    // None of these words is valid JSON; toPolyJson refuses such coordinates beforehand, while
    // formatReal returns them.
    if (std::isnan(value)) {
        text += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value)) {
        text += value < 0 ? "-inf" : "inf";
        return;
    }
    double whole = 0;
    const double fraction = std::modf(std::fabs(value), &whole);
    // Rounds to hundredths, halves away from zero, and carries: 1.999 gives 100 hundredths, which
    // become one more whole and 0, so the text is 2.0.
    double hundredths = std::floor(fraction * 100 + 0.5);
    if (hundredths >= 100) {
        hundredths -= 100;
        whole += 1;
    }
    // The sign is decided after rounding, so -0.001 gives 0.0 and not -0.0.
    if (std::signbit(value) && (whole != 0 || hundredths != 0)) {
        text += '-';
    }
    if (whole < integerLimit) {
        appendInteger(text, static_cast<std::uint64_t>(whole));
    } else {
        appendLargeInteger(text, whole);
    }
    text += '.';
    const auto d = static_cast<int>(hundredths);
    // One trailing zero is dropped, but a digit stays after the point: 50 gives .5, 5 gives .05
    // and 0 gives .0.
    if (d % 10 == 0) {
        text += static_cast<char>('0' + d / 10);
    } else {
        text += static_cast<char>('0' + d / 10);
        text += static_cast<char>('0' + d % 10);
    }
}

void appendTriple(std::string &text, const std::array<double, 3> &v)
{
    for (const double c : v) {
        appendReal(text, c);
        text += ',';
    }
}

// One colour channel as a byte: kept within 0 .. 1 (NaN as 0), so that it cannot spill
// into its neighbour, then truncated.
std::int32_t channel(double value)
{
    // NaN is tested first because clamp would hand it on, and casting it to an integer is
    // undefined.
    const double c = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return static_cast<std::int32_t>(255.0 * c);
}

void requireFinite(const std::array<double, 3> &v, const char *what, std::size_t index)
{
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
        throw VNexception(fmt::format("toPolyJson: the {} {} has a coordinate that is not finite", what, index));
    }
}

template <typename List, typename Entries>
void appendTriples(std::string &text, const List &list, Entries entries, const char *what)
{
    text += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::array<double, 3> &v = entries(list[i]);
        requireFinite(v, what, i);
        appendTriple(text, v);
    }
    // With an empty list the trim stops at the bracket, which leaves [].
    trimTrailingSeparators(text);
    text += ']';
}

void appendFaces(std::string &text, const PolyBrep &mesh)
{
    // The loop reads one face number per triangle, so a shorter table is refused before anything
    // is appended. A longer one is accepted.
    if (mesh.polyTriangleDescriptorToFaceDescriptor.size() < mesh.polyTriangles.size()) {
        throw VNexception("PolyBrep invalid");
    }
    text += '[';
    for (std::size_t t = 0; t < mesh.polyTriangles.size(); ++t) {
        const PolyTriangle &triangle = mesh.polyTriangles[t];
        // Eight numbers per triangle: a fixed 96, three vertex numbers, three normal numbers and
        // the face.
        text += "96,";
        for (const PolyVertexDescriptor v : triangle.polyVertexDescriptorTriangle) {
            appendInteger(text, v);
            text += ',';
        }
        for (const PolyNormalDescriptor n : triangle.polyNormalDescriptorTriangle) {
            appendInteger(text, n);
            text += ',';
        }
        appendInteger(text, mesh.polyTriangleDescriptorToFaceDescriptor[t].value());
        text += ',';
    }
    trimTrailingSeparators(text);
    text += ']';
}

void appendEdges(std::string &text, const PolyBrep &mesh)
{
    text += '[';
    for (const PolyEdge &edge : mesh.polyEdges) {
        const auto &chain = edge.polyVertexDescriptors;
        // Writes segments as pairs, so 0, 1, 2 becomes 0,1,1,2; chains of fewer than two vertices
        // add nothing. The bounds between edges are not kept in the text.
        for (std::size_t j = 0; j + 1 < chain.size(); ++j) {
            appendInteger(text, chain[j]);
            text += ',';
            appendInteger(text, chain[j + 1]);
            text += ',';
        }
    }
    trimTrailingSeparators(text);
    text += ']';
}

} // namespace

std::string formatReal(double value)
{
    std::string text;
    appendReal(text, value);
    return text;
}

std::string tripleText(double x, double y, double z)
{
    std::string text;
    appendTriple(text, {x, y, z});
    return text;
}

void trimTrailingSeparators(std::string &text)
{
    while (!text.empty() && (text.back() == ',' || text.back() == ' ')) {
        text.pop_back();
    }
}

std::string facesText(const PolyBrep &mesh)
{
    std::string text;
    text.reserve(2 + 40 * mesh.polyTriangles.size());
    appendFaces(text, mesh);
    return text;
}

std::string edgesText(const PolyBrep &mesh)
{
    std::string text;
    appendEdges(text, mesh);
    return text;
}

std::string toPolyJson(const Brep &brep)
{
    const PolyBrep &mesh = brep.polyBrep();
    const unsigned faceCount = brep.faceCount();
    std::string text;
    std::size_t edgeVertices = 0;
    for (const PolyEdge &edge : mesh.polyEdges) {
        edgeVertices += edge.polyVertexDescriptors.size();
    }
    // About the text's length, so that it grows once or twice at most.
    text.reserve(160 + 30 * (mesh.polyVertices.size() + mesh.polyNormals.size()) + 40 * mesh.polyTriangles.size() +
                 9 * faceCount + 14 * edgeVertices);
    text += "{";
    text += "\n\"metadata\": { \"formatVersion\" : 3 }";
    text += ",\n\"materials\": []";
    text += ",\n\"vertices\": ";
    appendTriples(text, mesh.polyVertices, [](const PolyVertex &v) -> const auto & { return v.point.entries; }, "vertex");
    text += ",\n\"faces\": ";
    appendFaces(text, mesh);
    text += ",\n\"colors\": [";
    for (unsigned f = 0; f < faceCount; ++f) {
        const Vector<double, 3> color = brep.faceColor(FaceDescriptor(f));
        // Red takes bits 16 to 23, green 8 to 15, blue 0 to 7: (1, 0.5, 0) gives 255, 127 and 0,
        // so 16744192.
        appendInteger(text, channel(color[0]) << 16 | channel(color[1]) << 8 | channel(color[2]));
        text += ',';
    }
    trimTrailingSeparators(text);
    text += ']';
    text += ",\n\"edges\": ";
    appendEdges(text, mesh);
    text += ",\n\"normals\": ";
    appendTriples(text, mesh.polyNormals, [](const PolyNormal &n) -> const auto & { return n.normal.entries; }, "normal");
    text += ",\n\"uvs\": []";
    text += "\n}";
    return text;
}

} // namespace vngeo::d3
