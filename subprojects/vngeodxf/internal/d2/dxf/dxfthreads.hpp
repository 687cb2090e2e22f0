#pragma once

// The loop that the DXF import runs on several threads: the reading of a long entity
// section in pieces and the conversion of many entities.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vngeo::d2::dxf::Internal {

constexpr unsigned maxThreads = 8;

// Calls body(i) for every i below count on up to maxThreads threads, the calling thread
// among them, each thread taking `take` consecutive indices at a time; rethrows the first
// exception of a call once all threads have stopped.
template <typename Body>
void forEachInParallel(std::size_t count, std::size_t take, const Body &body)
{
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (std::size_t first; (first = next.fetch_add(take)) < count;) {
                const std::size_t last = std::min(count, first + take);
                for (std::size_t i = first; i < last; ++i) {
                    body(i);
                }
            }
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure) {
                failure = std::current_exception();
            }
            next = count;
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, maxThreads);
    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < threads && t < count; ++t) {
            helpers.emplace_back(work);
        }
    } catch (const std::system_error &) {
        // Fewer threads than asked for: those that started do the work.
    }
    work();
    for (std::thread &helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vngeo::d2::dxf::Internal
