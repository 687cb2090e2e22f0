// The helping loop: every index once, helpers that start late touch nothing, loops nested
// in helpers finish, and a body's exception reaches the caller after all bodies ended. The
// loop lent to a thread: used for its scope only, never by the bodies it runs.

#include "vnstd/lentthreads.hpp"
#include "vnstd/vnparallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Starts every helper on a thread of its own; joined by the destructor.
struct Threads
{
    std::vector<std::thread> threads;
    std::mutex mutex;
    void post(std::function<void()> job)
    {
        const std::lock_guard lock(mutex);
        threads.emplace_back(std::move(job));
    }
    ~Threads()
    {
        for (std::size_t i = 0;; ++i) {
            std::thread t;
            {
                const std::lock_guard lock(mutex);
                if (i >= threads.size()) {
                    break;
                }
                t = std::move(threads[i]);
            }
            t.join();
        }
    }
};

TEST(LentThreads, TheLoopServesItsScopeAndNoBodyNests)
{
    const auto thisThread = std::this_thread::get_id();
    std::vector<std::size_t> order;
    vnstd::LentThreads::forEach(4, [&](std::size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), thisThread);
        order.push_back(i);
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3})) << "without a lent loop: in order, here";

    std::atomic<int> loops{0};
    std::atomic<int> inner{0};
    {
        // A loop that runs every body on a thread of its own.
        const vnstd::LentThreads lent([&](std::size_t count, const std::function<void(std::size_t)> &body) {
            ++loops;
            std::vector<std::thread> threads;
            for (std::size_t i = 0; i < count; ++i) {
                threads.emplace_back([&body, i] { body(i); });
            }
            for (std::thread &t : threads) {
                t.join();
            }
        });
        std::vector<int> seen(8, 0);
        vnstd::LentThreads::forEach(8, [&](std::size_t i) {
            ++seen[i];
            EXPECT_NE(std::this_thread::get_id(), thisThread);
            // A loop inside a body runs on the body's thread, in order.
            const auto bodyThread = std::this_thread::get_id();
            vnstd::LentThreads::forEach(3, [&](std::size_t) {
                EXPECT_EQ(std::this_thread::get_id(), bodyThread);
                ++inner;
            });
        });
        EXPECT_EQ(seen, std::vector<int>(8, 1));
        EXPECT_EQ(loops, 1);
        EXPECT_EQ(inner, 24);
        // So does a loop on the lending thread inside a scope that lends nothing.
        const vnstd::LentThreads none{vnstd::ParallelLoop{}};
        vnstd::LentThreads::forEach(2, [&](std::size_t) { EXPECT_EQ(std::this_thread::get_id(), thisThread); });
        EXPECT_EQ(loops, 1);
    }
    vnstd::LentThreads::forEach(2, [&](std::size_t) { EXPECT_EQ(std::this_thread::get_id(), thisThread); });
    EXPECT_EQ(loops, 1) << "the loop is lent for its scope only";
}

} // namespace

TEST(HelpingFor, RunsEveryIndexOnceAndNestedLoopsFinish)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{500}}) {
        std::vector<std::atomic<int>> runs(count * 3);
        {
            Threads threads;
            const auto post = [&](std::function<void()> job) { threads.post(std::move(job)); };
            vnstd::helpingFor(count, 3, post, [&](std::size_t i) {
                // Each outer index runs an inner loop of three on the same helpers.
                vnstd::helpingFor(3, 2, post, [&](std::size_t j) { ++runs[i * 3 + j]; });
            });
        }
        for (std::size_t k = 0; k < runs.size(); ++k) {
            EXPECT_EQ(runs[k], 1) << "count " << count << ", index " << k;
        }
    }
}

TEST(HelpingFor, RunsOnTheCallerAloneWhenNoHelperStarts)
{
    // A busy pool: the helpers start only after the loop has returned.
    std::vector<std::function<void()>> queued;
    std::vector<std::size_t> order;
    bool returned = false;
    vnstd::helpingFor(5, 4, [&](std::function<void()> job) { queued.push_back(std::move(job)); },
                      [&](std::size_t i) {
                          EXPECT_FALSE(returned);
                          order.push_back(i);
                      });
    returned = true;
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(queued.size(), 4u);
    for (auto &job : queued) {
        job(); // finds no index left and leaves the body alone
    }
    EXPECT_EQ(order.size(), 5u);
}

TEST(HelpingFor, ThrowsTheBodysFailureAfterEveryBodyEnded)
{
    std::atomic<int> inside{0};
    std::atomic<int> seenAfterReturn{-1};
    {
        Threads threads;
        try {
            vnstd::helpingFor(200, 3, [&](std::function<void()> job) { threads.post(std::move(job)); },
                              [&](std::size_t i) {
                                  ++inside;
                                  std::this_thread::yield();
                                  --inside;
                                  if (i == 20) {
                                      throw std::runtime_error("index 20");
                                  }
                              });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "index 20");
            seenAfterReturn = inside.load();
        }
    }
    EXPECT_EQ(seenAfterReturn, 0);
}
