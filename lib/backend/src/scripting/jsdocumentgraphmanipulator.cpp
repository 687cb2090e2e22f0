/*
 * Changes a document graph on behalf of scripts. A script function converts its arguments, an Impl
 * method checks the vertices against the working graph and turns them into node ids, and a signal
 * carries the command to a DocumentGraphHandler. ManipulationScope opens one handler per change
 * and runs a local event loop until it reports `finished`, so the script sees a synchronous call.
 * The new graph arrives in onDocumentGraphChanged(), which replaces documentGraph and feeds the
 * undo history. Vertices to be returned must therefore be looked up after the wait, in the new
 * graph.
 */
#include "scripting/jsdocumentgraphmanipulator.hpp"

#include "scripting/apivalues.hpp"
#include "scripting/inputtype.hpp"
#include "scripting/jsclassifier.hpp"
#include "scripting/jscall.hpp"
#include "scripting/nodevalueforms.hpp"
#include "scripting/processhelper.hpp"
#include "poolparallel.hpp"
#include "scriptconversionimpl.hpp"

#include "undohistory.hpp"

#include "zorvbase/data/defaulttables.hpp"
#include "zorvbase/graph/documentfile.hpp"
#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/graphnode.hpp"

#include "vngeo/d2/archive.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/layered.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "vngeo3d/d3/step.hpp"
#include "vnqtbase/fmtqt.hpp"
#include "vngeo/modellimits.hpp"
#include "vnstd/vnrange.hpp"
#include "vnstd/vnenum.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <cereal/types/utility.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

W_OBJECT_IMPL(zorv::backend::JsDocumentGraphManipulator)

namespace zorv::backend {

// The list elements of the functions that change several nodes at once.
struct VertexWithMultiplicity
{
    VertexObject vertex;
    // Zero lies below the least multiplicity of 1 that changeImportMultiplicitiesImpl() accepts,
    // so the default cannot pass for a real value.
    std::int32_t multiplicity = 0;

    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("vertex", vertex), cereal::make_nvp("multiplicity", multiplicity));
    }
};

// One entry of changeNodesUserData(): a vertex and the user data to send for its node.
struct VertexWithUserData
{
    VertexObject vertex;
    zorv::UserData userData;

    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("vertex", vertex), cereal::make_nvp("userData", userData));
    }
};

struct VertexWithProcessTypeData
{
    // Starts as the largest 64-bit number with an empty graph key, the same pair that this code
    // returns for "no vertex", so an unset vertex does not look like vertex 0.
    VertexObject vertex{std::numeric_limits<std::uint64_t>::max(), {}};
    QString processId;
    // Handed on to the handler with the process id; it does not exempt the entry from the check
    // against the allowed processes.
    bool forced = false;

    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("vertex", vertex), cereal::make_nvp("processId", processId),
           cereal::make_nvp("forced", forced));
    }
};

// The values run from 0 to 5 without gaps and index the names in vnenumNames() below. A new status
// needs a name at the same position and a larger array size there.
enum class AddResultStatus : std::int32_t {
    success,
    unsupportedFormat,
    versionMismatch,
    inconsistentGraph,
    undefinedError,
    unsupportedVersion,
};

constexpr std::array<std::string_view, 6> vnenumNames(AddResultStatus)
{
    return {"success",        "unsupportedFormat", "versionMismatch",
            "inconsistentGraph", "undefinedError",   "unsupportedVersion"};
}

// What add and the assembly functions report for one input. `warnings` are the reader's
// for a STEP model that was added: bodies whose measures do not hold, each named (also in
// the log); the member is there only when it holds one.
struct AddResult
{
    QString id;
    AddResultStatus status = AddResultStatus::success;
    std::vector<VertexObject> vertices;
    std::vector<QString> warnings;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("id", id), cereal::make_nvp("status", status), cereal::make_nvp("vertices", vertices));
        // Scripts thus have to test for the member; a result without warnings does not carry an
        // empty list.
        if (!warnings.empty()) {
            ar(cereal::make_nvp("warnings", warnings));
        }
    }
};

// The content of one input of add, by its type.
template <InputType Type>
struct InputContent
{
    // Reads nothing, so an input of undefined type loads whatever its content is, and addImpl()
    // can report it as an unsupported format instead of the conversion failing.
    template <typename Archive>
    void load(Archive &)
    {
    }
};

// The bytes of a document file, with the id under which the outcome is reported.
template <>
struct InputContent<InputType::documentGraph>
{
    QByteArray data;
    QString id;
    template <typename Archive>
    void load(Archive &ar)
    {
        ar(cereal::make_nvp("data", data), cereal::make_nvp("id", id));
    }
};

// Has the same members as a document graph but is a type of its own, so that the variant and the
// visitor in addImpl() can tell STEP bytes from a document file.
template <>
struct InputContent<InputType::assembly> : InputContent<InputType::documentGraph>
{
};

// A layered drawing that is still to be extruded: layeredAssembly() checks the thickness, brings
// the tolerance into range and replaces an empty name.
template <>
struct InputContent<InputType::layered>
{
    vngeo::d2::Layered data;
    double thickness = 0;
    double tolerance = 0;
    QString name;
    QString id;
    template <typename Archive>
    void load(Archive &ar)
    {
        ar(cereal::make_nvp("data", data), cereal::make_nvp("thickness", thickness),
           cereal::make_nvp("tolerance", tolerance), cereal::make_nvp("name", name), cereal::make_nvp("id", id));
    }
};

// A finished 2D representation, which goes to the handler as it is; just the thickness is raised
// to the minimum if needed.
template <>
struct InputContent<InputType::twoDimRep>
{
    std::shared_ptr<const cam::TwoDimRepresentation> twoDimRep;
    double thickness = 0;
    QString name;
    QString id;
    template <typename Archive>
    void load(Archive &ar)
    {
        ar(cereal::make_nvp("twoDimRep", twoDimRep), cereal::make_nvp("thickness", thickness),
           cereal::make_nvp("name", name), cereal::make_nvp("id", id));
    }
};

using InputVariant = std::variant<InputContent<InputType::undefined>, InputContent<InputType::documentGraph>,
                                  InputContent<InputType::assembly>, InputContent<InputType::layered>,
                                  InputContent<InputType::twoDimRep>>;

// {"type": name, "content": {...}}: the type is read first and selects the content.
struct AddInput
{
    // The alternatives are addressed by number in load(), so their order in InputVariant and the
    // numbers in the switch must agree. Until a type has been read, the variant holds the first
    // alternative, the undefined content.
    InputVariant content;

    template <typename Archive>
    void load(Archive &ar)
    {
        InputType type = InputType::undefined;
        // Must come before the content: the value read here decides which alternative is created
        // to receive it.
        ar(cereal::make_nvp("type", type));
        switch (type) {
        case InputType::undefined:
            // emplace() returns a reference to the new alternative, so the archive fills it in
            // place inside the variant.
            ar(cereal::make_nvp("content", content.emplace<0>()));
            break;
        case InputType::documentGraph:
            ar(cereal::make_nvp("content", content.emplace<1>()));
            break;
        case InputType::assembly:
            ar(cereal::make_nvp("content", content.emplace<2>()));
            break;
        case InputType::layered:
            ar(cereal::make_nvp("content", content.emplace<3>()));
            break;
        case InputType::twoDimRep:
            ar(cereal::make_nvp("content", content.emplace<4>()));
            break;
        }
    }
};

namespace {

using Manipulator = JsDocumentGraphManipulator;

// Vertex number for "no vertex". It is returned together with an empty graph key when a node could
// not be created or found.
constexpr std::uint64_t invalidVertex = std::numeric_limits<std::uint64_t>::max();

// The graph of a new manipulator and of clearImpl(): no vertices, empty user data.
std::shared_ptr<const DocumentGraph> emptyGraph()
{
    auto graph = std::make_shared<DocumentGraph>();
    graph->graphData() = GraphData(UserData{});
    // Has to follow the assignment above, which replaces the whole GraphData and with it the
    // version. changeGraphUserDataImpl() sets the same number.
    graph->graphData().setStructureVersion(2);
    return graph;
}

template <typename T>
QVariant plainResult(const T &value)
{
    // The referencer ends with this call, so the value returned must not depend on it.
    detail::ConstReferencer none;
    return toQVariant(none, value);
}

// The frame of the script functions: the value `failure` (or the value that it makes)
// where something thrown inside ends the call (reported as a script error), undefined
// where an argument does not convert.
template <typename Failure, typename Body>
QVariant call(Manipulator &object, std::string_view function, Failure failure, Body &&body)
{
    return scriptCall(object, function, std::forward<Body>(body), std::move(failure));
}

// The failure value of a function, written only when the call failed: writing can fail too.
template <typename T>
auto plainFailure(T value)
{
    return [value = std::move(value)] { return plainResult(value); };
}

// Frame of the functions that answer with true or false: an exception from the body gives false,
// besides the script error. A body that returns false has raised or logged its own reason.
template <typename Body>
QVariant boolCall(Manipulator &object, std::string_view function, Body &&body)
{
    return call(object, function, QVariant(false), [&] { return QVariant(static_cast<bool>(body())); });
}

template <typename T>
T argument(Manipulator &object, const QVariant &value)
{
    // The member is a pointer to a pointer: the referencer is looked up anew for each conversion,
    // so it is the one active at that moment.
    return fromQVariant<T>(**object.activeReferencer, value);
}

// Returns the first process table in the list, or null if there is none. The pointer leads into
// `tables` and is valid no longer than that list.
const rowapi::Table<rowapi::Type::process> *processRows(const rowapi::AnyTables &tables)
{
    for (const auto &table : tables) {
        if (const auto *rows = std::get_if<rowapi::Table<rowapi::Type::process>>(&table)) {
            return rows;
        }
    }
    return nullptr;
}

// The process rows in effect: those of the external tables, else those of the internal
// ones, else the default process table.
rowapi::Table<rowapi::Type::process> processTableInEffect(const rowapi::AnyTables &external,
                                                          const rowapi::AnyTables &internal)
{
    // The first list that has a process table wins, even if the table has no rows: an empty
    // external table hides a filled internal one. Rows of different sources are not merged.
    for (const rowapi::AnyTables *tables : {&external, &internal}) {
        if (const auto *rows = processRows(*tables)) {
            return *rows;
        }
    }
    const rowapi::AnyTable fallback = rowapi::defaultProcesses();
    const auto *rows = std::get_if<rowapi::Table<rowapi::Type::process>>(&fallback);
    // Returned as a copy, because `fallback` is a local that ends with the function.
    return rows ? *rows : rowapi::Table<rowapi::Type::process>{};
}

// Compares the whole id, case included: "Laser" does not match a row named "laser". Rows are
// searched in sequence, so a miss reads the whole table.
bool holdsProcess(const rowapi::Table<rowapi::Type::process> &rows, const QString &processId)
{
    return std::any_of(rows.begin(), rows.end(), [&](const auto &row) { return row.identifier == processId; });
}

// A process id is a text: a number would convert to one ("nan", "-1"), but names no process.
QString processIdArgument(Manipulator &object, const QVariant &value)
{
    // Asks for the type of the value as the script passed it, before any conversion. The callers
    // run this check first and then convert all arguments together.
    if (value.userType() != QMetaType::QString) {
        throw detail::ConversionException(typeid(QString), describedScriptValue(value));
    }
    return argument<QString>(object, value);
}

// A process id as log lines show it: a long one is cut.
QString shownProcessId(const QString &processId)
{
    // An id of 64 characters is shown whole; one of 65 is shown as its first 64 followed by "...".
    // This concerns the text shown, the id itself stays complete.
    constexpr qsizetype shown = 64;
    return processId.size() <= shown ? processId : processId.left(shown) + QStringLiteral("...");
}

} // namespace

