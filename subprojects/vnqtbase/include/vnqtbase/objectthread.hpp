#pragma once

#include <QObject>
#include <QThread>

#include <wobjectdefs.h>

#include <utility>

namespace vnqtbase {

// The native stack of a thread that ObjectThread starts, in bytes; 0 for the system's
// default (which follows the stack limit the program was started with).
struct ThreadStack
{
    unsigned bytes = 0;
};

// Gives a QObject a thread of its own when the program runs with threads, and keeps it
// as a child in the creating thread otherwise. The hosted object is always constructed
// without parent; with a thread it deletes itself when the thread finishes.
template <typename ThreadObject>
class ObjectThread : public QObject
{
    W_OBJECT(ObjectThread)

public:
    template <typename... Args>
    ObjectThread(QObject *parent, bool useThreads, Args &&...args)
        : ObjectThread(parent, useThreads, ThreadStack{}, std::forward<Args>(args)...)
    {
    }

    template <typename... Args>
    ObjectThread(QObject *parent, bool useThreads, ThreadStack stack, Args &&...args)
        : QObject(parent)
        , thread(useThreads ? new QThread : nullptr)
        , hosted(new ThreadObject(std::forward<Args>(args)...))
    {
        if (thread != nullptr) {
            thread->setStackSize(stack.bytes);
            hosted->moveToThread(thread);
            QObject::connect(thread, &QThread::finished, hosted, &QObject::deleteLater);
            thread->start(QThread::InheritPriority);
        } else {
            hosted->setParent(this);
        }
    }

    ~ObjectThread() override
    {
        if (thread != nullptr) {
            thread->quit();
            thread->wait();
            delete thread;
        }
    }

    ObjectThread(const ObjectThread &) = delete;
    ObjectThread &operator=(const ObjectThread &) = delete;

    [[nodiscard]] ThreadObject *object() const { return hosted; }
    [[nodiscard]] QThread *ownThread() const { return thread; }

private:
    QThread *thread;
    ThreadObject *hosted;
};

} // namespace vnqtbase

#include <wobjectimpl.h>
W_OBJECT_IMPL_INLINE((vnqtbase::ObjectThread<ThreadObject>), template <typename ThreadObject>)
