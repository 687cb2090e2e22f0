// The main function of the benchmarks of the program's libraries: Google Benchmark's own, and
// then the work that the measured calls left on Qt's global pool (the texts a part keeps for
// later saves, written behind its import) ends before the exit handlers take down what it
// uses. Without the wait, a task still writing a solid at exit ends the process on a signal
// after its rows were written.

#include <QThreadPool>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark that made and ended an application of its own took the pool with it.
    if (QThreadPool *pool = QThreadPool::globalInstance()) {
        pool->waitForDone();
    }
    return 0;
}
