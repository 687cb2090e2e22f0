/*
 * Cuts the solid and B-rep texts out of an archive's bytes as they arrive and parses them on
 * worker threads, so that the archive's reader can collect results by offset. scan queues one
 * Reading for equal bytes; the workers in readTexts and the callers of take both parse through
 * readHere. One mutex guards the queue, the maps and the progress of a Reading, and one condition
 * variable announces new work, results and the stop. The scan positions lie outside the mutex, so
 * scan must not run on two threads at once.
 */
#include "vngeo3d/d3/solidsreadahead.hpp"

#include "vngeo3d/d3/brepshareddata.hpp"

#include <algorithm>
#include <functional>
#include <istream>
#include <streambuf>
#include <string>
#include <tuple>

namespace vngeo::d3 {

namespace {

// Per thread, so a worker starts with none even while a Scope is alive on the thread that reads
// the archive.
thread_local SolidsReadAhead *currentAhead = nullptr;

// The last line of a solid text.
constexpr std::string_view textEnd = "\nend\n";

// An input stream over bytes that stay where they are.
class ViewBuffer : public std::streambuf
{
public:
    explicit ViewBuffer(std::string_view bytes)
    {
        char *begin = const_cast<char *>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};

} // namespace

SolidsReadAhead::SolidsReadAhead(unsigned threads)
    : threadCount(std::max(threads, 1u))
{
}

SolidsReadAhead::~SolidsReadAhead()
{
    stop();
}

// Workers need the mutex to see the flag and leave, so the lock is released before the joins. Once
// stopped is set, scan starts no more threads, which lets the list be walked unlocked. A second
// call finds nothing to join.
void SolidsReadAhead::stop()
{
    {
        const std::lock_guard lock(mutex);
        stopped = true;
    }
    changed.notify_all();
    for (std::thread &thread : threads) {
        thread.join();
    }
    threads.clear();
}

void SolidsReadAhead::scan(std::string_view archive)
{
    // The solid forms' first lines differ in their last character only; B-rep texts have
    // their own, and every one begins with the kit's name.
    const std::string_view textHeader = brepkit::solidTextHeader;
    const std::string_view packedHeader = brepkit::packedSolidHeader;
    const std::string_view brepHeader = brepkit::brepTextHeader;
    const std::string_view prefix = "brepkit-";
    const std::size_t longest = std::max(textHeader.size(), brepHeader.size());
    std::vector<std::tuple<std::uint64_t, Bytes, bool>> found;
    while (scanned < archive.size()) {
        const std::size_t start = archive.find(prefix, scanned);
        if (start == std::string_view::npos) {
            // A header may begin in the bytes still to come.
            scanned = std::max(scanned, archive.size() - std::min(archive.size(), prefix.size()));
            break;
        }
        // The header's own line ends it.
        if (start + longest >= archive.size()) {
            // Waiting for more bytes also keeps the newline test in heads inside the archive.
            scanned = start;
            break;
        }
        const auto heads = [&](std::string_view header) {
            return archive.substr(start, header.size()) == header && archive[start + header.size()] == '\n';
        };
        const bool packed = heads(packedHeader);
        const bool brep = !packed && heads(brepHeader);
        if (!packed && !brep && !heads(textHeader)) {
            scanned = start + 1;
            continue;
        }
        std::size_t length = 0;
        if (packed) {
            // The packed form states its length in its lines before the bytes.
            const auto stated = brepkit::solidTextLength(archive.substr(start));
            if (!stated) {
                scanned = start;
                break;
            }
            if (*stated == 0) {
                scanned = start + 1;
                continue;
            }
            length = *stated;
        } else {
            // The text ends at its "end" line; a text that began in earlier bytes is searched
            // on where that search stopped.
            const std::size_t end = archive.find(textEnd, std::max(start, endSearched));
            if (end == std::string_view::npos) {
                scanned = start;
                // The last four bytes may be the start of an end line cut in two: after 1000 bytes
                // the next search starts at 996.
                endSearched = archive.size() - std::min(archive.size(), textEnd.size() - 1);
                break;
            }
            length = end + textEnd.size() - start;
        }
        const std::string_view bytes = archive.substr(start, length);
        found.emplace_back(start, Bytes{bytes, std::hash<std::string_view>{}(bytes)}, brep);
        scanned = start + length;
    }
    if (found.empty()) {
        return;
    }
    {
        const std::lock_guard lock(mutex);
        if (stopped) {
            return;
        }
        for (const auto &[offset, key, brep] : found) {
            // Equal texts share one Reading, and pending counts the offsets still to take it: the
            // same solid at three offsets is parsed once, with pending at 3.
            std::shared_ptr<Reading> &reading = readings[key];
            if (!reading) {
                reading = std::make_shared<Reading>();
                reading->key = key;
                reading->brep = brep;
                queue.push_back(reading);
            }
            if (texts.emplace(offset, reading).second) {
                ++reading->pending;
            }
        }
        while (threads.size() < std::min<std::size_t>(threadCount, readings.size())) {
            threads.emplace_back([this] { readTexts(); });
        }
    }
    changed.notify_all();
}

SolidsReadAhead::Read SolidsReadAhead::readText(std::string_view bytes, bool brep)
{
    ViewBuffer buffer(bytes);
    std::istream in(&buffer);
    if (brep) {
        return brepkit::Brep::read(in);
    }
    return BrepSharedData::admitted(brepkit::Solid::read(in));
}

// Expects the lock held and returns with it held, but parses without it. started is set before the
// unlock, so no other thread begins the same Reading; its key and kind stay as queued and can be
// read unlocked. All waiters are woken because workers and takers share the condition.
void SolidsReadAhead::readHere(Reading &reading, std::unique_lock<std::mutex> &lock)
{
    reading.started = true;
    lock.unlock();
    Read read = readText(reading.key.bytes, reading.brep);
    lock.lock();
    reading.read = std::move(read);
    changed.notify_all();
}

void SolidsReadAhead::readTexts()
{
    std::unique_lock lock(mutex);
    while (true) {
        changed.wait(lock, [&] { return stopped || !queue.empty(); });
        if (stopped) {
            return;
        }
        // Keeps the Reading alive while it is parsed unlocked.
        const std::shared_ptr<Reading> reading = std::move(queue.front());
        queue.pop_front();
        // Begun meanwhile by the archive's reader.
        if (!reading->started) {
            readHere(*reading, lock);
        }
    }
}

// A wrong offset, kind or content gives nullopt and leaves the entry in place; a match is erased
// at once, so an offset is taken once. Of three equal texts the first two takers get copies and
// the last has the result moved out. The emptied Reading then leaves readings, so a later scan of
// the same bytes parses them afresh.
std::optional<SolidsReadAhead::Read> SolidsReadAhead::taken(std::uint64_t offset, std::string_view text, bool brep)
{
    std::unique_lock lock(mutex);
    const auto found = texts.find(offset);
    if (found == texts.end() || found->second->brep != brep || found->second->key.bytes != text) {
        return std::nullopt;
    }
    const std::shared_ptr<Reading> reading = std::move(found->second);
    texts.erase(found);
    if (!reading->started) {
        // Not begun by a thread yet: read here rather than wait in the queue.
        readHere(*reading, lock);
    } else {
        changed.wait(lock, [&] { return reading->read.index() != 0; });
    }
    if (--reading->pending > 0) {
        // Other texts of the same bytes take their copies later.
        return reading->read;
    }
    const auto mapped = readings.find(reading->key);
    if (mapped != readings.end() && mapped->second == reading) {
        readings.erase(mapped);
    }
    return std::move(reading->read);
}

std::optional<brepkit::Result<brepkit::Solid>> SolidsReadAhead::take(std::uint64_t offset, std::string_view text)
{
    auto read = taken(offset, text, false);
    if (!read) {
        return std::nullopt;
    }
    // taken has matched the kind, so the variant holds this alternative; std::get would throw
    // otherwise.
    return std::get<brepkit::Result<brepkit::Solid>>(std::move(*read));
}

std::optional<brepkit::Result<brepkit::Brep>> SolidsReadAhead::takeBrep(std::uint64_t offset, std::string_view text)
{
    auto read = taken(offset, text, true);
    if (!read) {
        return std::nullopt;
    }
    return std::get<brepkit::Result<brepkit::Brep>>(std::move(*read));
}

SolidsReadAhead *SolidsReadAhead::current()
{
    return currentAhead;
}

// Remembers what was in force before, so scopes nest as long as they end in reverse order.
SolidsReadAhead::Scope::Scope(SolidsReadAhead *ahead)
    : previous(currentAhead)
{
    currentAhead = ahead;
}

SolidsReadAhead::Scope::~Scope()
{
    currentAhead = previous;
}

} // namespace vngeo::d3
