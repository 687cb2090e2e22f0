#include "vnstd/vnprocessmemory.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

namespace vnstd {

// With glibc's starting thresholds (blocks above 128 KiB mapped and unmapped one by one,
// free memory above 128 KiB at an arena's top returned) a drawing read by a script, which
// allocates and frees blocks of many megabytes, spent a third of its first read in page
// faults, and repeated offsets of a path of 100,000 lines, whose work arrays of some 48 MB
// are freed when each ends, two thirds of every call. These are the values that glibc's own
// sliding thresholds reach once the first large block is freed, set from the start.
//
// The arena of every thread but the first grows its heap only by what each allocation
// lacks, one system call a page or so: a first read of a 5 MB drawing made some 10,000 of
// them, each taking the address space's lock while the other threads fault their pages in.
// With a top pad each arena's first heap, and each growth of the first thread's heap,
// reserves 32 MiB more at once; pages are still touched only when used.
void keepFreedMemory()
{
    constexpr int largestHeapBlock = 32 * 1024 * 1024; // glibc's highest mapping threshold
    ::mallopt(M_MMAP_THRESHOLD, largestHeapBlock);
    ::mallopt(M_TRIM_THRESHOLD, 2 * largestHeapBlock);
    ::mallopt(M_TOP_PAD, largestHeapBlock);
}

namespace {

// Whether the kernel gives transparent huge pages to a mapping that asks for them: its
// setting reads "always [madvise] never" with the one in force in brackets.
bool hugePagesOnRequest()
{
    static const bool given = [] {
        std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
        const std::string text((std::istreambuf_iterator<char>(setting)), std::istreambuf_iterator<char>());
        return text.find("[always]") != std::string::npos || text.find("[madvise]") != std::string::npos;
    }();
    return given;
}

bool mappedOnItsOwn(std::size_t bytes)
{
    return bytes >= hugePageBytes && hugePagesOnRequest();
}

std::size_t roundedToHugePages(std::size_t bytes)
{
    return (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
}

} // namespace

void *hugePageBlock(std::size_t bytes)
{
    if (!mappedOnItsOwn(bytes)) {
        return ::operator new(bytes);
    }
    const std::size_t size = roundedToHugePages(bytes);
    // One huge page more than the block, so that a boundary lies within; what lies before
    // and after the block goes back at once.
    void *mapped = ::mmap(nullptr, size + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    if (aligned > start) {
        ::munmap(mapped, aligned - start);
    }
    const std::uintptr_t end = start + size + hugePageBytes;
    if (end > aligned + size) {
        ::munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
    }
    void *block = reinterpret_cast<void *>(aligned);
    ::madvise(block, size, MADV_HUGEPAGE); // a request only: without it the block is one of small pages
    return block;
}

void freeHugePageBlock(void *block, std::size_t bytes) noexcept
{
    if (block == nullptr) {
        return;
    }
    if (!mappedOnItsOwn(bytes)) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, roundedToHugePages(bytes));
}

} // namespace vnstd
