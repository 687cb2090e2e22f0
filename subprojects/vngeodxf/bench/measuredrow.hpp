#pragma once

// Rows whose time was measured outside the benchmark's loop, in another process (a
// module run by the program, a Python peer): its seconds and peak memory.

#include <benchmark/benchmark.h>

namespace benchrow {

struct Measured
{
    double seconds = 0;
    double peakMegabytes = 0;
};

// Reports the time as the manual iteration time, or skips the row with the reason when
// there is none.
inline bool reportMeasured(benchmark::State &state, const Measured &measured, const char *missing)
{
    if (measured.seconds <= 0) {
        state.SkipWithError(missing);
        return false;
    }
    for (auto _ : state) {
        state.SetIterationTime(measured.seconds);
    }
    return true;
}

} // namespace benchrow
