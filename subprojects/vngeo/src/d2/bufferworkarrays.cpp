// The memory that each thread keeps for the work arrays of its offsets.

#include "d2/bufferworkarrays.hpp"

#include "d2/linebuffers.hpp"

#include "vnstd/vnprocessmemory.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace vngeo::d2::Internal {

namespace buffers {

namespace {

// The address space of a thread's arena: the arrays of paths of some 100,000 segments.
constexpr std::size_t arenaBytes = std::size_t{64} << 20;

std::size_t roundedUp(std::size_t bytes, std::size_t to)
{
    return (bytes + to - 1) / to * to;
}

} // namespace

WorkArena &WorkArena::ofThisThread()
{
    thread_local WorkArena arena;
    return arena;
}

WorkArena::~WorkArena()
{
    if (base != nullptr) {
        ::munmap(base, reserved);
    }
}

bool WorkArena::holds(const void *block) const
{
    const auto at = reinterpret_cast<std::uintptr_t>(block), from = reinterpret_cast<std::uintptr_t>(base);
    return base != nullptr && at >= from && at < from + reserved;
}

void *WorkArena::allocate(std::size_t bytes)
{
    if (!tried) {
        // At a huge page's boundary: one huge page more is mapped, and what lies before and
        // after the arena goes back at once. Pages are written only when used.
        tried = true;
        const std::size_t huge = vnstd::hugePageBytes;
        void *mapped = ::mmap(nullptr, arenaBytes + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped != MAP_FAILED) {
            const auto start = reinterpret_cast<std::uintptr_t>(mapped);
            const std::uintptr_t aligned = roundedUp(start, huge);
            if (aligned > start) {
                ::munmap(mapped, aligned - start);
            }
            const std::uintptr_t end = start + arenaBytes + huge;
            if (end > aligned + arenaBytes) {
                ::munmap(reinterpret_cast<void *>(aligned + arenaBytes), end - (aligned + arenaBytes));
            }
            base = reinterpret_cast<char *>(aligned);
            reserved = arenaBytes;
            ::madvise(base, reserved, MADV_HUGEPAGE); // a request only
            // A process forked from this one finds the arena as fresh memory: the pages the
            // thread kept would be its parent's, and each one it wrote would first be
            // copied, 4 KiB at a time (1,000 copies for the 4 MiB kept made its first
            // offset of 10,000 lines half again as long as in a process of its own).
            ::madvise(base, reserved, MADV_WIPEONFORK);
        }
    }
    const std::size_t size = roundedUp(bytes, alignment);
    if (base == nullptr || size > reserved - top) {
        return vnstd::hugePageBlock(bytes);
    }
    void *block = base + top;
    top += size;
    written = std::max(written, top);
    ++inUse;
    return block;
}

void WorkArena::deallocate(void *block, std::size_t bytes) noexcept
{
    if (block == nullptr) {
        return;
    }
    if (!holds(block)) {
        vnstd::freeHugePageBlock(block, bytes);
        return;
    }
    const std::size_t size = roundedUp(bytes, alignment);
    if (static_cast<char *>(block) + size == base + top) {
        top -= size;
    }
    if (--inUse > 0) {
        return;
    }
    // No block is in use: the next use starts from the base again, and the pages written
    // beyond what the thread keeps go back to the system.
    top = 0;
    const std::size_t kept = std::min(written, threadWorkBytes);
    if (written > kept) {
        ::madvise(base + kept, written - kept, MADV_DONTNEED);
        written = kept;
    }
}

} // namespace buffers

std::size_t keptWorkBytes()
{
    return buffers::PooledWorkArrays::keptBytes();
}

} // namespace vngeo::d2::Internal
