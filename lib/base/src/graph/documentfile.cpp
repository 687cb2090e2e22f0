#include "zorvbase/graph/documentfile.hpp"

#include "cam/partrepresentation.hpp"
#include "graph/documentarchive.hpp"
#include "zorvbase/data/binaryarchive.hpp"

#include "vnstd/vndigraph.hpp"

#include "vngeo3d/d3/solidsreadahead.hpp"
#include "vngeo3d/d3/textswrittenahead.hpp"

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
#include <functional>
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
// The most threads that read a load's solids. The program's own reader of the kit's binary
// form takes no process-wide lock (the kit's reader took its error handlers' one lock for
// every shape, and past four readers they queued on it); at 200 parts the four readers were
// busy through most of a load while the archive's reader waited for them, and eight loaded
// 200 turned brackets in 203 to 223 ms against 230 on four.
constexpr unsigned solidReaderMaxThreads = 8;
// The most pool threads that write a save's solid and area texts beside it: past two, the
// kit's lock lets none of them go faster (800 texts took 109 ms on one, 57 on two or four,
// 67 on eight or sixteen).
constexpr unsigned textWriterMaxThreads = 4;

// deflate at level 1, window bits 15, memory level 8, the default strategy. On document
// archives (solid texts, meshes, graphs) level 1 deflates about 3.7 times as fast as the
// default level 6 for a file about a fifth larger; a save spent most of its time deflating.
constexpr int deflateLevel = 1;
constexpr int deflateWindowBits = 15;
constexpr int deflateMemoryLevel = 8;
// The gzip header as written: no name, no comment, modification time 0, extra flags 0,
// operating system unknown (0xFF).
constexpr unsigned char gzipHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
// The flags of the index member's header: an extra field, and a CRC-16 of the header.
constexpr unsigned char gzipExtraFlag = 0x04;
constexpr unsigned char gzipHeaderCrcFlag = 0x02;
// The identifier of the extra field's subfield that holds the index.
constexpr char indexSubfield[] = "ZP";
// The end of an empty member: a final empty block, a CRC-32 of 0 and a length of 0.
constexpr char emptyMemberEnd[10] = {0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
// The most pieces an index holds: four bytes each and the count within the 65,535 bytes of
// an extra field (4 GiB of archive, beyond the inflate ceiling).
constexpr std::size_t maxIndexedPieces = (65535 - 4 - 4) / 4;

// Appends the lowest `bytes` bytes of `value`, least significant first.
void appendLittleEndian(std::string &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// The threads that deflate a save or inflate a load: as many as the program's
// thread pools may run (-j), within the cap.
unsigned pipeThreads()
{
    const int pool = QThreadPool::globalInstance()->maxThreadCount();
    return std::clamp(static_cast<unsigned>(std::max(pool, 1)), 1u, pipeMaxThreads);
}

// The threads that read a load's solids ahead.
unsigned solidReaderThreads()
{
    return std::min(pipeThreads(), solidReaderMaxThreads);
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

    // The gzip member of `input` alone: the header as written, one deflate of the input
    // that refers to nothing before it, and the trailer (CRC-32 and length).
    std::string member(std::string_view input)
    {
        if (deflateReset(&stream) != Z_OK) {
            throw VNCerealException("The document file could not be compressed");
        }
        std::string out(reinterpret_cast<const char *>(gzipHeader), sizeof gzipHeader);
        const std::size_t start = out.size();
        out.resize(start + deflateBound(&stream, static_cast<uLong>(input.size())) + 64);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        std::size_t used = start;
        while (true) {
            stream.next_out = reinterpret_cast<Bytef *>(out.data() + used);
            stream.avail_out = static_cast<uInt>(out.size() - used);
            const int result = deflate(&stream, Z_FINISH);
            used = out.size() - stream.avail_out;
            if (result == Z_STREAM_END) {
                break;
            }
            if (result == Z_STREAM_ERROR) {
                throw VNCerealException("The document file could not be compressed");
            }
            out.resize(out.size() * 2);
        }
        out.resize(used);
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(input.data()), static_cast<uInt>(input.size()));
        appendLittleEndian(out, static_cast<std::uint32_t>(crc), 4);
        appendLittleEndian(out, static_cast<std::uint32_t>(input.size()), 4);
        // A save keeps every member until the file's length is known: each at its length,
        // not at the deflate bound it was written in (three times as much on these archives).
        out.shrink_to_fit();
        return out;
    }

private:
    z_stream stream{};
};

// The empty gzip member that ends a file of several pieces and holds their index in its
// extra field: a subfield of the lengths of the pieces' members in file order and their
// count, the header's CRC-16 guarding them. Any gzip reader inflates it to nothing.
std::string indexMember(const std::vector<std::uint32_t> &memberLengths)
{
    std::string out(reinterpret_cast<const char *>(gzipHeader), sizeof gzipHeader);
    out[3] = static_cast<char>(gzipExtraFlag | gzipHeaderCrcFlag);
    const std::size_t data = 4 * memberLengths.size() + 4;
    appendLittleEndian(out, static_cast<std::uint32_t>(data + 4), 2);
    out += indexSubfield;
    appendLittleEndian(out, static_cast<std::uint32_t>(data), 2);
    for (const std::uint32_t length : memberLengths) {
        appendLittleEndian(out, length, 4);
    }
    appendLittleEndian(out, static_cast<std::uint32_t>(memberLengths.size()), 4);
    appendLittleEndian(out, crc32(0L, reinterpret_cast<const Bytef *>(out.data()), static_cast<uInt>(out.size())), 2);
    out.append(emptyMemberEnd, sizeof emptyMemberEnd);
    return out;
}

// The gzip stream of a save, written while the archive is: the archive is cut into pieces
// of a fixed size, which threads of their own deflate side by side, each into a gzip member
// of its own that refers to nothing before it, so that a load can inflate them side by
// side as well; an index member follows them. The stream's bytes depend on the archive
// alone, not on the threads; an archive of one piece is one member, without an index.
// The members are kept one by one until the stream's length is known, and then moved into
// storage of that length: a stream grown in one string took up to twice its length while
// it grew, and its copy for the caller as much again.
class DeflatingPipe : public std::streambuf
{
public:
    DeflatingPipe() { startPiece(); }

    DeflatingPipe(const DeflatingPipe &) = delete;
    DeflatingPipe &operator=(const DeflatingPipe &) = delete;

    // Stops the threads when the archive was not finished (what they hold is dropped).
    ~DeflatingPipe() override { stopWorkers(); }

    // Deflates the last piece and ends the stream with every piece's member in order and
    // the index; throws what a deflate threw.
    void finish()
    {
        std::string last = PieceDeflater().member(std::string_view(piece.get(), static_cast<std::size_t>(pptr() - piece.get())));
        {
            std::unique_lock lock(mutex);
            progress.wait(lock, [&] { return appended == queued || error; });
            if (error) {
                std::rethrow_exception(error);
            }
        }
        stopWorkers();
        memberLengths.push_back(static_cast<std::uint32_t>(last.size()));
        members.push_back(std::move(last));
        // Beyond the index's room (far beyond the inflate ceiling) the pieces stand alone.
        if (memberLengths.size() > 1 && memberLengths.size() <= maxIndexedPieces) {
            members.push_back(indexMember(memberLengths));
        }
    }

    // The finished stream's length in bytes.
    [[nodiscard]] std::size_t size() const
    {
        std::size_t total = 0;
        for (const std::string &member : members) {
            total += member.size();
        }
        return total;
    }

    // Moves the finished stream to `out` (size() bytes), letting go of each member once
    // it is there.
    void moveTo(char *out)
    {
        for (std::string &member : members) {
            std::memcpy(out, member.data(), member.size());
            out += member.size();
            std::string().swap(member);
        }
        members.clear();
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
        std::unique_ptr<char[]> input;
    };

    void startPiece()
    {
        piece.reset(new char[pipePieceBytes]);
        setp(piece.get(), piece.get() + pipePieceBytes);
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
        job.input = std::move(piece);
        {
            std::unique_lock lock(mutex);
            progress.wait(lock, [&] { return queued - appended < 2 * workers.size() || error; });
            if (error) {
                std::rethrow_exception(error);
            }
            job.index = queued++;
            jobs.push_back(std::move(job));
        }
        work.notify_one();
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
                    work.wait(lock, [&] { return !jobs.empty() || stopped; });
                    if (stopped) {
                        return;
                    }
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                std::string member = deflater.member(std::string_view(job.input.get(), pipePieceBytes));
                {
                    const std::lock_guard lock(mutex);
                    done.emplace(job.index, std::move(member));
                    // The members go out in piece order, by whichever thread completes the run.
                    for (auto next = done.find(appended); next != done.end(); next = done.find(appended)) {
                        memberLengths.push_back(static_cast<std::uint32_t>(next->second.size()));
                        members.push_back(std::move(next->second));
                        done.erase(next);
                        ++appended;
                    }
                }
                progress.notify_one();
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                error = std::current_exception();
            }
            progress.notify_all();
        }
    }

    void stopWorkers()
    {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        work.notify_all();
        for (std::thread &worker : workers) {
            worker.join();
        }
        workers.clear();
    }

    // The members of the stream so far, in order.
    std::vector<std::string> members;
    std::unique_ptr<char[]> piece;
    std::vector<std::uint32_t> memberLengths;
    std::mutex mutex;
    // Jobs queued or a stop, for the threads; members appended or a failure, for the writer.
    std::condition_variable work;
    std::condition_variable progress;
    std::deque<Job> jobs;
    std::map<std::size_t, std::string> done;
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

