#include "vngeoarchive.hpp"

#include <vnexception.hpp>

#include <istream>

namespace vngeo {

namespace {
thread_local StoredBytesBound *currentBound = nullptr;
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
        s.clear();
        stream = nullptr;
    } else {
        end = static_cast<std::uint64_t>(last);
    }
    currentBound = this;
}

StoredBytesBound::~StoredBytesBound()
{
    currentBound = previous;
}

std::optional<std::uint64_t> StoredBytesBound::bytesLeft()
{
    if (!currentBound || !currentBound->stream) {
        return std::nullopt;
    }
    const auto here = currentBound->stream->tellg();
    if (here < 0) {
        return std::nullopt;
    }
    const auto position = static_cast<std::uint64_t>(here);
    return position <= currentBound->end ? currentBound->end - position : 0;
}

void StoredBytesBound::check(std::uint64_t count, std::uint64_t elementBytes)
{
    const auto left = bytesLeft();
    if (left && elementBytes > 0 && count > *left / elementBytes) {
        throw VNCerealException("Stored count exceeds the data left");
    }
}

} // namespace vngeo
