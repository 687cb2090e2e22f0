/*
 * Checks which rows of a process table allowedProcesses() offers for a graph node, and in what
 * order. The fixture puts a stub in place of the program's work-step creation before each test and
 * restores the previous services afterwards, so a row passes or fails by what the stub answers.
 * The stub reads the fixture's lists when it is called, which lets a test change them, or the
 * node, up to the call of allowed(). Results are compared as short texts, and the recorded
 * attempts show what was asked for and with which options.
 */
#include "scripting/processhelper.hpp"

#include "zorvbase/graph/camservices.hpp"
#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/processtype.hpp"
#include "logcapture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zorv::ProcessType;
using zorv::cam::WorkStepType;
using Row = zorv::rowapi::Row<zorv::rowapi::Type::process>;
using Rows = zorv::rowapi::Table<zorv::rowapi::Type::process>;

// The identifier fills the fourth field as well, and the last field stays empty. An empty parent
// makes the row a root.
Row p(const char *identifier, const char *parent, ProcessType type, bool active = true, bool childrenActive = true,
      const char *costCenter = "")
{
    return {QString::fromUtf8(identifier), QString::fromUtf8(parent), type, QString::fromUtf8(identifier),
            QString::fromUtf8(costCenter), active, childrenActive, QString()};
}

// The cost center is added only where there is one, so that rows with the same identifier can be
// told apart, as in "V/first".
std::vector<std::string> identifiers(const std::vector<Row> &rows)
{
    std::vector<std::string> result;
    for (const Row &row : rows) {
        QString text = row.identifier;
        if (!row.costCenter.isEmpty())
            text += QLatin1Char('/') + row.costCenter;
        result.push_back(text.toStdString());
    }
    return result;
}

// Work-step creation stubbed: every type but the refused ones can be made; every attempt is
// recorded with its options.
class AllowedProcesses : public ::testing::Test
{
protected:
    // A call without options is recorded with default ones, so an attempt does not show whether
    // options were passed at all.
    struct Attempt
    {
        WorkStepType type;
        zorv::cam::CreateWorkStepOptions options;
    };

    // The services are shared by the whole program, and the stub captures this fixture. It must
    // not outlive the test, so TearDown() has to put the previous ones back.
    void SetUp() override
    {
        zorv::cam::Services stub;
        stub.createWorkStep = [this](const zorv::cam::WorkStep &, WorkStepType type,
                                     const std::optional<zorv::cam::CreateWorkStepOptions> &options) {
            attempts.push_back({type, options.value_or(zorv::cam::CreateWorkStepOptions{})});
            zorv::cam::WorkStepReply reply;
            // A type that can be made gets status 1 and a step of that type. A refused type keeps
            // the default status; refusedWithCopy is consulted for refused types alone, so a type
            // listed only there is still made.
            if (std::find(refused.begin(), refused.end(), type) == refused.end()) {
                reply.status = 1;
                reply.workStep.type = type;
            } else if (std::find(refusedWithCopy.begin(), refusedWithCopy.end(), type) != refusedWithCopy.end()) {
                // A refusal that hands back the node's own typed step unchanged.
                reply.workStep.type = WorkStepType::userDefinedBase;
            }
            return reply;
        };
        previous = zorv::cam::setServices(stub);
    }
    void TearDown() override { zorv::cam::setServices(previous); }

    // Takes the node at the time of the call, so a test may replace it first.
    std::vector<Row> allowed(const Rows &rows) { return zorv::allowedProcesses(rows, node); }

    std::shared_ptr<const zorv::GraphNode> node = zorv::GraphNode::create();
    // A test that assigns a new list has to name undefined again, or the stub would start making
    // steps of that type.
    std::vector<WorkStepType> refused{WorkStepType::undefined};
    std::vector<WorkStepType> refusedWithCopy;
    std::vector<Attempt> attempts;
    zorv::cam::Services previous;
};

// manufacturing > coating > powderCoating, manufacturing > forming > bendForming >
// sheetBending > dieBending, and the semi-finished branch with a sheet.
Rows someTree()
{
    // The positions count: a test below changes rows 1 (forming) and 8 (the sheet) by index.
    return {p("M", "", ProcessType::manufacturing),
            p("F", "M", ProcessType::forming),
            p("B", "F", ProcessType::bendForming),
            p("SB", "B", ProcessType::sheetBending),
            p("DB", "SB", ProcessType::dieBending),
            p("C", "M", ProcessType::coating),
            p("PC", "C", ProcessType::powderCoating),
            p("SM", "", ProcessType::semiManufactured),
            p("S", "SM", ProcessType::sheet)};
}

// Shallow rows come first: M, then C, F and S, then B and PC, then SB, then DB. Within a depth the
// table's order does not hold, as F stands before C there. SM is missing but its child S is
// listed, so a row that cannot be made does not take its children with it.
TEST_F(AllowedProcesses, ListsUsableProcessesByDepthThatCanBeCreated)
{
    // Semi-manufactured goods have no work step of their own.
    EXPECT_EQ(identifiers(allowed(someTree())), (std::vector<std::string>{"M", "C", "F", "S", "B", "PC", "SB", "DB"}));
}

