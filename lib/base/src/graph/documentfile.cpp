#include "zorvbase/graph/documentfile.hpp"

#include "cam/partrepresentation.hpp"
#include "graph/documentarchive.hpp"
#include "zorvbase/data/binaryarchive.hpp"

#include <vnstd/vndigraph.hpp>

#include <vngeo3d/d3/solidsreadahead.hpp>

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filter/gzip.hpp>

#include <zlib.h>

#include <QThreadPool>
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
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <thread>
#include <unordered_set>
#include <vector>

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
// The pieces in which the archive is deflated side by side, and the most threads that do it.
constexpr std::size_t pipePieceBytes = std::size_t{1} << 18;
constexpr unsigned pipeMaxThreads = 12;

// deflate at level 1, window bits 15, memory level 8, the default strategy. On document
// archives (solid texts, meshes, graphs) level 1 deflates about 3.7 times as fast as the
// default level 6 for a file about a fifth larger; a save spent most of its time deflating.
constexpr int deflateLevel = 1;
constexpr int deflateWindowBits = 15;
constexpr int deflateMemoryLevel = 8;
// The gzip header as written: no name, no comment, modification time 0, extra flags 0,
// operating system unknown (0xFF).
constexpr unsigned char gzipHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
// How much of the archive before a piece its deflate may refer back to: deflate's window.
constexpr std::size_t windowBytes = std::size_t{1} << deflateWindowBits;

// The threads that deflate a save or read the solids of a load: as many as the program's
// thread pools may run (-j), within the cap.
unsigned pipeThreads()
{
    const int pool = QThreadPool::globalInstance()->maxThreadCount();
    return std::clamp(static_cast<unsigned>(std::max(pool, 1)), 1u, pipeMaxThreads);
}

// One raw deflate stream at the document file's parameters, reused from piece to piece.
class PieceDeflater
{
public:
    PieceDeflater()
    {
        if (deflateInit2(&stream, deflateLevel, Z_DEFLATED, -deflateWindowBits, deflateMemoryLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK) {
            throw VNCerealException("The document file could not be compressed");
        }
    }
    PieceDeflater(const PieceDeflater &) = delete;
    PieceDeflater &operator=(const PieceDeflater &) = delete;
    ~PieceDeflater() { deflateEnd(&stream); }

    // The deflate data of `input` with `window` (the archive's bytes just before it) as
    // what it may refer back to; a last piece ends the stream, any other ends on a byte
    // boundary with nothing final, so that the next piece's data follow it.
    std::string deflated(std::string_view window, std::string_view input, bool last)
    {
        if (deflateReset(&stream) != Z_OK
            || (!window.empty()
                && deflateSetDictionary(&stream, reinterpret_cast<const Bytef *>(window.data()),
                                        static_cast<uInt>(window.size()))
                       != Z_OK)) {
            throw VNCerealException("The document file could not be compressed");
        }
        std::string out(deflateBound(&stream, static_cast<uLong>(input.size())) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        std::size_t used = 0;
        while (true) {
            stream.next_out = reinterpret_cast<Bytef *>(out.data() + used);
            stream.avail_out = static_cast<uInt>(out.size() - used);
            const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
            used = out.size() - stream.avail_out;
            if (result == Z_STREAM_ERROR) {
                throw VNCerealException("The document file could not be compressed");
            }
            // Done once the input is taken and the flush had room to end.
            if (last ? result == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0) {
                break;
            }
            out.resize(out.size() * 2);
        }
        out.resize(used);
        return out;
    }

private:
    z_stream stream{};
};

// The gzip member of a save, written while the archive is: the archive is cut into pieces
// of a fixed size, which threads of their own deflate side by side, each piece primed with
// the window of archive bytes before it so that it refers back across the cut as a single
// deflate would. The member's bytes depend on the archive alone, not on the threads; an
// archive of one piece is exactly one deflate of it. Deflating took most of a save on one
// thread.
class DeflatingPipe : public std::streambuf
{
public:
    explicit DeflatingPipe(std::string &member)
        : member(member)
    {
        member.append(reinterpret_cast<const char *>(gzipHeader), sizeof gzipHeader);
        startPiece();
    }

    DeflatingPipe(const DeflatingPipe &) = delete;
    DeflatingPipe &operator=(const DeflatingPipe &) = delete;

    // Stops the threads when the archive was not finished (what they hold is dropped).
    ~DeflatingPipe() override { stopWorkers(); }

    // Deflates the last piece, appends every piece's data in order and the trailer; throws
    // what a deflate threw.
    void finish()
    {
        const std::string_view last(piece.data(), static_cast<std::size_t>(pptr() - piece.data()));
        // With one piece, the whole archive without a window: one deflate of it.
        std::string tail = PieceDeflater().deflated(window, last, true);
        const uLong lastCrc = crc32(0L, reinterpret_cast<const Bytef *>(last.data()), static_cast<uInt>(last.size()));
        total += last.size();
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return appended == queued || error; });
            if (error) {
                std::rethrow_exception(error);
            }
        }
        stopWorkers();
        crc = crc32_combine(crc, lastCrc, static_cast<z_off_t>(last.size()));
        member += tail;
        for (const std::uint32_t value : {static_cast<std::uint32_t>(crc), static_cast<std::uint32_t>(total)}) {
            for (int shift = 0; shift < 32; shift += 8) {
                member.push_back(static_cast<char>((value >> shift) & 0xFF));
            }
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
            const std::streamsize part = std::min(room, n - written);
            std::memcpy(pptr(), s + written, static_cast<std::size_t>(part));
            pbump(static_cast<int>(part));
            written += part;
        }
        return written;
    }

