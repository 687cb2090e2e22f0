#pragma once

// A parallel loop that borrows idle workers of a pool without ever waiting for one.
//
// helpingFor(count, helpers, post, body) runs body(0) .. body(count - 1). It hands up to
// `helpers` helpers to post(), which queues each on a pool, and takes indices itself from
// the same counter. When the caller runs out of indices it waits only for the indices that
// helpers already took; a helper the pool starts later finds none left and returns at
// once. So a task of the pool may run such a loop even while every other worker does the
// same (nested loops cannot deadlock), and the loop runs on the caller alone when the pool
// is busy. The first exception a body throws is thrown again once no body runs any more.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace vnstd {

template <typename Post>
void helpingFor(std::size_t count, std::size_t helpers, const Post &post, const std::function<void(std::size_t)> &body)
{
    if (count == 0) {
        return;
    }
    struct State
    {
        std::atomic<std::size_t> next{0};
        std::size_t count = 0;
        const std::function<void(std::size_t)> *body = nullptr;
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t active = 0; // helpers inside the loop
        std::exception_ptr failure;

        void work()
        {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                try {
                    (*body)(i);
                } catch (...) {
                    const std::lock_guard lock(mutex);
                    if (!failure) {
                        failure = std::current_exception();
                    }
                    next = count; // no further indices
                }
            }
        }
    };
    const auto state = std::make_shared<State>();
    state->count = count;
    state->body = &body;
    const std::size_t wanted = std::min(helpers, count - 1);
    for (std::size_t h = 0; h < wanted; ++h) {
        post([state] {
            {
                const std::lock_guard lock(state->mutex);
                // Once the counter has passed the end the caller may have returned:
                // the body is not touched any more.
                if (state->next.load() >= state->count) {
                    return;
                }
                ++state->active;
            }
            state->work();
            const std::lock_guard lock(state->mutex);
            if (--state->active == 0) {
                state->idle.notify_all();
            }
        });
    }
    state->work();
    std::unique_lock lock(state->mutex);
    state->idle.wait(lock, [&] { return state->active == 0; });
    if (state->failure) {
        std::rethrow_exception(state->failure);
    }
}

} // namespace vnstd
