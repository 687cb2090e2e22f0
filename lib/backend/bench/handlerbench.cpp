// The processing run of the document graph handler with instant stub tasks: time per
// delivered result as the graph grows; stub tasks that compute for a fixed time on one
// and on eight pool threads; and the cost of one handler with its hook engine beside a
// bare JavaScript engine; decoding a nesting input of a sheet hook beside nlohmann-json
// parsing the same text.

#include "zorvbackend/backendmetatypes.hpp"
#include "documentgraphhandler.hpp"
#include "handlerhooks.hpp"
#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/documentgraph.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJSEngine>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>
#include "peerscript.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <memory>

#include <unistd.h>

namespace {

using zorv::backend::DocumentGraphHandler;
using zorv::cam::WorkStepType;

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "handlerbench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool registered = (zorv::backend::registerMetaTypes(), true);
    (void)registered;
    return instance;
}

// Hook modules that answer nothing, so that no lookup fails and logs.
const QTemporaryDir &hookFolder()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        const auto write = [](const QString &relative, const char *text) {
            QDir().mkpath(QFileInfo(dir.path() + "/" + relative).path());
            QFile f(dir.path() + "/" + relative);
            f.open(QIODevice::WriteOnly);
            f.write(text);
        };
        write("src/backend_hooks_node_pre_processing.js",
              "export function createWorkStep(v) {}\nexport function updateWorkStep(v) {}\n"
              "export function fillFromSources(v) {}\nexport function afterFillFromSources(v) {}\n");
        write("src/backend_hooks_node_post_processing.js",
              "export function createWorkStep(v) {}\nexport function updateWorkStep(v) {}\n"
              "export function createSources(v) {}\n");
        return true;
    }();
    (void)written;
    return dir;
}

// Joining vertices from UpdateWorkStep on: four results each, none needing a source.
zorv::DocumentGraph joinings(int count)
{
    zorv::DocumentGraph g;
    for (int i = 0; i < count; ++i) {
        auto n = zorv::GraphNode::create();
        n->workStep().type = WorkStepType::joining;
        n->setProcessingStateField(zorv::GraphNodeProcessingState::UpdateWorkStep);
        n->stateValue(zorv::GraphNodeProcessingState::CreateWorkStep) = 0;
        g.addVertex(std::move(n));
    }
    return g;
}

// The services of the run; `work` is how long each fill computes.
zorv::cam::Services stubs(std::chrono::microseconds work)
{
    zorv::cam::Services s;
    s.sourcesForNode = [](const zorv::GraphNode &) { return zorv::cam::SourceQueryResult{1, {}}; };
    s.fillWorkStepFromSources = [work](const zorv::GraphNode &node, const std::vector<zorv::cam::WorkStepSource> &,
                                       const zorv::cam::FillInput &) {
        const auto end = std::chrono::steady_clock::now() + work;
        while (std::chrono::steady_clock::now() < end) {
        }
        zorv::cam::WorkStepReply reply;
        reply.status = 1;
        reply.workStep = node.workStep();
        return reply;
    };
    return s;
}

// A chain of finished joinings, each the source of the next, whose head starts again at
// UpdateWorkStep: its four results, and two of every other vertex after it falls to
// FillFromSources. The finished vertices hold the results of a run (level 0 for every
// state): a vertex holding "no result" for a state would count as failed and cut its
// upstream off when it is done again.
zorv::DocumentGraph changedChain(int count)
{
    zorv::DocumentGraph g = joinings(count);
    for (int i = 1; i < count; ++i) {
        auto n = zorv::GraphNode::createDerived(g.node(static_cast<std::size_t>(i)));
        n->setProcessingState(zorv::GraphNodeProcessingState::Finished);
        g.setNode(static_cast<std::size_t>(i), std::move(n));
        g.addArc(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(i));
    }
    return g;
}