private:
    struct Job
    {
        std::size_t index = 0;
        std::string window;
        std::string input;
    };
    // A piece's deflate data, and the CRC-32 and length of its archive bytes.
    struct Deflated
    {
        std::string data;
        uLong crc = 0;
        std::size_t size = 0;
    };

    void startPiece()
    {
        piece.assign(pipePieceBytes, '\0');
        setp(piece.data(), piece.data() + piece.size());
    }

    // Queues the full piece for a thread (waiting while too many wait) and starts the next;
    // throws what a deflate threw.
    void handOver()
    {
        if (workers.empty()) {
            for (unsigned i = 0, threads = pipeThreads(); i < threads; ++i) {
                workers.emplace_back([this] { deflatePieces(); });
            }
        }
        Job job;
        job.window = window;
        job.input = std::move(piece);
        total += job.input.size();
        window.assign(job.input, job.input.size() - windowBytes, windowBytes);
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return queued - appended < 2 * workers.size() || error; });
            if (error) {
                std::rethrow_exception(error);
            }
            job.index = queued++;
            jobs.push_back(std::move(job));
        }
        changed.notify_all();
        startPiece();
    }

    void deflatePieces()
    {
        try {
            PieceDeflater deflater;
            while (true) {
                Job job;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return !jobs.empty() || stopped; });
                    if (stopped) {
                        return;
                    }
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                Deflated result{deflater.deflated(job.window, job.input, false),
                                crc32(0L, reinterpret_cast<const Bytef *>(job.input.data()),
                                      static_cast<uInt>(job.input.size())),
                                job.input.size()};
                {
                    const std::lock_guard lock(mutex);
                    done.emplace(job.index, std::move(result));
                    // The data go out in piece order, by whichever thread completes the run.
                    for (auto next = done.find(appended); next != done.end(); next = done.find(appended)) {
                        member += next->second.data;
                        crc = crc32_combine(crc, next->second.crc, static_cast<z_off_t>(next->second.size));
                        done.erase(next);
                        ++appended;
                    }
                }
                changed.notify_all();
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                error = std::current_exception();
            }
            changed.notify_all();
        }
    }

    void stopWorkers()
    {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        for (std::thread &worker : workers) {
            worker.join();
        }
        workers.clear();
    }

    std::string &member;
    std::string piece;
    // The last window of archive bytes before the current piece.
    std::string window;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t total = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::map<std::size_t, Deflated> done;
    std::size_t queued = 0;
    std::size_t appended = 0;
    bool stopped = false;
    std::exception_ptr error;
    std::vector<std::thread> workers;
};

// Sets `in` up to inflate the gzip member that `compressed` holds; the decompressor's own
// errors (bad header, data or checksum) are thrown from its reads.
void inflateFrom(boost::iostreams::filtering_istream &in, std::istream &compressed)
{
    in.push(boost::iostreams::gzip_decompressor(15, gzipBufferBytes));
    in.push(compressed);
    if (!in.good()) {
        throw VNCerealException("The inflating stream cannot be set up");
    }
    in.exceptions(std::ios::badbit);
}

// The archive inside the gzip member, in memory: inflating stops with a failure beyond
// the ceiling, so that a small file cannot claim unbounded memory.
std::string inflated(std::istream &compressed, std::uint64_t ceiling)
{
    boost::iostreams::filtering_istream in;
    inflateFrom(in, compressed);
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

// The archive's length as the gzip trailer states it (its last four bytes, modulo 2^32),
// when a member of that length could be inflated from these bytes within the ceiling:
// deflate makes at most about 1032 bytes of one.
std::optional<std::uint64_t> statedArchiveBytes(std::string_view member, std::uint64_t ceiling)
{
    if (member.size() < 18) {
        return std::nullopt;
    }
    std::uint64_t stated = 0;
    for (int i = 3; i >= 0; --i) {
        stated = (stated << 8) | static_cast<unsigned char>(member[member.size() - 4 + static_cast<std::size_t>(i)]);
    }
    if (stated > ceiling || stated > 1032 * static_cast<std::uint64_t>(member.size())) {
        return std::nullopt;
    }
    return stated;
}

// The archive of a gzip member inflated on a thread of its own while the reader takes what
// is ready: loading no longer waits for the whole archive before reading its first record.
// The archive is inflated into a buffer of the length the trailer states; a member that
// inflates to more than that is not read here (overflowed) and goes through `inflated`,
// one that inflates to less or is damaged fails as there (the inflater's error).
class InflatingPipe : public std::streambuf
{
public:
    // The solid texts of the archive are handed to `ahead` as they are inflated.
    InflatingPipe(std::string_view member, std::uint64_t length, vngeo::d3::SolidsReadAhead &ahead)
        : member(member)
        , ahead(ahead)
        , length(static_cast<std::size_t>(length))
        , buffer(new char[static_cast<std::size_t>(length) + 1])
    {
        setg(buffer.get(), buffer.get(), buffer.get());
        inflater = std::thread([this] { run(); });
    }

    InflatingPipe(const InflatingPipe &) = delete;
    InflatingPipe &operator=(const InflatingPipe &) = delete;

    ~InflatingPipe() override
    {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        inflater.join();
    }

    // Waits for the inflater: true when the member inflated to the stated length exactly;
    // false when it inflated to more; throws the inflater's failure.
    bool finish()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done; });
        if (error) {
            std::rethrow_exception(error);
        }
        return !overflowed;
    }

    [[nodiscard]] std::uint64_t size() const { return length; }

