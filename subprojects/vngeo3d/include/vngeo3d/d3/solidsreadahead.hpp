#pragma once

// Solids and planar B-reps (the texts of areas) of an archive read ahead on threads of their
// own while the archive is read: the reader of the archive meets each text in turn and takes
// what was built from the text at that place, waiting for it when it is not ready, instead
// of building it itself. Texts of the same bytes (the same part imported more than once) are
// read once, and each place takes its own copy of what was built.

#include "brepkit/brepkit.hpp"
#include "brepkit/solid.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vngeo::d3 {

class SolidsReadAhead
{
public:
    // Reads on up to `threads` threads (at least one).
    explicit SolidsReadAhead(unsigned threads);
    SolidsReadAhead(const SolidsReadAhead &) = delete;
    SolidsReadAhead &operator=(const SolidsReadAhead &) = delete;
    // Stops the threads; solids not taken are dropped.
    ~SolidsReadAhead();

    // Stops the threads, waiting for the readings under way: after it no thread looks at
    // the archive's bytes, which may then go. Solids not taken are dropped, and nothing
    // is read ahead any more.
    void stop();

    // The archive's bytes so far (a prefix of the archive, which stays where it is while
    // this object lives): every whole solid or B-rep text in them not seen before is queued.
    void scan(std::string_view archive);

    // The solid read from `text`, when a text of those very bytes was queued at `offset`
    // of the archive (waiting for its reading); nullopt otherwise. Each is taken once. The
    // solid comes as BrepSharedData::admitted gives it: the reading threads test it too.
    std::optional<brepkit::Result<brepkit::Solid>> take(std::uint64_t offset, std::string_view text);
    // Likewise the B-rep read from a B-rep text.
    std::optional<brepkit::Result<brepkit::Brep>> takeBrep(std::uint64_t offset, std::string_view text);

    // The read-ahead in force for the archive read on this thread, if any.
    static SolidsReadAhead *current();

    // While alive, `ahead` is in force on this thread.
    class Scope
    {
    public:
        explicit Scope(SolidsReadAhead *ahead);
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        ~Scope();

    private:
        SolidsReadAhead *previous;
    };

private:
    // What a text gives: nothing yet, a solid, or a B-rep.
    using Read = std::variant<std::monostate, brepkit::Result<brepkit::Solid>, brepkit::Result<brepkit::Brep>>;

    // Some bytes of the archive with their hash, which the scan works out before it takes
    // the lock: texts run to megabytes, and the archive's reader waits on that lock.
    struct Bytes
    {
        std::string_view bytes;
        std::size_t hash = 0;

        bool operator==(const Bytes &other) const
        {
            return hash == other.hash && bytes.size() == other.bytes.size() &&
                   (bytes.data() == other.bytes.data() || bytes == other.bytes);
        }
    };
    struct BytesHash
    {
        std::size_t operator()(const Bytes &key) const { return key.hash; }
    };

    // One reading of some bytes, shared by every queued text of those bytes.
    struct Reading
    {
        Bytes key;
        bool brep = false;
        Read read;
        bool started = false;
        // Texts of these bytes queued and not taken yet.
        std::size_t pending = 0;
    };

    void readTexts();
    // Reads `reading` on this thread; called and returns with `lock` held.
    void readHere(Reading &reading, std::unique_lock<std::mutex> &lock);
    static Read readText(std::string_view bytes, bool brep);
    // The read of the text queued at `offset` with those bytes and of that kind.
    std::optional<Read> taken(std::uint64_t offset, std::string_view text, bool brep);

    // Where the next scan looks for a header, and for the end of the text it begins.
    std::size_t scanned = 0;
    std::size_t endSearched = 0;
    std::mutex mutex;
    std::condition_variable changed;
    // The texts queued and not taken yet, by offset in the archive.
    std::map<std::uint64_t, std::shared_ptr<Reading>> texts;
    // The readings not taken yet, by their bytes.
    std::unordered_map<Bytes, std::shared_ptr<Reading>, BytesHash> readings;
    std::deque<std::shared_ptr<Reading>> queue;
    bool stopped = false;
    unsigned threadCount;
    std::vector<std::thread> threads;
};

} // namespace vngeo::d3
