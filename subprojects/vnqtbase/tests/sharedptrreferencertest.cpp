#include "archivetesttypes.hpp"

#include <gtest/gtest.h>

namespace {

using namespace archivetest;

TEST(SharedPtrReferencer, IdsCountAcrossTypesAndStayWithTheObject)
{
    Referencer referencer;
    const auto part = std::make_shared<const Part>(Part{1});
    const auto twin = std::make_shared<const Part>(Part{1}); // equal value, other object
    const auto sheet = std::make_shared<const Sheet>();
    EXPECT_EQ(referencer.add(part), 1);
    EXPECT_EQ(referencer.add(sheet), 2);
    EXPECT_EQ(referencer.add(part), 1);
    EXPECT_EQ(referencer.add(twin), 3);
    EXPECT_EQ(referencer.add(std::shared_ptr<const Part>()), -1);
    EXPECT_EQ(referencer.size(), 3u);

    EXPECT_EQ(referencer.find<Part>(1), part);
    EXPECT_EQ(referencer.find<Part>(3), twin);
    EXPECT_EQ(referencer.find<Sheet>(2), sheet);
    EXPECT_EQ(referencer.find<Part>(2), nullptr) << "an id names one object of one type";
    EXPECT_EQ(referencer.find<Part>(4), nullptr);
    EXPECT_EQ(referencer.idOf(twin), 3);
    EXPECT_EQ(referencer.idOf(std::make_shared<const Part>()), std::nullopt);
}

TEST(SharedPtrReferencer, HoldsObjectsUntilClearedThenStartsAgainAtOne)
{
    Referencer referencer;
    std::weak_ptr<const Part> watched;
    {
        auto part = std::make_shared<const Part>();
        watched = part;
        EXPECT_EQ(referencer.add(part), 1);
    }
    EXPECT_FALSE(watched.expired()) << "the registry keeps a handed-out object alive";
    referencer.clear();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(referencer.size(), 0u);
    EXPECT_EQ(referencer.add(std::make_shared<const Sheet>()), 1);
}

// A handle stays valid as long as its referencer keeps its entries: across script lines
// for the text-run referencer, until the next module run for the module-run referencer.
TEST(SharedPtrReferencer, HandlesOfAClearedRunAreRefused)
{
    Referencer referencer;
    const auto part = std::make_shared<const Part>();
    const QVariant kept = write(part, referencer);
    EXPECT_EQ(read<std::shared_ptr<const Part>>(kept, referencer), part);
    EXPECT_EQ(describe(write(std::make_shared<const Sheet>(), referencer)).substr(0, 19), "{_referenceId:i:2,_");
    EXPECT_EQ(read<std::shared_ptr<const Part>>(kept, referencer), part) << "ids keep growing, old handles stay valid";

    referencer.clear();
    // In the new run id 1 belongs to a sheet: the old part handle must not resolve to it.
    EXPECT_EQ(referencer.add(std::make_shared<const Sheet>()), 1);
    EXPECT_THROW((void)read<std::shared_ptr<const Part>>(kept, referencer), VNCerealException);
}

} // namespace