protected:
    int_type underflow() override
    {
        const std::size_t at = static_cast<std::size_t>(gptr() - eback());
        std::size_t available = 0;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready > at || done; });
            available = ready;
        }
        setg(buffer.get(), buffer.get() + at, buffer.get() + available);
        return at < available ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override
    {
        if (way == std::ios_base::cur && offset == 0 && (which & std::ios_base::in)) {
            return pos_type(static_cast<off_type>(gptr() - eback()));
        }
        return pos_type(off_type(-1));
    }

private:
    void run()
    {
        try {
            boost::iostreams::stream<boost::iostreams::array_source> raw(member.data(), member.size());
            boost::iostreams::filtering_istream in;
            inflateFrom(in, raw);
            std::size_t at = 0;
            // One byte of room beyond the stated length tells a longer member.
            while (in && at <= length) {
                const std::size_t piece = std::min(inflateChunkBytes, length + 1 - at);
                in.read(buffer.get() + at, static_cast<std::streamsize>(piece));
                at += static_cast<std::size_t>(in.gcount());
                ahead.scan(std::string_view(buffer.get(), std::min(at, length)));
                const std::lock_guard lock(mutex);
                if (stopped) {
                    break;
                }
                ready = std::min(at, length);
                overflowed = at > length;
                changed.notify_all();
                if (overflowed) {
                    break;
                }
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        changed.notify_all();
    }

    std::string_view member;
    vngeo::d3::SolidsReadAhead &ahead;
    std::size_t length;
    std::unique_ptr<char[]> buffer;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t ready = 0;
    bool done = false;
    bool overflowed = false;
    bool stopped = false;
    std::exception_ptr error;
    std::thread inflater;
};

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
    std::string bytes(signature, signatureSize);
    {
        // Representations of old forms are written built again (memory keeps its own).
        const cam::RepresentationRebuilds rebuilds;
        DeflatingPipe pipe(bytes);
        std::ostream archiveStream(&pipe);
        {
            cereal::PortableBinaryOutputArchive archive(archiveStream);
            archive(FileHeader{});
            archive(graph);
        }
        if (!archiveStream) {
            throw VNCerealException("The document file could not be written");
        }
        pipe.finish();
    }
    return bytes;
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
    // Reads the header and the graph from the archive of `end` bytes.
    const auto readArchive = [&](std::istream &archiveBytes, std::uint64_t end) {
        cam::legacyBendGraphConversions().clear();
        header = std::make_shared<FileHeader>();
        graph = std::make_shared<DocumentGraph>();
        // Every count read is checked against the bytes left before storage is sized.
        const vngeo::StoredBytesBound bound(archiveBytes, end);
        // Shared pointers keep to the types they were made for; nesting is bounded.
        const vngeo::StoredPointers pointers;
        BoundedPortableBinaryInputArchive archive(archiveBytes);
        archive(*header);
        archive(*graph);
    };
    bool consistent = false;
    try {
        const std::string_view member = bytes.substr(static_cast<std::size_t>(signatureSize));
        bool read = false;
        if (const auto stated = statedArchiveBytes(member, inflateCeiling)) {
            // The solids are read ahead on threads of their own while the archive is.
            vngeo::d3::SolidsReadAhead ahead(pipeThreads());
            InflatingPipe pipe(member, *stated, ahead);
            const vngeo::d3::SolidsReadAhead::Scope aheadInForce(&ahead);
            std::istream archiveBytes(&pipe);
            try {
                readArchive(archiveBytes, pipe.size());
            } catch (...) {
                // A damaged member fails with the inflater's error; a parse of a member
                // longer than its trailer says is done again below.
                if (pipe.finish()) {
                    throw;
                }
            }
            read = pipe.finish();
        }
        if (!read) {
            std::istringstream archiveBytes(inflated(raw, inflateCeiling));
            readArchive(archiveBytes, archiveBytes.str().size());
        }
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