// One run to the end; the number of delivered results.
int runToEnd(bool threads, zorv::DocumentGraph start)
{
    auto handler = DocumentGraphHandler::create(threads, false, {}, {}, {}, {QString(), hookFolder().path()}, nullptr);
    int results = 0;
    QEventLoop loop;
    QObject::connect(handler.get(), &DocumentGraphHandler::finished, &loop, &QEventLoop::quit);
    QObject::connect(handler.get(), &DocumentGraphHandler::backgroundThreadChange, &loop,
                     [&results](int d) { results += d < 0 ? 1 : 0; });
    QTimer::singleShot(0, &loop, [&] {
        handler->startProcessing(std::make_shared<const zorv::DocumentGraph>(std::move(start)));
    });
    loop.exec();
    return results;
}

void BM_TimePerResult(benchmark::State &state)
{
    (void)app();
    spdlog::set_level(spdlog::level::off);
    const auto previous = zorv::cam::setServices(stubs(std::chrono::microseconds(0)));
    int results = 0;
    for (auto _ : state) {
        results += runToEnd(false, joinings(static_cast<int>(state.range(0))));
    }
    state.counters["perResult"] =
        benchmark::Counter(static_cast<double>(results), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zorv::cam::setServices(previous);
}
BENCHMARK(BM_TimePerResult)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Runs the schedule peer on the graph; false (and the benchmark skipped) when its number
// of results is not `results`.
bool runSchedulePeer(benchmark::State &state, const zorv::DocumentGraph &g, int steps, int headSteps, int results)
{
    const std::string input = "/tmp/zorv-handlerbench-" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(input);
        out << "graph " << g.vertexCount() << " " << steps << " " << headSteps << "\n";
        for (const auto &a : g.arcs()) {
            out << zorv::DocumentGraph::source(a) << " " << zorv::DocumentGraph::target(a) << "\n";
        }
    }
    const auto rest = benchpeer::timeScript(state, HANDLER_RUN_PEER_SCRIPT, "--rounds 3", input, "");
    if (!rest.empty() && static_cast<int>(rest[0]) != results) {
        state.SkipWithError("the peer gave another number of results");
        return false;
    }
    return !rest.empty();
}

// The same schedule (four results a vertex, one after another) in Python over networkx.
void networkxRun(benchmark::State &state)
{
    const int vertices = static_cast<int>(state.range(0));
    if (!runSchedulePeer(state, joinings(vertices), 4, 4, 4 * vertices)) {
        return;
    }
    state.SetLabel("compare|BM_TimePerResult|processing run of independent joinings, four results a vertex, "
                   "stub tasks (program: DocumentGraphHandler with its hook engine and empty hooks; peer: the "
                   "same schedule over networkx in Python)|vertices");
}
BENCHMARK(networkxRun)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A change at the head of a chain: the whole downstream falls and is computed again.
void BM_ChangedChainRun(benchmark::State &state)
{
    (void)app();
    spdlog::set_level(spdlog::level::off);
    const auto previous = zorv::cam::setServices(stubs(std::chrono::microseconds(0)));
    const int vertices = static_cast<int>(state.range(0));
    int results = 0;
    for (auto _ : state) {
        results = runToEnd(false, changedChain(vertices));
    }
    state.counters["results"] = results;
    if (results != 4 + 2 * (vertices - 1)) {
        state.SkipWithError("another number of results than four at the head and two at every other vertex");
    }
    zorv::cam::setServices(previous);
}
BENCHMARK(BM_ChangedChainRun)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void networkxChangedChainRun(benchmark::State &state)
{
    const int vertices = static_cast<int>(state.range(0));
    if (!runSchedulePeer(state, changedChain(vertices), 2, 4, 4 + 2 * (vertices - 1))) {
        return;
    }
    state.SetLabel("compare|BM_ChangedChainRun|processing run after a change at the head of a chain of joinings, "
                   "four results at the head and two at every other vertex, stub tasks (program: "
                   "DocumentGraphHandler with its hook engine and empty hooks; peer: the same schedule over "
                   "networkx in Python)|chain of n vertices");
}
BENCHMARK(networkxChangedChainRun)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ComputingTasks(benchmark::State &state)
{
    (void)app();
    spdlog::set_level(spdlog::level::off);
    const auto previous = zorv::cam::setServices(stubs(std::chrono::milliseconds(5)));
    QThreadPool::globalInstance()->setMaxThreadCount(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(runToEnd(true, joinings(64)));
    }
    zorv::cam::setServices(previous);
}
BENCHMARK(BM_ComputingTasks)->ArgName("j")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HandlerCreation(benchmark::State &state)
{
    (void)app();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DocumentGraphHandler::create(false, false, {}, {}, {}, {}, nullptr));
    }
}
BENCHMARK(BM_HandlerCreation)->Unit(benchmark::kMicrosecond);

