// The main function of the drawing benchmarks: Google Benchmark under an offscreen
// QGuiApplication, which fonts and painting need.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    int qtArgc = 3;
    char *qtArgv[] = {argv[0], platform, offscreen, nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
