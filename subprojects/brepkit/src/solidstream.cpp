// The text form of a solid:
//
//   brepkit-solid 1
//   tolerance <hexadecimal floating-point number>
//   faces <face count>
//   colours <number of coloured faces>
//   colour <face index> <red> <green> <blue>          (one line per coloured face)
//   bytes <n> checksum <FNV-1a 64 of the bytes, 16 hexadecimal digits>
//   <Open CASCADE's binary form of the shape, n bytes in base64, 76 characters a line>
//   end
//
// The binary form keeps every number bit for bit and the order of every sub-shape, so
// the entities are numbered alike after reading. Every count is checked against the
// bytes the stream still holds before anything is allocated for it.

#include "solidinternal.hpp"
#include "textcodec.hpp"

#include <BinTools.hxx>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

namespace brepkit {

namespace {

std::string hexDouble(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

std::optional<double> parseDouble(const std::string &text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<std::uint64_t> parseCount(const std::string &text)
{
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(text);
}

// Bytes left in the stream, when it can tell.
std::optional<std::uint64_t> bytesLeft(std::istream &stream)
{
    const auto here = stream.tellg();
    if (here < 0) {
        stream.clear();
        return std::nullopt;
    }
    stream.seekg(0, std::ios::end);
    const auto end = stream.tellg();
    stream.seekg(here);
    if (end < here || !stream) {
        stream.clear();
        stream.seekg(here);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(end - here);
}

std::vector<std::string> words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> result;
    std::string w;
    while (in >> w) {
        result.push_back(w);
    }
    return result;
}

Error bad(const std::string &what)
{
    return Error{"solid text: " + what};
}

} // namespace

Status Solid::write(std::ostream &stream) const
{
    return Internal::guarded("write solid", [&]() -> Status {
        std::ostringstream binary(std::ios::binary);
        if (!isNull()) {
            BinTools::Write(impl->shape, binary, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
        }
        const std::string bytes = std::move(binary).str();
        std::ostringstream out;
        out << solidTextHeader << '\n';
        out << "tolerance " << hexDouble(tolerance()) << '\n';
        out << "faces " << faceCount() << '\n';
        const auto &colors = faceColors();
        const auto coloured = std::count_if(colors.begin(), colors.end(), [](const auto &c) { return c.has_value(); });
        out << "colours " << coloured << '\n';
        for (std::size_t f = 0; f < colors.size(); ++f) {
            if (colors[f]) {
                out << "colour " << f << ' ' << hexDouble(colors[f]->red) << ' ' << hexDouble(colors[f]->green) << ' '
                    << hexDouble(colors[f]->blue) << '\n';
            }
        }
        out << "bytes " << bytes.size() << " checksum " << Internal::checksumText(bytes) << '\n';
        std::string text = std::move(out).str();
        Internal::appendBase64Lines(bytes, text);
        text += "end\n";
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!stream) {
            return Error{"write solid: the stream failed"};
        }
        return {};
    });
}

Result<Solid> Solid::read(std::istream &stream)
{
    return Internal::guarded("read solid", [&]() -> Result<Solid> {
        std::string line;
        if (!std::getline(stream, line) || line != solidTextHeader) {
            return bad("not a solid text");
        }
        std::vector<std::string> w;
        const auto next = [&](const char *key, std::size_t n) {
            if (!std::getline(stream, line)) {
                return false;
            }
            w = words(line);
            return w.size() == n && w[0] == key;
        };
        if (!next("tolerance", 2)) {
            return bad("no tolerance");
        }
        const auto tolerance = parseDouble(w[1]);
        if (!tolerance || *tolerance < 0) {
            return bad("bad tolerance");
        }
        if (!next("faces", 2)) {
            return bad("no face count");
        }
        const auto faces = parseCount(w[1]);
        if (!next("colours", 2)) {
            return bad("no colour count");
        }
        const auto colourCount = parseCount(w[1]);
        // Every colour line takes at least 14 bytes ("colour 0 0 0 0"); the colours are
        // kept as read until the shape has shown its face count.
        const auto left = bytesLeft(stream);
        if (!faces || !colourCount || *colourCount > *faces || (left && *colourCount > *left / 14)) {
            return bad("bad counts");
        }
        std::vector<std::pair<std::uint64_t, Rgb>> colourLines;
        for (std::uint64_t i = 0; i < *colourCount; ++i) {
            if (!next("colour", 5)) {
                return bad("bad colour line");
            }
            const auto f = parseCount(w[1]);
            const auto r = parseDouble(w[2]);
            const auto g = parseDouble(w[3]);
            const auto b = parseDouble(w[4]);
            if (!f || *f >= *faces || !r || !g || !b) {
                return bad("bad colour line");
            }
            colourLines.emplace_back(*f, Rgb{*r, *g, *b});
        }
        if (!next("bytes", 4) || w[2] != "checksum") {
            return bad("no byte count");
        }
        const auto size = parseCount(w[1]);
        const auto remaining = bytesLeft(stream);
        if (!size || (remaining && (*size + 2) / 3 * 4 > *remaining)) {
            return bad("byte count exceeds the text");
        }
        std::string bytes;
        if (remaining) {
            bytes.reserve(*size);
        }
        while (true) {
            if (!std::getline(stream, line)) {
                return bad("text ends early");
            }
            if (line == "end") {
                break;
            }
            if (line.size() > Internal::base64LineLength || !Internal::appendBase64(line, bytes) || bytes.size() > *size) {
                return bad("damaged data");
            }
        }
        if (bytes.size() != *size || w[3] != Internal::checksumText(bytes)) {
            return bad("checksum mismatch");
        }
        TopoDS_Shape shape;
        if (!bytes.empty()) {
            std::istringstream binary(bytes, std::ios::binary);
            BinTools::Read(shape, binary);
        }
        Solid solid;
        if (!shape.IsNull()) {
            solid = Internal::SolidAccess::make(shape, *tolerance, {});
        }
        if (solid.faceCount() != *faces) {
            return bad("face count mismatch");
        }
        if (colourLines.empty()) {
            return solid;
        }
        std::vector<std::optional<Rgb>> colors(*faces);
        for (const auto &[f, rgb] : colourLines) {
            colors[f] = rgb;
        }
        return solid.withFaceColors(std::move(colors));
    });
}

} // namespace brepkit
