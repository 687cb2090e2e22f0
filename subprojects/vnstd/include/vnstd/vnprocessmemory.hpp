#pragma once

#include <cstddef>

namespace vnstd {

// Sets the process's malloc thresholds so that memory a step frees stays with the process
// for its next step instead of going back to the system at once and being faulted in again
// page by page. The program sets them at start; the benchmarks set them too, so that they
// pay what the program pays.
void keepFreedMemory();

// Blocks of at least this many bytes that hugePageBlock maps on their own.
inline constexpr std::size_t hugePageBytes = std::size_t{2} << 20;

// A block for work arrays that one call fills and frees: from the heap where it is smaller
// than a huge page or the system gives no huge pages on request, otherwise mapped on its own
// at a huge page's boundary and asked for huge pages, so that writing it for the first
// time takes one fault for every 2 MiB instead of one for every 4 KiB (filling the arrays
// of a long path's offset took more than half of a first offset in page faults). Such a
// block goes back to the system when freed. Throws std::bad_alloc where no memory is left.
[[nodiscard]] void *hugePageBlock(std::size_t bytes);
// Frees a block of hugePageBlock, given the same size.
void freeHugePageBlock(void *block, std::size_t bytes) noexcept;

// The allocator of containers of work arrays that take their large blocks from
// hugePageBlock.
template <typename T>
struct HugePageAllocator
{
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U> &) noexcept
    {
    }

    [[nodiscard]] T *allocate(std::size_t n) { return static_cast<T *>(hugePageBlock(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { freeHugePageBlock(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const HugePageAllocator<U> &) const noexcept
    {
        return true;
    }
};

} // namespace vnstd
