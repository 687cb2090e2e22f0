#pragma once

// Results of tasks on the thread pool delivered as queued signals in the thread of the
// object that waits for them. TaskDispatcher carries a pool task's result; DispatchDummy
// stands in for it when the result is already there (single-thread mode), so that the
// receiver sees the result on a later turn of its event loop either way. Both delete
// themselves after emitting done once. A task costs one queued call: no future is watched,
// whose watcher asks the system for the processor count each time it is made and posts
// an event for each step of the task.

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <wobjectdefs.h>

#include <type_traits>
#include <utility>

namespace vnqtbase::detail {

// Carries a pool task's result to the thread that started the task: the task hands it over
// with one queued call, which the dispatcher passes on as done. It lives until then, so the
// task may call it from its thread.
template <typename T>
class TaskDispatcher : public QObject
{
    W_OBJECT(TaskDispatcher)

public:
    using QObject::QObject;

    void done(T result) W_SIGNAL(done, result)

    // In the dispatcher's thread.
    void deliver(T result)
    {
        Q_EMIT done(std::move(result));
        deleteLater();
    }
};

template <typename T>
class DispatchDummy : public QObject
{
    W_OBJECT(DispatchDummy)

public:
    using QObject::QObject;

    void done(T result) W_SIGNAL(done, result)
};

// Sends a ready result to receiver's slot through the event loop of receiver's thread.
// Returns the object that carries it, which deletes itself (for tests that watch it).
template <typename T, typename Receiver, typename Slot>
QObject *dispatchReady(T result, Receiver *receiver, Slot slot)
{
    auto *dummy = new DispatchDummy<T>;
    QObject::connect(dummy, &DispatchDummy<T>::done, receiver, slot, Qt::QueuedConnection);
    Q_EMIT dummy->done(std::move(result));
    dummy->deleteLater();
    return dummy;
}

// Runs task on the global thread pool and sends its result to receiver's slot through the
// event loop of the calling thread. A task that ends without a result (it throws) still
// answers, with an empty value, so that the receiver never waits for ever. Returns the
// dispatcher, which deletes itself after delivery.
template <typename Task, typename Receiver, typename Slot>
QObject *dispatchTask(Task task, Receiver *receiver, Slot slot)
{
    using T = std::decay_t<std::invoke_result_t<Task &>>;
    auto *dispatcher = new TaskDispatcher<T>;
    QObject::connect(dispatcher, &TaskDispatcher<T>::done, receiver, slot);
    QThreadPool::globalInstance()->start([dispatcher, task = std::move(task)]() mutable {
        T result{};
        try {
            result = task();
        } catch (...) {
            result = T{};
        }
        QMetaObject::invokeMethod(
            dispatcher, [dispatcher, result = std::move(result)]() mutable { dispatcher->deliver(std::move(result)); },
            Qt::QueuedConnection);
    });
    return dispatcher;
}

} // namespace vnqtbase::detail

#include <wobjectimpl.h>
W_OBJECT_IMPL_INLINE((vnqtbase::detail::TaskDispatcher<T>), template <typename T>)
W_OBJECT_IMPL_INLINE((vnqtbase::detail::DispatchDummy<T>), template <typename T>)
