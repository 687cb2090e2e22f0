#pragma once

// Large blocks of the DXF import: the group list of one long entity and the path of one
// long polyline, each written front to back once, right after it is made. Backed by large
// pages where the system offers them on request, such a block takes a page fault every
// 2 MiB instead of every 4 KiB: the faults were a fifth of the reading of a polyline of a
// million vertices.

#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vngeo::d2::dxf::Internal {

// Smaller blocks are left as they are.
inline constexpr std::size_t largeBlockBytes = std::size_t{8} << 20;

// Asks for large pages under the whole pages of [data, data + bytes), memory that nothing
// has written yet; a no-op where the system has no such request.
inline void adviseLargePages(const void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < largeBlockBytes) {
        return;
    }
    constexpr std::uintptr_t page = 4096;
    const auto first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (last > first) {
        (void)::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace vngeo::d2::dxf::Internal
