#include "rowfiller.hpp"
#include "tablecheckfixture.hpp"

#include "zorvbase/data/tablecheck.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace tablechecktest;
using zorv::rowapi::findErrors;
using zorv::rowapi::TableErrorType;

class TableCheckFrame : public ::testing::Test
{
protected:
    MissingTableLog log;
};

TEST_F(TableCheckFrame, ConsistentTablesGiveNoErrorsAndLogNothing)
{
    const AnyTables tables = consistentTables();
    ASSERT_EQ(tables.size(), zorv::rowapi::typeCount);
    EXPECT_EQ(findErrors(tables), TableErrors{});
    for (const Type type : zorv::rowapi::allTypes)
        EXPECT_EQ(findErrors(type, tables), TableErrors{}) << vnenum::toString(type);
    EXPECT_TRUE(log.names().empty());
}

// 28 required-referrer and 52 reference checks; each logs the table that it walks.
TEST_F(TableCheckFrame, WithoutTablesEveryReferenceCheckLogsItsWalkedTable)
{
    EXPECT_EQ(findErrors(AnyTables{}), TableErrors{});
    const auto names = log.names();
    ASSERT_EQ(names.size(), 80u);
    EXPECT_EQ(names.front(), "sheetMaterial"); // sheetMaterialDensity needs a row per material
    EXPECT_EQ(names[27], "tube"); // the last required referrer: every tube needs a price
    EXPECT_EQ(names[28], "sheetMaterialDensity"); // the first reference
    EXPECT_EQ(names.back(), "tubeMaterialScrapValue");
}

TEST_F(TableCheckFrame, TypesOutsideTheTablesGiveNothing)
{
    EXPECT_EQ(findErrors(static_cast<Type>(57), AnyTables{}), TableErrors{});
    EXPECT_EQ(findErrors(static_cast<Type>(-1), AnyTables{}), TableErrors{});
    EXPECT_TRUE(log.names().empty());
}

TEST_F(TableCheckFrame, OnlyTheFirstTableOfATypeTakesPart)
{
    const AnyTable broken = table<Type::sheetMaterial>({{"", "", ""}, {"", "", ""}});
    AnyTables tables = consistentTables();
    tables.push_back(broken);
    EXPECT_EQ(findErrors(tables), TableErrors{});

    tables.insert(tables.begin(), broken);
    const TableErrors errors = findErrors(Type::sheetMaterial, tables);
    EXPECT_EQ(errors,
              (TableErrors{valueInvalid(Type::sheetMaterial, 0, 0),
                           valueInvalid(Type::sheetMaterial, 1, 0),
                           collision(Type::sheetMaterial, 1, 0, 0)}));
}

// A table that reference checks need is missing: each such check logs it once, yields
// nothing, and the other checks go on.
TEST_F(TableCheckFrame, MissingTablesAreLoggedByEveryCheckThatNeedsThem)
{
    AnyTables withoutSheet = consistentTables();
    removeTable<Type::sheet>(withoutSheet);
    EXPECT_EQ(findErrors(withoutSheet), TableErrors{});
    EXPECT_EQ(log.names(), std::vector<std::string>(7, "sheet"));

    log.clear();
    AnyTables withoutSpeed = consistentTables();
    removeTable<Type::laserSheetCuttingSpeed>(withoutSpeed);
    EXPECT_EQ(findErrors(Type::laserSheetCuttingSpeed, withoutSpeed), TableErrors{});
    EXPECT_EQ(log.names(), std::vector<std::string>(4, "laserSheetCuttingSpeed"));

    // The walked table is looked up first: with both tables missing only it is named.
    log.clear();
    AnyTables withoutMaterials = consistentTables();
    removeTable<Type::sheetMaterial>(withoutMaterials);
    removeTable<Type::sheetMaterialDensity>(withoutMaterials);
    rowsOf<Type::sheet>(withoutMaterials)[0].dimX = 0;
    EXPECT_EQ(findErrors(Type::sheet, withoutMaterials), TableErrors{valueInvalid(Type::sheet, 0, 3)});
    EXPECT_EQ(findErrors(Type::sheetMaterialDensity, withoutMaterials), TableErrors{});
    EXPECT_EQ(log.names(),
              (std::vector<std::string>{"sheetMaterial", "sheetMaterial", "sheetMaterial", "sheetMaterialDensity"}));
}

