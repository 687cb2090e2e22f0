#pragma once

// The kit's parallel loops on the global thread pool: idle workers of the pool help the
// calling thread, so that one large piece of work does not hold one thread alone. The
// loop never waits for a worker (vnstd::helpingFor); on a pool of one thread it runs on
// the caller alone.

#include "brepkit/kitparallel.hpp"
#include "vnstd/vnparallel.hpp"

#include <QThreadPool>

#include <algorithm>
#include <functional>

namespace zorv::backend {

[[nodiscard]] inline brepkit::ParallelFor poolParallelFor()
{
    return [](std::size_t count, const std::function<void(std::size_t)> &body) {
        QThreadPool *pool = QThreadPool::globalInstance();
        vnstd::helpingFor(count, static_cast<std::size_t>(std::max(pool->maxThreadCount() - 1, 0)),
                          [pool](std::function<void()> helper) { pool->start(std::move(helper)); }, body);
    };
}

} // namespace zorv::backend