TEST_F(AllowedProcesses, DropsWhatCannotBeCreatedOrIsCutOff)
{
    // Refusing user-defined steps removes M, F and C themselves. PC stays although both rows above
    // it are gone, because they are still active for their children.
    refused = {WorkStepType::undefined, WorkStepType::userDefined};
    Rows rows = someTree();
    rows[1].childrenActive = false; // forming cuts off its sub-tree, not itself
    rows[8].active = false;         // the sheet itself
    // Manufacturing, forming and coating serve user-defined steps, which cannot be made
    // here; forming cuts off the bending processes below it.
    EXPECT_EQ(identifiers(allowed(rows)), (std::vector<std::string>{"PC"}));
}

TEST_F(AllowedProcesses, ARefusalThatHandsBackATypedStepAllowsNothing)
{
    refused = {WorkStepType::undefined, WorkStepType::sheet};
    // The refused sheet comes back with a typed step but without the status of success. Judging
    // the reply by its step type would let S through; it must be the one row missing here.
    refusedWithCopy = {WorkStepType::sheet};
    EXPECT_EQ(identifiers(allowed(someTree())), (std::vector<std::string>{"M", "C", "F", "B", "PC", "SB", "DB"}));
}

TEST_F(AllowedProcesses, TriesEachCandidateWithItsWorkStepTypeAndTheNodesOptions)
{
    zorv::InitialGraphNodeAttributes initial;
    initial.createWorkStepOptions.flipSide = true;
    initial.createWorkStepOptions.bendCorrection = true;
    // A preset type that has to be replaced: each attempt must carry its own type in the options,
    // not this one, while the two flags pass through unchanged.
    initial.createWorkStepOptions.workStepType = WorkStepType::sheet;
    // Kept as a pointer to a non-const node until the attributes are set, since the fixture's node
    // is const.
    auto withOptions = zorv::GraphNode::create();
    withOptions->setInitialGraphNodeAttributes(initial);
    node = withOptions;

    const Rows rows{p("M", "", ProcessType::manufacturing), p("C", "M", ProcessType::coating),
                    p("PC", "C", ProcessType::powderCoating)};
    EXPECT_EQ(identifiers(allowed(rows)), (std::vector<std::string>{"M", "C", "PC"}));
    // One attempt for each row, in the order of the result, so index 2 is the powder coating.
    ASSERT_EQ(attempts.size(), 3u);
    // A powder coating is made as a transform step.
    EXPECT_EQ(attempts[2].type, WorkStepType::transform);
    for (const Attempt &attempt : attempts) {
        EXPECT_TRUE(attempt.options.flipSide);
        EXPECT_TRUE(attempt.options.bendCorrection);
        EXPECT_EQ(attempt.options.workStepType, attempt.type);
    }
}

TEST_F(AllowedProcesses, OptionsAreOffForANodeWithoutInitialAttributes)
{
    (void)allowed({p("M", "", ProcessType::manufacturing)});
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_FALSE(attempts[0].options.flipSide);
    EXPECT_FALSE(attempts[0].options.bendCorrection);
}

// Both V rows have the same identifier, parent and type. They are offered once, and the row that
// comes first in the table stands for them.
TEST_F(AllowedProcesses, VariantsThatDifferOnlyInCostCenterShareOneVertex)
{
    const Rows rows{p("M", "", ProcessType::manufacturing), p("C", "M", ProcessType::coating),
                    p("V", "C", ProcessType::coating, true, true, "first"),
                    p("V", "C", ProcessType::coating, true, true, "second")};
    EXPECT_EQ(identifiers(allowed(rows)), (std::vector<std::string>{"M", "C", "V/first"}));
}

TEST_F(AllowedProcesses, AnInconsistentTableIsLoggedOnceAndAllowsNothing)
{
    const struct
    {
        const char *name;
        Rows rows;
    } cases[] = {
        {"a row of undefined type", {p("U", "", ProcessType::undefined)}},
        // Passes the table check, but the two rows are each other's parent.
        {"a cycle", {p("J1", "J2", ProcessType::joining), p("J2", "J1", ProcessType::joining)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the one line expected below belongs to this case and not
        // to the one before.
        d3test::LogCapture log;
        attempts.clear();
        EXPECT_TRUE(allowed(c.rows).empty());
        // The table is rejected before any work step is tried, not halfway through the rows.
        EXPECT_TRUE(attempts.empty());
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "error|processhelper.cpp|allowedProcesses():  Process table inconsistent.");
    }
}

// No rows is a normal input with an empty answer, unlike the inconsistent tables above, which are
// logged as errors.
TEST_F(AllowedProcesses, AnEmptyTableAllowsNothingWithoutALogLine)
{
    d3test::LogCapture log;
    EXPECT_TRUE(allowed({}).empty());
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
