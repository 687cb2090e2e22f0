#include "graph/documentfile.hpp"

#include "cam/partrepresentation.hpp"
#include "data/binaryarchive.hpp"
#include "graph/documentarchive.hpp"

#include <vndigraph.hpp>

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <boost/iostreams/stream.hpp>

#include <cereal/archives/portable_binary.hpp>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <istream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <thread>
#include <unordered_set>

namespace zorv {

OutdatedStructureException::OutdatedStructureException() = default;
OutdatedStructureException::~OutdatedStructureException() = default;
UnsupportedVersionException::UnsupportedVersionException() = default;
UnsupportedVersionException::~UnsupportedVersionException() = default;

namespace {

constexpr char signature[9] = {'\xBE', '\x0A', '\x1D', '\x1D', '\xAE', 'Z', 'o', 'r', 'v'};
constexpr std::streamsize signatureSize = sizeof(signature);
// The buffers of the compressing and the inflating stream.
constexpr std::streamsize gzipBufferBytes = 4096;
// The pieces in which a file is inflated.
constexpr std::size_t inflateChunkBytes = 1 << 16;
// The pieces in which the archive goes to the compressing thread, and how many may wait
// there (1 MiB).
constexpr std::size_t pipeChunkBytes = 1 << 14;
constexpr std::size_t pipeQueuedChunks = 64;

// deflate at the default level 6, window bits 15, memory level 8; no name, no comment and
// modification time 0 in the gzip header.
boost::iostreams::gzip_params gzipParameters()
{
    return boost::iostreams::gzip_params(6, boost::iostreams::zlib::deflated, 15, 8,
                                         boost::iostreams::zlib::default_strategy);
}

// The compressing half of a save on a thread of its own. Deflating takes most of a save,
// so the archive is written into chunks on the caller's thread while the chunks before
// are deflated. The bytes are those of one compressor fed the whole archive: deflate's
// output does not depend on how its input is cut.
class DeflatingPipe : public std::streambuf
{
public:
    explicit DeflatingPipe(std::ostream &compressor)
        : compressor(compressor)
    {
        chunk.resize(pipeChunkBytes);
        setp(chunk.data(), chunk.data() + chunk.size());
        worker = std::thread([this] { deflateChunks(); });
    }

    DeflatingPipe(const DeflatingPipe &) = delete;
    DeflatingPipe &operator=(const DeflatingPipe &) = delete;

    // Stops the thread when the archive was not finished (what it holds is dropped).
    ~DeflatingPipe() override
    {
        if (worker.joinable()) {
            {
                const std::lock_guard lock(mutex);
                stopped = true;
            }
            changed.notify_all();
            worker.join();
        }
    }

    // Hands over the last chunk and waits until every chunk is in the compressor; throws
    // what the compressor threw.
    void finish()
    {
        handOver();
        {
            const std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
        worker.join();
        if (error) {
            std::rethrow_exception(error);
        }
    }

protected:
    int_type overflow(int_type c) override
    {
        handOver();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        std::streamsize written = 0;
        while (written < n) {
            if (pptr() == epptr()) {
                handOver();
            }
            const std::streamsize room = epptr() - pptr();
            const std::streamsize piece = std::min(room, n - written);
            std::memcpy(pptr(), s + written, static_cast<std::size_t>(piece));
            pbump(static_cast<int>(piece));
            written += piece;
        }
        return written;
    }

private:
    // Queues the written part of the chunk (waiting while the queue is full) and starts a
    // new chunk; throws what the compressor threw.
    void handOver()
    {
        chunk.resize(static_cast<std::size_t>(pptr() - chunk.data()));
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return queue.size() < pipeQueuedChunks || error; });
        if (error) {
            std::rethrow_exception(error);
        }
        if (!chunk.empty()) {
            queue.push_back(std::move(chunk));
        }
        lock.unlock();
        changed.notify_all();
        chunk = std::string(pipeChunkBytes, '\0');
        setp(chunk.data(), chunk.data() + chunk.size());
    }

    void deflateChunks()
    {
        try {
            while (true) {
                std::string piece;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return !queue.empty() || ended || stopped; });
                    if (stopped || queue.empty()) {
                        return;
                    }
                    piece = std::move(queue.front());
                    queue.pop_front();
                }
                changed.notify_all();
                if (!compressor.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
                    throw VNCerealException("The document file could not be compressed");
                }
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                error = std::current_exception();
            }
            changed.notify_all();
        }
    }

    std::ostream &compressor;
    std::string chunk;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    bool ended = false;
    bool stopped = false;
    std::exception_ptr error;
    std::thread worker;
};

