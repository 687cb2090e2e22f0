/*
 * Tests that PendingWork::waitForAll() waits while work is held, and that writeFileAtomically()
 * counts as such work and replaces a file as a whole or not at all. The count is shared by the
 * process, so a test must end its work and join its threads before another can expect a count of 0
 * or 1.
 */
#include "vnqtbase/pendingwork.hpp"
#include "vnstd/vnexception.hpp"

#include "testsupport.hpp"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using vnqtbase::PendingWork;

// The marker text keeps a file that cannot be opened apart from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(PendingWork, WaitingEndsWhenTheWorkEndsOrAtTheBound)
{
    std::optional<PendingWork> held(std::in_place);
    EXPECT_EQ(PendingWork::count(), 1u);
    EXPECT_FALSE(PendingWork::waitForAll(50ms)) << "work in progress holds the wait up to its bound";

    std::thread worker([&held] {
        std::this_thread::sleep_for(200ms);
        held.reset();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(PendingWork::waitForAll(10s));
    // The bound is below the 200ms sleep because the worker may already be sleeping when start is
    // taken.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_EQ(PendingWork::count(), 0u);
    worker.join();
    EXPECT_TRUE(PendingWork::waitForAll(0ms)) << "nothing pending: no wait";
}

TEST(AtomicWrite, ReplacesTheContentAndCountsAsPendingMeanwhile)
{
    const QString path = QString::fromStdString(zorvtest::makeTempDir("atomicwrite")) + QStringLiteral("/out.txt");
    vnqtbase::writeFileAtomically(path, "old");
    EXPECT_EQ(readAll(path), "old");

    const QByteArray large(64 << 20, 'n');
    std::atomic<bool> done = false;
    std::thread writer([&] {
        vnqtbase::writeFileAtomically(path, large);
        done = true;
    });
    // Waiting before the write has begun would return at once and prove nothing. The done flag
    // ends the loop when the whole write fits between two looks at the count.
    while (PendingWork::count() == 0 && !done) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(PendingWork::waitForAll(30s));
    EXPECT_EQ(readAll(path).size(), large.size()) << "the wait ends only when the write is complete";
    writer.join();
}

TEST(AtomicWrite, FailureIsAnErrorAndCreatesNothing)
{
    const QString path = QString::fromStdString(zorvtest::makeTempDir("atomicwrite")) + QStringLiteral("/no/out.txt");
    EXPECT_THROW(vnqtbase::writeFileAtomically(path, "x"), VNexception);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(PendingWork::count(), 0u);
}

class AtomicWriteCutOff : public ::testing::TestWithParam<int>
{
};

TEST_P(AtomicWriteCutOff, LeavesTheOldFileOrTheWholeNewOne)
{
    // A process that ends in the middle of a write (killed, or quitting without waiting)
    // must not leave a file that holds part of the new content.
    const QString path = QString::fromStdString(zorvtest::makeTempDir("atomicwrite")) + QStringLiteral("/out.txt");
    vnqtbase::writeFileAtomically(path, "old");
    const QByteArray large(96 << 20, 'n');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit so that it does not go on to run the remaining tests or
        // the exit handlers copied from the parent.
        vnqtbase::writeFileAtomically(path, large);
        ::_exit(0);
    }
    // The delay is not tied to the progress of the write, so the child may be killed before,
    // during or after it; both contents are therefore accepted below.
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QByteArray content = readAll(path);
    EXPECT_TRUE(content == "old" || content == large) << content.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(AfterMilliseconds, AtomicWriteCutOff, ::testing::Values(1, 10, 40, 120));

} // namespace
