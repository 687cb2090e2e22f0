/*
 * Checks where an ObjectThread puts the object it hosts: under the holder in the calling thread,
 * or without a parent in a running thread of its own. Each test creates the holder on the heap and
 * deletes it itself, because the deletion is what ends the hosted object and its thread.
 */
#include "vnqtbase/objectthread.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <pthread.h>

#include "testsupport.hpp"

#include <gtest/gtest.h>

namespace {

class Hosted : public QObject
{
public:
    explicit Hosted(int value) : value(value) {}
    int value;
};

QCoreApplication &app()
{
    return zorvtest::coreApplication("objectthreadtest");
}

TEST(ObjectThread, WithoutThreadsTheObjectIsAChild)
{
    (void)app();
    auto *holder = new vnqtbase::ObjectThread<Hosted>(nullptr, false, 7);
    // A QPointer turns null when its QObject is destroyed, so the check after the delete never
    // touches freed memory.
    QPointer<Hosted> object = holder->object();
    EXPECT_EQ(object->value, 7);
    EXPECT_EQ(object->parent(), holder);
    EXPECT_EQ(object->thread(), QThread::currentThread());
    EXPECT_EQ(holder->ownThread(), nullptr);
    delete holder;
    EXPECT_TRUE(object.isNull());
}

TEST(ObjectThread, WithThreadsTheObjectLivesAndDiesInItsThread)
{
    (void)app();
    auto *holder = new vnqtbase::ObjectThread<Hosted>(nullptr, true, 3);
    QPointer<Hosted> object = holder->object();
    EXPECT_EQ(object->parent(), nullptr);
    EXPECT_NE(object->thread(), QThread::currentThread());
    EXPECT_TRUE(holder->ownThread()->isRunning());
    EXPECT_STREQ(holder->metaObject()->className(), "vnqtbase::ObjectThread<ThreadObject>");
    delete holder; // blocks until the thread has finished and deleted the object
    EXPECT_TRUE(object.isNull());
}

// The thread has the stack asked for, whatever the stack limit of the test gives threads.
TEST(ObjectThread, AThreadOfItsOwnHasTheStackAskedFor)
{
    (void)app();
    constexpr unsigned asked = 48u << 20;
    auto *holder = new vnqtbase::ObjectThread<Hosted>(nullptr, true, vnqtbase::ThreadStack{asked}, 5);
    EXPECT_EQ(holder->object()->value, 5);
    std::size_t size = 0;
    // pthread_self() names the calling thread, so the query must run in the object's thread. The
    // blocking call keeps size alive and filled before the check; if the query fails, size stays 0
    // and the check fails.
    QMetaObject::invokeMethod(
        holder->object(),
        [&size] {
            pthread_attr_t attributes;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getstacksize(&attributes, &size);
                pthread_attr_destroy(&attributes);
            }
        },
        Qt::BlockingQueuedConnection);
    EXPECT_GE(size, asked);
    delete holder;
}

} // namespace
