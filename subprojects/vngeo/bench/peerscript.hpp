#pragma once

// Runs a Python peer of a benchmark (shapely, GEOS) once: the script times its work over
// several rounds itself and answers the fastest round in seconds, then further numbers.
// The benchmark reports that time as its manual iteration time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace benchpeer {

// `arguments` go between the script and its input and answer files; the input file is
// removed afterwards. Returns the numbers after the time; marks the benchmark skipped
// (and returns nothing) when the script fails.
inline std::vector<double> timeScript(benchmark::State &state, const std::string &script,
                                      const std::string &arguments, const std::string &input,
                                      const std::string &trailing)
{
    const std::string output = input + ".answer";
    const std::string command = std::string(ZORV_PYTHON) + " " + script + " " + arguments + (arguments.empty() ? "" : " ")
        + input + " " + output + " " + trailing + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream answer(output);
    double seconds = 0;
    answer >> seconds;
    std::vector<double> rest;
    for (double v = 0; answer >> v;) {
        rest.push_back(v);
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    if (status != 0 || seconds <= 0) {
        state.SkipWithError(ZORV_PYTHON " with shapely is not available");
        return {};
    }
    for (auto _ : state) {
        state.SetIterationTime(seconds);
    }
    return rest;
}

} // namespace benchpeer
