// Runs alone in its executable: identifiers are counted from the start of the process.

#include "zorvbase/graph/graphnode.hpp"

#include <gtest/gtest.h>

TEST(GraphIdentifiers, FirstNodesOfAProcessCountFromZero)
{
    const auto a = zorv::GraphNode::create();
    const auto b = zorv::GraphNode::create();
    const auto c = zorv::GraphNode::create();
    EXPECT_EQ(a->nodeId().value(), 0u);
    EXPECT_EQ(b->nodeId().value(), 1u);
    EXPECT_EQ(c->nodeId().value(), 2u);
    EXPECT_EQ(a->rootId().value(), 0u);
    EXPECT_EQ(b->rootId().value(), 1u);
    EXPECT_EQ(c->rootId().value(), 2u);
    // The node counter is drawn first: node 3, root 3 for the copy, then node 4.
    const auto copy = zorv::GraphNode::createIndependentCopy(*c);
    EXPECT_EQ(copy->nodeId().value(), 3u);
    EXPECT_EQ(copy->rootId().value(), 3u);
    EXPECT_EQ(zorv::GraphNode::createDerived(*a)->nodeId().value(), 4u);
}
