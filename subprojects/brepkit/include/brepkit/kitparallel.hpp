#pragma once

// How the kit's callers lend it threads for the work of one call.

#include <cstddef>
#include <functional>

namespace brepkit {

// Runs body(0) .. body(count - 1) and returns when all have run; the calls may run at
// once on other threads. The empty function runs them in order on the calling thread.
using ParallelFor = std::function<void(std::size_t count, const std::function<void(std::size_t)> &body)>;

} // namespace brepkit

namespace brepkit {

// body(0) .. body(count - 1) through `parallel`, or in order when it is empty.
inline void forEachIndex(const ParallelFor &parallel, std::size_t count, const std::function<void(std::size_t)> &body)
{
    if (parallel) {
        parallel(count, body);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        body(i);
    }
}

} // namespace brepkit