// One change: a new handler on the working graph, connected to this object, fed by the
// command signals, and a local event loop that waits for its `finished`.
class JsDocumentGraphManipulator::ManipulationScope
{
public:
    // Opens the handler in a fixed order: create it, connect it, then start it on the working
    // graph, so that signals emitted while it starts already have receivers. `name` is looked up
    // in profileFunctions and decides whether this change is profiled.
    ManipulationScope(Manipulator &manipulator, const char *name)
        : manipulator(manipulator)
        , eventLoop(new QEventLoop(&manipulator))
        , profileHooks(manipulator.profileFunctions.contains(QString::fromLatin1(name)))
    {
        // These are copies, so the handler starts from one consistent set of tables, user data and
        // locations even if a slot of the manipulator changes the members meanwhile.
        const ScriptLocations locations = manipulator.locations;
        const UserData shared = manipulator.userData;
        const rowapi::AnyTables external = manipulator.externalTables;
        const rowapi::AnyTables internal = manipulator.internalTables;
        try {
            handler = DocumentGraphHandler::create(manipulator.useThreads, profileHooks, internal, external, shared,
                                                   locations, eventLoop);
            connectHandler();
            handler->startProcessing(manipulator.documentGraph);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the event
            // loop and the connections made so far have to be released here.
            close();
            throw;
        }
    }
    ~ManipulationScope() { close(); }
    ManipulationScope(const ManipulationScope &) = delete;
    ManipulationScope &operator=(const ManipulationScope &) = delete;

    // Waits until the first `finished` after this call; a `finished` of the opening does
    // not end the wait (QEventLoop::exec resets an earlier quit).
    bool wait()
    {
        // User input and socket events are held back while the loop runs and are delivered later,
        // so they cannot start other work in the middle of a change. Queued signals still arrive,
        // and the commands depend on that.
        eventLoop->exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        return success;
    }

    // Lets a caller connect to signals that just its own command needs, as addImpl() does with
    // addResult. The reference must not be used after the scope has ended.
    [[nodiscard]] DocumentGraphHandler &currentHandler() const { return *handler; }

private:
    void connectHandler()
    {
        auto *h = handler.get();
        Manipulator *m = &manipulator;
        std::size_t i = 0;
        // Brings the changed graph into the manipulator, so that documentGraph is the new one when
        // wait() returns. Callers rely on this to look up the vertices of new nodes.
        connections[i++] = QObject::connect(h, &DocumentGraphHandler::documentGraphChanged, m,
                                            &Manipulator::onDocumentGraphChanged);
        // Direct and connected before the quit below: slots run in the order of their connection,
        // so `success` is stored before the loop is told to end.
        connections[i++] = QObject::connect(
            h, &DocumentGraphHandler::finished, h, [this](bool value) { success = value; }, Qt::DirectConnection);
        // The quit takes a detour over the manipulator's own signal eventLoopQuit, which is
        // connected to the loop further down.
        connections[i++] = QObject::connect(h, &DocumentGraphHandler::finished, m, &Manipulator::eventLoopQuit);
        connections[i++] = QObject::connect(h, &DocumentGraphHandler::backgroundThreadChange, m,
                                            &Manipulator::backgroundThreadChange);
        connections[i++] = QObject::connect(m, &Manipulator::eventLoopQuit, eventLoop, &QEventLoop::quit);
        // Queued, so a command emitted before wait() is not carried out until the event loop runs.
        // Callers can therefore emit first and connect to addResult afterwards without missing a
        // report.
        const auto queued = [&](auto signal, auto slot) {
            connections[i++] = QObject::connect(m, signal, h, slot, Qt::QueuedConnection);
        };
        using H = DocumentGraphHandler;
        // From here on, each command signal of the manipulator leads to the matching slot of this
        // scope's handler. A new command needs a line here, one more place in `connections`, and
        // argument types known to Qt's meta-type system.
        queued(&Manipulator::addDocumentGraph, &H::onAddDocumentGraph);
        queued(&Manipulator::addAssembly, &H::onAddAssembly);
        queued(&Manipulator::changeImportGraphNodeAttributesSignal, &H::onChangeImportGraphNodeAttributes);
        queued(&Manipulator::changeNodeWorkStepSpecificDataSignal, &H::onChangeWorkStepSpecificData);
        queued(&Manipulator::addGraphNode, &H::onAddGraphNode);
        queued(&Manipulator::changeProcessId, &H::onChangeProcessId);
        queued(&Manipulator::injectGraphNode, &H::onInjectGraphNode);
        queued(&Manipulator::deleteGraphNodes, &H::onDeleteGraphNodes);
        queued(&Manipulator::addArcSignal, &H::onAddArc);
        queued(&Manipulator::deleteArcSignal, &H::onDeleteArc);
        queued(&Manipulator::changeGraphDataSignal, &H::onChangeGraphData);
        queued(&Manipulator::articleAttributes, &H::onChangeArticleAttributes);
        queued(&Manipulator::initialGraphNodeAttributes, &H::onChangeInitialGraphNodeAttributes);
        queued(&Manipulator::setWorkStep, &H::onSetWorkStep);
        queued(&Manipulator::deleteReducibleGraphComponent, &H::onDeleteReducibleComponent);
        queued(&Manipulator::changeNodeUserDataSignal, &H::onChangeUserData);
        queued(&Manipulator::setCommandsSignal, &H::onSetCommands);
        queued(&Manipulator::changeThickness, &H::onChangeThickness);
        queued(&Manipulator::addConstAssemblySignal, &H::onAddConstAssembly);
        queued(&Manipulator::addConstAssemblyWithProcessSignal, &H::onAddConstAssemblyWithProcess);
        queued(&Manipulator::addTwoDimRep, &H::onAddTwoDimRep);
    }

    // Releases everything in a fixed order. It can be called more than once: `closed` turns the
    // later calls into no-ops.
    void close()
    {
        if (closed) {
            return;
        }
        closed = true;
        // Comes first, while the handler still exists and its connections still stand.
        if (profileHooks && handler) {
            Q_EMIT handler->printFunctionCallProfile();
        }
        if (handler) {
            // The handler is owned by the shared_ptr, but it was created with the event loop as
            // its last argument. A QObject deletes its children, so it must be detached before the
            // loop is deleted, or it would be destroyed twice.
            handler->setParent(nullptr);
        }
        for (auto &connection : connections) {
            // Places that were not filled, because creating the handler threw, hold empty
            // connections, for which disconnect() simply returns false.
            QObject::disconnect(connection);
        }
        delete eventLoop;
        eventLoop = nullptr;
        // Gives up this scope's share of the handler, last of all, when no connection leads to it
        // any more.
        handler.reset();
    }

    Manipulator &manipulator;
    std::shared_ptr<DocumentGraphHandler> handler;
    // Overwritten by each `finished`; wait() returns the value of the latest one.
    bool success = true;
    QEventLoop *eventLoop;
    bool profileHooks;
    bool closed = false;
    // Exactly as many places as connectHandler() fills: 5 connections for results and loop control
    // plus 21 commands. The index there is not checked, so the size must grow with each new
    // connection.
    std::array<QMetaObject::Connection, 26> connections;

    friend class JsDocumentGraphManipulator;
};

