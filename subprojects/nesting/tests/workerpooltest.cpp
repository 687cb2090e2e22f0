// The worker pool: results in input order whatever thread computed them, batches of any
// size, and a job's exception carried to run().

#include "common/workerpool.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <thread>

namespace {

using vnstd::pooled::makeWorkerPool;

std::vector<int> upTo(int n)
{
    std::vector<int> values(static_cast<std::size_t>(n));
    std::iota(values.begin(), values.end(), 0);
    return values;
}

TEST(WorkerPool, BatchesOfAnySizeInInputOrder)
{
    auto pool = makeWorkerPool<int>(4, [](const int &v) { return v * v; });
    EXPECT_EQ(pool->threadCount(), 4u);
    EXPECT_TRUE(pool->run({}).empty());
    EXPECT_EQ(pool->run({3, 1}), (std::vector<int>{9, 1})); // fewer inputs than threads
    const std::vector<int> many = upTo(1000);
    const std::vector<int> squares = pool->run(many);
    ASSERT_EQ(squares.size(), many.size());
    for (std::size_t i = 0; i < many.size(); ++i) {
        EXPECT_EQ(squares[i], many[i] * many[i]);
    }
    // A second batch of another size starts afresh.
    EXPECT_EQ(pool->run({5}), (std::vector<int>{25}));
}

TEST(WorkerPool, ThreadCountZeroStartsOneThread)
{
    auto pool = makeWorkerPool<int>(0, [](const int &v) { return v; });
    EXPECT_EQ(pool->threadCount(), 1u);
    EXPECT_EQ(pool->run({4, 5, 6}), (std::vector<int>{4, 5, 6}));
    auto idle = makeWorkerPool<int>(3, [](const int &v) { return v; }); // destroyed without a batch
}

TEST(WorkerPool, ThrowingJobReachesRunAndThePoolStaysUsable)
{
    auto pool = makeWorkerPool<int>(3, [](const int &v) {
        if (v == 17) {
            throw std::runtime_error("job 17");
        }
        return v + 1;
    });
    try {
        (void)pool->run(upTo(100));
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "job 17");
    }
    EXPECT_EQ(pool->run({1, 2, 3}), (std::vector<int>{2, 3, 4}));
}

} // namespace