// The archive inflated into one buffer on threads of its own while the reader takes what is
// ready from its start: loading does not wait for the whole archive before reading its
// first record. The solid texts of the archive are handed to `ahead` in order as they are
// inflated, before the reader sees them.
class ArchivePipe : public std::streambuf
{
public:
    ArchivePipe(std::size_t length, vngeo::d3::SolidsReadAhead &ahead)
        : ahead(ahead)
        , length(length)
        , buffer(new char[length + 1])
    {
        setg(buffer.get(), buffer.get(), buffer.get());
    }

    ArchivePipe(const ArchivePipe &) = delete;
    ArchivePipe &operator=(const ArchivePipe &) = delete;
    // The subclass has stopped its inflating threads; the solids' readers look at the
    // buffer too and stop before it goes. Its pages go back to the system on the pool:
    // tens of megabytes whose unmapping took some 7 % of a load's reading thread.
    ~ArchivePipe() override
    {
        ahead.stop();
        char *bytes = buffer.release();
        // No pool where the application that owned it has ended (a library's caller).
        QThreadPool *pool = QThreadPool::globalInstance();
        try {
            if (pool != nullptr) {
                pool->start([bytes] { delete[] bytes; });
                return;
            }
        } catch (...) {
        }
        delete[] bytes;
    }

