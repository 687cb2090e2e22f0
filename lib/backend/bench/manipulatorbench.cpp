// The graph manipulator: one changeNodeUserData on graphs of growing size (each change
// builds a handler and copies the tables and the graph), the memory that each change adds
// to an unlimited history, and add of the largest sample STEP file beside plain Open
// CASCADE reading the same file.

#include "zorvbackend/backendmetatypes.hpp"
#include "scripting/jsdocumentgraphmanipulator.hpp"
#include "undohistory.hpp"

#include "zorvbackend/callprofile.hpp"
#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/graphnode.hpp"

#include <STEPCAFControl_Reader.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using zorv::backend::JsDocumentGraphManipulator;

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "manipulatorbench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool registered = (zorv::backend::registerMetaTypes(), true);
    (void)registered;
    return instance;
}

struct Manipulator
{
    Manipulator()
        : object((app(), &referencer), &profile)
    {
    }
    zorv::backend::ScriptReferencer handles;
    zorv::backend::ScriptReferencer *referencer = &handles;
    zorv::backend::CallProfile profile;
    JsDocumentGraphManipulator object;
};

// A chain of finished userDefined vertices, each the source of the next.
std::shared_ptr<const zorv::DocumentGraph> chain(std::size_t count)
{
    auto graph = std::make_shared<zorv::DocumentGraph>();
    for (std::size_t i = 0; i < count; ++i) {
        auto node = zorv::GraphNode::create();
        node->workStep().type = zorv::cam::WorkStepType::userDefined;
        node->setProcessingStateField(zorv::GraphNodeProcessingState::Finished);
        graph->addVertex(std::move(node));
        if (i > 0) {
            graph->addArc(i - 1, i, {});
        }
    }
    return graph;
}

// The resident set size in kB.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

void changeNodeUserData(benchmark::State &state)
{
    spdlog::set_level(spdlog::level::off);
    Manipulator m;
    Q_EMIT m.object.history().documentGraphChanged(chain(static_cast<std::size_t>(state.range(0))));
    // The last vertex of the chain: only it is recomputed, so the figure is that of the
    // change itself (handler, copies, one vertex).
    const std::uint64_t last = static_cast<std::uint64_t>(state.range(0)) - 1;
    int i = 0;
    for (auto _ : state) {
        const zorv::backend::VertexObject vertex{last, zorv::backend::documentGraphKey(m.object.workingGraph())};
        if (!m.object.changeNodesUserDataImpl({{vertex, {{QStringLiteral("n"), ++i}}}})) {
            state.SkipWithError("change refused");
            break;
        }
    }
}

// Memory per change with an unlimited history: every step keeps its graph value.
void historyMemory(benchmark::State &state)
{
    spdlog::set_level(spdlog::level::off);
    Manipulator m;
    m.object.history().onSetMaxSize(0);
    Q_EMIT m.object.history().documentGraphChanged(chain(100));
    const long before = residentKilobytes();
    int i = 0;
    for (auto _ : state) {
        const zorv::backend::VertexObject vertex{0, zorv::backend::documentGraphKey(m.object.workingGraph())};
        (void)m.object.changeNodesUserDataImpl({{vertex, {{QStringLiteral("n"), ++i}}}});
    }
    state.counters["kB_per_change"] = static_cast<double>(residentKilobytes() - before) / i;
}

const std::string largestStep = ZORV_SAMPLE_DATA_DIR "/step/openamr_MMP.01.00.00.000_Cover_assembly.STEP";

void addStep(benchmark::State &state)
{
    spdlog::set_level(spdlog::level::off);
    QFile file(QString::fromStdString(largestStep));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no sample STEP file");
        return;
    }
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        Manipulator m;
        const QVariantMap content{{QStringLiteral("data"), bytes}, {QStringLiteral("id"), QStringLiteral("cover")}};
        const QVariant result = m.object.add(QVariantList{
            QVariantMap{{QStringLiteral("type"), QStringLiteral("assembly")}, {QStringLiteral("content"), content}}});
        if (result.toList().value(0).toMap().value(QStringLiteral("status")).toString() != QStringLiteral("success")) {
            state.SkipWithError("add failed");
            break;
        }
    }
}

void occtReadStep(benchmark::State &state)
{
    for (auto _ : state) {
        Handle(TDocStd_Document) document;
        XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
        STEPCAFControl_Reader reader;
        reader.ReadFile(largestStep.c_str());
        reader.Transfer(document);
        XCAFApp_Application::GetApplication()->Close(document);
    }
}

} // namespace

BENCHMARK(changeNodeUserData)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(historyMemory)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(addStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(occtReadStep)->Unit(benchmark::kMillisecond)->Iterations(3);
