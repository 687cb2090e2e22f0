#include "zorvbase/graph/processtree.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using zorv::ProcessRow;
using zorv::ProcessTree;
using zorv::ProcessType;
using Rows = zorv::rowapi::Table<zorv::rowapi::Type::process>;

// A process row: identifier, parent identifier, type, then the flags.
ProcessRow p(const char *identifier, const char *parent, ProcessType type, bool active = true,
             bool childrenActive = true, const char *costCenter = "")
{
    return {QString::fromUtf8(identifier), QString::fromUtf8(parent), type, QString::fromUtf8(identifier),
            QString::fromUtf8(costCenter), active, childrenActive, QString()};
}

std::vector<std::string> identifiers(const std::vector<ProcessRow> &rows)
{
    std::vector<std::string> result;
    for (const ProcessRow &row : rows)
        result.push_back(row.identifier.toStdString());
    return result;
}

// manufacturing > cutting > removalOperation > sheetCutting, the spine of the cases below.
Rows cuttingSpine()
{
    return {p("M", "", ProcessType::manufacturing), p("C", "M", ProcessType::cutting),
            p("R", "C", ProcessType::removalOperation), p("S", "R", ProcessType::sheetCutting)};
}

Rows spineWith(std::initializer_list<ProcessRow> more)
{
    Rows rows = cuttingSpine();
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

TEST(ProcessTreeCheck, AcceptsAndRefusesTables)
{
    const struct
    {
        const char *name;
        Rows rows;
        bool valid;
    } cases[] = {
        {"empty", {}, true},
        {"one root", {p("m", "", ProcessType::manufacturing)}, true},
        {"root with a missing parent", {p("m", "x", ProcessType::manufacturing)}, false},
        {"type that needs a parent at the top", {p("s", "", ProcessType::sheetCutting)}, false},
        {"spine", cuttingSpine(), true},
        {"two base processes of one type",
         spineWith({p("L1", "S", ProcessType::laserSheetCutting), p("L2", "S", ProcessType::laserSheetCutting)}),
         false},
        {"a variant below its base process",
         spineWith({p("L1", "S", ProcessType::laserSheetCutting), p("L2", "L1", ProcessType::laserSheetCutting)}),
         true},
        {"parent of neither the parent type nor the own type", spineWith({p("mill", "M", ProcessType::milling)}),
         false},
        {"two top-level processes of one type",
         {p("m1", "", ProcessType::manufacturing), p("m2", "", ProcessType::manufacturing)}, false},
        {"undefined type", spineWith({p("u", "M", ProcessType::undefined)}), false},
        {"undefined type at the top", {p("u", "", ProcessType::undefined)}, false},
        {"number above the enumeration", spineWith({p("x", "M", static_cast<ProcessType>(57))}), false},
        {"negative number", {p("x", "", static_cast<ProcessType>(-1))}, false},
        {"empty identifier found as parent of the roots", {p("", "", ProcessType::manufacturing)}, false},
        {"parents pointing at each other", {p("A", "B", ProcessType::manufacturing), p("B", "A", ProcessType::manufacturing)},
         true},
        {"own process below the root",
         {p("M", "", ProcessType::manufacturing), p("own", "M", ProcessType::manufacturing),
          p("com", "own", ProcessType::manufacturing)},
         true},
        {"base process named after a later row",
         {p("C", "M", ProcessType::cutting), p("M", "", ProcessType::manufacturing)}, true},
        {"the first of two rows with one identifier is the parent",
         {p("M", "", ProcessType::manufacturing), p("X", "M", ProcessType::cutting),
          p("X", "M", ProcessType::coating), p("R", "X", ProcessType::removalOperation)},
         true},
        {"the second of two rows with one identifier is never the parent",
         {p("M", "", ProcessType::manufacturing), p("X", "M", ProcessType::coating), p("X", "M", ProcessType::cutting),
          p("R", "X", ProcessType::removalOperation)},
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zorv::backend::isValidProcessTree(c.rows), c.valid) << c.name;
}

// The rules read row by row, each lookup and count done again where it is needed.
bool validRowByRow(const Rows &rows)
{
    const auto parentOf = [&](const ProcessRow &row) { return zorv::backend::findParentProcess(row, rows); };
    for (const ProcessRow &row : rows) {
        const ProcessType required = zorv::parentProcessType(row.type);
        if (!zorv::isDefinedProcessType(row.type))
            return false;
        const auto [parent, consistent] = parentOf(row);
        if (!consistent)
            return false;
        if (parent != rows.size()) {
            if (row.parentIdentifier.isEmpty())
                return false;
            if (rows[parent].type != required)
                continue; // a variant of its parent's type
            if (row.type == required)
                continue;
        }
        int count = 0;
        for (const ProcessRow &other : rows) {
            if (parent == rows.size()) {
                count += other.type == row.type && other.parentIdentifier.isEmpty() ? 1 : 0;
                continue;
            }
            const auto [otherParent, otherConsistent] = parentOf(other);
            if (!otherConsistent || (other.type == row.type && otherParent == rows.size()))
                return false;
            count += other.type == row.type && otherParent != rows.size() &&
                             rows[otherParent].type == rows[parent].type
                         ? 1
                         : 0;
        }
        if (count != 1)
            return false;
    }
    return true;
}

// Small random tables over a few identifiers and types; most rows name an earlier row of a
// fitting type as parent, some a random identifier. The check that gathers links and
// counts once agrees with the row-by-row reading.
TEST(ProcessTreeCheck, AgreesWithTheRowByRowReadingOnRandomTables)
{
    const char *identifiers[] = {"", "a", "b", "c", "d", "e", "f", "g"};
    const ProcessType types[] = {ProcessType::manufacturing,  ProcessType::cutting,
                                 ProcessType::removalOperation, ProcessType::sheetCutting,
                                 ProcessType::laserSheetCutting, ProcessType::coating,
                                 ProcessType::semiManufactured, ProcessType::undefined,
                                 static_cast<ProcessType>(57)};
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> identifier(1, 7);
    std::uniform_int_distribution<int> percent(0, 99);
    std::discrete_distribution<int> type({8, 6, 6, 6, 6, 3, 3, 1, 1});
    std::uniform_int_distribution<int> length(0, 8);
    int valid = 0;
    for (int round = 0; round < 50000; ++round) {
        Rows rows;
        for (int i = length(random); i > 0; --i) {
            ProcessRow row = p(identifiers[percent(random) < 2 ? 0 : identifier(random)], "", types[type(random)]);
            std::vector<QString> fitting;
            for (const ProcessRow &earlier : rows) {
                if (earlier.type == zorv::parentProcessType(row.type) || earlier.type == row.type)
                    fitting.push_back(earlier.identifier);
            }
            const int choice = percent(random);
            if (choice < 10)
                row.parentIdentifier = QString::fromUtf8(identifiers[identifier(random)]);
            else if (choice < 85 && !fitting.empty())
                row.parentIdentifier = fitting[static_cast<std::size_t>(percent(random)) % fitting.size()];
            rows.push_back(row);
        }
        const bool expected = validRowByRow(rows);
        valid += expected && rows.size() >= 3 ? 1 : 0;
        ASSERT_EQ(zorv::backend::isValidProcessTree(rows), expected) << "round " << round;
    }
    EXPECT_GT(valid, 250) << "too few valid tables of three rows or more to compare";
}

TEST(ProcessTreeCheck, FindParentProcessGivesThePositionAndWhetherTheLinkSuitsTheType)
{
    const Rows rows = spineWith({p("L", "S", ProcessType::laserSheetCutting), p("V", "L", ProcessType::laserSheetCutting),
                                 p("bad", "M", ProcessType::milling), p("lost", "nowhere", ProcessType::manufacturing)});
    const auto parent = [&](std::size_t row) { return zorv::backend::findParentProcess(rows[row], rows); };
    EXPECT_EQ(parent(0), std::make_pair(rows.size(), true)); // root
    EXPECT_EQ(parent(4), std::make_pair(std::size_t{3}, true)); // parent type
    EXPECT_EQ(parent(5), std::make_pair(std::size_t{4}, true)); // own type
    EXPECT_EQ(parent(6), std::make_pair(std::size_t{0}, false));
    EXPECT_EQ(parent(7), std::make_pair(rows.size(), false));
}

TEST(ProcessTree, VerticesInOrderOfFirstUseAndEdgesFromParentToChild)
{
    const Rows rows{p("C", "M", ProcessType::cutting), p("M", "", ProcessType::manufacturing),
                    p("R", "C", ProcessType::removalOperation), p("K", "C", ProcessType::machining)};
    const auto tree = zorv::makeProcessTree(rows);
    ASSERT_TRUE(tree);
    std::vector<std::string> vertexRows;
    for (const auto &vertex : tree->vertices())
        vertexRows.push_back(vertex.row.identifier.toStdString());
    EXPECT_EQ(vertexRows, (std::vector<std::string>{"M", "C", "R", "K"}));
    using Edge = ProcessTree::Edge;
    EXPECT_EQ(tree->edges(), (std::vector<Edge>{{0, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(tree->vertices()[1].out, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(tree->vertices()[1].in, (std::vector<std::size_t>{0}));

    EXPECT_TRUE(zorv::makeProcessTree({}).has_value());
    EXPECT_EQ(zorv::makeProcessTree({})->size(), 0u);
}

TEST(ProcessTree, RefusedForAnInvalidTableOrACycle)
{
    EXPECT_FALSE(zorv::makeProcessTree({p("u", "", ProcessType::undefined)}));
    // The table check passes rows whose parents point at each other; the tree has a cycle.
    EXPECT_FALSE(zorv::makeProcessTree({p("A", "B", ProcessType::manufacturing), p("B", "A", ProcessType::manufacturing)}));
}

TEST(ProcessTree, RowsEqualButForTheCostCenterShareTheFirstOnesVertex)
{
    const Rows rows{p("M", "", ProcessType::manufacturing), p("V", "M", ProcessType::manufacturing, true, true, "first"),
                    p("V", "M", ProcessType::manufacturing, true, true, "second")};
    const auto tree = zorv::makeProcessTree(rows);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 2u);
    EXPECT_EQ(tree->vertices()[1].row.costCenter, QStringLiteral("first"));
    EXPECT_EQ(tree->edges().size(), 1u);
}

TEST(ProcessTree, VertexOfRowAddsFindsAndRefusesAmbiguity)
{
    ProcessTree tree;
    const ProcessRow row = p("M", "", ProcessType::manufacturing);
    EXPECT_EQ(zorv::treeVertexOfRow(tree, row), std::make_pair(std::size_t{0}, true));
    EXPECT_EQ(zorv::treeVertexOfRow(tree, row), std::make_pair(std::size_t{0}, true));
    EXPECT_EQ(tree.size(), 1u);
    tree.addVertex(row);
    EXPECT_EQ(zorv::treeVertexOfRow(tree, row), std::make_pair(std::size_t{0}, false));
    EXPECT_EQ(tree.size(), 2u);
}

// M > C > R > S, with S's and C's flags set per case.
TEST(ProcessTree, SubTreeActivityFollowsTheChildrenActiveFlagsUpToTheRoot)
{
    const struct
    {
        const char *name;
        bool rootChildren;
        bool rootActive;
        bool middleChildren;
        const char *identifier;
        bool active;
    } cases[] = {
        {"all set", true, true, true, "S", true},
        {"root's own flag", false, true, true, "M", false},
        {"grandparent cleared", true, true, false, "S", false},
        {"root cleared", false, true, true, "S", false},
        {"an inactive root does not matter", true, false, true, "S", true},
        {"unknown identifier", true, true, true, "nowhere", false},
    };
    for (const auto &c : cases) {
        const Rows rows{p("M", "", ProcessType::manufacturing, c.rootActive, c.rootChildren),
                        p("C", "M", ProcessType::cutting, true, c.middleChildren),
                        p("R", "C", ProcessType::removalOperation), p("S", "R", ProcessType::sheetCutting)};
        const auto tree = zorv::makeProcessTree(rows);
        ASSERT_TRUE(tree) << c.name;
        EXPECT_EQ(zorv::processSubTreeActive(QString::fromUtf8(c.identifier), *tree), c.active) << c.name;
    }
}

TEST(ProcessTree, UnusableProcesses)
{
    const Rows rows{p("M", "", ProcessType::manufacturing), p("C", "M", ProcessType::cutting, true, false),
                    p("K", "C", ProcessType::machining), p("J", "M", ProcessType::joining, false),
                    p("T", "M", ProcessType::transport)};
    const auto tree = zorv::makeProcessTree(rows);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(zorv::isUnusableProcess(rows[1], *tree)); // active, own childrenActive cleared
    EXPECT_TRUE(zorv::isUnusableProcess(rows[2], *tree)); // cut off above
    EXPECT_TRUE(zorv::isUnusableProcess(rows[3], *tree)); // inactive
    EXPECT_FALSE(zorv::isUnusableProcess(rows[4], *tree));
    ProcessTree handMade;
    handMade.addVertex(p("U", "", ProcessType::undefined));
    EXPECT_TRUE(zorv::isUnusableProcess(handMade.vertices()[0].row, handMade));
}

TEST(ProcessRowsByDepth, ParentsFirstThenByRowOrder)
{
    const struct
    {
        const char *name;
        Rows rows;
        std::vector<std::string> order;
    } cases[] = {
        {"empty", {}, {}},
        {"roots before children",
         {p("A", "", ProcessType::manufacturing), p("B", "A", ProcessType::joining),
          p("C", "", ProcessType::semiManufactured)},
         {"A", "C", "B"}},
        {"a parent with the greater identifier", {p("Z", "", ProcessType::manufacturing), p("B", "Z", ProcessType::joining)},
         {"Z", "B"}},
        {"upper case first", {p("laser", "", ProcessType::manufacturing), p("Laser", "", ProcessType::semiManufactured)},
         {"Laser", "laser"}},
        {"depth three after every depth two",
         {p("a", "", ProcessType::manufacturing), p("b", "a", ProcessType::cutting), p("c", "b", ProcessType::machining),
          p("d", "c", ProcessType::milling), p("y", "b", ProcessType::removalOperation), p("x", "b", ProcessType::cleaning),
          p("e", "a", ProcessType::joining)},
         {"a", "b", "e", "c", "x", "y", "d"}},
    };
    for (const auto &c : cases) {
        const auto tree = zorv::makeProcessTree(c.rows);
        ASSERT_TRUE(tree) << c.name;
        EXPECT_EQ(identifiers(zorv::detail::rowsByDepth(*tree)), c.order) << c.name;
        EXPECT_EQ(identifiers(zorv::backend::processRowsByDepth(*tree)), c.order) << c.name;
    }
}

// Variants may hang below variants without limit: the depths are found without recursion.
TEST(ProcessRowsByDepth, LongChainOfVariants)
{
    constexpr std::size_t length = 200000;
    ProcessTree tree;
    for (std::size_t i = 0; i < length; ++i) {
        // Added deepest first, so that every vertex waits for all of its ancestors.
        const auto identifier = QString::number(length - 1 - i);
        tree.addVertex({identifier, QString(), ProcessType::manufacturing, QString(), QString(), true, true, QString()});
        if (i > 0)
            tree.addEdge(i, i - 1);
    }
    const auto rows = zorv::detail::rowsByDepth(tree);
    ASSERT_EQ(rows.size(), length);
    EXPECT_EQ(rows.front().identifier, QStringLiteral("0"));
    EXPECT_EQ(rows.back().identifier, QString::number(length - 1));
    EXPECT_TRUE(zorv::backend::isAcyclic(tree));
    EXPECT_TRUE(zorv::processSubTreeActive(QString::number(length - 1), tree));
}

} // namespace
