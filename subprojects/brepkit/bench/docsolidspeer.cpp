// The peer of the document save and load benchmarks (bench/documents.py): Open CASCADE's own
// binary shape writer and reader (BinTools) on the very solids of a document file. The
// document is inflated and its solids (text or packed forms) give the binary shapes they hold
// (not timed); then every shape is read from its bytes, and every shape read is written
// again, in rounds; beside Open CASCADE's reader, the kit's own reader of the same bytes.
// Prints one JSON line: the solids, their binary bytes, and the median milliseconds of
// reading and of writing them all (kitReadMs: the kit's reader).
// Usage: docsolidspeer DOCUMENT-FILE [ROUNDS]

#include <BinTools.hxx>
#include <TopoDS_Shape.hxx>

#include "documentshapebytes.hpp"
#include "shapebytes.hpp"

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

using documentshapes::inflatedArchive;
using documentshapes::solidBytes;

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
    std::vector<double> kitReads;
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
        for (const std::string &s : solids) {
            if (!std::holds_alternative<TopoDS_Shape>(brepkit::Internal::readOwnShapeBytes(s))) {
                std::fprintf(stderr, "docsolidspeer: the kit's reader does not read a solid of %s\n", argv[1]);
                return 1;
            }
        }
        kitReads.push_back(milliseconds(std::chrono::steady_clock::now() - start));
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
    std::printf("{\"solids\": %zu, \"bytes\": %zu, \"written\": %zu, \"readMs\": %.3f, \"writeMs\": %.3f, "
                "\"kitReadMs\": %.3f}\n",
                solids.size(), total, written, median(reads), median(writes), median(kitReads));
    return 0;
}