    // Waits for the inflating: true when the archive inflated to its length exactly; false
    // when it inflated to more; throws the inflating's failure.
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

    // Stops the inflating threads at their next piece; a subclass calls it, then joins them.
    void stop()
    {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
    }

    // Ends the inflating: with a failure (the first one counts), or having inflated more
    // than the length.
    void end(std::exception_ptr failure, bool more = false)
    {
        {
            const std::lock_guard lock(mutex);
            if (!error) {
                error = std::move(failure);
            }
            overflowed = overflowed || more;
            done = true;
            stopped = true;
        }
        changed.notify_all();
    }

    vngeo::d3::SolidsReadAhead &ahead;
    const std::size_t length;
    std::unique_ptr<char[]> buffer;
    std::mutex mutex;
    std::condition_variable changed;
    // The archive's first `ready` bytes are inflated and scanned.
    std::size_t ready = 0;
    bool done = false;
    bool overflowed = false;
    bool stopped = false;
    std::exception_ptr error;
};

// A stream of one gzip member (or of members without an index) inflated on one thread into
// a buffer of the length the trailer states; a stream that inflates to more than that is
// not read here (overflowed) and goes through `inflated`, one that inflates to less or is
// damaged fails as there (the inflater's error).
class InflatingPipe : public ArchivePipe
{
public:
    InflatingPipe(std::string_view member, std::uint64_t length, vngeo::d3::SolidsReadAhead &ahead)
        : ArchivePipe(static_cast<std::size_t>(length), ahead)
        , member(member)
    {
        inflater = std::thread([this] { run(); });
    }

