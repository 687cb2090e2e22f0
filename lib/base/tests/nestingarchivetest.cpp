// The stored form of nesting results: the current layout byte for byte, and the older
// layouts of the result, its part list and its boundary list read back.

#include "cam/twodimreparchive.hpp"

#include "nest2fixtures.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

namespace {

using namespace nest2test;
using zorv::cam::NestingResult;
using Out = cereal::PortableBinaryOutputArchive;
using In = cereal::PortableBinaryInputArchive;

// Each call uses a fresh archive, so the versions of the record types are written anew; within one
// archive cereal writes a type's version only once. The portable archive also begins with a byte
// order mark, so expected bytes have to be made with an archive of the same kind.
template <typename T>
std::string bytesOf(const T &value)
{
    std::stringstream stream;
    {
        Out out(stream);
        out(value);
    }
    return stream.str();
}

// Reads one result from a stream of its own. An exception from the archive passes through to the
// caller, which the tests of refused layouts rely on.
NestingResult readResult(const std::string &bytes)
{
    std::stringstream stream(bytes);
    In in(stream);
    NestingResult result;
    in(result);
    return result;
}

NestingResult sample()
{
    NestingResult result;
    InnerOuterPolygon holed = rectangle(0, 0, 40, 30);
    // The hole gets the orientation opposite to the outer contour. The net area is 40 times 30
    // minus 10 times 10, the 1100 stored with the part below.
    holed.innerPolygons.push_back(vngeo::d2::oriented(vngeo::d2::createRectangle(10, 10, 20, 20), -1));
    // The second part's stored area is not its net area: old layouts without areas recompute it.
    result.parts = {{holed, 4, 1100, 2.5}, {rectangle(0, 0, 5, 5), 9, 26, 0}};
    result.boundaries = {{vngeo::d2::createRectangle(0, 0, 100, 50), 5000, 12.0}};
    vngeo::CoordinateSystem<double, 2> turned;
    turned.origin = {7, 8};
    // The matrix is given column by column: x goes to (0, 1) and y to (-1, 0), a quarter turn. A
    // placement that is not the identity shows up swapped or lost matrix entries.
    turned.unitaryMatrix = {{0, 1, -1, 0}};
    // Two layouts on the same boundary.
    result.nestings = {{0, {{0, turned}, {1, {}}}, 3}, {0, {{1, turned}}, 1}};
    return result;
}

// The numbers must come back exactly, since they are stored as binary values; only the contours
// get a tolerance. The sizes are asserted before each loop because the loops index both lists. A
// failed assertion leaves only this helper, and the calling test goes on.
void expectSameResult(const NestingResult &read, const NestingResult &written)
{
    ASSERT_EQ(read.parts.size(), written.parts.size());
    for (std::size_t i = 0; i < read.parts.size(); ++i) {
        EXPECT_TRUE(vngeo::d2::isEqual(read.parts[i].contour, written.parts[i].contour, 1e-12)) << i;
        EXPECT_EQ(read.parts[i].partIndex, written.parts[i].partIndex) << i;
        EXPECT_EQ(read.parts[i].area, written.parts[i].area) << i;
        EXPECT_EQ(read.parts[i].extraValue, written.parts[i].extraValue) << i;
    }
    ASSERT_EQ(read.boundaries.size(), written.boundaries.size());
    for (std::size_t i = 0; i < read.boundaries.size(); ++i) {
        EXPECT_EQ(read.boundaries[i].polygon.path, written.boundaries[i].polygon.path) << i;
        EXPECT_EQ(read.boundaries[i].area, written.boundaries[i].area) << i;
        EXPECT_EQ(read.boundaries[i].weightCapacity, written.boundaries[i].weightCapacity) << i;
    }
    ASSERT_EQ(read.nestings.size(), written.nestings.size());
    for (std::size_t i = 0; i < read.nestings.size(); ++i) {
        EXPECT_EQ(read.nestings[i].boundaryIndex, written.nestings[i].boundaryIndex);
        EXPECT_EQ(read.nestings[i].multiplicity, written.nestings[i].multiplicity);
        ASSERT_EQ(read.nestings[i].nestedParts.size(), written.nestings[i].nestedParts.size());
        for (std::size_t k = 0; k < read.nestings[i].nestedParts.size(); ++k) {
            EXPECT_EQ(read.nestings[i].nestedParts[k].partIndex, written.nestings[i].nestedParts[k].partIndex);
            EXPECT_EQ(read.nestings[i].nestedParts[k].placement, written.nestings[i].nestedParts[k].placement);
        }
    }
}

TEST(NestingResultStoredForm, CurrentLayout)
{
    // Empty: the versions of the two lists, three zero sizes.
    std::stringstream expected;
    {
        Out out(expected);
        // The explicit types matter, since the width of each argument decides how many bytes are
        // written. In order: the result's version 1, the part list's version 3 and size 0, the
        // boundary list's version 2 and size 0, and the size of the nestings, which have no list
        // version.
        out(std::uint32_t(1), std::uint32_t(3), cereal::size_type(0), std::uint32_t(2), cereal::size_type(0),
            cereal::size_type(0));
    }
    EXPECT_EQ(bytesOf(NestingResult{}), expected.str());

    // A full result: each record type's version once, before its first record; the extra
    // value follows the identifier.
    const NestingResult full = sample();
    std::stringstream layout;
    {
        Out out(layout);
        out(std::uint32_t(1), std::uint32_t(3), cereal::size_type(2));
        // The 1 is the version of the part record. It stands before the first part only, so the
        // second part on the next line starts directly with its contour. The area comes before the
        // identifier.
        out(std::uint32_t(1), full.parts[0].contour, 1100.0, std::int32_t(4), 2.5);
        out(full.parts[1].contour, 26.0, std::int32_t(9), 0.0);
        out(std::uint32_t(2), cereal::size_type(1), std::uint32_t(1), full.boundaries[0].polygon, 5000.0, 12.0);
        out(cereal::size_type(2));
        // The first two zeros are the nesting's version and its boundary index, the third is the
        // version of a placed part and the fourth its part index. The second nesting below writes
        // only its boundary index, as both versions are already in the stream.
        out(std::uint32_t(0), std::uint32_t(0), cereal::size_type(2), std::uint32_t(0), std::int32_t(0),
            full.nestings[0].nestedParts[0].placement);
        out(std::int32_t(1), full.nestings[0].nestedParts[1].placement, std::int32_t(3));
        out(std::uint32_t(0), cereal::size_type(1), std::int32_t(1), full.nestings[1].nestedParts[0].placement,
            std::int32_t(1));
    }
    EXPECT_EQ(bytesOf(full), layout.str());
    // The bytes put together by hand are read here, not those of the writer, so the reader is
    // checked against the layout on its own.
    expectSameResult(readResult(layout.str()), full);
}

// Older writers: the result's version 0 (layouts inside a record of their own), part lists
// of versions 0 to 2 and parts of version 0, boundary lists of versions 0 and 1.
struct OldLayout
{
    const char *name;
    std::uint32_t resultVersion;
    std::uint32_t partListVersion;
    std::uint32_t boundaryListVersion;
};

// Writes a result the way the given versions laid it out. The version numbers are written as plain
// values, because the archive would put the current ones for the real types. listLength sets the
// length of the list that runs parallel to the contours in part list versions 1 and 2; any value
// but the number of parts gives a broken stream.
std::string oldResult(const OldLayout &o, const NestingResult &r, std::size_t listLength)
{
    std::stringstream stream;
    Out out(stream);
    out(o.resultVersion, o.partListVersion);
    std::vector<InnerOuterPolygon> contours;
    for (const auto &p : r.parts) {
        contours.push_back(p.contour);
    }
    switch (o.partListVersion) {
    case 3:
        // Parts of version 0: no extra value.
        out(cereal::size_type(r.parts.size()), std::uint32_t(0));
        for (const auto &p : r.parts) {
            // The same order as the current record, contour, area and identifier, but ending
            // before the extra value.
            out(p.contour, p.area, p.partIndex);
        }
        break;
    case 1: {
        out(contours);
        std::vector<std::uint64_t> identifiers;
        for (const auto &p : r.parts) {
            // Version 1 stored the identifiers as unsigned 64-bit numbers and had no areas.
            // Version 2 below has 32-bit signed identifiers followed by the areas.
            identifiers.push_back(std::uint64_t(p.partIndex));
        }
        // Cuts the list or fills it with zeros. For the two parts of the sample a length of 1
        // drops the second identifier, and a length of 3 in the version 2 branch adds an area of
        // 0.
        identifiers.resize(listLength);
        out(identifiers);
        break;
    }
    case 2: {
        out(contours);
        std::vector<std::int32_t> identifiers;
        std::vector<double> areas;
        for (const auto &p : r.parts) {
            identifiers.push_back(p.partIndex);
            areas.push_back(p.area);
        }
        areas.resize(listLength);
        out(identifiers, areas);
        break;
    }
    default:
        out(contours);
    }
    out(o.boundaryListVersion);
    if (o.boundaryListVersion == 2) {
        out(cereal::size_type(r.boundaries.size()), std::uint32_t(0));
        for (const auto &b : r.boundaries) {
            // Boundary records of version 0 have no weight capacity, so a reader has to supply 0
            // for it.
            out(b.polygon, b.area);
        }
    } else {
        std::vector<vngeo::d2::Polygon> outlines;
        std::vector<double> areas;
        for (const auto &b : r.boundaries) {
            outlines.push_back(b.polygon);
            areas.push_back(b.area);
        }
        out(outlines);
        // Version 1 keeps the areas in a list beside the outlines. Version 0 ends after the
        // outlines, and the areas have to be computed.
        if (o.boundaryListVersion == 1) {
            out(areas);
        }
    }
    if (o.resultVersion == 0) {
        // The version of the record that enclosed the nestings in result version 0. The nestings
        // themselves are written the same way for both result versions.
        out(std::uint32_t(0));
    }
    out(r.nestings);
    return stream.str();
}

TEST(NestingResultStoredForm, OlderLayouts)
{
    const NestingResult written = sample();
    for (const OldLayout &o : {OldLayout{"result 0", 0, 3, 2}, OldLayout{"part list 0", 1, 0, 2},
                               OldLayout{"part list 1", 1, 1, 1}, OldLayout{"part list 2", 1, 2, 0}}) {
        SCOPED_TRACE(o.name);
        NestingResult expected = written;
        for (std::size_t i = 0; i < expected.parts.size(); ++i) {
            auto &part = expected.parts[i];
            // The extra value is in none of the older layouts, so the 2.5 of the first part must
            // come back as 0.
            part.extraValue = 0;
            if (o.partListVersion == 0) {
                // Numbered by position, with the net area of the contour.
                part.partIndex = std::int32_t(i);
                // For the second part this gives 25 in place of the stored 26, and its identifier
                // changes from 9 to 1. Version 1 keeps the 9 but recomputes the area as well.
                part.area = part.contour.area();
            } else if (o.partListVersion == 1) {
                part.area = part.contour.area();
            }
        }
        for (auto &boundary : expected.boundaries) {
            boundary.weightCapacity = 0;
            if (o.boundaryListVersion == 0) {
                // The absolute value makes the expected area independent of the direction in which
                // the outline runs.
                boundary.area = std::abs(boundary.polygon.area());
            }
        }
        expectSameResult(readResult(oldResult(o, written, written.parts.size())), expected);
    }
    // The first part's stored area equals its net area, so only the second part, with 26 against
    // 25, shows whether an area was read or recomputed.
    EXPECT_NEAR(written.parts[0].contour.area(), 1100, 1e-9);
}

TEST(NestingResultStoredForm, RefusedLayouts)
{
    const NestingResult written = sample();
    // Parallel lists of other lengths than the contours.
    EXPECT_THROW((void)readResult(oldResult({"short identifiers", 1, 1, 2}, written, 1)), VNCerealException);
    EXPECT_THROW((void)readResult(oldResult({"long areas", 1, 2, 2}, written, 3)), VNCerealException);
    // Versions newer than the reader knows.
    std::stringstream newer;
    {
        Out out(newer);
        // The part list claims version 4, one above the 3 that the current layout writes.
        out(std::uint32_t(1), std::uint32_t(4), cereal::size_type(0));
    }
    EXPECT_THROW((void)readResult(newer.str()), VNCerealException);
    // A layout on a boundary or with a part beyond the result's lists (the last of each
    // list is the last index allowed).
    for (const auto &[boundary, part, refused] :
         {std::tuple{0u, 1u, false}, std::tuple{1u, 0u, true}, std::tuple{0u, 2u, true}}) {
        NestingResult beyond = written;
        // The sample has one boundary and two parts, so the highest valid indices are 0 and 1. The
        // pair (0, 1) passes, (1, 0) fails by its boundary and (0, 2) by its part. The second
        // nesting is changed, so a check of the first one alone would not be enough.
        beyond.nestings[1].boundaryIndex = boundary;
        beyond.nestings[1].nestedParts[0].partIndex = part;
        if (refused) {
            EXPECT_THROW((void)readResult(bytesOf(beyond)), VNCerealException) << boundary << " " << part;
        } else {
            EXPECT_NO_THROW((void)readResult(bytesOf(beyond)));
        }
    }
}

} // namespace
