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
// The packed form begins "brepkit-solid 2" and holds the same lines, with the n bytes raw
// after the bytes line, then a line break and "end".
//
// The binary form keeps every number bit for bit and the order of every sub-shape, so
// the entities are numbered alike after reading. Every count is checked against the
// bytes the stream still holds before anything is allocated for it.

#include "shapebytes.hpp"
#include "solidinternal.hpp"
#include "textcodec.hpp"

#include <BinTools.hxx>

#include <algorithm>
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

namespace {

Status writeSolid(const Solid &solid, const TopoDS_Shape &shape, std::ostream &stream, bool packed)
{
    return Internal::guarded("write solid", [&]() -> Status {
        std::ostringstream binary(std::ios::binary);
        if (!solid.isNull()) {
            BinTools::Write(shape, binary, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
        }
        const std::string bytes = std::move(binary).str();
        std::ostringstream out;
        out << (packed ? packedSolidHeader : solidTextHeader) << '\n';
        out << "tolerance " << hexDouble(solid.tolerance()) << '\n';
        out << "faces " << solid.faceCount() << '\n';
        const auto &colors = solid.faceColors();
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
        if (packed) {
            text += bytes;
            text += "\nend\n";
        } else {
            Internal::appendBase64Lines(bytes, text);
            text += "end\n";
        }
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!stream) {
            return Error{"write solid: the stream failed"};
        }
        return {};
    });
}

// Where the line that begins at `at` ends (its '\n'), if it ends within the bytes.
std::optional<std::size_t> lineEnd(std::string_view bytes, std::size_t at)
{
    const std::size_t end = bytes.find('\n', at);
    return end == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(end);
}

} // namespace

Status Solid::write(std::ostream &stream) const
{
    return writeSolid(*this, isNull() ? TopoDS_Shape() : impl->shape, stream, false);
}

Status Solid::writePacked(std::ostream &stream) const
{
    return writeSolid(*this, isNull() ? TopoDS_Shape() : impl->shape, stream, true);
}

std::optional<std::size_t> solidTextLength(std::string_view bytes)
{
    const std::string_view text = solidTextHeader;
    const std::string_view packed = packedSolidHeader;
    const std::size_t headerEnd = text.size();
    if (bytes.size() <= headerEnd) {
        return (text.substr(0, bytes.size()) == bytes || packed.substr(0, bytes.size()) == bytes)
                   ? std::nullopt
                   : std::optional<std::size_t>(0);
    }
    const bool isPacked = bytes.substr(0, headerEnd) == packed;
    if ((!isPacked && bytes.substr(0, headerEnd) != text) || bytes[headerEnd] != '\n') {
        return 0;
    }
    if (!isPacked) {
        // The text ends at its "end" line.
        const std::size_t end = bytes.find("\nend\n", headerEnd);
        return end == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(end + 5);
    }
    // The lines up to the bytes line, whose count says where the raw bytes end.
    for (std::size_t at = headerEnd + 1;;) {
        const auto end = lineEnd(bytes, at);
        if (!end) {
            return std::nullopt;
        }
        const std::vector<std::string> w = words(std::string(bytes.substr(at, *end - at)));
        if (w.empty() || (w[0] != "tolerance" && w[0] != "faces" && w[0] != "colours" && w[0] != "colour" &&
                          w[0] != "bytes")) {
            return 0;
        }
        if (w[0] == "bytes") {
            const auto size = w.size() == 4 ? parseCount(w[1]) : std::nullopt;
            if (!size || *size > bytes.max_size()) {
                return 0;
            }
            const std::uint64_t total = *end + 1 + *size + 5;
            if (total > bytes.size()) {
                return std::nullopt;
            }
            return bytes.substr(static_cast<std::size_t>(total - 5), 5) == "\nend\n"
                       ? std::optional<std::size_t>(static_cast<std::size_t>(total))
                       : std::optional<std::size_t>(0);
        }
        at = *end + 1;
    }
}

Result<Solid> Solid::read(std::istream &stream)
{
    return Internal::guarded("read solid", [&]() -> Result<Solid> {
        std::string line;
        if (!std::getline(stream, line) || (line != solidTextHeader && line != packedSolidHeader)) {
            return bad("not a solid text");
        }
        const bool packed = line == packedSolidHeader;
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
        if (!size || (remaining && (packed ? *size : (*size + 2) / 3 * 4) > *remaining)) {
            return bad("byte count exceeds the text");
        }
        std::string bytes;
        if (remaining) {
            bytes.reserve(*size);
        }
        if (packed) {
            // Raw bytes, read in pieces so that a stream that cannot tell its length
            // allocates no more than it holds.
            constexpr std::uint64_t piece = 1 << 20;
            for (std::uint64_t done = 0; done < *size;) {
                const std::size_t n = static_cast<std::size_t>(std::min(piece, *size - done));
                const std::size_t at = bytes.size();
                bytes.resize(at + n);
                if (!stream.read(bytes.data() + at, static_cast<std::streamsize>(n))) {
                    return bad("text ends early");
                }
                done += n;
            }
            if (!std::getline(stream, line) || !line.empty() || !std::getline(stream, line) || line != "end") {
                return bad("damaged data");
            }
        }
        while (!packed) {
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
            shape = Internal::readShapeBytes(bytes);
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