    ~InflatingPipe() override
    {
        stop();
        inflater.join();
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
                changed.notify_all();
                if (at > length) {
                    break;
                }
            }
            end(nullptr, at > length);
        } catch (...) {
            end(std::current_exception());
        }
    }

    std::string_view member;
    std::thread inflater;
};

// A piece of the archive: where its gzip member is in the stream and how long it is, and
// where its bytes go in the archive and how many there are.
struct Piece
{
    std::size_t member = 0;
    std::size_t memberLength = 0;
    std::size_t at = 0;
    std::size_t length = 0;
};

VNCerealException damagedIndex()
{
    return VNCerealException("The document file's piece index is damaged");
}

// The pieces of a gzip stream that ends in an index member, with the length of the archive
// last; nullopt when the stream does not end in an empty member (one member, or an older
// file). Throws when the index is damaged (a byte of its header or entries changed, or
// members that do not fill the stream before it) or the archive is beyond the ceiling.
std::optional<std::vector<Piece>> indexedPieces(std::string_view stream, std::uint64_t ceiling)
{
    const std::size_t size = stream.size();
    const std::string_view emptyEnd(emptyMemberEnd, sizeof emptyMemberEnd);
    if (size < sizeof gzipHeader + 2 + 8 + 2 + emptyEnd.size() || stream.substr(size - emptyEnd.size()) != emptyEnd) {
        return std::nullopt;
    }
    const std::size_t count = littleEndian(stream, size - emptyEnd.size() - 6, 4);
    const std::size_t indexLength = sizeof gzipHeader + 2 + 4 + 4 * count + 4 + 2 + emptyEnd.size();
    if (count < 1 || count > maxIndexedPieces || indexLength > size) {
        throw damagedIndex();
    }
    const std::size_t index = size - indexLength;
    const std::string_view header = stream.substr(index, indexLength - emptyEnd.size() - 2);
    std::string expected(reinterpret_cast<const char *>(gzipHeader), sizeof gzipHeader);
    expected[3] = static_cast<char>(gzipExtraFlag | gzipHeaderCrcFlag);
    appendLittleEndian(expected, static_cast<std::uint32_t>(4 * count + 8), 2);
    expected += indexSubfield;
    appendLittleEndian(expected, static_cast<std::uint32_t>(4 * count + 4), 2);
    const auto headerCrc = crc32(0L, reinterpret_cast<const Bytef *>(header.data()), static_cast<uInt>(header.size()));
    if (header.substr(0, expected.size()) != expected ||
        littleEndian(stream, size - emptyEnd.size() - 2, 2) != (headerCrc & 0xFFFF)) {
        throw damagedIndex();
    }
    // The members fill the stream before the index, each starting as a gzip member does.
    std::vector<Piece> pieces(count);
    std::size_t member = 0;
    for (std::size_t k = 0; k < count; ++k) {
        Piece &piece = pieces[k];
        piece.member = member;
        piece.memberLength = littleEndian(header, expected.size() + 4 * k, 4);
        if (piece.memberLength < sizeof gzipHeader + 8 || piece.memberLength > index - member ||
            stream.substr(member, 3) != std::string_view(reinterpret_cast<const char *>(gzipHeader), 3)) {
            throw damagedIndex();
        }
        member += piece.memberLength;
    }
    if (member != index) {
        throw damagedIndex();
    }
    std::uint64_t archive = 0;
    for (std::size_t k = 0; k < count; ++k) {
        Piece &piece = pieces[k];
        piece.at = static_cast<std::size_t>(archive);
        piece.length = littleEndian(stream, piece.member + piece.memberLength - 4, 4);
        // deflate makes at most about 1032 bytes of one.
        if (piece.length > 1032 * static_cast<std::uint64_t>(piece.memberLength)) {
            throw VNCerealException("The document file's piece " + std::to_string(k + 1) + " of " +
                                    std::to_string(count) + " states more bytes than it can hold");
        }
        archive += piece.length;
        if (archive > ceiling) {
            throw VNCerealException("The document inflates to more than " + std::to_string(ceiling) + " bytes");
        }
    }
    return pieces;
}

