// Fuzz target of the document file reader: any bytes must give a load status, never a
// crash, a sanitizer report or memory beyond a small multiple of what the file inflates to;
// a graph that loaded must save and load again.
//
// An input that starts like a document file is read as one. Any other input is taken as
// the archive inside a file and wrapped into one here (signature and gzip member), so that
// mutations reach the records and do not end at the gzip member's checksum.

#include "zorvbase/graph/documentfile.hpp"

#include "vnstd/vnlog.hpp"

#include "archivefile.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
// Far below the reader's own ceiling, so that the fuzzer's memory limit is never what stops
// an inflating file.
constexpr std::uint64_t fuzzInflateCeiling = std::uint64_t{64} << 20;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    vnlog::clearSinks(); // the reader logs every refused file
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::string file = !input.empty() && data[0] == 0xBE ? std::string(input) : docfiletest::fileAround(input);
    const zorv::DocumentFileLoadResult result = zorv::loadDocumentFile(file, fuzzInflateCeiling);
    if (result.status != zorv::DocumentFileLoadStatus::success) {
        return 0;
    }
    const auto written = zorv::documentFileBytes(*result.graph);
    if (!written || zorv::loadDocumentFile(*written).status != zorv::DocumentFileLoadStatus::success) {
        std::abort();
    }
    return 0;
}
