#pragma once

// Runs f(0) .. f(n - 1) on `threads` workers (the calling thread among them), each
// taking the next index, as tasks of a pool would.

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace benchpool {

template <typename F>
void parallelFor(std::size_t n, int threads, F &&f)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t t; (t = next++) < n;) {
            f(t);
        }
    };
    std::vector<std::thread> workers;
    for (int w = 1; w < threads; ++w) {
        workers.emplace_back(work);
    }
    work();
    for (auto &w : workers) {
        w.join();
    }
}

} // namespace benchpool
