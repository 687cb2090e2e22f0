#include <objectthread.hpp>

#include <QCoreApplication>
#include <QPointer>

#include <testsupport.hpp>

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

} // namespace
