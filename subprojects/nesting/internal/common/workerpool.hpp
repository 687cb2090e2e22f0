#pragma once

// A fixed pool of worker threads that maps one job function over a batch of inputs and
// returns one output per input, in input order. One batch at a time, submitted by the
// thread that owns the pool; the threads live from construction to destruction and serve
// any number of batches. Workers claim indices one at a time from an atomic counter, so
// jobs of very different cost balance themselves.
//
// A job that throws does not end the program: the first exception of a batch is kept,
// the batch runs to its end, and run() rethrows it. The pool stays usable afterwards.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace vnstd::pooled {

namespace detail {

template <typename In, typename Out>
struct SharedState
{
    std::mutex jobMutex; // guards generation and stop
    std::condition_variable jobCondition;
    std::mutex doneMutex; // guards busy and failure
    std::condition_variable doneCondition;
    std::uint32_t generation = 0; // batches started; only compared for equality
    bool stop = false;
    std::size_t busy = 0; // workers that have not reported the current batch
    std::atomic<std::size_t> nextIndex{0};
    const std::vector<In> *inputs = nullptr;
    std::vector<Out> outputs;
    std::exception_ptr failure; // the first exception of the current batch
};

template <typename In, typename Out, typename Fn>
struct ThreadObject
{
    Fn fn;

    void operator()(std::shared_ptr<SharedState<In, Out>> state)
    {
        std::uint32_t seen = 0;
        while (true) {
            {
                std::unique_lock lock(state->jobMutex);
                state->jobCondition.wait(lock, [&] { return state->stop || state->generation != seen; });
                if (state->stop) {
                    return;
                }
                seen = state->generation;
            }
            std::exception_ptr failure;
            const std::size_t count = state->inputs->size();
            for (std::size_t i = state->nextIndex.fetch_add(1); i < count; i = state->nextIndex.fetch_add(1)) {
                if (failure) {
                    continue; // the batch is lost; only claim the rest so that it ends
                }
                try {
                    state->outputs[i] = fn((*state->inputs)[i]);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            {
                std::lock_guard lock(state->doneMutex);
                if (failure && !state->failure) {
                    state->failure = failure;
                }
                --state->busy;
            }
            state->doneCondition.notify_one();
        }
    }
};

} // namespace detail

template <typename In, typename Out, typename Fn>
class WorkerPool
{
public:
    // At least one thread runs; callers resolve a setting of 0 (the hardware concurrency).
    WorkerPool(std::uint32_t threadCount, Fn fn)
        : state(std::make_shared<detail::SharedState<In, Out>>())
    {
        const std::uint32_t count = std::max<std::uint32_t>(threadCount, 1);
        threads.reserve(count);
        try {
            for (std::uint32_t i = 0; i < count; ++i) {
                threads.emplace_back(detail::ThreadObject<In, Out, Fn>{fn}, state);
            }
        } catch (...) {
            shutdown();
            throw;
        }
    }

    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    ~WorkerPool() { shutdown(); }

    [[nodiscard]] std::size_t threadCount() const { return threads.size(); }

    // Output i is the job applied to input i. Blocks until every worker has reported;
    // rethrows the first exception a job threw.
    std::vector<Out> run(const std::vector<In> &inputs)
    {
        state->busy = threads.size();
        state->inputs = &inputs;
        state->outputs = std::vector<Out>(inputs.size());
        state->failure = nullptr;
        {
            std::lock_guard lock(state->jobMutex);
            ++state->generation;
        }
        state->jobCondition.notify_all();
        std::exception_ptr failure;
        {
            std::unique_lock lock(state->doneMutex);
            state->doneCondition.wait(lock, [&] { return state->busy == 0; });
            failure = std::exchange(state->failure, nullptr);
        }
        state->nextIndex = 0;
        state->inputs = nullptr;
        std::vector<Out> outputs = std::move(state->outputs);
        state->outputs.clear();
        if (failure) {
            std::rethrow_exception(failure);
        }
        return outputs;
    }

private:
    void shutdown()
    {
        {
            std::lock_guard lock(state->jobMutex);
            state->stop = true;
        }
        state->jobCondition.notify_all();
        for (std::thread &thread : threads) {
            thread.join();
        }
        threads.clear();
    }

    std::shared_ptr<detail::SharedState<In, Out>> state;
    std::vector<std::thread> threads;
};

// Deduces the pool's types from the job: WorkerPool<In, result of fn(In), Fn>.
template <typename In, typename Fn>
[[nodiscard]] auto makeWorkerPool(std::uint32_t threadCount, Fn fn)
{
    using Out = std::decay_t<std::invoke_result_t<Fn &, const In &>>;
    return std::make_unique<WorkerPool<In, Out, Fn>>(threadCount, std::move(fn));
}

} // namespace vnstd::pooled
