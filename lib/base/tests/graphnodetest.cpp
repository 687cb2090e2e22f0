/*
 * Checks graph nodes and the records attached to them, without building a graph. The node tests
 * rest on one model: a node has a current processing state and a level for each state before
 * Finished, and advancing, restarting and merging all depend on the numeric order of those states.
 * Tests put a node into a state with the raw field setter, then look at what the state-dependent
 * calls read or reset. The last part writes records to a variant tree and reads them back,
 * comparing both the values and the stored class versions.
 */
#include "graphfixture.hpp"

#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/grapharchive.hpp"
#include "zorvbase/graph/graphnode.hpp"

#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/qvariantoutputarchive.hpp"
#include "vnqtbase/sharedptrreferencer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>

namespace {

using zorv::GraphNode;
using State = zorv::GraphNodeProcessingState;
using zorv::cam::WorkStepType;

// Collects the levels of states 0 to 4 so that a test can compare them in one go. It stops before
// Finished, for which stateValue throws std::out_of_range.
std::array<std::int32_t, 5> levels(const GraphNode &n)
{
    std::array<std::int32_t, 5> result{};
    for (std::size_t s = 0; s < result.size(); ++s) {
        result[s] = n.stateValue(static_cast<State>(s));
    }
    return result;
}

// A derived node keeps the root identifier and draws a new node identifier, while an independent
// copy draws both anew. User data is set before copying, so that both kinds of copy have something
// to carry over.
TEST(GraphNode, DerivedAndIndependentCopiesDrawIdentifiers)
{
    const auto first = GraphNode::create();
    first->setUserData({{"k", 1}});
    const auto derived = GraphNode::createDerived(*first);
    const auto copy = GraphNode::createIndependentCopy(*first);
    EXPECT_EQ(derived->rootId(), first->rootId());
    EXPECT_NE(derived->nodeId(), first->nodeId());
    EXPECT_NE(copy->rootId(), first->rootId());
    EXPECT_NE(copy->nodeId(), first->nodeId());
    EXPECT_NE(copy->nodeId(), derived->nodeId());
    EXPECT_EQ(derived->userData(), first->userData());
    EXPECT_EQ(copy->userData(), first->userData());
}

TEST(GraphNode, NodesMadeOnSeveralThreadsGetDistinctIdentifiers)
{
    constexpr int perThread = 5000;
    std::vector<std::vector<std::uint32_t>> drawn(4);
    std::vector<std::thread> threads;
    // Each thread appends to its own vector, so the identifier counters are what the threads
    // contend for, not the containers. The vectors are read after the joins.
    for (auto &ids : drawn) {
        threads.emplace_back([&ids] {
            for (int i = 0; i < perThread; ++i) {
                const auto n = GraphNode::create();
                ids.push_back(n->nodeId().value());
                ids.push_back(GraphNode::createDerived(*n)->nodeId().value());
            }
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    std::set<std::uint32_t> all;
    for (const auto &ids : drawn) {
        all.insert(ids.begin(), ids.end());
    }
    // A set drops duplicates, so one identifier handed out twice makes it smaller than 4 * 2 *
    // 5000 = 40000.
    EXPECT_EQ(all.size(), 4u * 2 * perThread);
}

TEST(GraphNode, NewNodeDefaults)
{
    const auto n = GraphNode::create();
    EXPECT_EQ(n->processingState(), State::CreateWorkStep);
    EXPECT_EQ(n->workStepType(), WorkStepType::undefined);
    EXPECT_EQ(levels(*n), (std::array<std::int32_t, 5>{2, 2, 2, 2, 2}));
    // The maximum is 0 although every level is 2, because no state comes before CreateWorkStep.
    EXPECT_EQ(n->maxStateValue(), 0);
    EXPECT_EQ(n->workStepSpecificData().index(), 0u);
    EXPECT_FALSE(n->isInitial());
    EXPECT_FALSE(n->isImport());
    EXPECT_EQ(n->articleAttributes(), nullptr);
    EXPECT_THROW((void)n->stateValue(State::Finished), std::out_of_range);
}

// setProcessingState zeroes the levels from the old state up to, but not including, the new one.
// From CreateSources (2) to AfterFillFromSources (4) it clears levels 2 and 3, giving {2, 2, 0, 0,
// 2}. Staying in place or going back clears none, so the second case keeps what its first step
// left.
TEST(GraphNode, SetProcessingStateResetsTheLevelsPassed)
{
    struct Case
    {
        State from;
        std::vector<State> steps;
        std::array<std::int32_t, 5> levels;
    };
    const Case cases[] = {
        {State::CreateWorkStep, {State::FillFromSources}, {0, 0, 0, 2, 2}},
        {State::CreateWorkStep, {State::FillFromSources, State::UpdateWorkStep}, {0, 0, 0, 2, 2}},
        {State::CreateWorkStep, {State::Finished}, {0, 0, 0, 0, 0}},
        {State::CreateSources, {State::AfterFillFromSources}, {2, 2, 0, 0, 2}},
        {State::CreateSources, {State::CreateSources}, {2, 2, 2, 2, 2}},
        {State::Finished, {State::CreateWorkStep}, {2, 2, 2, 2, 2}},
    };
    for (const auto &c : cases) {
        auto n = GraphNode::create();
        // The raw setter moves the state without touching the levels; setProcessingState here
        // would already clear some of them before the steps under test.
        n->setProcessingStateField(c.from);
        for (const State s : c.steps) {
            n->setProcessingState(s);
        }
        EXPECT_EQ(levels(*n), c.levels) << static_cast<int>(c.from);
        EXPECT_EQ(n->processingState(), c.steps.back());
    }
}

TEST(GraphNode, MaxStateValueReadsOnlyTheStatesBeforeTheCurrent)
{
    auto n = GraphNode::create();
    // The values make each cut visible: Finished reads all five and finds 2, AfterFillFromSources
    // leaves out the last and finds 1, and UpdateWorkStep reads the first alone and finds 0.
    const std::array<std::int32_t, 5> values{0, 1, 0, 0, 2};
    for (std::size_t s = 0; s < values.size(); ++s) {
        n->stateValue(static_cast<State>(s)) = values[s];
    }
    n->setProcessingStateField(State::Finished);
    EXPECT_EQ(n->maxStateValue(), 2);
    n->setProcessingStateField(State::AfterFillFromSources);
    EXPECT_EQ(n->maxStateValue(), 1);
    n->setProcessingStateField(State::UpdateWorkStep);
    EXPECT_EQ(n->maxStateValue(), 0);
}

TEST(GraphNode, ReplyStateIndicatorsMergeTheStatesBeforeTheCurrentInOrder)
{
    std::vector<std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>>> calls;
    zorv::cam::Services stubs;
    // The stub logs both arguments of each merge and lets the right one win, so the log and the
    // result both depend on the merge order.
    stubs.mergeReplyStateIndicators = [&calls](const auto &a, const auto &b) {
        auto flat = [](const zorv::cam::ReplyStateIndicatorMap &m) {
            return m[WorkStepType::sheet] ? m[WorkStepType::sheet]->indicators : std::vector<std::int32_t>{};
        };
        calls.emplace_back(flat(a), flat(b));
        auto merged = a;
        if (b[WorkStepType::sheet]) {
            merged[WorkStepType::sheet] = b[WorkStepType::sheet];
        }
        return merged;
    };
    // Services are shared beyond this test, and the stub refers to the local list of calls, so the
    // previous ones are put back at the end.
    auto previous = zorv::cam::setServices(std::move(stubs));
    auto n = GraphNode::create();
    for (std::int32_t s = 0; s < 5; ++s) {
        n->stateData(static_cast<State>(s))[WorkStepType::sheet] = zorv::cam::ReplyStateIndicators{{s}};
    }
    // A new node is in CreateWorkStep, with no earlier state to merge, so the service is not
    // called although all five states hold data.
    EXPECT_TRUE(n->replyStateIndicators().empty());
    EXPECT_TRUE(calls.empty());

    n->setProcessingStateField(State::CreateSources);
    const auto merged = n->replyStateIndicators();
    ASSERT_EQ(calls.size(), 2u);
    // CreateSources is state 2, so states 0 and 1 are folded in, starting from an empty map: first
    // empty with {0}, then that result with {1}.
    EXPECT_EQ(calls[0], (std::pair{std::vector<std::int32_t>{}, std::vector<std::int32_t>{0}}));
    EXPECT_EQ(calls[1], (std::pair{std::vector<std::int32_t>{0}, std::vector<std::int32_t>{1}}));
    EXPECT_EQ(merged[WorkStepType::sheet]->indicators, std::vector<std::int32_t>{1});
    zorv::cam::setServices(previous);
}

// The functions tested here name the state from which a node must be processed again after a
// change; Finished means that nothing has to be redone.
TEST(GraphNode, RestartStatesOfChanges)
{
    const auto P = static_cast<zorv::ProcessType>(3);
    const zorv::GraphNodeAttributes forced{P, "p1"};
    EXPECT_EQ(zorv::stateAfterProcessChange(forced, forced), State::Finished);
    EXPECT_EQ(zorv::stateAfterProcessChange(forced, {P, "p2"}), State::CreateWorkStep);
    EXPECT_EQ(zorv::stateAfterProcessChange(forced, {zorv::ProcessType{}, "p1"}), State::CreateWorkStep);

    zorv::InitialGraphNodeAttributes a;
    auto b = a;
    EXPECT_EQ(zorv::stateAfterInitialAttributesChange(a, b), State::Finished);
    for (int member = 0; member < 3; ++member) {
        // Starting again from a keeps each pass to a single changed option, so one option cannot
        // hide that another is ignored.
        b = a;
        auto &o = b.createWorkStepOptions;
        // The assignments have different types, and the casts to void give the branches of the
        // conditional a common one.
        member == 0 ? void(o.flipSide = true)
        : member == 1 ? void(o.bendCorrection = true)
                      : void(o.workStepType = WorkStepType::sheetCutting);
        EXPECT_EQ(zorv::stateAfterInitialAttributesChange(a, b), State::CreateWorkStep) << member;
    }
    // A changed multiplicity does not by itself restart a node; the cases below show that it does
    // for the two cutting types, from CreateSources.
    EXPECT_EQ(zorv::stateAfterImportChange({1}, {5}), State::Finished);

    struct Case
    {
        WorkStepType type;
        std::int32_t before, after;
        State expected;
    };
    for (const Case &c : {Case{WorkStepType::sheetCutting, 1, 2, State::CreateSources},
                          Case{WorkStepType::tubeCutting, 1, 2, State::CreateSources},
                          Case{WorkStepType::sheetCutting, 2, 2, State::Finished},
                          Case{WorkStepType::joining, 1, 2, State::Finished}}) {
        EXPECT_EQ(zorv::stateAfterImportChangeOfCutting(c.type, c.before, c.after), c.expected)
            << static_cast<int>(c.type);
    }

    State s = State::Finished;
    // Capping can only move a state back: Finished drops to CreateSources, and the later cap at
    // Finished leaves it there.
    zorv::capProcessingState(s, State::CreateSources);
    EXPECT_EQ(s, State::CreateSources);
    zorv::capProcessingState(s, State::Finished);
    EXPECT_EQ(s, State::CreateSources);
    std::int32_t v = 3;
    zorv::raiseTo(v, 5);
    zorv::raiseTo(v, 1);
    EXPECT_EQ(v, 5);
    zorv::lowerTo(v, 2);
    zorv::lowerTo(v, 4);
    EXPECT_EQ(v, 2);
}

// Names are looked up by enumerator value, which holds only while the list has the enumeration's
// order without gaps. The fixture's workStepTypeNamed relies on the same match when it casts an
// index to a type.
TEST(GraphNode, ScriptNamesOfTheEnumerations)
{
    const auto states = vnenumNames(State{});
    EXPECT_EQ(states.front(), "CreateWorkStep");
    EXPECT_EQ(states.back(), "Finished");
    EXPECT_EQ(states[static_cast<std::size_t>(State::AfterFillFromSources)], "AfterFillFromSources");
    const auto types = vnenumNames(WorkStepType{});
    EXPECT_EQ(types[static_cast<std::size_t>(WorkStepType::userDefinedBase)], "userDefinedBase");
    EXPECT_EQ(types.back(), "tube");
}

} // namespace

// ---- archive forms of the records

namespace {

// Writes the value to a variant tree, reads it into a fresh T and returns both, so a test can
// check the stored form as well as the result. T must be default constructible.
template <typename T>
std::pair<QVariantMap, T> roundTrip(const T &value)
{
    QVariant tree;
    {
        vnqtbase::SharedPtrReferencer<> referencer;
        vnqtbase::VersionedQVariantOutputArchive ar(tree, referencer);
        ar(value);
    }
    const vnqtbase::SharedPtrReferencer<> referencer;
    vnqtbase::PlainQVariantInputArchive ar(tree, &referencer);
    // A member the archive does not store keeps its default here, which is how an omission shows
    // up in the comparison.
    T read{};
    ar(read);
    return {tree.toMap(), read};
}

TEST(GraphRecords, ArchiveFormsCarryTheirClassVersions)
{
    // The type the options were made for is not stored: it reads back undefined.
    const zorv::InitialGraphNodeAttributes initial{{true, false, WorkStepType::sheetBending}};
    const auto [initialTree, initialRead] = roundTrip(initial);
    EXPECT_EQ(initialRead, (zorv::InitialGraphNodeAttributes{{true, false, WorkStepType::undefined}}));
    EXPECT_EQ(initialTree.value("serialization_version").toUInt(), 2u);
    // The nested options carry a version of their own, 3, independent of the 2 of the record
    // around them.
    EXPECT_EQ(initialTree.value("createWorkStepOptions").toMap().value("serialization_version").toUInt(), 3u);

    const zorv::ImportGraphNodeAttributes import{4};
    const auto [importTree, importRead] = roundTrip(import);
    EXPECT_EQ(importRead, import);
    EXPECT_EQ(importTree.value("multiplicity").toInt(), 4);

    const zorv::ArticleAttributes article{{{"price", 12.5}}};
    const auto [articleTree, articleRead] = roundTrip(article);
    EXPECT_EQ(articleRead, article);
    EXPECT_EQ(articleTree.value("serialization_version").toUInt(), 1u);

    zorv::GraphData data({{"project", "p"}});
    data.setStructureVersion(1);
    const auto [dataTree, dataRead] = roundTrip(data);
    EXPECT_EQ(dataRead, data);
    // This is the class version of the record's archive form, not the structure version set to 1
    // above.
    EXPECT_EQ(dataTree.value("serialization_version").toUInt(), 3u);
}

} // namespace