// Tables full of faults of every kind: the check of all tables gives the four phases in
// order, each in table type order, and the check of one table gives exactly that table's
// records of the check of all tables, in the same order.
TEST_F(TableCheckFrame, CheckOfAllTablesRunsPhaseByPhaseAndAgreesWithEachTable)
{
    AnyTables tables;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (tables.push_back(zorv::rowapi::makeAnyTable<static_cast<Type>(I)>(
             {tablestest::filledRow<static_cast<Type>(I)>(1),
              tablestest::filledRow<static_cast<Type>(I)>(2),
              tablestest::filledRow<static_cast<Type>(I)>(1),
              Row<static_cast<Type>(I)>{}})),
         ...);
    }(std::make_index_sequence<zorv::rowapi::typeCount>{});

    rowsOf<Type::tubeMaterialScrapValue>(tables).push_back({"dangling", 1});
    const TableErrors all = findErrors(tables);
    const auto affectedType = [](const TableError &error) { return zorv::rowapi::affectedRowType(error); };
    std::array<int, 4> kinds{};
    for (std::size_t i = 0; i < all.size(); ++i) {
        ++kinds[static_cast<std::size_t>(all[i].index())];
        if (i > 0) {
            const auto previous = std::pair(int(all[i - 1].index()), affectedType(all[i - 1]));
            ASSERT_LE(previous, std::pair(int(all[i].index()), affectedType(all[i]))) << i;
        }
    }
    for (const int count : kinds)
        EXPECT_GT(count, 0);
    const auto lastReferenceOf56 = std::find_if(all.rbegin(), all.rend(), [&](const TableError &error) {
        return error.index() == 1 && affectedType(error) == n(Type::tubeMaterialScrapValue);
    });
    const auto firstValueOf0 = std::find_if(all.begin(), all.end(), [&](const TableError &error) {
        return error.index() == 2 && affectedType(error) == n(Type::sheetMaterial);
    });
    ASSERT_NE(lastReferenceOf56, all.rend());
    ASSERT_NE(firstValueOf0, all.end());
    EXPECT_LT(all.rend() - lastReferenceOf56 - 1, firstValueOf0 - all.begin());

    for (const Type type : zorv::rowapi::allTypes) {
        TableErrors ofType;
        std::copy_if(all.begin(), all.end(), std::back_inserter(ofType), [&](const TableError &error) {
            return affectedType(error) == n(type);
        });
        EXPECT_EQ(findErrors(type, tables), ofType) << vnenum::toString(type);
    }
}

// The collision search against the pass over all pairs, on random tables whose keys mix
// letter case, empty texts, 0 and -0, nearly equal numbers and NaN.
TEST_F(TableCheckFrame, CollisionsMatchAComparisonOfAllPairs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::array<QString, 4> texts = {QStringLiteral("A"), QStringLiteral("a"), QString(), QStringLiteral("A ")};
    const std::array<double, 5> numbers = {0.0, -0.0, 1.0, 1.0000001, nan};
    std::mt19937 random(20240611);
    const auto pick = [&random](const auto &values) {
        return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
    };
    for (int round = 0; round < 300; ++round) {
        const std::size_t rowCount = std::uniform_int_distribution<std::size_t>(0, 60)(random);
        Table<Type::laserSheetCuttingSpeed> speeds;
        Table<Type::surcharge> surcharges;
        for (std::size_t i = 0; i < rowCount; ++i) {
            speeds.push_back({pick(texts), pick(texts), pick(numbers), pick(numbers)});
            surcharges.push_back({pick(texts), pick(texts), pick(numbers), pick(texts)});
        }
        TableErrors expectedSpeeds;
        TableErrors expectedSurcharges;
        for (std::size_t i = 0; i + 1 < rowCount; ++i) {
            for (std::size_t j = i + 1; j < rowCount; ++j) {
                const auto &a = speeds[i];
                const auto &b = speeds[j];
                if (a.sheetCuttingMaterialId == b.sheetCuttingMaterialId &&
                    a.laserSheetCuttingGasId == b.laserSheetCuttingGasId && a.thickness == b.thickness) {
                    for (int c = 0; c < 3; ++c)
                        expectedSpeeds.push_back(collision(Type::laserSheetCuttingSpeed, int(j), c, int(i)));
                }
                const auto &s = surcharges[i];
                const auto &t = surcharges[j];
                if (s.name == t.name && s.type == t.type && s.value == t.value) {
                    for (int c = 0; c < 3; ++c)
                        expectedSurcharges.push_back(collision(Type::surcharge, int(j), c, int(i)));
                }
            }
        }
        const AnyTables tables{zorv::rowapi::makeAnyTable<Type::laserSheetCuttingSpeed>(speeds),
                               zorv::rowapi::makeAnyTable<Type::surcharge>(surcharges)};
        TableErrors speedCollisions = findErrors(Type::laserSheetCuttingSpeed, tables);
        std::erase_if(speedCollisions, [](const TableError &error) {
            return zorv::rowapi::tableErrorType(error) != TableErrorType::uniqueMemberCollision;
        });
        ASSERT_EQ(speedCollisions, expectedSpeeds) << "round " << round;
        ASSERT_EQ(findErrors(Type::surcharge, tables), expectedSurcharges) << "round " << round;
    }
}

} // namespace