// Starts with an empty graph and an undo history that is a child of this object. Both directions
// are wired here: changes go to the history, and graphs restored by the history come back as
// changes.
JsDocumentGraphManipulator::JsDocumentGraphManipulator(ScriptReferencer **activeReferencer, CallProfile *callProfile,
                                                       QObject *parent)
    : JsBase(activeReferencer, callProfile, parent)
    , documentGraph(emptyGraph())
    , undoHistory(new UndoHistory(this))
{
    // The command arguments cross queued connections; a command that cannot be queued
    // would never reach the handler and the wait would not end. Registering is idempotent.
    qRegisterMetaType<GraphNodeId>("zorv::GraphNodeId");
    // The type is registered under its spelled-out name because queued connections find argument
    // types by the name in the signal's signature.
    qRegisterMetaType<std::shared_ptr<vngeo::d3::Assembly>>("std::shared_ptr<vngeo::d3::Assembly>");
    // One step is kept until a script asks for more with setMaxHistorySize().
    undoHistory->onSetMaxSize(1);
    connect(this, &Manipulator::documentGraphChanged, undoHistory, &UndoHistory::onDocumentGraphChanged);
    connect(undoHistory, &UndoHistory::undoPossible, this, &Manipulator::onUndoPossible);
    connect(undoHistory, &UndoHistory::redoPossible, this, &Manipulator::onRedoPossible);
    // A restored graph takes the same way as an edited one: onDocumentGraphChanged() stores it and
    // emits documentGraphChanged, so listeners see an undo like another change. The history is one
    // of those listeners and also receives the graph that it has just emitted.
    connect(undoHistory, &UndoHistory::documentGraphChanged, this, &Manipulator::onDocumentGraphChanged);
}

JsDocumentGraphManipulator::~JsDocumentGraphManipulator() = default;

// Takes effect with the next change: a scope copies the tables when it opens, and a handler that
// is already running keeps its own. The process checks of this object read the new tables at once.
void JsDocumentGraphManipulator::onInternalTablesChanged(zorv::rowapi::AnyTables tables)
{
    internalTables = std::move(tables);
}

void JsDocumentGraphManipulator::onExternalTablesChanged(zorv::rowapi::AnyTables tables)
{
    externalTables = std::move(tables);
}

// Hands over the data that later scopes give to their handlers. This is not the user data stored
// in the graph, which changeGraphUserDataImpl() changes.
void JsDocumentGraphManipulator::onSharedDataChanged(zorv::UserData data)
{
    userData = std::move(data);
}

void JsDocumentGraphManipulator::setScriptLocations(zorv::ScriptLocations newLocations)
{
    locations = std::move(newLocations);
}

void JsDocumentGraphManipulator::onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> graph)
{
    // Stored before the signal goes out, so that a listener asking this object for its graph gets
    // the new one. The handler, the undo history and clearImpl() all come through here.
    documentGraph = graph;
    Q_EMIT documentGraphChanged(std::move(graph));
}

void JsDocumentGraphManipulator::onUndoPossible(bool possible)
{
    // Kept as a member because undoImpl() decides by this flag and does not ask the history
    // itself.
    isUndoPossible = possible;
    Q_EMIT undoPossible(possible);
}

void JsDocumentGraphManipulator::onRedoPossible(bool possible)
{
    isRedoPossible = possible;
    Q_EMIT redoPossible(possible);
}

// Resolves a vertex from a script to its node. The number is used as an index only after isValid()
// has accepted the vertex for the working graph; otherwise the result is null, and callers have to
// test for it.
std::shared_ptr<const GraphNode> JsDocumentGraphManipulator::nodeFromVertexObject(const VertexObject &vertex) const
{
    if (!vertex.isValid(documentGraph)) {
        return nullptr;
    }
    return (*documentGraph)[static_cast<vngraph::Vertex>(vertex.vertex)];
}

GraphNodeId JsDocumentGraphManipulator::nodeIdFromVertexObject(const VertexObject &vertex) const
{
    const auto node = nodeFromVertexObject(vertex);
    // An invalid vertex gives the id 4294967295, the largest 32-bit number, without raising an
    // error.
    return node ? node->nodeId() : GraphNodeId(std::numeric_limits<std::uint32_t>::max());
}

// Runs one command from start to end and returns the success that the handler reported. `name`
// selects profiling, nothing else.
bool JsDocumentGraphManipulator::runScope(const char *name, const std::function<void()> &emitCommand)
{
    ManipulationScope scope(*this, name);
    // Must be called while the scope is open: without its connections the signal would reach no
    // handler, and the wait would have nothing to end it.
    emitCommand();
    return scope.wait();
}

// ---- history

void JsDocumentGraphManipulator::clearImpl()
{
    // Needs no handler. Since the empty graph comes in as an ordinary change, the history and
    // other listeners are told of it.
    onDocumentGraphChanged(emptyGraph());
}

bool JsDocumentGraphManipulator::undoImpl()
{
    // Copied before the undo, because onUndo() can change isUndoPossible through onUndoPossible().
    // If the last step is undone, the flag may turn false while the function still returns true.
    const bool possible = isUndoPossible;
    if (possible) {
        undoHistory->onUndo();
    } else {
        SPDLOG_WARN("graphManipulator.undo(): Undo was not possible.");
    }
    return possible;
}

bool JsDocumentGraphManipulator::redoImpl()
{
    // Read before onRedo() for the same reason: the answer is whether a redo was possible when the
    // script asked.
    const bool possible = isRedoPossible;
    if (possible) {
        undoHistory->onRedo();
    } else {
        SPDLOG_WARN("graphManipulator.redo(): Redo was not possible.");
    }
    return possible;
}

bool JsDocumentGraphManipulator::setMaxHistorySizeImpl(int size)
{
    // Zero is accepted. Negative sizes must stop here, since the cast to an unsigned type below
    // would turn -1 into a huge number.
    if (size < 0) {
        SPDLOG_WARN("graphManipulator.setMaxHistorySize(): Invalid size of {}. Size must be larger than 0", size);
        return false;
    }
    undoHistory->onSetMaxSize(static_cast<unsigned long>(size));
    return true;
}

// ---- nodes and structure

VertexObject JsDocumentGraphManipulator::addNodeWrapper(ProcessType processType, const QString &processId,
                                                        bool import)
{
    // The type and the id are taken as they are, neither compared with the other nor
    // looked up: the caller answers for the pair, and the tables may be set later. An id
    // that the process table does not hold is logged once (the empty one too, unless it
    // comes with the type undefined: the pair of a node without process).
    const bool noProcess = processId.isEmpty() && processType == ProcessType::undefined;
    // The order of the conditions matters: an id is put into unknownProcessIds only after the
    // table lookup missed. insert().second is true the first time, so a loop that creates 100
    // nodes with one unknown id logs one warning.
    if (!noProcess && !holdsProcess(processTableInEffect(externalTables, internalTables), processId) &&
        unknownProcessIds.insert(processId).second) {
        SPDLOG_WARN("graphManipulator.{}(): No process type found for id \"{}\"; the node keeps the id",
                    import ? "createImportNode" : "createNode", shownProcessId(processId));
    }
    auto node = GraphNode::create();
    const auto type = import ? cam::WorkStepType::userDefinedBase : cam::WorkStepType::userDefined;
    node->workStep().type = type;
    WorkStepSpecificData specific;
    if (import) {
        // The alternatives of WorkStepSpecificData are shifted by one against WorkStepType: the
        // data of type n is alternative n + 1. changeWorkStepSpecificDataImpl() reverses this with
        // index() - 1.
        specific.emplace<static_cast<std::size_t>(cam::WorkStepType::userDefinedBase) + 1>();
        // An import node starts with multiplicity 1, the smallest value that
        // changeImportMultiplicitiesImpl() accepts.
        node->setImportGraphNodeAttributes(ImportGraphNodeAttributes{1});
    } else {
        specific.emplace<static_cast<std::size_t>(cam::WorkStepType::userDefined) + 1>();
    }
    node->setWorkStepSpecificData(std::move(specific));
    node->setProcessType(processType);
    node->setProcessId(processId);
    // The type and the id are written twice, to the node itself and to its attributes; the two
    // places have to agree.
    node->setGraphNodeAttributes(GraphNodeAttributes{processType, processId});
    // Read before the node is sent off. The vertex number is not known until the changed graph
    // exists, and the root id is what finds the node there.
    const GraphNodeRootId root = node->rootId();
    const bool success = runScope("addNodeWrapper", [&] { Q_EMIT addGraphNode(node); });
    if (!success) {
        raiseScriptError(QStringLiteral("Cannot create node"));
        return {invalidVertex, {}};
    }
    // documentGraph is already the changed graph here, replaced during the wait. The key is taken
    // from the same graph, so the vertex is valid for the script's next call.
    if (const auto vertex = documentGraph->vertexFromRootId(root)) {
        return {static_cast<std::uint64_t>(*vertex), documentGraphKey(documentGraph)};
    }
    // Reached if the handler reported success but the graph does not hold the root id; the script
    // gets the invalid vertex without an error.
    return {invalidVertex, {}};
}

bool JsDocumentGraphManipulator::injectNodeImpl(const VertexObject &source, const VertexObject &target,
                                                const VertexObject &injection)
{
    // Checked in the order source, target, injection. The first bad vertex is named in the error
    // and ends the call, before a handler has been opened.
    const std::array<std::pair<const VertexObject *, const char *>, 3> checks{
        {{&source, "source"}, {&target, "target"}, {&injection, "injection"}}};
    std::array<GraphNodeId, 3> ids;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const auto node = nodeFromVertexObject(*checks[i].first);
        if (!node) {
            raiseInvalidVertex(*this,
                               QStringLiteral("graphManipulator.injectNode: Invalid vertexObject in %1.")
                                   .arg(QLatin1String(checks[i].second)),
                               *checks[i].first, documentGraph);
            return false;
        }
        // The ids keep the order of `checks`, which is the argument order of injectGraphNode
        // below.
        ids[i] = node->nodeId();
    }
    return runScope("injectNodeImpl", [&] { Q_EMIT injectGraphNode(ids[0], ids[1], ids[2]); });
}