// A stream of pieces with an index, inflated piece by piece on several threads into the
// places of the pieces in the buffer. Each piece inflates to the length its trailer states
// or the load fails.
class PiecesInflatingPipe : public ArchivePipe
{
public:
    PiecesInflatingPipe(std::string_view stream, std::vector<Piece> pieces, vngeo::d3::SolidsReadAhead &ahead)
        : ArchivePipe(pieces.back().at + pieces.back().length, ahead)
        , stream(stream)
        , pieces(std::move(pieces))
        , inflated(this->pieces.size(), false)
    {
        const auto threads = std::min<std::size_t>(pipeThreads(), this->pieces.size());
        for (std::size_t i = 0; i < threads; ++i) {
            workers.emplace_back([this] { run(); });
        }
    }

    ~PiecesInflatingPipe() override
    {
        stop();
        for (std::thread &worker : workers) {
            worker.join();
        }
    }

private:
    void run()
    {
        z_stream z{};
        if (inflateInit2(&z, 16 + deflateWindowBits) != Z_OK) {
            end(std::make_exception_ptr(VNCerealException("The inflating stream cannot be set up")));
            return;
        }
        try {
            while (true) {
                std::size_t k = 0;
                {
                    const std::lock_guard lock(mutex);
                    if (stopped || next == pieces.size()) {
                        break;
                    }
                    k = next++;
                }
                inflatePiece(z, k);
                completed(k);
            }
        } catch (...) {
            end(std::current_exception());
        }
        inflateEnd(&z);
    }

    void inflatePiece(z_stream &z, std::size_t k)
    {
        const Piece &piece = pieces[k];
        inflateReset(&z);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data() + piece.member));
        z.avail_in = static_cast<uInt>(piece.memberLength);
        z.next_out = reinterpret_cast<Bytef *>(buffer.get() + piece.at);
        z.avail_out = static_cast<uInt>(piece.length);
        const int result = inflate(&z, Z_FINISH);
        if (result != Z_STREAM_END || z.avail_in != 0 || z.avail_out != 0) {
            const std::string why = result == Z_STREAM_END ? (z.avail_in != 0 ? "bytes after its member" : "short")
                                    : z.msg != nullptr ? z.msg
                                                       : "longer than its trailer states";
            throw VNCerealException("The document file's piece " + std::to_string(k + 1) + " of " +
                                    std::to_string(pieces.size()) + " does not inflate (" + why + ")");
        }
    }

    // Marks piece `k` inflated; whichever thread finds the start of the archive grown scans
    // it and hands it to the reader, one thread at a time.
    void completed(std::size_t k)
    {
        std::unique_lock lock(mutex);
        inflated[k] = true;
        while (front < pieces.size() && inflated[front]) {
            ++front;
        }
        if (scanning) {
            return;
        }
        scanning = true;
        while (!stopped) {
            const std::size_t upTo = front == pieces.size() ? length : pieces[front].at;
            if (upTo == ready) {
                break;
            }
            lock.unlock();
            ahead.scan(std::string_view(buffer.get(), upTo));
            lock.lock();
            ready = upTo;
            changed.notify_all();
        }
        scanning = false;
        if (ready == length && !done) {
            done = true;
            changed.notify_all();
        }
    }

    std::string_view stream;
    const std::vector<Piece> pieces;
    std::vector<bool> inflated;
    std::size_t next = 0;
    // The first piece not yet inflated.
    std::size_t front = 0;
    bool scanning = false;
    std::vector<std::thread> workers;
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

