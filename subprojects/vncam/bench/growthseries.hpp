#pragma once

// The sizes of the growth series of the sheet benchmarks: 100, 1,000 and 5,000 contours
// (holes, parts), timed in milliseconds.

#include <benchmark/benchmark.h>

namespace vncambench {

inline void growthSeries(benchmark::internal::Benchmark *b)
{
    for (const int n : {100, 1000, 5000}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace vncambench
