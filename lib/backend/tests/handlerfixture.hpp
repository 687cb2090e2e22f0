#pragma once

// What the handler tests share: the application object, stub CAM functions, a user script
// folder for hook modules, log capture and a run driven by an event loop.

#include "zorvbackend/backendmetatypes.hpp"
#include "documentgraphhandler.hpp"
#include "zorvbase/graph/camservices.hpp"

#include "graphfixture.hpp"
#include "logcapture.hpp"
#include "testsupport.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace handlertest {

inline QCoreApplication &app()
{
    QCoreApplication &instance = zorvtest::coreApplication("handlertests");
    static const bool registered = (zorv::backend::registerMetaTypes(), true);
    (void)registered;
    return instance;
}

// Puts a set of CAM functions in place for one test and restores the previous set.
class CamStubs
{
public:
    explicit CamStubs(zorv::cam::Services stubs) : previous(zorv::cam::setServices(std::move(stubs))) {}
    ~CamStubs() { zorv::cam::setServices(previous); }
    CamStubs(const CamStubs &) = delete;
    CamStubs &operator=(const CamStubs &) = delete;

private:
    zorv::cam::Services previous;
};

// A user script folder of its own per test.
class ScriptFolder
{
public:
    explicit ScriptFolder(const std::string &name) : path(QString::fromStdString(zorvtest::makeTempDir(name))) {}
    void write(const QString &relative, const QString &text) const
    {
        const QString file = path + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    void remove(const QString &relative) const { QFile::remove(path + QLatin1Char('/') + relative); }
    [[nodiscard]] zorv::ScriptLocations locations() const { return {QString(), path}; }
    QString path;
};

inline std::shared_ptr<zorv::backend::DocumentGraphHandler> makeHandler(bool useThreads,
                                                                       const zorv::ScriptLocations &locations,
                                                                       bool profile = false)
{
    (void)app();
    return zorv::backend::DocumentGraphHandler::create(useThreads, profile, {}, {}, {}, locations, nullptr);
}

// Everything a run reported.
struct RunRecord
{
    std::vector<bool> finished;
    int threadSum = 0;
    int launches = 0;
    std::shared_ptr<const zorv::DocumentGraph> last;
};

// Starts the handler on the graph and runs the event loop until the first finished, then
// a little longer for anything reported after it.
inline RunRecord run(zorv::backend::DocumentGraphHandler &handler, zorv::DocumentGraph graph,
                     int timeoutMs = 20000)
{
    using zorv::backend::DocumentGraphHandler;
    RunRecord record;
    QEventLoop loop;
    auto c1 = QObject::connect(&handler, &DocumentGraphHandler::finished, &loop, [&](bool ok) {
        record.finished.push_back(ok);
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
    });
    auto c2 = QObject::connect(&handler, &DocumentGraphHandler::backgroundThreadChange, &loop, [&](int diff) {
        record.threadSum += diff;
        record.launches += diff > 0 ? 1 : 0;
    });
    auto c3 = QObject::connect(&handler, &DocumentGraphHandler::documentGraphChanged, &loop,
                               [&](const std::shared_ptr<const zorv::DocumentGraph> &g) { record.last = g; });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &loop, [&] {
        handler.startProcessing(std::make_shared<const zorv::DocumentGraph>(std::move(graph)));
    });
    loop.exec();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    return record;
}

// Gives vertex v result level 0 in every state, as a vertex that went through its states
// without a fault (fresh nodes have 2 everywhere, which reads as failed once past a state).
inline void markSucceeded(zorv::DocumentGraph &g, vngraph::Vertex v)
{
    graphtest::changeNode(g, v, [](zorv::GraphNode &n) {
        for (std::size_t s = 0; s < zorv::GraphNode::stateEntryCount; ++s) {
            n.stateValue(static_cast<zorv::GraphNodeProcessingState>(s)) = 0;
        }
    });
}

