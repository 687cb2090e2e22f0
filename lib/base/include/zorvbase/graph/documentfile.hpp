#pragma once

// Document files: a document graph value with everything its vertices hold, as bytes that
// users save and open again. The bytes are a nine-byte signature, then one gzip member
// whose content is a portable binary archive of a file header and the graph. Reading
// brings graphs of older versions up to date and refuses graphs that are not consistent.
// The records: graph/documentarchive.hpp.

#include "zorvbase/graph/documentgraph.hpp"

#include "vngeo/bitmap.hpp"
#include "vnstd/vnexception.hpp"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// The first record of the archive: a preview image, written empty.
struct FileHeader
{
    vngeo::Bitmap bitmap;
};

// Raised on reading a file header of class version 0 (its documents are too old) and of a
// version above today's.
class OutdatedStructureException : public VNCerealException
{
public:
    OutdatedStructureException();
    ~OutdatedStructureException() override;
};
class UnsupportedVersionException : public VNCerealException
{
public:
    UnsupportedVersionException();
    ~UnsupportedVersionException() override;
};

// Writes the nine signature bytes; the stream's state tells whether it took them.
std::ostream &writeFileSignature(std::ostream &stream);
// Reads nine bytes and tells whether they are the signature; on success the stream stands
// behind them. Fewer than nine bytes leave the stream failed where the read left it; other
// bytes, or a read that throws, move it back to the start.
[[nodiscard]] bool readFileSignature(std::istream &stream);

// The document file of a graph. Record failures (VNexception and the archive library's) and
// a compressor that cannot be set up pass on as exceptions.
[[nodiscard]] std::optional<std::string> documentFileBytes(const DocumentGraph &graph);
// The same bytes written into storage of the caller's: `storage(size)` is called once,
// when the file's length is known, and gives room for that many bytes (nullptr fails the
// write). A save then holds the file once, not a copy of it besides. Failures as above.
void writeDocumentFile(const DocumentGraph &graph, const std::function<char *(std::size_t)> &storage);

// The part of the graph that is connected with v, ignoring arc directions: its vertices
// (sharing the nodes) in their order, its arcs in theirs, under the graph data {userData,
// structure version 2}. v must be a vertex of the graph.
[[nodiscard]] DocumentGraph undirectedComponentGraph(const DocumentGraph &graph, vngraph::Vertex v,
                                                     UserData userData);

enum class DocumentFileLoadStatus : std::int32_t {
    success,
    // No signature, bytes that do not inflate, or a record that cannot be read.
    failed,
    // A file header of class version 0.
    outdatedStructure,
    // A graph that fails the consistency test of the graph model.
    inconsistentGraph,
    // A file header of a class version above today's.
    unsupportedVersion,
};

struct DocumentFileLoadResult
{
    bool signatureFound = false;
    DocumentFileLoadStatus status = DocumentFileLoadStatus::failed;
    // Only with success.
    std::shared_ptr<FileHeader> header;
    std::shared_ptr<DocumentGraph> graph;
};

// The most bytes a document file may inflate to; more fails the load (untrusted files must
// not exhaust memory).
inline constexpr std::uint64_t documentInflateCeiling = std::uint64_t{2} << 30;

// Reads a document file: every failure is a status (logged with its message), nothing is
// thrown. Nodes get new identifiers; graphs of structure versions 0 and 1 are migrated.
// The conversions of legacy bend graphs made while reading are dropped when it returns.
[[nodiscard]] DocumentFileLoadResult loadDocumentFile(std::string_view bytes,
                                                      std::uint64_t inflateCeiling = documentInflateCeiling);

} // namespace zorv