namespace {

// Tubes and their prices of up to some thousands of rows whose ids are drawn from a small
// pool (repeats, runs and misses); the prices come in tube order (order 0), in reverse
// order of their ids (1) or in no order (2).
struct TubesAndPrices
{
    Table<Type::tube> tubes;
    Table<Type::tubePrice> prices;
};

TubesAndPrices randomTubesAndPrices(std::mt19937 &random, int order)
{
    const std::size_t pool = std::uniform_int_distribution<std::size_t>(1, 3000)(random);
    const auto rowCount = [&] { return std::uniform_int_distribution<std::size_t>(0, 4000)(random); };
    const auto id = [&] {
        const std::size_t k = std::uniform_int_distribution<std::size_t>(0, pool)(random);
        return k == pool ? QString() : QStringLiteral("T%1").arg(k);
    };
    TubesAndPrices result;
    auto &[tubes, prices] = result;
    for (std::size_t i = rowCount(); i > 0; --i)
        tubes.push_back({id(), "", "TM", "TP", "TS", 6000});
    if (order == 0) {
        // Prices listed in tube order, some tubes without one and some prices unknown.
        for (const auto &tube : tubes) {
            if (std::bernoulli_distribution(0.9)(random))
                prices.push_back({tube.identifier, 1});
            if (std::bernoulli_distribution(0.05)(random))
                prices.push_back({id(), 1});
        }
    } else {
        for (std::size_t i = rowCount(); i > 0; --i)
            prices.push_back({id(), 1});
        if (order == 1)
            std::sort(prices.begin(), prices.end(), [](const auto &a, const auto &b) { return b.tubeId < a.tubeId; });
    }
    return result;
}

// The reference and required-referrer checks between tubePrice and tube against a set of
// the other table's ids.
TEST_F(TableCheckFrame, LargeReferencesMatchASetOfTheOtherTablesIds)
{
    std::mt19937 random(20261229);
    for (int round = 0; round < 24; ++round) {
        const auto [tubes, prices] = randomTubesAndPrices(random, round % 3);
        std::set<QString> tubeIds;
        std::set<QString> priceIds;
        for (const auto &tube : tubes)
            tubeIds.insert(tube.identifier);
        for (const auto &price : prices)
            priceIds.insert(price.tubeId);
        TableErrors expected;
        for (std::size_t r = 0; r < tubes.size(); ++r) {
            if (priceIds.count(tubes[r].identifier) == 0)
                expected.push_back(referringMissing(Type::tubePrice, 0, Type::tube, int(r), 0));
        }
        for (std::size_t r = 0; r < prices.size(); ++r) {
            if (tubeIds.count(prices[r].tubeId) == 0)
                expected.push_back(referredMissing(Type::tubePrice, int(r), 0, Type::tube, 0, prices[r].tubeId));
        }
        const AnyTables tables{zorv::rowapi::makeAnyTable<Type::tube>(tubes),
                               zorv::rowapi::makeAnyTable<Type::tubePrice>(prices)};
        TableErrors found = findErrors(Type::tubePrice, tables);
        std::erase_if(found, [](const TableError &error) {
            const TableErrorType kind = zorv::rowapi::tableErrorType(error);
            return kind != TableErrorType::referringEntryMissing && kind != TableErrorType::referredEntryMissing;
        });
        ASSERT_EQ(found, expected) << "round " << round;
    }
}

// The collisions of tube and tubePrice ids, whose texts the reference checks between the two
// tables read before the uniqueness steps, against the pairs of equal ids that a map of each
// id's earlier rows gives; the check of all tables and the check of each table agree.
TEST_F(TableCheckFrame, LargeCollisionsAfterReferenceChecksMatchPairsOfEqualIds)
{
    const auto expectedPairs = [](Type type, const auto &rows, auto key) {
        std::map<QString, std::vector<int>> earlier;
        std::vector<std::pair<int, int>> pairs; // (earlier, later)
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto &seen = earlier[key(rows[r])];
            for (const int e : seen)
                pairs.emplace_back(e, int(r));
            seen.push_back(int(r));
        }
        std::sort(pairs.begin(), pairs.end());
        TableErrors records;
        for (const auto &[e, l] : pairs)
            records.push_back(collision(type, l, 0, e));
        return records;
    };
    const auto collisionsOnly = [](TableErrors errors) {
        std::erase_if(errors, [](const TableError &error) {
            return zorv::rowapi::tableErrorType(error) != TableErrorType::uniqueMemberCollision;
        });
        return errors;
    };
    std::mt19937 random(20261230);
    for (int round = 0; round < 12; ++round) {
        const auto [tubes, prices] = randomTubesAndPrices(random, round % 3);
        const TableErrors tubeCollisions =
            expectedPairs(Type::tube, tubes, [](const auto &tube) { return tube.identifier; });
        const TableErrors priceCollisions =
            expectedPairs(Type::tubePrice, prices, [](const auto &price) { return price.tubeId; });
        TableErrors expected = tubeCollisions;
        expected.insert(expected.end(), priceCollisions.begin(), priceCollisions.end());
        const AnyTables tables{zorv::rowapi::makeAnyTable<Type::tube>(tubes),
                               zorv::rowapi::makeAnyTable<Type::tubePrice>(prices)};
        ASSERT_EQ(collisionsOnly(findErrors(tables)), expected) << "round " << round;
        ASSERT_EQ(collisionsOnly(findErrors(Type::tube, tables)), tubeCollisions) << "round " << round;
        ASSERT_EQ(collisionsOnly(findErrors(Type::tubePrice, tables)), priceCollisions) << "round " << round;
    }
}

} // namespace