// A stream buffer that takes every byte and keeps none.
class DiscardingBuffer : public std::streambuf
{
protected:
    std::streamsize xsputn(const char *, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// The texts of the graph's solids and areas that are not kept yet (those of parts imported
// since the last save: a first save writes them all), written on the pool's threads while
// the save's own pass goes on: a pass of the archive that writes no text finds them, the
// helpers write them in the order that pass met them, and the save's pass, in the same
// order, copies each one written and writes one it reaches first itself (a solid's text
// once: its writer waits for a helper that writes it). The kit's writers queue on a lock
// of the kit's own, so that more helpers than a few gain nothing; the save's pass, which
// used to wait for all of them, now runs beside them.
class TextsWrittenBeside
{
public:
    explicit TextsWrittenBeside(const DocumentGraph &graph)
        : state(std::make_shared<State>())
    {
        try {
            DiscardingBuffer discarded;
            std::ostream stream(&discarded);
            const vngeo::d3::TextsWrittenAhead::Gathering gathering(state->texts);
            cereal::PortableBinaryOutputArchive archive(stream);
            archive(FileHeader{});
            archive(graph);
        } catch (...) {
            // The save's own pass meets the failure in its place.
            return;
        }
        if (state->texts.size() == 0) {
            return;
        }
        QThreadPool *pool = QThreadPool::globalInstance();
        const auto helpers = std::min(static_cast<std::size_t>(std::max(pool->maxThreadCount(), 1)),
                                      static_cast<std::size_t>(textWriterMaxThreads));
        state->texts.write([&](std::size_t count, const std::function<void(std::size_t)> &body) {
            state->count = count;
            state->body = body;
            for (std::size_t h = 0; h < std::min(helpers, count); ++h) {
                pool->start([shared = state] { shared->work(); });
            }
        });
    }
    TextsWrittenBeside(const TextsWrittenBeside &) = delete;
    TextsWrittenBeside &operator=(const TextsWrittenBeside &) = delete;

    // Takes no more texts and waits for those being written: the helpers must not outlive
    // the save, whose graph holds what they write. A helper that the pool starts later
    // finds the work stopped and returns at once.
    ~TextsWrittenBeside()
    {
        std::unique_lock lock(state->mutex);
        state->stopped = true;
        state->idle.wait(lock, [&] { return state->active == 0; });
    }

private:
    struct State
    {
        vngeo::d3::TextsWrittenAhead texts;
        std::size_t count = 0;
        std::function<void(std::size_t)> body;
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t next = 0;
        // Helpers inside a body.
        std::size_t active = 0;
        bool stopped = false;

        void work()
        {
            while (true) {
                std::size_t i = 0;
                {
                    const std::lock_guard lock(mutex);
                    if (stopped || next >= count) {
                        return;
                    }
                    i = next++;
                    ++active;
                }
                try {
                    body(i);
                } catch (...) {
                    // Likewise: a text the kit cannot write fails the save where it is stored.
                }
                {
                    const std::lock_guard lock(mutex);
                    --active;
                }
                idle.notify_all();
            }
        }
    };
    std::shared_ptr<State> state;
};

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

void writeDocumentFile(const DocumentGraph &graph, const std::function<char *(std::size_t)> &storage)
{
    // Representations of old forms are written built again (memory keeps its own).
    const cam::RepresentationRebuilds rebuilds;
    const TextsWrittenBeside texts(graph);
    DeflatingPipe pipe;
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
    char *out = storage(static_cast<std::size_t>(signatureSize) + pipe.size());
    if (out == nullptr) {
        throw VNCerealException("The document file could not be written");
    }
    std::memcpy(out, signature, signatureSize);
    pipe.moveTo(out + signatureSize);
}

std::optional<std::string> documentFileBytes(const DocumentGraph &graph)
{
    std::string bytes;
    writeDocumentFile(graph, [&](std::size_t size) {
        bytes.resize(size);
        return bytes.data();
    });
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
        if (auto pieces = indexedPieces(member, inflateCeiling)) {
            // The pieces are inflated side by side and the solids read ahead, while the
            // archive is read.
            vngeo::d3::SolidsReadAhead ahead(solidReaderThreads());
            PiecesInflatingPipe pipe(member, std::move(*pieces), ahead);
            const vngeo::d3::SolidsReadAhead::Scope aheadInForce(&ahead);
            std::istream archiveBytes(&pipe);
            try {
                readArchive(archiveBytes, pipe.size());
            } catch (...) {
                // A damaged piece fails with its own error.
                pipe.finish();
                throw;
            }
            read = pipe.finish();
        } else if (const auto stated = statedArchiveBytes(member, inflateCeiling)) {
            // The solids are read ahead on threads of their own while the archive is.
            vngeo::d3::SolidsReadAhead ahead(solidReaderThreads());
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
