#include "vnqtbase/future.hpp"

#include <QFutureInterface>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(Future, ReadyValueIsFinishedAtOnce)
{
    const auto future = vnqtbase::Future<int>::ready(4);
    EXPECT_TRUE(future->isFinished());
    EXPECT_EQ(future->result(), 4);
}

TEST(Future, TaskResultIsWaitedFor)
{
    QFutureInterface<QByteArray> task;
    task.reportStarted();
    const auto future = vnqtbase::Future<QByteArray>::fromTask(task.future());
    EXPECT_FALSE(future->isFinished());
    QThread *producer = QThread::create([task]() mutable {
        QThread::msleep(20);
        task.reportResult(QByteArray("glb"));
        task.reportFinished();
    });
    producer->start();
    EXPECT_EQ(future->result(), QByteArray("glb"));
    EXPECT_TRUE(future->isFinished());
    producer->wait();
    delete producer;
}

TEST(Future, TaskWithoutResultThrowsInsteadOfReadingNothing)
{
    QFutureInterface<int> task;
    task.reportStarted();
    task.reportCanceled();
    task.reportFinished();
    const auto future = vnqtbase::Future<int>::fromTask(task.future());
    EXPECT_THROW((void)future->result(), VNexception);
}

} // namespace
