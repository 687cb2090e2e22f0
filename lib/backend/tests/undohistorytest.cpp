// The undo history: the signals of each operation for the sizes 0 (unbounded), 1 (the
// default) and 3, steps made of several graph values of one processing run, and the
// release of very long chains and of the steps forgotten before a load.

#include "undohistory.hpp"

#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/graphnode.hpp"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QObject>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using zorv::DocumentGraph;
using zorv::GraphNodeProcessingState;
using zorv::backend::UndoHistory;
using GraphPointer = std::shared_ptr<const DocumentGraph>;

// A graph of one node, fully processed or still in the middle of its run.
GraphPointer graphValue(bool complete)
{
    auto graph = std::make_shared<DocumentGraph>();
    auto node = zorv::GraphNode::create();
    node->setProcessingState(complete ? GraphNodeProcessingState::Finished : GraphNodeProcessingState::FillFromSources);
    graph->addVertex(std::move(node));
    return graph;
}

// Named graph values: an upper-case letter names a complete value, a lower-case one a
// value still being processed; the same letter is the same value.
class Graphs
{
public:
    GraphPointer operator()(char name)
    {
        auto &value = values[name];
        if (!value) {
            value = graphValue(std::isupper(static_cast<unsigned char>(name)) != 0);
        }
        return value;
    }
    std::string nameOf(const GraphPointer &graph) const
    {
        for (const auto &[name, value] : values) {
            if (value == graph) {
                return std::string(1, name);
            }
        }
        return "?";
    }

private:
    std::map<char, GraphPointer> values;
};

// Every signal of the history as "undo 1", "redo 0" or "graph B".
class Recorder
{
public:
    Recorder(UndoHistory &history, const Graphs &graphs)
    {
        QObject::connect(&history, &UndoHistory::undoPossible,
                         [this](bool possible) { events.push_back(possible ? "undo 1" : "undo 0"); });
        QObject::connect(&history, &UndoHistory::redoPossible,
                         [this](bool possible) { events.push_back(possible ? "redo 1" : "redo 0"); });
        QObject::connect(&history, &UndoHistory::documentGraphChanged,
                         [this, &graphs](const GraphPointer &graph) { events.push_back("graph " + graphs.nameOf(graph)); });
    }
    std::vector<std::string> events;
};

// Operations: a letter records that graph value; "undo", "redo", "clear", "size N".
void apply(UndoHistory &history, Graphs &graphs, const std::string &operation)
{
    if (operation == "undo") {
        history.onUndo();
    } else if (operation == "redo") {
        history.onRedo();
    } else if (operation == "clear") {
        history.onClear();
    } else if (operation.rfind("size ", 0) == 0) {
        history.onSetMaxSize(std::stoul(operation.substr(5)));
    } else {
        ASSERT_EQ(operation.size(), 1u) << operation;
        history.onDocumentGraphChanged(graphs(operation[0]));
    }
}

struct HistoryCase
{
    const char *name;
    std::vector<std::string> setup;      // signals not checked
    std::vector<std::string> operations; // signals checked
    std::vector<std::string> events;
};