namespace {

// Both ends of an arc edit, or the script error naming the bad end.
std::optional<std::pair<GraphNodeId, GraphNodeId>> arcEnds(Manipulator &object, const VertexObject &source,
                                                           const VertexObject &target, const char *function)
{
    // The source is checked first, so if both ends are bad the error names the source.
    const auto s = object.nodeFromVertexObject(source);
    if (!s) {
        raiseInvalidVertex(object,
                           QStringLiteral("graphManipulator.%1(): Invalid vertexObject in source.")
                               .arg(QLatin1String(function)),
                           source, object.workingGraph());
        return std::nullopt;
    }
    const auto t = object.nodeFromVertexObject(target);
    if (!t) {
        raiseInvalidVertex(object,
                           QStringLiteral("graphManipulator.%1(): Invalid vertexObject in target.")
                               .arg(QLatin1String(function)),
                           target, object.workingGraph());
        return std::nullopt;
    }
    // Commands carry node ids rather than vertex numbers, since the handler works with nodes of
    // its own graph.
    return std::pair{s->nodeId(), t->nodeId()};
}

} // namespace

bool JsDocumentGraphManipulator::addArcImpl(const VertexObject &source, const VertexObject &target)
{
    // An invalid end has already been raised as a script error by arcEnds(). A refusal by the
    // handler further down is logged, and the script just gets false.
    const auto ends = arcEnds(*this, source, target, "addArc");
    if (!ends) {
        return false;
    }
    const bool success = runScope("addArcImpl", [&] { Q_EMIT addArcSignal(ends->first, ends->second); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.addArc(): Couldn't add arc between \"{}\" and \"{}\".", source.vertex,
                     target.vertex);
    }
    return success;
}

bool JsDocumentGraphManipulator::deleteArcImpl(const VertexObject &source, const VertexObject &target)
{
    // Shares its checks with addArcImpl(); the last argument merely puts the right function name
    // into the error text.
    const auto ends = arcEnds(*this, source, target, "deleteArc");
    if (!ends) {
        return false;
    }
    const bool success = runScope("deleteArcImpl", [&] { Q_EMIT deleteArcSignal(ends->first, ends->second); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.deleteArc(): Couldn't delete arc between \"{}\" and \"{}\".", source.vertex,
                     target.vertex);
    }
    return success;
}

bool JsDocumentGraphManipulator::deleteNodesImpl(const std::vector<VertexObject> &vertices)
{
    // The ids of all vertices are collected before the command is sent. If the second of three
    // vertices is invalid, none of the nodes is deleted. One command for the whole list also means
    // one handler and one wait.
    vnstd::vector<GraphNodeId> ids;
    for (const auto &vertex : vertices) {
        const auto node = nodeFromVertexObject(vertex);
        if (!node) {
            raiseInvalidVertex(*this, QStringLiteral("graphManipulator.deleteNodes(): Invalid vertexObject."), vertex,
                               documentGraph);
            return false;
        }
        ids.push_back(node->nodeId());
    }
    const bool success = runScope("deleteNodesImpl", [&] { Q_EMIT deleteGraphNodes(ids); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.deleteNodes(): Error while deleting");
    }
    return success;
}

bool JsDocumentGraphManipulator::deleteReducibleComponentImpl(const VertexObject &vertex)
{
    SPDLOG_WARN("{}.deleteReducibleComponent(): This function is deprecated.  Use {}.deleteNode() instead.",
                "graphManipulator", "graphManipulator");
    const auto node = nodeFromVertexObject(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QStringLiteral("graphManipulator.deleteReducibleComponent(): Invalid vertexObject."), vertex,
                           documentGraph);
        return false;
    }
    // The id is taken from the node now, because the command runs later, inside the wait of
    // runScope().
    const GraphNodeId id = node->nodeId();
    const bool success = runScope("deleteReducibleComponentImpl", [&] { Q_EMIT deleteReducibleGraphComponent(id); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.deleteReducibleComponent(): Couldn't delete Node with vertex: {}",
                     vertex.vertex);
    }
    return success;
}

