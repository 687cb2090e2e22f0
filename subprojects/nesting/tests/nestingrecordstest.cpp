// The nesting records: stored forms with their class versions, and the sheet counts.

#include "api/nestingarchive.hpp"

#include <gtest/gtest.h>

#include <cereal/archives/json.hpp>
#include <cereal/archives/portable_binary.hpp>

#include <sstream>

namespace {

using namespace vnnest;
using namespace vngeo::d2;

// Every member here differs from the target that roundTrip loads into, so a member missing from
// the archive shows up. The 300 x 200 boundary gives the area 60000 expected after loading.
api::GlobalSettings settings()
{
    return api::GlobalSettings({AngleConcept::general, AngleConcept::rectilinear}, createRectangle(0, 0, 300, 200), 2.5, 7.0);
}

template <typename T>
void roundTrip(const T &value, T &into)
{
    std::stringstream buffer;
    {
        // The scope destroys the output archive before the buffer is read, because cereal promises
        // complete output only once an archive is destroyed.
        cereal::PortableBinaryOutputArchive archive(buffer);
        archive(value);
    }
    cereal::PortableBinaryInputArchive archive(buffer);
    archive(into);
}

TEST(NestingRecords, StoredFormsKeepEveryMember)
{
    api::GlobalSettings stored = settings();
    stored.keepHoles = false;
    stored.geneticAlgorithm.timeLimit = 1234;
    stored.geneticAlgorithm.workerCount = 3;
    stored.contourTolerance = 0.25;
    // Starts with no concepts, a 1 x 1 boundary and zero distances, so the expected values can
    // only come from the archive.
    api::GlobalSettings loaded({}, createRectangle(0, 0, 1, 1), 0, 0);
    roundTrip(stored, loaded);
    EXPECT_EQ(loaded.angleConcepts, stored.angleConcepts);
    EXPECT_TRUE(isEqual(loaded.boundary.polygon, stored.boundary.polygon, 1e-12));
    EXPECT_DOUBLE_EQ(loaded.boundary.area, 60000);
    EXPECT_DOUBLE_EQ(loaded.boundary.partLimit, 7.0);
    EXPECT_DOUBLE_EQ(loaded.nestingDistance, 2.5);
    EXPECT_FALSE(loaded.keepHoles);
    EXPECT_EQ(loaded.geneticAlgorithm.timeLimit, 1234);
    EXPECT_EQ(loaded.geneticAlgorithm.workerCount, 3);
    EXPECT_DOUBLE_EQ(loaded.contourTolerance, 0.25);

    api::Nesting nesting{0, {{3, vngeo::CoordinateSystem<double, 2>{}}, {1, vngeo::CoordinateSystem<double, 2>{}}}, 4};
    // Makes the second placement unlike the first, so a lost or swapped placement breaks the
    // equality below.
    nesting.nestedParts[1].placement.origin = {5.5, -2};
    api::Nesting nestingLoaded;
    roundTrip(nesting, nestingLoaded);
    EXPECT_EQ(nestingLoaded, nesting);

    InnerOuterPolygon part;
    part.outerPolygon = oriented(createRectangle(0, 0, 10, 10), 1);
    const api::InputIop input{part, 100, 0.5, 9};
    api::InputIop inputLoaded;
    roundTrip(input, inputLoaded);
    EXPECT_EQ(inputLoaded.sourceIndex, 9);
    EXPECT_DOUBLE_EQ(inputLoaded.limitValue, 0.5);
    EXPECT_TRUE(isEqual(inputLoaded.polygon.outerPolygon, part.outerPolygon, 1e-12));

    // The class versions are written with the records.
    std::stringstream json;
    {
        // The JSON archive writes its closing brace in its destructor; the text is complete only
        // after this scope.
        cereal::JSONOutputArchive archive(json);
        archive(cereal::make_nvp("input", input), cereal::make_nvp("boundary", stored.boundary));
    }
    EXPECT_NE(json.str().find("\"cereal_class_version\": 1"), std::string::npos) << json.str();
}

TEST(NestingRecords, CountPartInstancesIgnoresTheMultiplicity)
{
    // Part 3 is listed twice on a sheet used 5 times: the answer is 2, not 10. Parts not on the
    // sheet, and an empty sheet, give 0.
    const NestedSheet sheet{{{3, {}}, {1, {}}, {3, {}}}, 5};
    EXPECT_EQ(countPartInstances(3, sheet), 2);
    EXPECT_EQ(countPartInstances(1, sheet), 1);
    EXPECT_EQ(countPartInstances(0, sheet), 0);
    EXPECT_EQ(countPartInstances(0, NestedSheet{}), 0);
}

} // namespace
