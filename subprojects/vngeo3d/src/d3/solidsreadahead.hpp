#pragma once

// Solids of an archive read ahead on threads of their own while the archive is read: the
// reader of the archive meets each solid's text in turn and takes the solid built from the
// text at that place, waiting for it when it is not ready, instead of building it itself.

#include <solid.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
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

    // The archive's bytes so far (a prefix of the archive, which stays where it is while
    // this object lives): every whole solid text in them not seen before is queued.
    void scan(std::string_view archive);

    // The solid read from `text`, when a text of those very bytes was queued at `offset`
    // of the archive (waiting for its reading); nullopt otherwise. Each is taken once.
    std::optional<brepkit::Result<brepkit::Solid>> take(std::uint64_t offset, std::string_view text);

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
    struct Text
    {
        std::string_view bytes;
        std::optional<brepkit::Result<brepkit::Solid>> solid;
        bool started = false;
    };

    void readTexts();

    // Where the next scan looks for a header, and for the end of the text it begins.
    std::size_t scanned = 0;
    std::size_t endSearched = 0;
    std::mutex mutex;
    std::condition_variable changed;
    // By offset in the archive.
    std::map<std::uint64_t, Text> texts;
    std::deque<std::uint64_t> queue;
    bool stopped = false;
    unsigned threadCount;
    std::vector<std::thread> threads;
};

} // namespace vngeo::d3
