/*
 * Guards the reading of archives against counts larger than the data, records nested too deeply
 * and pointers to objects of another type. Guard objects register themselves in a thread-local
 * pointer and restore the previous one when destroyed, so they must end in reverse order of
 * creation, on the thread that made them. The static checks consult the innermost guard and pass
 * when there is none.
 */
#include "vngeo/vngeoarchive.hpp"

#include "vnstd/vnexception.hpp"

#include <istream>
#include <string>

namespace vngeo {

namespace {
thread_local StoredBytesBound *currentBound = nullptr;
thread_local StoredPointers *currentPointers = nullptr;
}

StoredBytesBound::StoredBytesBound(std::istream &s)
    : stream(&s)
    , end(0)
    , previous(currentBound)
{
    const auto here = s.tellg();
    s.seekg(0, std::ios::end);
    const auto last = s.tellg();
    s.seekg(here);
    if (here < 0 || last < here || !s) {
        // A stream that cannot tell its size stays readable: its error flags are cleared and the
        // guard checks nothing, hiding an outer one meanwhile.
        s.clear();
        stream = nullptr;
    } else {
        end = static_cast<std::uint64_t>(last);
    }
    currentBound = this;
}

StoredBytesBound::StoredBytesBound(std::istream &s, std::uint64_t end)
    : stream(&s)
    , end(end)
    , previous(currentBound)
{
    currentBound = this;
}

StoredBytesBound::~StoredBytesBound()
{
    currentBound = previous;
}

std::optional<std::uint64_t> StoredBytesBound::bytesLeft()
{
    const auto here = position();
    if (!here) {
        return std::nullopt;
    }
    return *here <= currentBound->end ? currentBound->end - *here : 0;
}

std::optional<std::uint64_t> StoredBytesBound::position()
{
    if (!currentBound || !currentBound->stream) {
        return std::nullopt;
    }
    const auto here = currentBound->stream->tellg();
    if (here < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(here);
}

void StoredBytesBound::check(std::uint64_t count, std::uint64_t elementBytes)
{
    const auto left = bytesLeft();
    // Dividing avoids the overflow that count * elementBytes could have. With 100 bytes left and 8
    // per element, 12 pass and 13 throw.
    if (left && elementBytes > 0 && count > *left / elementBytes) {
        throw VNCerealException("Stored count exceeds the data left");
    }
}

StoredPointers::StoredPointers()
    : previous(currentPointers)
{
    currentPointers = this;
}

StoredPointers::~StoredPointers()
{
    currentPointers = previous;
}

StoredPointers::Level::Level(std::uint32_t id, const std::type_info &type)
{
    if (currentPointers == nullptr) {
        return;
    }
    if (currentPointers->depth >= storedNestingLimit) {
        throw VNCerealException("Stored records nested deeper than " + std::to_string(storedNestingLimit) + " levels");
    }
    // Counted only after the limit check: a constructor that throws gets no destructor call to
    // count down again.
    ++currentPointers->depth;
    // The entry outlives the level, so later references to the id can still be checked.
    currentPointers->types[id] = &type;
}

StoredPointers::Level::~Level()
{
    if (currentPointers != nullptr && currentPointers->depth > 0) {
        --currentPointers->depth;
    }
}

void StoredPointers::check(std::uint32_t id, const std::type_info &type)
{
    if (currentPointers == nullptr) {
        return;
    }
    const auto found = currentPointers->types.find(id);
    if (found == currentPointers->types.end()) {
        // The archive library's own text.
        throw cereal::Exception("Error while trying to deserialize a smart pointer. Could not find id " +
                                std::to_string(id));
    }
    if (*found->second != type) {
        throw VNCerealException("Stored pointer " + std::to_string(id) + " refers to an object of another type");
    }
}

} // namespace vngeo
