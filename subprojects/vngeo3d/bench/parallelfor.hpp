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

#include "vnstd/vnparallel.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace benchpool {

// A pool of `threads` workers, the caller of run() among them, as the program's pool is:
// loops of tasks borrow idle workers through vnstd::helpingFor, so that loops nested in
// tasks (a solid's edges inside the loop over solids) share the same workers.
class Pool
{
public:
    explicit Pool(int threads)
        : helpers(static_cast<std::size_t>(threads > 1 ? threads - 1 : 0))
    {
        for (std::size_t w = 0; w < helpers; ++w) {
            workers.emplace_back([this] {
                for (;;) {
                    std::function<void()> job;
                    {
                        std::unique_lock lock(mutex);
                        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                        if (jobs.empty()) {
                            return;
                        }
                        job = std::move(jobs.front());
                        jobs.pop_front();
                    }
                    job();
                }
            });
        }
    }
    ~Pool()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto &w : workers) {
            w.join();
        }
    }

    void parallelFor(std::size_t n, const std::function<void(std::size_t)> &body)
    {
        vnstd::helpingFor(n, helpers, [this](std::function<void()> job) { post(std::move(job)); }, body);
    }

private:
    void post(std::function<void()> job)
    {
        {
            const std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    std::size_t helpers;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::vector<std::thread> workers;
};

} // namespace benchpool