TEST(UndoHistory, SignalSequences)
{
    using V = std::vector<std::string>;
    const std::vector<HistoryCase> cases = {
        // ---- the default size 1
        {"size 1: nothing to undo", {}, {"A", "B", "C", "undo", "redo"}, {}},
        {"size 1: steps of several values", {}, {"a", "b", "B", "c", "undo"}, {}},
        {"size 1: clear on an empty history", {}, {"clear"}, {"undo 0", "redo 0"}},
        {"size 1: set again with steps", {"A", "B"}, {"size 1"}, {"redo 0", "undo 0"}},

        // ---- size 0 keeps everything
        {"size 0 on an empty history", {}, {"size 0"}, {}},
        {"size 0: back to the first complete value and forward again",
         {"size 0"},
         {"A", "B", "C", "undo", "undo", "undo", "redo", "redo", "redo"},
         {"undo 1", "redo 1", "graph B", "undo 0", "graph A", "undo 1", "graph B", "redo 0", "graph C"}},
        {"size 0: incomplete first values are replaced in place",
         {"size 0"},
         {"a", "b", "B", "C", "undo", "undo"},
         {"undo 1", "redo 1", "undo 0", "graph B"}},
        {"size 0: the same value twice is recorded once",
         {"size 0"},
         {"A", "B", "B", "undo", "undo"},
         {"undo 1", "redo 1", "undo 0", "graph A"}},
        {"size 0: a value after an undo drops the redo chain",
         {"size 0", "A", "B", "C"},
         {"undo", "undo", "D", "redo", "undo"},
         {"redo 1", "graph B", "undo 0", "graph A", "undo 1", "redo 0", "redo 1", "undo 0", "graph A"}},
        {"size 0: a run of values is one step",
         {"size 0", "A"},
         {"b", "c", "C", "D", "undo", "undo"},
         {"undo 1", "redo 1", "graph C", "undo 0", "graph A"}},
        {"size 0: the graph taken over after an undo changes nothing",
         {"size 0", "A", "B"},
         {"undo", "A", "redo"},
         {"redo 1", "undo 0", "graph A", "undo 1", "redo 0", "graph B"}},

        // ---- size 3 keeps the current step and two older ones
        {"size 3 on an empty history", {}, {"size 3"}, {}},
        {"size 3: older steps are released",
         {"size 3"},
         {"A", "B", "C", "D", "undo", "undo", "undo"},
         {"undo 1", "redo 1", "graph C", "undo 0", "graph B"}},
        {"size 3: setting the size drops the redo chain",
         {"size 3", "A", "B", "C", "undo"},
         {"size 3", "redo"},
         {"redo 0", "undo 1"}},
        {"size 3: shrinking to 1 leaves nothing to undo",
         {"size 3", "A", "B", "C"},
         {"size 1", "undo"},
         {"redo 0", "undo 0"}},
        {"size 3: growing to 0 keeps what is still alive",
         {"size 3", "A", "B", "C", "D"},
         {"size 0", "E", "undo", "undo", "undo", "undo"},
         {"redo 0", "undo 1", "redo 1", "graph D", "graph C", "undo 0", "graph B"}},
        {"size 3: clear forgets every step",
         {"size 3", "A", "B"},
         {"clear", "undo", "redo", "C", "D"},
         {"undo 0", "redo 0", "undo 1"}},
        {"size 3: redo at the newest step does nothing", {"size 3", "A", "B"}, {"redo"}, {}},
        {"size 3: an incomplete value after undo starts a step and drops the redo chain",
         {"size 3", "A", "B"},
         {"undo", "c", "d", "redo"},
         {"redo 1", "undo 0", "graph A", "undo 1", "redo 0"}},
    };
    for (const HistoryCase &c : cases) {
        SCOPED_TRACE(c.name);
        Graphs graphs;
        UndoHistory history;
        for (const std::string &operation : c.setup) {
            apply(history, graphs, operation);
        }
        Recorder recorder(history, graphs);
        for (const std::string &operation : c.operations) {
            apply(history, graphs, operation);
        }
        EXPECT_EQ(recorder.events, V(c.events));
    }
}

TEST(UndoHistory, MethodsKeepTheirIndices)
{
    const QMetaObject &meta = UndoHistory::staticMetaObject;
    EXPECT_STREQ(meta.className(), "zorv::backend::UndoHistory");
    const std::vector<std::pair<const char *, QMetaMethod::MethodType>> expected = {
        {"documentGraphChanged", QMetaMethod::Signal}, {"undoPossible", QMetaMethod::Signal},
        {"redoPossible", QMetaMethod::Signal},         {"onDocumentGraphChanged", QMetaMethod::Slot},
        {"onClear", QMetaMethod::Slot},                {"onUndo", QMetaMethod::Slot},
        {"onRedo", QMetaMethod::Slot},                 {"onSetMaxSize", QMetaMethod::Slot},
    };
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + static_cast<int>(i));
        EXPECT_EQ(method.name().toStdString(), expected[i].first) << i;
        EXPECT_EQ(method.methodType(), expected[i].second) << i;
    }
}

