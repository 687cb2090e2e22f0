/*
 * Replaces the global operator new, which updates a per-thread largest size and sum while a flag
 * is up; the two measuring functions each zero their own counter, run the body with the flag up
 * and read the counter back.
 */
#include "allocationwatch.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
thread_local bool watching = false;
thread_local std::size_t largest = 0;
thread_local std::size_t total = 0;

template <typename Body>
void watch(Body &&body)
{
    watching = true;
    try {
        body();
    } catch (...) {
        // Lowered on a throw too, or later allocations on this thread would still count.
        watching = false;
        throw;
    }
    watching = false;
}
} // namespace

void *operator new(std::size_t size)
{
    if (watching) {
        largest = std::max(largest, size);
        total += size;
    }
    // malloc(0) may return null, which would read as out of memory.
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace zorvtest {

std::size_t largestAllocationDuring(const std::function<void()> &body)
{
    largest = 0;
    watch(body);
    return largest;
}

std::size_t bytesAllocatedDuring(const std::function<void()> &body)
{
    total = 0;
    watch(body);
    return total;
}

} // namespace zorvtest
