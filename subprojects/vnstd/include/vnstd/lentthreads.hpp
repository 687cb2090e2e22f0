#pragma once

// Threads lent to the work that runs on this thread, for its independent pieces deep in
// the computation (the unions of an unfolded part's flanges, the zones of its bends), where
// handing a loop down through every call between would make each layer carry it.
//
// Whoever runs the work sets the loop for a scope (a task of a pool lends the pool's idle
// workers, vnstd::helpingFor); the work asks for it with LentThreads::forEach. Without one,
// and on the threads that help a loop, the pieces run in order on the calling thread, so a
// loop never nests into further lent loops. The pieces must not depend on each other: the
// results are those of a run in order.

#include <cstddef>
#include <functional>
#include <utility>

namespace vnstd {

// Runs body(0) .. body(count - 1) and returns when all have run; the calls may run at
// once on other threads. The same type as the kit's brepkit::ParallelFor.
using ParallelLoop = std::function<void(std::size_t count, const std::function<void(std::size_t)> &body)>;

class LentThreads
{
public:
    // Lends `loop` to the work of this thread until the end of the scope (an empty loop
    // lends nothing); the loop lent before comes back then.
    explicit LentThreads(ParallelLoop loop)
        : lent(std::move(loop))
        , before(current)
    {
        current = lent ? &lent : nullptr;
    }
    ~LentThreads() { current = before; }
    LentThreads(const LentThreads &) = delete;
    LentThreads &operator=(const LentThreads &) = delete;

    // body(0) .. body(count - 1) through the loop lent to this thread, or in order without
    // one. The body runs without a lent loop wherever it runs. The first exception that a
    // body throws is thrown again once no body runs any more.
    static void forEach(std::size_t count, const std::function<void(std::size_t)> &body)
    {
        if (current == nullptr || count < 2) {
            for (std::size_t i = 0; i < count; ++i) {
                body(i);
            }
            return;
        }
        const ParallelLoop *loop = current;
        (*loop)(count, [&body](std::size_t i) {
            const LentThreads none{ParallelLoop{}};
            body(i);
        });
    }

private:
    ParallelLoop lent;
    const ParallelLoop *before;
    static inline thread_local const ParallelLoop *current = nullptr;
};

} // namespace vnstd
