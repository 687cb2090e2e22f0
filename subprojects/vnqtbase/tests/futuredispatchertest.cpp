// Results of pool tasks reach their receiver through its event loop, never inside the call
// that started the task, with and without a thread pool.

#include "vnqtbase/futuredispatcher.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <vector>

namespace {

struct Receiver : QObject
{
    std::vector<QString> results;
    std::vector<QThread *> threads;
    void take(QString value)
    {
        results.push_back(std::move(value));
        threads.push_back(QThread::currentThread());
    }
};

// Runs the event loop until the receiver holds count results or five seconds have passed.
void waitForResults(const Receiver &receiver, std::size_t count)
{
    QElapsedTimer clock;
    clock.start();
    while (receiver.results.size() < count && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

void ensureApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "tests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
}

TEST(TaskDispatch, ResultsArriveOnALaterTurnOfTheReceiversLoop)
{
    ensureApplication();
    Receiver receiver;
    vnqtbase::detail::dispatchReady(QStringLiteral("ready"), &receiver, &Receiver::take);
    EXPECT_TRUE(receiver.results.empty()) << "delivered inside the call";
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.results, std::vector<QString>{QStringLiteral("ready")});

    vnqtbase::detail::dispatchTask(
        [] {
            QThread::msleep(20);
            return QStringLiteral("task");
        },
        &receiver, &Receiver::take);
    EXPECT_EQ(receiver.results.size(), 1u);
    waitForResults(receiver, 2);
    ASSERT_EQ(receiver.results.size(), 2u);
    EXPECT_EQ(receiver.results[1], QStringLiteral("task"));
    EXPECT_EQ(receiver.threads[1], QThread::currentThread());

    // A task that throws still answers, with an empty value.
    vnqtbase::detail::dispatchTask([]() -> QString { throw 1; }, &receiver, &Receiver::take);
    waitForResults(receiver, 3);
    ASSERT_EQ(receiver.results.size(), 3u);
    EXPECT_TRUE(receiver.results[2].isEmpty());
}

// Every dispatcher deletes itself once its result is delivered, also for a task that threw.
TEST(TaskDispatch, DispatchersAreDeletedAfterDelivery)
{
    ensureApplication();
    Receiver receiver;
    std::vector<QPointer<QObject>> dispatchers;
    dispatchers.emplace_back(vnqtbase::detail::dispatchReady(QStringLiteral("ready"), &receiver, &Receiver::take));
    for (int i = 0; i < 8; ++i) {
        dispatchers.emplace_back(vnqtbase::detail::dispatchTask(
            [i]() -> QString {
                if (i == 3)
                    throw 1;
                return QString::number(i);
            },
            &receiver, &Receiver::take));
    }
    waitForResults(receiver, dispatchers.size());
    ASSERT_EQ(receiver.results.size(), dispatchers.size());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QObject> &dispatcher : dispatchers)
        EXPECT_TRUE(dispatcher.isNull());

    // A receiver gone before its task ends gets nothing, and the dispatcher still goes.
    auto gone = std::make_unique<Receiver>();
    const QPointer<QObject> orphan(vnqtbase::detail::dispatchTask(
        [] {
            QThread::msleep(20);
            return QStringLiteral("late");
        },
        gone.get(), &Receiver::take));
    gone.reset();
    QElapsedTimer clock;
    clock.start();
    while (!orphan.isNull() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    EXPECT_TRUE(orphan.isNull());
}

} // namespace
