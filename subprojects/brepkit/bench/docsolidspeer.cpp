// The peer of the document save and load benchmarks (bench/documents.py): Open CASCADE's own
// binary shape writer and reader (BinTools) on the very solids of a document file. The
// document is inflated and its solids (text or packed forms) give the binary shapes they hold
// (not timed); then every shape is read from its bytes, and every shape read is written
// again, in rounds. Prints one JSON line: the solids, their binary bytes, and the median
// milliseconds of reading and of writing them all.
// Usage: docsolidspeer DOCUMENT-FILE [ROUNDS]

#include <BinTools.hxx>
#include <TopoDS_Shape.hxx>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The archive inside the document file: a signature of nine bytes, then gzip members (one
// for each piece of the archive, and an empty one that ends several), inflated in turn.
bool inflatedArchive(const std::string &file, std::string &archive)
{
    if (file.size() < 9) {
        return false;
    }
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(file.data() + 9));
    stream.avail_in = static_cast<uInt>(file.size() - 9);
    std::array<char, 1 << 16> out{};
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        archive.append(out.data(), out.size() - stream.avail_out);
        if (result == Z_STREAM_END && stream.avail_in > 0) {
            result = inflateReset(&stream);
        }
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// The binary shapes of the solids in the archive: after "brepkit-solid 1" and its header
// lines, the line "bytes N checksum C", then base64 lines up to "end"; after
// "brepkit-solid 2" the same lines, then the N bytes raw.
std::vector<std::string> solidBytes(const std::string &archive)
{
    std::vector<std::string> solids;
    const std::string prefix = "brepkit-solid ";
    for (std::size_t at = archive.find(prefix); at != std::string::npos; at = archive.find(prefix, at + 1)) {
        const bool packed = archive.compare(at, prefix.size() + 2, prefix + "2\n") == 0;
        if (!packed && archive.compare(at, prefix.size() + 2, prefix + "1\n") != 0) {
            continue;
        }
        std::size_t line = archive.find("\nbytes ", at);
        if (line == std::string::npos) {
            break;
        }
        const std::size_t count = std::strtoull(archive.c_str() + line + 7, nullptr, 10);
        line = archive.find('\n', line + 1) + 1;
        if (packed) {
            solids.push_back(archive.substr(line, count));
            at = line + count;
            continue;
        }
        std::string bytes;
        unsigned bits = 0;
        int held = 0;
        for (std::size_t i = line; i < archive.size(); ++i) {
            const char c = archive[i];
            if (c == '\n') {
                if (archive.compare(i + 1, 4, "end\n") == 0) {
                    break;
                }
                continue;
            }
            const int v = base64Value(c);
            if (v < 0) {
                continue;
            }
            bits = (bits << 6) | static_cast<unsigned>(v);
            held += 6;
            if (held >= 8) {
                held -= 8;
                bytes.push_back(static_cast<char>((bits >> held) & 0xFF));
            }
        }
        solids.push_back(std::move(bytes));
    }
    return solids;
}

double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: docsolidspeer DOCUMENT-FILE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string archive;
    if (!inflatedArchive(file, archive)) {
        std::fprintf(stderr, "docsolidspeer: %s is not a document file\n", argv[1]);
        return 1;
    }
    const std::vector<std::string> solids = solidBytes(archive);
    std::size_t total = 0;
    for (const std::string &s : solids) {
        total += s.size();
    }
    std::vector<double> reads;
    std::vector<double> writes;
    std::size_t written = 0;
    for (int r = 0; r < rounds; ++r) {
        std::vector<TopoDS_Shape> shapes(solids.size());
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < solids.size(); ++i) {
            std::istringstream bytes(solids[i], std::ios::binary);
            BinTools::Read(shapes[i], bytes);
        }
        reads.push_back(milliseconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        written = 0;
        for (const TopoDS_Shape &shape : shapes) {
            std::ostringstream bytes(std::ios::binary);
            BinTools::Write(shape, bytes, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
            written += bytes.str().size();
        }
        writes.push_back(milliseconds(std::chrono::steady_clock::now() - start));
        for (const TopoDS_Shape &shape : shapes) {
            if (shape.IsNull()) {
                std::fprintf(stderr, "docsolidspeer: a solid of %s cannot be read\n", argv[1]);
                return 1;
            }
        }
    }
    std::printf("{\"solids\": %zu, \"bytes\": %zu, \"written\": %zu, \"readMs\": %.3f, \"writeMs\": %.3f}\n",
                solids.size(), total, written, median(reads), median(writes));
    return 0;
}
