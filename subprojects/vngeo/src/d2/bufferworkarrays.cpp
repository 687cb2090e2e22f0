// The work arrays that each thread keeps from one offset to the next.

#include "d2/bufferworkarrays.hpp"

#include "d2/linebuffers.hpp"

#include <utility>

namespace vngeo::d2::Internal {

namespace buffers {

PooledWorkArrays::PooledWorkArrays()
{
    std::swap(arrays, own());
    WorkArrays::forEach(arrays, [](auto &v) { v.clear(); });
}

PooledWorkArrays::~PooledWorkArrays()
{
    if (arrays.bytes() <= threadWorkBytes) {
        std::swap(arrays, own());
    }
}

std::size_t PooledWorkArrays::keptBytes()
{
    return own().bytes();
}

WorkArrays &PooledWorkArrays::own()
{
    thread_local WorkArrays arrays;
    return arrays;
}

} // namespace buffers

std::size_t keptWorkBytes()
{
    return buffers::PooledWorkArrays::keptBytes();
}

} // namespace vngeo::d2::Internal