// The archive inside the gzip member, in memory: inflating stops with a failure beyond
// the ceiling, so that a small file cannot claim unbounded memory.
std::string inflated(std::istream &compressed, std::uint64_t ceiling)
{
    boost::iostreams::filtering_istream in;
    in.push(boost::iostreams::gzip_decompressor(15, gzipBufferBytes));
    in.push(compressed);
    if (!in.good()) {
        throw VNCerealException("The inflating stream cannot be set up");
    }
    // The decompressor's own errors (bad header, data or checksum) reach the caller.
    in.exceptions(std::ios::badbit);
    std::string archive;
    while (in) {
        const std::size_t at = archive.size();
        if (at >= ceiling) {
            // One byte more than allowed tells a file at the ceiling from a larger one.
            char probe = 0;
            if (in.read(&probe, 1).gcount() > 0) {
                throw VNCerealException("The document inflates to more than " + std::to_string(ceiling) + " bytes");
            }
            break;
        }
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(inflateChunkBytes, ceiling - at));
        archive.resize(at + piece);
        in.read(archive.data() + at, static_cast<std::streamsize>(piece));
        archive.resize(at + static_cast<std::size_t>(in.gcount()));
    }
    return archive;
}

// The graph's structure brought up to date on a copy (vertices keep their places, nodes
// are replaced by derived ones). Version 0 gave a sheet and its only target one article
// attributes record; versions 0 and 1 left the flat parts of a bent part's article with
// representations of their own.
DocumentGraph migrated(const DocumentGraph &graph)
{
    const std::uint32_t structure = graph.graphData().structureVersion();
    DocumentGraph copy = graph;
    for (const vngraph::Vertex v : copy.vertices()) {
        if (structure == 0 && copy.node(v).workStepType() == cam::WorkStepType::sheet && copy.outDegree(v) == 1) {
            const vngraph::Vertex target = DocumentGraph::target(*copy.outArcs(v).begin());
            const auto &attributes = copy.node(v).articleAttributes();
            if (attributes == copy.node(target).articleAttributes()) {
                auto own = GraphNode::createDerived(copy.node(v));
                own->setArticleAttributes(std::make_shared<const ArticleAttributes>());
                copy.setNode(v, std::move(own));
            }
        }
        const GraphNode &bent = copy.node(v);
        const cam::WorkStep &b = bent.workStep();
        if (b.type != cam::WorkStepType::sheetBending || !b.twoDimRep || !b.hasBendData() || !b.hasDeferredData()) {
            continue;
        }
        for (const vngraph::Vertex m : copy.article(v)) {
            const GraphNode &flat = copy.node(m);
            const cam::WorkStep &s = flat.workStep();
            const auto type = s.type;
            if (m == v || (type != cam::WorkStepType::sheetCutting && type != cam::WorkStepType::userDefined &&
                           type != cam::WorkStepType::transform)) {
                continue;
            }
            if (s.internalDetails.bendGraph == b.internalDetails.bendGraph &&
                s.internalDetails.deductionBendGraph == b.internalDetails.deductionBendGraph && s.twoDimRep &&
                s.twoDimRep->isEquivalent(*b.twoDimRep)) {
                continue;
            }
            // The bent part's representation is turned by its stored frame's angle.
            const auto &frame = b.twoDimRep->coordinateSystem.unitaryMatrix;
            const double angle = std::atan2(frame(0, 1), frame(0, 0));
            auto rep = std::make_shared<const cam::TwoDimRepresentation>(
                cam::twoDimRepresentationFromPart(b.deferredData(), angle, false));
            auto derived = GraphNode::createDerived(flat);
            derived->workStep().twoDimRep = std::move(rep);
            derived->workStep().internalDetails.bendGraph = b.internalDetails.bendGraph;
            derived->workStep().internalDetails.deductionBendGraph = b.internalDetails.deductionBendGraph;
            copy.setNode(m, std::move(derived));
        }
    }
    return copy;
}

// Migrations follow articles and arcs: they run only on graphs whose every vertex holds
// a node and that have no cycle; any other graph fails the consistency test anyway.
bool migratable(const DocumentGraph &graph)
{
    for (const vngraph::Vertex v : graph.vertices()) {
        if (!graph[v]) {
            return false;
        }
    }
    return graph.isAcyclic();
}

// Empties the conversions of legacy bend graphs however a load ends.
struct ConversionsCleared
{
    ConversionsCleared() = default;
    ConversionsCleared(const ConversionsCleared &) = delete;
    ConversionsCleared &operator=(const ConversionsCleared &) = delete;
    ~ConversionsCleared() { cam::legacyBendGraphConversions().clear(); }
};

