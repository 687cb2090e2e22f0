#pragma once

// Results of tasks on the thread pool delivered as queued signals in the thread of the
// object that waits for them. FutureDispatcher watches a running task; DispatchDummy
// stands in for it when the result is already there (single-thread mode), so that the
// receiver sees the result on a later turn of its event loop either way. Both delete
// themselves after emitting done once.

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>

#include <wobjectdefs.h>

#include <utility>

namespace vnqtbase::detail {

template <typename T>
class FutureDispatcher : public QObject
{
    W_OBJECT(FutureDispatcher)

public:
    // Lives in the thread that creates it; done is emitted there.
    explicit FutureDispatcher(QFuture<T> future, QObject *parent = nullptr)
        : QObject(parent), watcher(new QFutureWatcher<T>(this))
    {
        QObject::connect(watcher, &QFutureWatcher<T>::finished, this, &FutureDispatcher::onFinished);
        watcher->setFuture(std::move(future));
    }

    void done(T result) W_SIGNAL(done, result)

    void onFinished()
    {
        const QFuture<T> future = watcher->future();
        // A task that ended without a result (it threw) still answers, with an empty value,
        // so that the receiver never waits for ever.
        Q_EMIT done(future.resultCount() > 0 ? future.result() : T{});
        deleteLater();
    }
    W_SLOT(onFinished)

private:
    QFutureWatcher<T> *watcher;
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

// Sends the result of a running task to receiver's slot when it is finished. Returns the
// dispatcher, which deletes itself after delivery.
template <typename T, typename Receiver, typename Slot>
QObject *dispatchFuture(QFuture<T> future, Receiver *receiver, Slot slot)
{
    auto *dispatcher = new FutureDispatcher<T>(std::move(future));
    QObject::connect(dispatcher, &FutureDispatcher<T>::done, receiver, slot);
    return dispatcher;
}

} // namespace vnqtbase::detail

#include <wobjectimpl.h>
W_OBJECT_IMPL_INLINE((vnqtbase::detail::FutureDispatcher<T>), template <typename T>)
W_OBJECT_IMPL_INLINE((vnqtbase::detail::DispatchDummy<T>), template <typename T>)