bool JsDocumentGraphManipulator::changeGraphUserDataImpl(const UserData &data)
{
    // The new GraphData replaces the old one as a whole: entries that `data` lacks are gone
    // afterwards. It is built from the user data alone, so the structure version has to be set on
    // it as well.
    GraphData graphData(data);
    graphData.setStructureVersion(2);
    const bool success = runScope("changeGraphUserDataImpl", [&] { Q_EMIT changeGraphDataSignal(graphData); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.changeGraphUserData(): Couldn't change data.");
    }
    return success;
}

// ---- node attributes

bool JsDocumentGraphManipulator::changeNodesUserDataImpl(const std::vector<std::pair<VertexObject, UserData>> &entries)
{
    // Serves both the single and the list form. The whole payload is built first, so one invalid
    // vertex leaves the nodes of all entries unchanged.
    vnstd::vector<std::pair<GraphNodeId, UserData>> payload;
    for (const auto &[vertex, data] : entries) {
        const auto node = nodeFromVertexObject(vertex);
        if (!node) {
            raiseInvalidVertex(*this, QStringLiteral("graphManipulator.changeNodeUserData(): Invalid vertexObject."), vertex,
                               documentGraph);
            return false;
        }
        payload.emplace_back(node->nodeId(), data);
    }
    const bool success = runScope("changeNodesUserDataImpl", [&] { Q_EMIT changeNodeUserDataSignal(payload); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.changeNodeUserData(): Undefined Error.");
    }
    return success;
}

bool JsDocumentGraphManipulator::changeImportMultiplicitiesImpl(
    const std::vector<std::pair<VertexObject, std::int32_t>> &entries, std::string_view function)
{
    // The script name tells the two callers apart. It chooses the wording of the error and the
    // name under which the change is profiled.
    const bool single = function == "changeImportMultiplicity";
    vnstd::vector<std::pair<GraphNodeId, ImportGraphNodeAttributes>> payload;
    for (const auto &entry : entries) {
        const auto node = nodeFromVertexObject(entry.first);
        if (!node) {
            raiseInvalidVertex(*this,
                               QStringLiteral("graphManipulator.%1(): Invalid vertexObject.")
                                   .arg(QString::fromUtf8(function.data(), static_cast<int>(function.size()))),
                               entry.first, documentGraph);
            return false;
        }
        payload.emplace_back(node->nodeId(), ImportGraphNodeAttributes{entry.second});
    }
    // A second pass, so an invalid vertex is reported before a bad multiplicity, wherever they
    // stand. For the entries (valid, 0) and (invalid, 2) the error is about the vertex. Nothing
    // has been sent to the handler yet in either case.
    for (const auto &entry : entries) {
        if (entry.second < 1) {
            raiseScriptError(single ? QStringLiteral("graphManipulator.changeImportMultiplicity(): multiplicity "
                                                     "invalid. Expecting value >= 1")
                                    : QStringLiteral("graphManipulator.changeImportMultiplicities(): At least one "
                                                     "multiplicity invalid. Excepting values >= 1."));
            return false;
        }
    }
    const bool success = runScope(single ? "changeImportMultiplicityImpl" : "changeImportMultiplicitiesImpl",
                                  [&] { Q_EMIT changeImportGraphNodeAttributesSignal(payload); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.{}(): Undefined Error.", function);
    }
    return success;
}

bool JsDocumentGraphManipulator::changeNodeThicknessImpl(const VertexObject &vertex, double thickness)
{
    const auto node = nodeFromVertexObject(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QStringLiteral("graphManipulator.changeNodeThickness(): Invalid vertexObject."), vertex,
                           documentGraph);
        return false;
    }
    // The thickness can be changed on initial nodes of type sheetCutting alone. The two conditions
    // are tested separately so that the script learns which one failed.
    if (!node->isInitial()) {
        raiseScriptError(QStringLiteral("graphManipulator.changeNodeThickness(): GraphNode not initial."));
        return false;
    }
    if (node->workStepType() != cam::WorkStepType::sheetCutting) {
        raiseScriptError(QStringLiteral("graphManipulator.changeNodeThickness(): WorkStepType not sheetCutting."));
        return false;
    }
    // Accepts finite values above 0 and up to vngeo::largestLength. The result is not used, so a
    // refusal can only come as an exception, which boolCall() turns into a script error and false.
    vnrange::finite(thickness, "thickness", 0, vnrange::Lower::excluded, vngeo::largestLength);
    const GraphNodeId id = node->nodeId();
    const bool success = runScope("changeNodeThicknessImpl", [&] { Q_EMIT changeThickness(id, thickness); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.changeNodeThickness(): Undefined Error.");
    }
    return success;
}

// One body for two flags: `flipSide` selects which flag is written and which function the messages
// name, and `value` is what is written.
bool JsDocumentGraphManipulator::changeInitialFlagImpl(const VertexObject &vertex, bool value, bool flipSide)
{
    const QString function = flipSide ? QStringLiteral("changeFlipSideUsage") : QStringLiteral("changeBendCorrectionFlag");
    const auto node = nodeFromVertexObject(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QStringLiteral("graphManipulator.%1(): Invalid vertexObject.").arg(function), vertex,
                           documentGraph);
        return false;
    }
    if (!node->isInitial()) {
        raiseScriptError(QStringLiteral("graphManipulator.%1(): Missing InitialGraphNodeAttributes.").arg(function));
        return false;
    }
    // A copy of the present attributes in which one flag is changed; the command sends all of
    // them, so the others keep their values. The pointer may be dereferenced because isInitial()
    // was tested above.
    InitialGraphNodeAttributes attributes = *node->initialGraphNodeAttributes();
    (flipSide ? attributes.createWorkStepOptions.flipSide : attributes.createWorkStepOptions.bendCorrection) = value;
    const GraphNodeId id = node->nodeId();
    const bool success = runScope(flipSide ? "changeFlipSideUsageImpl" : "changeBendCorrectionFlagImpl",
                                  [&] { Q_EMIT initialGraphNodeAttributes(id, attributes); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.{}(): Undefined Error.", function);
    }
    return success;
}

// ---- processes and constant assemblies

// What the error of a process that the node does not allow goes on with: the function as
// the script called it, the process, the vertex and its part, and the processes that it
// allows, with the way to find out why it allows no other.
QString JsDocumentGraphManipulator::refusedProcessReason(const VertexWithProcessTypeData &entry, std::size_t index,
                                                         std::size_t count,
                                                         const std::vector<rowapi::Row<rowapi::Type::process>> &allowed)
{
    // The allowed ids are shown in quotes and shortened like the refused one, so a long id cannot
    // swell the message.
    QStringList ids;
    for (const auto &row : allowed) {
        ids.push_back(QLatin1Char('"') + shownProcessId(row.identifier) + QLatin1Char('"'));
    }
    // The vertex can index the graph here because changeNodesProcessImpl() has already resolved it
    // to a node.
    const std::string part = documentGraph->partName(static_cast<vngraph::Vertex>(entry.vertex.vertex));
    QString text = QLatin1Char(' ') + calledFunction() + QStringLiteral(": ");
    // The position is given for lists of two or more and counts from 0: in a list of three, the
    // second entry is "element 1 of vertexData". changeProcess() passes a single entry and gets no
    // position.
    if (count > 1) {
        text += QStringLiteral("element %1 of vertexData: ").arg(index);
    }
    text += QStringLiteral("the process \"%1\" is not allowed for vertex %2")
                .arg(shownProcessId(entry.processId))
                .arg(entry.vertex.vertex);
    if (!part.empty()) {
        text += QStringLiteral(" (part \"%1\")").arg(QString::fromStdString(part));
    }
    // An empty list of allowed processes gets a sentence of its own rather than an empty
    // enumeration.
    text += ids.isEmpty() ? QStringLiteral(": the process table allows it no process")
                          : QStringLiteral(": the processes allowed for it are %1").arg(ids.join(QStringLiteral(", ")));
    text += QStringLiteral(". zorv.node.checkWorkStepAvailability(vertex, types) tells which work steps a forced "
                           "process can give it, and the log line of its import why it has no other.");
    return text;
}

bool JsDocumentGraphManipulator::changeNodesProcessImpl(const std::vector<VertexWithProcessTypeData> &entries)
{
    // Looked up once, so that all entries are judged by the same table.
    const auto rows = processTableInEffect(externalTables, internalTables);
    vnstd::vector<std::pair<GraphNodeId, DocumentGraphHandler::ProcessData>> payload;
    for (const auto &entry : entries) {
        const auto node = nodeFromVertexObject(entry.vertex);
        if (!node) {
            raiseInvalidVertex(*this, QStringLiteral("graphManipulator.changeProcess: Invalid vertexObject."), entry.vertex,
                               documentGraph);
            return false;
        }
        // The allowed processes depend on the node, so they are worked out again for each entry.
        const auto allowed = allowedProcesses(rows, node);
        // The empty id passes without a look at the table. Another id must be among the processes
        // allowed for this node; being in the table is not enough.
        const bool isAllowed = entry.processId.isEmpty()
                               || std::any_of(allowed.begin(), allowed.end(),
                                              [&](const auto &row) { return row.identifier == entry.processId; });
        if (!isAllowed) {
            // The address difference is the position of the entry in the list. It holds because
            // `entry` is a reference into the vector, not a copy.
            raiseScriptError(QStringLiteral("zorv.changeProcess: ProcessId is not allowed for this node.") +
                             refusedProcessReason(entry, &entry - entries.data(), entries.size(), allowed));
            return false;
        }
        // Reached for allowed entries alone. Since the command is sent after the loop, one refused
        // entry leaves the processes of all nodes as they were.
        payload.emplace_back(node->nodeId(), DocumentGraphHandler::ProcessData{entry.processId, entry.forced});
    }
    const bool success = runScope("changeNodesProcessImpl", [&] { Q_EMIT changeProcessId(payload); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.changeNodesProcess(): Undefined Error.");
    }
    return success;
}

// Sends one constant assembly and returns the vertex it got. It opens its own scope instead of
// using runScope(), because it must listen to addResult of that very handler before it waits.
AddResult JsDocumentGraphManipulator::addConstAssemblyImplImpl(const std::function<void()> &emitCommand)
{
    ManipulationScope scope(*this, "addConstAssemblyImplImpl");
    // Emitting before the connection below loses nothing: the command is queued and does not run
    // until scope.wait().
    emitCommand();
    std::optional<GraphNodeRootId> root;
    QObject::connect(
        &scope.currentHandler(), &DocumentGraphHandler::addResult, &scope.currentHandler(),
        [&](const QString &, const vnstd::vector<GraphNodeRootId> &rootIds) {
            // Keeps the first root id reported and ignores later ones, as the result of this
            // function holds a single vertex.
            if (!root && !rootIds.empty()) {
                root = rootIds.front();
            }
        },
        Qt::DirectConnection);
    if (!scope.wait()) {
        SPDLOG_ERROR("graphManipulator.addConstAssembly(): Undefined Error.");
        return {{}, AddResultStatus::undefinedError, {}, {}};
    }
    // Looked up after the wait, when documentGraph is the changed graph. No root id, or one the
    // graph does not hold, ends as undefinedError.
    const auto vertex = root ? documentGraph->vertexFromRootId(*root) : std::nullopt;
    if (!vertex) {
        return {{}, AddResultStatus::undefinedError, {}, {}};
    }
    // The id stays empty, since a constant assembly is passed without one.
    return {{}, AddResultStatus::success, {{static_cast<std::uint64_t>(*vertex), documentGraphKey(documentGraph)}}, {}};
}

// ---- work-step-specific data and commands

bool JsDocumentGraphManipulator::changeWorkStepSpecificDataImpl(const VertexObject &vertex,
                                                                WorkStepSpecificData data, const char *function,
                                                                const char *invalidText)
{
    // `function` and `invalidText` come from the script functions, which share this body but
    // differ in name and wording.
    const auto node = nodeFromVertexObject(vertex);
    if (!node) {
        raiseInvalidVertex(*this,
                           QStringLiteral("graphManipulator.%1(): %2").arg(QLatin1String(function), QLatin1String(invalidText)),
                           vertex, documentGraph);
        return false;
    }
    // The handler keeps the data of a node of another type and would still report success.
    const auto type = static_cast<cam::WorkStepType>(data.index() - 1);
    if (node->workStepType() != type) {
        // A node of the wrong type is logged and answered with false, unlike an invalid vertex,
        // which raises a script error.
        SPDLOG_ERROR("graphManipulator.{}(): Node is not of type {}", function, vnenum::toString<cam::WorkStepType>(type));
        return false;
    }
    vnstd::vector<std::pair<GraphNodeId, WorkStepSpecificData>> payload;
    payload.emplace_back(node->nodeId(), std::move(data));
    // The name under which the change is profiled is put together here: "changeJoining" becomes
    // "changeJoiningImpl". The temporary string lives to the end of the whole statement, so the
    // pointer stays valid during the wait.
    const bool success = runScope((std::string(function) + "Impl").c_str(),
                                  [&] { Q_EMIT changeNodeWorkStepSpecificDataSignal(payload); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.{}(): Undefined Error.", function);
    }
    return success;
}

bool JsDocumentGraphManipulator::setCommandsImpl(const VertexObject &vertex, const std::vector<cam::Command> &commands)
{
    const auto node = nodeFromVertexObject(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QStringLiteral("graphManipulator.setCommands(): Vertex is invalid"), vertex,
                           documentGraph);
        return false;
    }
    // The handler keeps the commands of a node of another type and would still report success.
    if (node->workStepType() != cam::WorkStepType::transform) {
        // Logged rather than raised, as in changeWorkStepSpecificDataImpl(): the script goes on
        // and gets false.
        SPDLOG_ERROR("graphManipulator.setCommands(): Node is not of type transform");
        return false;
    }
    vnstd::vector<std::pair<GraphNodeId, vnstd::vector<cam::Command>>> payload;
    // The commands are copied in their order into the container type that the signal carries.
    payload.emplace_back(node->nodeId(), vnstd::vector<cam::Command>(commands.begin(), commands.end()));
    const bool success = runScope("setCommandsImpl", [&] { Q_EMIT setCommandsSignal(payload); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.setCommands(): Couldn't change data.");
    }
    return success;
}

bool JsDocumentGraphManipulator::changeArticleAttributesImpl(const VertexObject &vertex,
                                                             const ArticleAttributes &attributes)
{
    SPDLOG_WARN("{}.changeArticleAttributes() is deprecated and will be removed in a future version.  Consider "
                "utilizing node user data instead.",
                "graphManipulator");
    const auto node = nodeFromVertexObject(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QStringLiteral("graphManipulator.changeArticleAttributes(): Invalid vertexObject."), vertex,
                           documentGraph);
        return false;
    }
    const GraphNodeId id = node->nodeId();
    // The copy is shared and constant, so the queued command can hold it without depending on the
    // caller's reference.
    auto shared = std::make_shared<const ArticleAttributes>(attributes);
    const bool success = runScope("changeArticleAttributesImpl", [&] { Q_EMIT articleAttributes(id, shared); });
    if (!success) {
        SPDLOG_ERROR("graphManipulator.changeArticleAttributes(): Undefined Error.");
    }
    return success;
}

// ---- adding content

namespace {

// The add result of a document file that did not load.
AddResultStatus addResultStatus(DocumentFileLoadStatus status)
{
    // The switch has no default, so a compiler can warn when a new load status is not handled.
    // `failed` leaves the switch and shares the undefinedError at the end with values that match
    // no case.
    switch (status) {
    case DocumentFileLoadStatus::success:
        return AddResultStatus::success;
    case DocumentFileLoadStatus::outdatedStructure:
        return AddResultStatus::versionMismatch;
    case DocumentFileLoadStatus::inconsistentGraph:
        return AddResultStatus::inconsistentGraph;
    case DocumentFileLoadStatus::unsupportedVersion:
        return AddResultStatus::unsupportedVersion;
    case DocumentFileLoadStatus::failed:
        break;
    }
    return AddResultStatus::undefinedError;
}

// Used in two ways: a layered drawing must be thicker than this or is refused, while a 2D
// representation that is thinner is raised to this value.
constexpr double minimumThickness = 0.01;
// Together with the maximum below it bounds the tolerance of layered drawings to 0.001 up to 10;
// values outside are moved to the nearer bound and logged.
constexpr double minimumTolerance = 0.001;
constexpr double maximumTolerance = 10;

} // namespace

std::shared_ptr<vngeo::d3::Assembly> JsDocumentGraphManipulator::layeredAssembly(
    const InputContent<InputType::layered> &content)
{
    // Written as a negated comparison so that NaN is refused too. The bound itself does not pass:
    // 0.01 fails, 0.02 is accepted.
    if (!(content.thickness > minimumThickness)) {
        SPDLOG_ERROR("graphManipulator::add(): Invalid thickness. Expecting double > {}", minimumThickness);
        SPDLOG_ERROR("graphManipulator.add(): Cannot add content: \"{}\".",
                     vnenum::toString<AddResultStatus>(AddResultStatus::undefinedError));
        return nullptr;
    }
    double tolerance = content.tolerance;
    // The negation again catches NaN, which becomes the minimum. A tolerance of 0 becomes 0.001
    // and one of 25 becomes 10; unlike a bad thickness, this does not fail the input.
    if (!(tolerance >= minimumTolerance)) {
        SPDLOG_ERROR("graphManipulator::add(): Invalid tolerance. Expecting double > {}. Using min. value.",
                     minimumTolerance);
        tolerance = minimumTolerance;
    } else if (tolerance > maximumTolerance) {
        SPDLOG_ERROR("graphManipulator::add(): Invalid tolerance. Expecting double <= {}. Using max. value.",
                     maximumTolerance);
        tolerance = maximumTolerance;
    }
    std::vector<vngeo::d2::Segment> segments;
    // The segments of all layers go into one list; which layer a segment came from plays no part
    // in forming the contours.
    for (const auto &path : content.data.layeredPaths) {
        segments.insert(segments.end(), path.second.begin(), path.second.end());
    }
    try {
        const auto region = vngeo::d2::createInnerOuterPolygons(std::move(segments), nullptr, tolerance);
        // Without a region the code falls through to the common error at the end, where a caught
        // exception arrives as well.
        if (region) {
            // An empty name is replaced by a translated "unknown", so the assembly does not go out
            // nameless.
            const QString name = content.name.isEmpty()
                                     ? QCoreApplication::translate("JsDocumentGraphManipulator", "unknown")
                                     : content.name;
            return vngeo::d3::assemblyFromIop(*region, name.toStdString(), content.thickness);
        }
    } catch (const VNexception &error) {
        // Drawings come from scripts and clients: a contour that cannot be extruded is a
        // failed input, nothing more.
        SPDLOG_ERROR("graphManipulator.add(): {}", error.what());
    }
    SPDLOG_ERROR("graphManipulator.add(): Layered is invalid.");
    return nullptr;
}

std::vector<AddResult> JsDocumentGraphManipulator::addImpl(const std::vector<AddInput> &inputs)
{
    // A document read into an empty document (one cleared, say) starts afresh: what undo
    // kept from before goes first, so that the documents before and after are never held
    // at once (two large documents would double the memory the load needs).
    const bool readsDocument = std::any_of(inputs.begin(), inputs.end(), [](const AddInput &input) {
        return std::holds_alternative<InputContent<InputType::documentGraph>>(input.content);
    });
    // Both conditions are needed: adding to a document with content keeps its undo steps, and so
    // does adding drawings or STEP texts to an empty one.
    if (readsDocument && documentGraph->vertexCount() == 0) {
        undoHistory->forgetEarlierSteps();
    }
    // Failures found while the inputs are read are entered first and the handler's reports follow,
    // so the results need not be in input order. The id is what ties a result to its input.
    std::vector<AddResult> results;
    // The ids of the inputs whose command went to the handler, in input order.
    std::vector<QString> sent;
    // The ids of document files that hold no vertex: they load, and add nothing.
    std::vector<QString> emptyDocuments;
    // The reader's warnings of the inputs sent, by id.
    std::map<QString, std::vector<QString>> warnings;
    // Logs and records an input that does not get as far as the handler; such an id is not put
    // into `sent`.
    const auto failed = [&](const QString &id, AddResultStatus status) {
        SPDLOG_ERROR("graphManipulator.add(): Cannot add content: \"{}\".", vnenum::toString<AddResultStatus>(status));
        results.push_back({id, status, {}, {}});
    };
    // With threads, the STEP texts are read at once on the pool, the longest first, each as
    // soon as a thread is free, and each reading task finishes its solids. The translations
    // of separate texts run side by side (see brepkit::readStep): on a pool of several
    // threads the longest text has this process's translator, the others go to worker
    // processes. Their outcomes are taken in input order, so the commands and the log keep
    // that order.
    std::vector<QFuture<StepBytesRead>> stepReads;
    if (useThreads) {
        std::vector<QByteArray> texts;
        for (const auto &input : inputs) {
            // Just the STEP inputs are collected, in input order; stepReadsTaken below relies on
            // that order. Copying a QByteArray shares its bytes instead of duplicating them.
            if (const auto *content = std::get_if<InputContent<InputType::assembly>>(&input.content)) {
                texts.push_back(content->data);
            }
        }
        // Holds positions in `texts`, sorted by falling size, while the texts stay in place. Sizes
        // of 10, 50 and 30 give the order 1, 2, 0; texts of equal size keep their input order.
        std::vector<std::size_t> order(texts.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&texts](std::size_t a, std::size_t b) { return texts[a].size() > texts[b].size(); });
        stepReads.resize(texts.size());
        // False for a single text or a pool of one thread. Then no translator is reserved and the
        // place is left open as firstFree.
        const bool sideBySide = texts.size() > 1 && QThreadPool::globalInstance()->maxThreadCount() > 1;
        for (const std::size_t k : order) {
            using Place = brepkit::StepTranslationPlace;
            // With sizes of 10, 50 and 30 on a pool of several threads, text 1 is translated in
            // this process and texts 2 and 0 in worker processes.
            const Place place = !sideBySide ? Place::firstFree : k == order.front() ? Place::thisProcess : Place::workerProcess;
            // The future is stored under the position of its text, not in starting order. The
            // lambda holds its own QByteArray, so the task does not depend on the local list of
            // texts.
            stepReads[k] = QtConcurrent::run([data = texts[k], place] {
                StepBytesRead read = readStepBytesQuietly(data, poolParallelFor(), place);
                // A text that could not be read has no assembly, so there is nothing to finish;
                // the outcome is returned all the same and judged when its turn comes.
                if (read.assembly) {
                    finishStepSolids(*read.assembly, poolParallelFor(), true);
                }
                return read;
            });
        }
        // The bending steps of the parts read ask the table of bend deductions, whose
        // default is parsed once in a process: at the process's first add of STEP texts, a
        // thread that the translations leave idle parses it meanwhile. A failure here is
        // left to the step that asks for it.
        static std::atomic<bool> deductionsAsked = false;
        // exchange() comes last, so the flag is not set until the other conditions hold, and among
        // several callers just one sees false. A pool of 4 threads with 4 texts has none to spare;
        // with 3 texts the table is parsed alongside.
        if (!texts.empty() && QThreadPool::globalInstance()->maxThreadCount() > static_cast<int>(texts.size())
            && !deductionsAsked.exchange(true)) {
            QThreadPool::globalInstance()->start([] {
                try {
                    (void)zorv::rowapi::defaultBendDeductions();
                } catch (...) {
                }
            });
        }
    }
    // The handler of the change, with its hook engine, starts while the texts are read.
    ManipulationScope scope(*this, "addImpl");
    // Counts the STEP inputs met so far, not all inputs. For the inputs document, STEP, layered,
    // STEP, the last one takes stepReads[1].
    std::size_t stepReadsTaken = 0;
    for (const auto &input : inputs) {
        // The visitor gets the type of the input as a template parameter, so each branch is
        // compiled just for the content type whose members it uses.
        std::visit(
            [&]<InputType Type>(const InputContent<Type> &content) {
                if constexpr (Type == InputType::documentGraph) {
                    // The view looks at the bytes of the input without copying them; `inputs`
                    // outlives the load.
                    const DocumentFileLoadResult loaded = loadDocumentFile(
                        std::string_view(content.data.constData(), static_cast<std::size_t>(content.data.size())));
                    if (loaded.status != DocumentFileLoadStatus::success) {
                        failed(content.id, addResultStatus(loaded.status));
                        return;
                    }
                    // Such a document is still sent, but no root id will come back for it. The id
                    // is remembered so that this does not count as a failure later.
                    if (loaded.graph->vertexCount() == 0) {
                        emptyDocuments.push_back(content.id);
                    }
                    sent.push_back(content.id);
                    Q_EMIT addDocumentGraph(loaded.graph, content.id);
                } else if constexpr (Type == InputType::assembly) {
                    std::vector<std::string> read;
                    // `stepReads` is empty here if threads are off, and the text is then read on
                    // the spot. Otherwise result() blocks until the task of this text is done. The
                    // counter advances even if the read failed, so the next STEP input finds its
                    // own outcome.
                    auto assembly = stepReads.empty()
                                        ? readGivenStepBytes(content.data, &read)
                                        : takeStepBytesRead(stepReads[stepReadsTaken++].result(), &read);
                    if (!assembly) {
                        failed(content.id, AddResultStatus::undefinedError);
                        return;
                    }
                    // Kept by id, because that is what the handler's report brings back.
                    for (const std::string &warning : read) {
                        warnings[content.id].push_back(QString::fromStdString(warning));
                    }
                    // A nameless model is named after its input: baseName() drops the directory
                    // and everything from the first dot on, so "parts/bracket.v2.step" gives
                    // "bracket".
                    if (assembly->name().empty()) {
                        assembly->setName(QFileInfo(content.id).baseName().toStdString());
                    }
                    sent.push_back(content.id);
                    Q_EMIT addAssembly(std::move(assembly), content.id);
                } else if constexpr (Type == InputType::layered) {
                    auto assembly = layeredAssembly(content);
                    if (!assembly) {
                        // Entered directly instead of through failed(), since layeredAssembly()
                        // has already logged the reason.
                        results.push_back({content.id, AddResultStatus::undefinedError, {}, {}});
                        return;
                    }
                    sent.push_back(content.id);
                    Q_EMIT addAssembly(std::move(assembly), content.id);
                } else if constexpr (Type == InputType::twoDimRep) {
                    sent.push_back(content.id);
                    // The comparison also sends NaN to the minimum: 0.005 and NaN both become
                    // 0.01, and 2 stays 2.
                    Q_EMIT addTwoDimRep(content.twoDimRep, content.thickness >= minimumThickness ? content.thickness : minimumThickness, content.name,
                                        content.id);
                } else {
                    // The undefined content has no id to report, so the result carries an empty
                    // one.
                    failed(QString(), AddResultStatus::unsupportedFormat);
                }
            },
            input.content);
    }
    // With no command sent, nothing would bring the `finished` that wait() needs. The scope is
    // closed on return, and the results hold the failures.
    if (sent.empty()) {
        return results;
    }
    // Root ids are just noted down while the loop runs. They can be turned into vertices after the
    // wait, when the changed graph is in place.
    std::vector<std::pair<vnstd::vector<GraphNodeRootId>, QString>> reports;
    QObject::connect(
        &scope.currentHandler(), &DocumentGraphHandler::addResult, &scope.currentHandler(),
        [&](const QString &id, const vnstd::vector<GraphNodeRootId> &rootIds) { reports.emplace_back(rootIds, id); },
        Qt::DirectConnection);
    if (!scope.wait()) {
        // The failures found before stay reported; every input that reached the handler
        // is reported as failed, with its id.
        SPDLOG_ERROR("graphManipulator.add(): Undefined Error.");
        for (const QString &id : sent) {
            results.push_back({id, AddResultStatus::undefinedError, {}, {}});
        }
        return results;
    }
    // Taken once, after the wait: all vertices of the results belong to this one graph.
    const std::string key = documentGraphKey(documentGraph);
    for (const auto &[rootIds, id] : reports) {
        // A report without root ids means failure, except for a document that was known to be
        // empty, which counts as added with no vertices.
        const bool added = !rootIds.empty() ||
                           std::find(emptyDocuments.begin(), emptyDocuments.end(), id) != emptyDocuments.end();
        AddResult result{id, added ? AddResultStatus::success : AddResultStatus::undefinedError, {}, {}};
        if (const auto found = warnings.find(id); found != warnings.end()) {
            result.warnings = found->second;
        }
        // A root id that the graph does not hold yields the invalid vertex instead of being
        // skipped, so the result has as many vertices as the handler reported roots.
        for (const GraphNodeRootId root : rootIds) {
            const auto vertex = documentGraph->vertexFromRootId(root);
            result.vertices.push_back(vertex ? VertexObject{static_cast<std::uint64_t>(*vertex), key}
                                             : VertexObject{invalidVertex, {}});
        }
        results.push_back(std::move(result));
    }
    return results;
}

// ---- script functions

QVariant JsDocumentGraphManipulator::clear()
{
    return call(*this, "clear", QVariant(), [&] {
        clearImpl();
        return QVariant();
    });
}

QVariant JsDocumentGraphManipulator::add(QVariant inputs)
{
    // If the call fails as a whole, the script gets an empty list, so code that loops over the
    // results still works.
    return call(*this, "add", plainFailure(std::vector<AddResult>{}), [&] {
        std::vector<AddInput> list;
        try {
            // The whole list is converted before addImpl() starts, so one malformed input keeps
            // the others from being added.
            list = argument<ApiReadonlyVector<AddInput>>(*this, inputs).values();
        } catch (const detail::ConversionException &) {
            // Replaces the exception by one that names a list of the variant type, since AddInput
            // is just the reader around that variant.
            throw detail::ConversionException(typeid(ApiReadonlyVector<InputVariant>));
        }
        return plainResult(addImpl(list));
    });
}

QVariant JsDocumentGraphManipulator::addConstAssembly(QVariant assembly)
{
    return call(*this, "addConstAssembly", plainFailure(AddResult{{}, AddResultStatus::undefinedError, {}, {}}), [&] {
        // Converted before the scope is opened, so a bad argument does not cost the start of a
        // handler. The shared pointer keeps the assembly alive for the queued command.
        const auto a = argument<std::shared_ptr<const vngeo::d3::Assembly>>(*this, assembly);
        return plainResult(addConstAssemblyImplImpl([&] { Q_EMIT addConstAssemblySignal(a); }));
    });
}

QVariant JsDocumentGraphManipulator::addConstAssemblyWithProcess(QVariant assembly, QVariant processType,
                                                                 QVariant processId)
{
    return call(*this, "addConstAssemblyWithProcess", plainFailure(AddResult{{}, AddResultStatus::undefinedError, {}, {}}),
                [&] {
                    (void)processIdArgument(*this, processId);
                    // All three arguments are converted together, after the id alone was tested
                    // for being a text.
                    const auto [a, type, id] =
                        fromQVariants<std::shared_ptr<const vngeo::d3::Assembly>, ProcessType, QString>(
                            **activeReferencer, {assembly, processType, processId});
                    // The vertex takes the process as it is: it must be one the table holds.
                    if (!holdsProcess(processTableInEffect(externalTables, internalTables), id)) {
                        // An exception that is no conversion error, so the script error comes with
                        // the failure value given above: an add result with the status
                        // undefinedError.
                        throw VNexception(
                            fmt::format("No process type found for id \"{}\"", shownProcessId(id)));
                    }
                    // The lambda holds references to the bindings. That is enough because it is
                    // called inside this statement, and what the signal carries is queued.
                    return plainResult(addConstAssemblyImplImpl(
                        [&, &a = a, &type = type, &id = id] { Q_EMIT addConstAssemblyWithProcessSignal(a, type, id); }));
                });
}

QVariant JsDocumentGraphManipulator::undo()
{
    return boolCall(*this, "undo", [&] { return undoImpl(); });
}

QVariant JsDocumentGraphManipulator::redo()
{
    return boolCall(*this, "redo", [&] { return redoImpl(); });
}

QVariant JsDocumentGraphManipulator::clearUndoHistory()
{
    return boolCall(*this, "clearUndoHistory", [&] {
        // The history alone is emptied; the working graph stays as it is.
        undoHistory->onClear();
        return true;
    });
}

QVariant JsDocumentGraphManipulator::maxHistorySize()
{
    // The failure value is undefined rather than a number, so it cannot be taken for a size.
    return call(*this, "maxHistorySize", QVariant(),
                [&] { return QVariant(static_cast<int>(undoHistory->maxHistorySize())); });
}

QVariant JsDocumentGraphManipulator::setMaxHistorySize(QVariant size)
{
    return boolCall(*this, "setMaxHistorySize", [&] { return setMaxHistorySizeImpl(argument<int>(*this, size)); });
}

QVariant JsDocumentGraphManipulator::changeImportMultiplicity(QVariant vertex, QVariant multiplicity)
{
    return boolCall(*this, "changeImportMultiplicity", [&] {
        const auto [v, m] = fromQVariants<VertexObject, std::int32_t>(**activeReferencer, {vertex, multiplicity});
        // The single form is a list of one entry; the name passed along keeps its own error texts.
        return changeImportMultiplicitiesImpl({{v, m}}, "changeImportMultiplicity");
    });
}

QVariant JsDocumentGraphManipulator::changeImportMultiplicities(QVariant entries)
{
    return boolCall(*this, "changeImportMultiplicities", [&] {
        std::vector<std::pair<VertexObject, std::int32_t>> list;
        // The list is converted as a whole before the loop, so a malformed entry ends the call
        // before a vertex is looked at.
        for (const auto &e : argument<ApiReadonlyVector<VertexWithMultiplicity>>(*this, entries)) {
            list.emplace_back(e.vertex, e.multiplicity);
        }
        return changeImportMultiplicitiesImpl(list, "changeImportMultiplicities");
    });
}

QVariant JsDocumentGraphManipulator::changeNodeThickness(QVariant vertex, QVariant thickness)
{
    return boolCall(*this, "changeNodeThickness", [&] {
        const auto [v, t] = fromQVariants<VertexObject, double>(**activeReferencer, {vertex, thickness});
        return changeNodeThicknessImpl(v, t);
    });
}

QVariant JsDocumentGraphManipulator::changeFlipSideUsage(QVariant vertex, QVariant flipSide)
{
    return boolCall(*this, "changeFlipSideUsage", [&] {
        const auto [v, f] = fromQVariants<VertexObject, bool>(**activeReferencer, {vertex, flipSide});
        // The last argument selects the flag: true stands for the flip side, and
        // changeBendCorrectionFlag() passes false.
        return changeInitialFlagImpl(v, f, true);
    });
}

QVariant JsDocumentGraphManipulator::changeBendCorrectionFlag(QVariant vertex, QVariant correctBends)
{
    return boolCall(*this, "changeBendCorrectionFlag", [&] {
        const auto [v, c] = fromQVariants<VertexObject, bool>(**activeReferencer, {vertex, correctBends});
        return changeInitialFlagImpl(v, c, false);
    });
}

QVariant JsDocumentGraphManipulator::changeNodeUserData(QVariant vertex, QVariant data)
{
    return boolCall(*this, "changeNodeUserData", [&] {
        // Read as a general script object, whose map is passed on as the node's user data without
        // looking at its keys.
        const auto [v, d] = fromQVariants<VertexObject, ScriptObject<void>>(**activeReferencer, {vertex, data});
        return changeNodesUserDataImpl({{v, d.map}});
    });
}

QVariant JsDocumentGraphManipulator::changeNodesUserData(QVariant entries)
{
    return boolCall(*this, "changeNodesUserData", [&] {
        std::vector<std::pair<VertexObject, UserData>> list;
        for (const auto &e : argument<ApiReadonlyVector<VertexWithUserData>>(*this, entries)) {
            list.emplace_back(e.vertex, e.userData);
        }
        return changeNodesUserDataImpl(list);
    });
}

QVariant JsDocumentGraphManipulator::changeJoining(QVariant vertex, QVariant joining)
{
    return boolCall(*this, "changeJoining", [&] {
        // The steps replace the node's whole sequence: a value that is no list of steps
        // must not pass for the empty one. The value is looked at as the bounded tree of
        // its members: the engine's own conversion has no bound on depth.
        const QVariant plain = plainScriptValue(joining, typeid(cam::joining::Joining));
        const QVariantList list = plain.toList();
        const QVariant form = list.isEmpty() ? plain : list.front(); // an object may come as a list's first
        // A missing member gives an invalid QVariant, which is no list and is refused. An object
        // whose joiningSteps is an empty list passes and clears the steps; an object without the
        // member does not.
        if (form.toMap().value(QStringLiteral("joiningSteps")).userType() != QMetaType::QVariantList) {
            throw detail::ConversionException(typeid(cam::joining::Joining));
        }
        // Converts `plain`, the value that was just checked, and not the argument `joining`, so
        // the check and the conversion see the same tree.
        const auto [v, j] = fromQVariants<VertexObject, cam::joining::Joining>(**activeReferencer, {vertex, plain});
        WorkStepSpecificData data;
        // Creates the joining alternative, one position above its WorkStepType, and fills it in
        // place. The type check later reads the type back from this position.
        data.emplace<static_cast<std::size_t>(cam::WorkStepType::joining) + 1>().joiningSteps = j.joiningSteps;
        return changeWorkStepSpecificDataImpl(v, std::move(data), "changeJoining", "Invalid vertexObject.");
    });
}

QVariant JsDocumentGraphManipulator::changeDieChoiceMap(QVariant vertex, QVariant dieChoiceMap)
{
    return boolCall(*this, "changeDieChoiceMap", [&] {
        const auto [v, entries] = fromQVariants<VertexObject, ApiReadonlyVector<DieChoiceMapEntry>>(
            **activeReferencer, {vertex, dieChoiceMap});
        WorkStepSpecificData data;
        // The entries given become the whole map; what the node had before is not merged in.
        data.emplace<static_cast<std::size_t>(cam::WorkStepType::sheetBending) + 1>().dieChoices = entries.values();
        return changeWorkStepSpecificDataImpl(v, std::move(data), "changeDieChoiceMap", "Invalid vertexId.");
    });
}

QVariant JsDocumentGraphManipulator::changeSheetFilter(QVariant vertex, QVariant sheetFilter)
{
    return boolCall(*this, "changeSheetFilter", [&] {
        SPDLOG_WARN("{}.changeSheetFilter() is deprecated and will be removed in a future version.  Consider "
                    "utilizing node user data instead.",
                    "graphManipulator");
        const auto [v, filter] = fromQVariants<VertexObject, SheetFilter>(**activeReferencer, {vertex, sheetFilter});
        WorkStepSpecificData data;
        // The alternative chosen here ties the call to nodes of type sheet; for another node the
        // call logs an error and returns false.
        data.emplace<static_cast<std::size_t>(cam::WorkStepType::sheet) + 1>().sheetFilter = filter;
        return changeWorkStepSpecificDataImpl(v, std::move(data), "changeSheetFilter", "Invalid vertexId.");
    });
}

QVariant JsDocumentGraphManipulator::changeArticleAttributes(QVariant vertex, QVariant attributes)
{
    return boolCall(*this, "changeArticleAttributes", [&] {
        const auto [v, a] = fromQVariants<VertexObject, ArticleAttributes>(**activeReferencer, {vertex, attributes});
        return changeArticleAttributesImpl(v, a);
    });
}

QVariant JsDocumentGraphManipulator::deleteReducibleComponent(QVariant vertex)
{
    return boolCall(*this, "deleteReducibleComponent",
                    [&] { return deleteReducibleComponentImpl(argument<VertexObject>(*this, vertex)); });
}

QVariant JsDocumentGraphManipulator::createNode(QVariant processType, QVariant processId)
{
    // A failed creation gives the invalid vertex, so the script gets a vertex object in that case
    // too.
    return call(*this, "createNode", plainFailure(VertexObject{invalidVertex, {}}), [&] {
        (void)processIdArgument(*this, processId);
        const auto [type, id] = fromQVariants<ProcessType, QString>(**activeReferencer, {processType, processId});
        return plainResult(addNodeWrapper(type, id, false));
    });
}

QVariant JsDocumentGraphManipulator::createImportNode(QVariant processType, QVariant processId)
{
    return call(*this, "createImportNode", plainFailure(VertexObject{invalidVertex, {}}), [&] {
        (void)processIdArgument(*this, processId);
        const auto [type, id] = fromQVariants<ProcessType, QString>(**activeReferencer, {processType, processId});
        // `true` makes it an import node: it gets the work step userDefinedBase and an import
        // multiplicity, which createNode() does not set.
        return plainResult(addNodeWrapper(type, id, true));
    });
}

QVariant JsDocumentGraphManipulator::deleteNode(QVariant vertex)
{
    // Uses the list form with one vertex, so both functions share the same checks and messages.
    return boolCall(*this, "deleteNode", [&] { return deleteNodesImpl({argument<VertexObject>(*this, vertex)}); });
}

QVariant JsDocumentGraphManipulator::deleteNodes(QVariant vertices)
{
    return boolCall(*this, "deleteNodes", [&] {
        return deleteNodesImpl(argument<ApiReadonlyVector<VertexObject>>(*this, vertices).values());
    });
}

QVariant JsDocumentGraphManipulator::changeProcess(QVariant vertex, QVariant processId, QVariant forced)
{
    return boolCall(*this, "changeProcess", [&] {
        const auto [v, id, f] =
            fromQVariants<VertexObject, QString, bool>(**activeReferencer, {vertex, processId, forced});
        // A list of one entry, for which a refusal message leaves out the position in the list.
        return changeNodesProcessImpl({VertexWithProcessTypeData{v, id, f}});
    });
}

QVariant JsDocumentGraphManipulator::changeNodesProcess(QVariant entries)
{
    return boolCall(*this, "changeNodesProcess", [&] {
        return changeNodesProcessImpl(argument<ApiReadonlyVector<VertexWithProcessTypeData>>(*this, entries).values());
    });
}

QVariant JsDocumentGraphManipulator::injectNode(QVariant sourceVertex, QVariant targetVertex, QVariant vertexToInject)
{
    return boolCall(*this, "injectNode", [&] {
        // The conversion keeps the order source, target, injected node, on which injectNodeImpl()
        // depends for naming the bad vertex and for the command.
        const auto [s, t, i] = fromQVariants<VertexObject, VertexObject, VertexObject>(
            **activeReferencer, {sourceVertex, targetVertex, vertexToInject});
        return injectNodeImpl(s, t, i);
    });
}

QVariant JsDocumentGraphManipulator::addArc(QVariant sourceVertex, QVariant targetVertex)
{
    return boolCall(*this, "addArc", [&] {
        const auto [s, t] = fromQVariants<VertexObject, VertexObject>(**activeReferencer, {sourceVertex, targetVertex});
        return addArcImpl(s, t);
    });
}

QVariant JsDocumentGraphManipulator::deleteArc(QVariant sourceVertex, QVariant targetVertex)
{
    return boolCall(*this, "deleteArc", [&] {
        const auto [s, t] = fromQVariants<VertexObject, VertexObject>(**activeReferencer, {sourceVertex, targetVertex});
        return deleteArcImpl(s, t);
    });
}

QVariant JsDocumentGraphManipulator::changeGraphUserData(QVariant data)
{
    // The argument becomes the complete user data of the graph, so a script that wants to change
    // one entry has to pass the others as well.
    return boolCall(*this, "changeGraphUserData",
                    [&] { return changeGraphUserDataImpl(argument<ScriptObject<void>>(*this, data).map); });
}

QVariant JsDocumentGraphManipulator::setCommands(QVariant vertex, QVariant commands)
{
    return boolCall(*this, "setCommands", [&] {
        const auto [v, list] =
            fromQVariants<VertexObject, ApiReadonlyVector<CommandForm>>(**activeReferencer, {vertex, commands});
        // CommandForm is the shape in which scripts write a command; the plain commands are taken
        // out here in the same order. An empty list is passed on as such.
        std::vector<cam::Command> read;
        read.reserve(list.size());
        for (const CommandForm &form : list) {
            read.push_back(form.command);
        }
        return setCommandsImpl(v, read);
    });
}

} // namespace zorv::backend
