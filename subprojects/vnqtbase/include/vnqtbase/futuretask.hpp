#pragma once

// Tasks on the global thread pool that hand their value to a Future, and the failure that
// such a task leaves behind. Qt keeps a QException that leaves a task and raises it again
// in whoever reads the result; any other exception it keeps only as "unhandled", without
// its text. So every failure of these tasks becomes a TaskFailure carrying its message.

#include "vnqtbase/future.hpp"

#include "vnstd/vnexception.hpp"

#include <QException>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace vnqtbase {

class TaskFailure : public QException
{
public:
    explicit TaskFailure(std::string message)
        : message(std::move(message))
    {
    }
    [[nodiscard]] const char *what() const noexcept override { return message.c_str(); }
    void raise() const override { throw *this; }
    [[nodiscard]] TaskFailure *clone() const override { return new TaskFailure(*this); }

private:
    std::string message;
};

// The callable as a task body whose failures keep their message: a QException passes
// unchanged, anything else leaves as a TaskFailure.
template <typename F>
[[nodiscard]] auto reportingFailures(F function)
{
    return [function = std::move(function)]() mutable -> std::invoke_result_t<F &> {
        try {
            return function();
        } catch (const QException &) {
            throw;
        } catch (const std::exception &error) {
            throw TaskFailure(error.what());
        } catch (const VNexception &error) {
            throw TaskFailure(error.what());
        } catch (...) {
            throw TaskFailure("unknown exception");
        }
    };
}

// Starts the callable on the global thread pool; its value, or its failure, is the future's.
template <typename F>
[[nodiscard]] std::shared_ptr<const Future<std::invoke_result_t<F &>>> startFutureTask(F function)
{
    using T = std::invoke_result_t<F &>;
    return Future<T>::fromTask(QtConcurrent::run(QThreadPool::globalInstance(), reportingFailures(std::move(function))));
}

// The callable's value as a future: a task on the global thread pool, or, for a program
// that runs without threads, computed here at once (a failure then leaves this call).
template <typename F>
[[nodiscard]] std::shared_ptr<const Future<std::invoke_result_t<F &>>> futureOf(bool onPool, F function)
{
    if (onPool) {
        return startFutureTask(std::move(function));
    }
    return Future<std::invoke_result_t<F &>>::ready(function());
}

} // namespace vnqtbase
