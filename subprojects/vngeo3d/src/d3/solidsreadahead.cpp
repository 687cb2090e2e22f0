#include "d3/solidsreadahead.hpp"

#include <algorithm>
#include <istream>
#include <streambuf>
#include <string>

namespace vngeo::d3 {

namespace {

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
    {
        const std::lock_guard lock(mutex);
        stopped = true;
    }
    changed.notify_all();
    for (std::thread &thread : threads) {
        thread.join();
    }
}

void SolidsReadAhead::scan(std::string_view archive)
{
    // The two forms' first lines differ in their last character only.
    const std::string_view textHeader = brepkit::solidTextHeader;
    const std::string_view packedHeader = brepkit::packedSolidHeader;
    const std::string_view prefix = textHeader.substr(0, textHeader.size() - 1);
    std::vector<std::pair<std::uint64_t, std::string_view>> found;
    while (scanned < archive.size()) {
        const std::size_t start = archive.find(prefix, scanned);
        if (start == std::string_view::npos) {
            // A header may begin in the bytes still to come.
            scanned = std::max(scanned, archive.size() - std::min(archive.size(), prefix.size()));
            break;
        }
        // The header's own line ends it.
        if (start + textHeader.size() >= archive.size()) {
            scanned = start;
            break;
        }
        const std::string_view header = archive.substr(start, textHeader.size());
        const bool packed = header == packedHeader;
        if ((!packed && header != textHeader) || archive[start + header.size()] != '\n') {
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
                endSearched = archive.size() - std::min(archive.size(), textEnd.size() - 1);
                break;
            }
            length = end + textEnd.size() - start;
        }
        found.emplace_back(start, archive.substr(start, length));
        scanned = start + length;
    }
    if (found.empty()) {
        return;
    }
    {
        const std::lock_guard lock(mutex);
        for (const auto &[offset, bytes] : found) {
            texts[offset].bytes = bytes;
            queue.push_back(offset);
        }
        while (threads.size() < std::min<std::size_t>(threadCount, texts.size())) {
            threads.emplace_back([this] { readTexts(); });
        }
    }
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
        const std::uint64_t offset = queue.front();
        queue.pop_front();
        // Taken meanwhile by the archive's reader, or begun there.
        const auto text = texts.find(offset);
        if (text == texts.end() || text->second.started) {
            continue;
        }
        text->second.started = true;
        const std::string_view bytes = text->second.bytes;
        lock.unlock();
        ViewBuffer buffer(bytes);
        std::istream in(&buffer);
        auto solid = brepkit::Solid::read(in);
        lock.lock();
        texts.at(offset).solid.emplace(std::move(solid));
        changed.notify_all();
    }
}

std::optional<brepkit::Result<brepkit::Solid>> SolidsReadAhead::take(std::uint64_t offset, std::string_view text)
{
    std::unique_lock lock(mutex);
    const auto found = texts.find(offset);
    if (found == texts.end() || found->second.bytes != text) {
        return std::nullopt;
    }
    if (!found->second.started) {
        // Not begun by a thread yet: read here rather than wait in the queue.
        found->second.started = true;
        const std::string_view bytes = found->second.bytes;
        texts.erase(found);
        lock.unlock();
        ViewBuffer buffer(bytes);
        std::istream in(&buffer);
        return brepkit::Solid::read(in);
    }
    changed.wait(lock, [&] { return found->second.solid.has_value(); });
    auto solid = std::move(found->second.solid);
    texts.erase(found);
    return solid;
}

SolidsReadAhead *SolidsReadAhead::current()
{
    return currentAhead;
}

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
