// Work arrays in huge-page blocks: their contents survive growth past the huge-page size and
// back, large blocks start at a huge page's boundary where the kernel gives huge pages on
// request, and they go back to the system when freed.

#include "vnstd/vnprocessmemory.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool hugePagesGivenOnRequest()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string text((std::istreambuf_iterator<char>(setting)), std::istreambuf_iterator<char>());
    return text.find("[always]") != std::string::npos || text.find("[madvise]") != std::string::npos;
}

// Whether the page at p is mapped in the process (mincore fails with ENOMEM where not).
bool mapped(const void *p)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto *start = reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(p) / page * page);
    unsigned char resident = 0;
    return ::mincore(start, page, &resident) == 0 || errno != ENOMEM;
}

TEST(HugePageBlocks, KeepTheirContentsThroughGrowthAndShrinking)
{
    std::vector<std::uint64_t, vnstd::HugePageAllocator<std::uint64_t>> values;
    constexpr std::uint64_t count = 3 * vnstd::hugePageBytes / sizeof(std::uint64_t) + 17;
    for (std::uint64_t k = 0; k < count; ++k) {
        values.push_back(k * k);
    }
    if (hugePagesGivenOnRequest()) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % vnstd::hugePageBytes, 0u);
    }
    values.resize(1000);
    values.shrink_to_fit();
    values.resize(count / 2, 7);
    for (std::uint64_t k = 0; k < values.size(); ++k) {
        ASSERT_EQ(values[k], k < 1000 ? k * k : 7) << k;
    }
}

// Without huge pages on request a large block is the heap's, which decides when its pages go.
TEST(HugePageBlocks, LargeBlocksGoBackToTheSystemWhenFreed)
{
    const std::size_t bytes = 5 * vnstd::hugePageBytes / 2;
    auto *block = static_cast<unsigned char *>(vnstd::hugePageBlock(bytes));
    block[0] = 1;
    block[bytes - 1] = 2;
    EXPECT_TRUE(mapped(block));
    EXPECT_TRUE(mapped(block + bytes - 1));
    EXPECT_EQ(block[0] + block[bytes - 1], 3);
    vnstd::freeHugePageBlock(block, bytes);
    if (hugePagesGivenOnRequest()) {
        EXPECT_FALSE(mapped(block));
        EXPECT_FALSE(mapped(block + bytes - 1));
    }
}

} // namespace
