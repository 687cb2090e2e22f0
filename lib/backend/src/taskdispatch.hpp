#pragma once

// Delivery of task results into the thread of the object that waits for them. With
// threads the task runs on the global pool and a watcher delivers its result when it is
// finished (completion order); without threads the result is ready at once and is sent
// through a queued connection (launch order). Either way the receiver's slot runs from its
// event loop, never inside the launching call, and the messenger deletes itself after
// delivering once.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <wobjectdefs.h>
#include <wobjectimpl.h>

#include <utility>

namespace zorv::backend::detail {

template <typename T>
class ResultDispatcher : public QObject
{
    W_OBJECT(ResultDispatcher)

public:
    explicit ResultDispatcher(QFuture<T> future)
        : watcher(new QFutureWatcher<T>(this))
    {
        connect(watcher, &QFutureWatcher<T>::finished, this, &ResultDispatcher::onFinished);
        watcher->setFuture(std::move(future));
    }

    void done(T result) W_SIGNAL(done, result)

private:
    void onFinished()
    {
        // The bodies catch everything; a future without a result delivers an empty one.
        const QFuture<T> future = watcher->future();
        Q_EMIT done(future.resultCount() > 0 ? future.resultAt(0) : T{});
        deleteLater();
    }
    W_SLOT(onFinished)

    QFutureWatcher<T> *watcher;
};

template <typename T>
class ReadyDispatcher : public QObject
{
    W_OBJECT(ReadyDispatcher)

public:
    void done(T result) W_SIGNAL(done, result)
};

// Runs body on the pool (threads) or at once (no threads) and delivers its value to
// receiver's slot in receiver's thread.
template <typename T, typename Body, typename Receiver, typename Slot>
void launchTask(bool useThreads, Body body, Receiver *receiver, Slot slot)
{
    if (useThreads) {
        auto *dispatcher = new ResultDispatcher<T>(QtConcurrent::run(std::move(body)));
        QObject::connect(dispatcher, &ResultDispatcher<T>::done, receiver, slot);
        return;
    }
    auto *dummy = new ReadyDispatcher<T>;
    QObject::connect(dummy, &ReadyDispatcher<T>::done, receiver, slot, Qt::QueuedConnection);
    Q_EMIT dummy->done(body());
    dummy->deleteLater();
}

} // namespace zorv::backend::detail

W_OBJECT_IMPL_INLINE(zorv::backend::detail::ResultDispatcher<T>, template <typename T>)
W_OBJECT_IMPL_INLINE(zorv::backend::detail::ReadyDispatcher<T>, template <typename T>)