void BM_BareJavaScriptEngine(benchmark::State &state)
{
    (void)app();
    for (auto _ : state) {
        QJSEngine engine;
        benchmark::DoNotOptimize(engine.globalObject());
    }
}
BENCHMARK(BM_BareJavaScriptEngine)->Unit(benchmark::kMicrosecond);

// The value a sheet hook gives for `parts` parts, each a regular polygon of `segments`
// lines, as JSON text.
std::string nestingInputText(int parts, int segments)
{
    std::string text = R"({"nestorInput":{"parts":[)";
    const auto point = [](double x, double y) { return fmt::format(R"({{"entries":[{:.17g},{:.17g}]}})", x, y); };
    const auto polygon = [&](double radius) {
        std::string path = R"({"path":[)";
        for (int i = 0; i < segments; ++i) {
            const double a = 2 * std::numbers::pi * i / segments;
            const double b = 2 * std::numbers::pi * (i + 1) / segments;
            const double x0 = radius * std::cos(a), y0 = radius * std::sin(a);
            const double x1 = radius * std::cos(b), y1 = radius * std::sin(b);
            path += fmt::format(R"({}{{"from":{},"to":{},"center":{},"radius":-1,"length":{:.17g},"type":1}})",
                                i == 0 ? "" : ",", point(x0, y0), point(x1, y1), point(0, 0),
                                std::hypot(x1 - x0, y1 - y0));
        }
        return path + "]}";
    };
    for (int i = 0; i < parts; ++i) {
        text += fmt::format(R"({}{{"iop":{{"outerPolygon":{},"innerPolygons":[]}},"minCount":1,"maxCount":2,)"
                            R"("fixedRotations":[0,90]}})",
                            i == 0 ? "" : ",", polygon(10 + i % 50));
    }
    text += fmt::format(R"(],"targetBoundary":{},"nestingDistance":5}},)", polygon(3000));
    return text + R"("nestorConfig":{"timeout":100,"numRelevantNestings":0}})";
}

const std::string &nestingInput()
{
    static const std::string text = nestingInputText(500, 200);
    return text;
}

// The handler's step: the hook's value (as the script engine hands it over) into records.
void nestingInputDecoding(benchmark::State &state)
{
    const QVariant value = QJsonDocument::fromJson(QByteArray::fromStdString(nestingInput())).toVariant();
    for (auto _ : state) {
        const auto input = zorv::backend::readSheetInput(value);
        if (!input || input->nestorInput.parts.size() != 500) {
            state.SkipWithError("the nesting input was not read");
            return;
        }
        benchmark::DoNotOptimize(input);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * nestingInput().size()));
}
BENCHMARK(nestingInputDecoding)->Unit(benchmark::kMillisecond);

void nlohmannNestingInput(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(nestingInput()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * nestingInput().size()));
    state.SetLabel("compare|nestingInputDecoding|nesting input of a sheet hook (program: readSheetInput from the "
                   "script value into records with closed-path checks; peer: nlohmann::json::parse of the same "
                   "text)|500 parts of 200 line segments each");
}
BENCHMARK(nlohmannNestingInput)->Unit(benchmark::kMillisecond);

} // namespace