// A million complete steps, alternating between two values so that each one is new.
void recordSteps(UndoHistory &history, int count)
{
    const GraphPointer values[2] = {graphValue(true), graphValue(true)};
    history.onSetMaxSize(0);
    for (int i = 0; i < count; ++i) {
        history.onDocumentGraphChanged(values[i % 2]);
    }
}

constexpr int longChain = 1'000'000;

TEST(UndoHistory, LongChainsAreReleasedWithoutDeepRecursion)
{
    {
        UndoHistory history;
        recordSteps(history, longChain);
    } // destroyed with every step
    {
        UndoHistory history;
        recordSteps(history, longChain);
        history.onSetMaxSize(1); // trims all older steps at once
        history.onClear();
    }
    {
        UndoHistory history;
        recordSteps(history, longChain);
        int undone = 0;
        QObject::connect(&history, &UndoHistory::documentGraphChanged, [&undone] { ++undone; });
        for (int i = 0; i < longChain; ++i) {
            history.onUndo();
        }
        EXPECT_EQ(undone, longChain - 1);
        history.onDocumentGraphChanged(graphValue(true)); // drops the whole redo chain
    }
}

} // namespace

namespace {

// The soft limit of the address space, set for the scope and put back after: a limit far
// above what the test uses, so that only its presence counts.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(bool set)
    {
        getrlimit(RLIMIT_AS, &saved);
        if (set) {
            rlimit limit = saved;
            limit.rlim_cur = std::min<rlim_t>(saved.rlim_max, rlim_t{1} << 46);
            setrlimit(RLIMIT_AS, &limit);
        }
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

private:
    rlimit saved{};
};

} // namespace

// A load into a cleared document forgets the steps before: their graph is destroyed off the
// calling thread, unless the address space is limited, where it is gone before the call
// returns. Undo stops at the current step either way, and the current graph stays.
TEST(UndoHistory, ForgottenStepsAreDestroyedBeforeOrBesideTheLoad)
{
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "address space limited" : "no limit");
        std::thread::id destroyedOn;
        std::weak_ptr<const DocumentGraph> old;
        UndoHistory history;
        history.onSetMaxSize(5);
        {
            const GraphPointer before(new DocumentGraph(*graphValue(true)),
                                      [&destroyedOn](const DocumentGraph *graph) {
                                          destroyedOn = std::this_thread::get_id();
                                          delete graph;
                                      });
            old = before;
            history.onDocumentGraphChanged(before);
            history.onDocumentGraphChanged(graphValue(true));
        }
        const GraphPointer cleared = graphValue(true);
        history.onDocumentGraphChanged(cleared);
        std::vector<bool> undo;
        QObject::connect(&history, &UndoHistory::undoPossible, [&undo](bool possible) { undo.push_back(possible); });
        {
            const AddressSpaceLimit limit(limited);
            EXPECT_FALSE(old.expired());
            history.forgetEarlierSteps();
            EXPECT_EQ(old.expired(), limited);
        }
        history.waitForForgottenSteps();
        EXPECT_TRUE(old.expired());
        EXPECT_EQ(destroyedOn == std::this_thread::get_id(), limited);
        // The loaded graph is the next step; undo goes back to the cleared one, no further.
        history.onDocumentGraphChanged(graphValue(true));
        GraphPointer shown;
        QObject::connect(&history, &UndoHistory::documentGraphChanged, [&shown](const GraphPointer &g) { shown = g; });
        history.onUndo();
        EXPECT_EQ(shown, cleared);
        shown = nullptr;
        history.onUndo();
        EXPECT_EQ(shown, nullptr);
        EXPECT_EQ(undo, (std::vector<bool>{false, true, false}));
    }
}