// Types and states of the vertices, in vertex order: "sheet@5 sheetCutting@5".
inline std::string describe(const zorv::DocumentGraph &g)
{
    std::string text;
    for (const vngraph::Vertex v : g.vertices()) {
        const auto &n = g.node(v);
        const auto t = static_cast<std::size_t>(n.workStepType());
        if (!text.empty())
            text += ' ';
        text += vnenumNames(zorv::cam::WorkStepType{})[t];
        text += '@';
        text += std::to_string(static_cast<int>(n.processingState()));
    }
    for (const auto &a : g.arcs()) {
        text += ' ';
        text += std::to_string(zorv::DocumentGraph::source(a));
        text += '>';
        text += std::to_string(zorv::DocumentGraph::target(a));
    }
    return text;
}

// The graph without its vertex order: each vertex as its type, state and the sorted forms
// of its sources; the forms of the vertices without targets, sorted.
inline std::string canonical(const zorv::DocumentGraph &g)
{
    std::function<std::string(vngraph::Vertex)> form = [&](vngraph::Vertex v) {
        const auto &n = g.node(v);
        std::vector<std::string> sources;
        for (const vngraph::Vertex s : g.sources(v)) {
            sources.push_back(form(s));
        }
        std::sort(sources.begin(), sources.end());
        std::string text(vnenumNames(zorv::cam::WorkStepType{})[static_cast<std::size_t>(n.workStepType())]);
        text.append("@").append(std::to_string(static_cast<int>(n.processingState()))).append("(");
        for (const auto &s : sources) {
            text.append(s).append(";");
        }
        return text.append(")");
    };
    std::vector<std::string> roots;
    for (const vngraph::Vertex v : g.vertices()) {
        if (g.targets(v).empty()) {
            roots.push_back(form(v));
        }
    }
    std::sort(roots.begin(), roots.end());
    std::string text;
    for (const auto &r : roots) {
        text.append(r).append(" ");
    }
    return text;
}

// A process table in which every kind of vertex of the tests finds its process.
inline const char *processTableScript()
{
    return R"(const row = (identifier, parentIdentifier, type) => ({identifier, parentIdentifier, type,
    name: identifier, costCenter: "", active: true, childrenActive: true, description: ""});
export function createWorkStep(vertex) {
    return {processTable: [row("M", "", "manufacturing"), row("F", "M", "forming"), row("BF", "F", "bendForming"),
        row("SB", "BF", "sheetBending"), row("C", "M", "cutting"), row("R", "C", "removalOperation"),
        row("SC", "R", "sheetCutting"), row("SM", "", "semiManufactured"), row("S", "SM", "sheet")]};
}
)";
}

// CAM functions for whole runs: a work step is created only for the type the vertex was
// given in advance (its input work step's type); sheetBending needs a sheetCutting source,
// sheetCutting a sheet.
inline zorv::cam::Services chainServices()
{
    using zorv::cam::WorkStepType;
    zorv::cam::Services s;
    s.createWorkStep = [](const zorv::cam::WorkStep &input, WorkStepType t,
                          const std::optional<zorv::cam::CreateWorkStepOptions> &) {
        zorv::cam::WorkStepReply reply;
        reply.workStep = input;
        reply.status = input.type == t ? 1 : 0;
        return reply;
    };
    s.sourcesForNode = [](const zorv::GraphNode &node) {
        zorv::cam::SourceQueryResult reply;
        reply.status = 1;
        zorv::cam::WorkStepSource d;
        if (node.workStepType() == WorkStepType::sheetBending) {
            d.workStep.type = WorkStepType::sheetCutting;
            reply.sources.push_back(d);
        } else if (node.workStepType() == WorkStepType::sheetCutting) {
            d.workStep.type = WorkStepType::sheet;
            reply.sources.push_back(d);
        }
        return reply;
    };
    // Updates keep the step: the chain's steps hold no geometry to nest or bend.
    const auto unchanged = [](const zorv::cam::WorkStep &input) {
        zorv::cam::WorkStepReply reply;
        reply.status = 1;
        reply.workStep = input;
        return reply;
    };
    s.twoDimRepresentationForNode = [unchanged](const zorv::cam::WorkStep &input, const zorv::cam::SheetNestingInput &) {
        return unchanged(input);
    };
    s.dieChoicesForNode = unchanged;
    return s;
}

} // namespace handlertest
