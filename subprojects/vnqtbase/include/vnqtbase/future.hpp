#pragma once

// The value of an asynchronous script function: either computed at once, or the result
// of a task on the global thread pool. Shared with scripts as a std::shared_ptr<const
// Future<T>> handle and never changed once shared.

#include "vnstd/vnexception.hpp"

#include <QFuture>

#include <memory>
#include <utility>

namespace vnqtbase {

template <typename T>
class Future
{
public:
    // A future that already holds its value.
    [[nodiscard]] static std::shared_ptr<const Future> ready(T value)
    {
        auto future = std::shared_ptr<Future>(new Future);
        future->value = std::make_unique<const T>(std::move(value));
        return future;
    }

    // A future over a running task.
    [[nodiscard]] static std::shared_ptr<const Future> fromTask(QFuture<T> task)
    {
        auto future = std::shared_ptr<Future>(new Future);
        future->isTask = true;
        future->task = std::move(task);
        return future;
    }

    [[nodiscard]] bool isFinished() const { return !isTask || task.isFinished(); }

    // The value; waits for the task. A task that ended without a result (cancelled, or
    // failed before reporting one) throws instead of reading a value that is not there.
    [[nodiscard]] T result() const
    {
        if (!isTask)
            return *value;
        QFuture<T> running = task; // QFuture is a shared handle; waiting is not const
        running.waitForFinished();
        if (running.resultCount() == 0)
            throw VNexception("Future has no result");
        return running.result();
    }

private:
    Future() = default;

    bool isTask = false;
    QFuture<T> task;
    // Behind a pointer so that Future<T> can be named (in handle type lists) while T is
    // only declared.
    std::unique_ptr<const T> value;
};

} // namespace vnqtbase