void logFailure(const std::string &message)
{
    SPDLOG_ERROR("Document file cannot be read: {}", message);
}

} // namespace

std::ostream &writeFileSignature(std::ostream &stream)
{
    return stream.write(signature, signatureSize);
}

bool readFileSignature(std::istream &stream)
{
    char bytes[signatureSize] = {};
    try {
        stream.read(bytes, signatureSize);
    } catch (...) {
        stream.clear();
        stream.seekg(0);
        return false;
    }
    if (!stream.good()) {
        return false;
    }
    if (std::memcmp(bytes, signature, 8) != 0 || bytes[8] != signature[8]) {
        stream.seekg(0);
        return false;
    }
    return true;
}

std::optional<std::string> documentFileBytes(const DocumentGraph &graph)
{
    std::ostringstream memory;
    writeFileSignature(memory);
    {
        boost::iostreams::filtering_ostream out;
        out.push(boost::iostreams::gzip_compressor(gzipParameters(), gzipBufferBytes));
        out.push(memory);
        if (!out.good()) {
            return std::nullopt;
        }
        {
            // Representations of old forms are written built again (memory keeps its own).
            const cam::RepresentationRebuilds rebuilds;
            DeflatingPipe pipe(out);
            std::ostream archiveStream(&pipe);
            {
                cereal::PortableBinaryOutputArchive archive(archiveStream);
                archive(FileHeader{});
                archive(graph);
            }
            pipe.finish();
        }
        // Flushes the compressor and writes the gzip trailer.
        out.reset();
    }
    if (!memory) {
        throw VNCerealException("The document file could not be written");
    }
    return std::move(memory).str();
}

DocumentGraph undirectedComponentGraph(const DocumentGraph &graph, vngraph::Vertex v, UserData userData)
{
    std::vector<std::optional<vngraph::Vertex>> renumbered(graph.vertexCount());
    DocumentGraph sub;
    for (const auto &component : vngraph::undirectedConnectedComponents(graph)) {
        if (std::find(component.begin(), component.end(), v) == component.end()) {
            continue;
        }
        for (const vngraph::Vertex u : graph.vertices()) {
            if (std::find(component.begin(), component.end(), u) != component.end()) {
                renumbered[u] = sub.addVertex(graph[u]);
            }
        }
    }
    for (const auto &a : graph.arcs()) {
        const auto s = renumbered[DocumentGraph::source(a)];
        const auto t = renumbered[DocumentGraph::target(a)];
        if (s && t) {
            sub.addArc(*s, *t, graph[a]);
        }
    }
    sub.graphData() = GraphData(std::move(userData));
    return sub;
}

DocumentFileLoadResult loadDocumentFile(std::string_view bytes, std::uint64_t inflateCeiling)
{
    const ConversionsCleared cleared;
    DocumentFileLoadResult result;
    boost::iostreams::stream<boost::iostreams::array_source> raw(bytes.data(), bytes.size());
    result.signatureFound = readFileSignature(raw);
    if (!result.signatureFound) {
        logFailure("no document signature");
        return result;
    }
    auto header = std::make_shared<FileHeader>();
    auto graph = std::make_shared<DocumentGraph>();
    bool consistent = false;
    try {
        std::istringstream archiveBytes(inflated(raw, inflateCeiling));
        // Every count read is checked against the bytes left before storage is sized.
        const vngeo::StoredBytesBound bound(archiveBytes);
        // Shared pointers keep to the types they were made for; nesting is bounded.
        const vngeo::StoredPointers pointers;
        BoundedPortableBinaryInputArchive archive(archiveBytes);
        archive(*header);
        archive(*graph);
        if (graph->graphData().structureVersion() <= 1 && migratable(*graph)) {
            *graph = migrated(*graph);
        }
        consistent = graph->isConsistent();
    } catch (const OutdatedStructureException &) {
        logFailure("outdated structure");
        result.status = DocumentFileLoadStatus::outdatedStructure;
        return result;
    } catch (const UnsupportedVersionException &) {
        logFailure("unsupported version");
        result.status = DocumentFileLoadStatus::unsupportedVersion;
        return result;
    } catch (const VNexception &error) {
        logFailure(error.what());
        return result;
    } catch (const std::exception &error) {
        logFailure(error.what());
        return result;
    } catch (...) {
        logFailure("unknown failure");
        return result;
    }
    if (!consistent) {
        SPDLOG_ERROR("Document file: the graph is not consistent");
        result.status = DocumentFileLoadStatus::inconsistentGraph;
        return result;
    }
    result.status = DocumentFileLoadStatus::success;
    result.header = std::move(header);
    result.graph = std::move(graph);
    return result;
}

} // namespace zorv
