// The differential check against GEOS on fixed seeds: for every family a few cases of
// small and middle sizes whose whole chain of operations (region making, booleans,
// uniteRegions, closed offsets and their offsets back, offsets of regions, the band
// between a region and its offset, the union of the pieces) agrees with GEOS within the
// check's tolerances, with valid results. `make fuzz` runs the same check on new seeds.

#include "differentialcheck.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using geomcheck::Family;

struct Row
{
    Family family;
    unsigned seed;
    int size;
};

std::string rowName(const testing::TestParamInfo<Row> &info)
{
    return std::string(geomcheck::nameOf(info.param.family)) + "_" + std::to_string(info.param.seed) + "_" +
           std::to_string(info.param.size);
}

class DifferentialCheck : public testing::TestWithParam<Row>
{
};

TEST_P(DifferentialCheck, agreesWithGeos)
{
    const Row &row = GetParam();
    const geomcheck::CaseResult result = geomcheck::runCase(row.family, row.seed, row.size);
    std::ostringstream notes;
    for (const std::string &note : result.notes) {
        notes << note << "\n";
        // The generators make operands that GEOS takes as valid.
        EXPECT_NE(note.rfind("input:", 0), 0u) << note;
    }
    // Every operation of the chain was compared: two unions or one, two region makings,
    // five booleans and their pieces' union, four ring offsets, two region offsets and
    // the band.
    EXPECT_GE(result.comparisons, 15) << notes.str();
    for (const geomcheck::Finding &f : result.findings) {
        ADD_FAILURE() << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, DifferentialCheck,
                         testing::Values(Row{Family::randomWalks, 1, 100}, Row{Family::randomWalks, 2, 400},
                                         Row{Family::fractalRings, 1, 100}, Row{Family::fractalRings, 2, 400},
                                         // Rings pinched narrower than twice the distance: their
                                         // offsets fall into pieces, and bays close into holes.
                                         Row{Family::fractalRings, 1, 200}, Row{Family::fractalRings, 4, 1000},
                                         Row{Family::blobsWithHoles, 2, 80}, Row{Family::blobsWithHoles, 3, 300},
                                         Row{Family::footprints, 1, 80}, Row{Family::footprints, 2, 300},
                                         Row{Family::glyphOutlines, 1, 300}, Row{Family::glyphOutlines, 3, 80},
                                         Row{Family::glyphOutlines, 2013, 63},
                                         Row{Family::needles, 3, 80}, Row{Family::needles, 5, 300},
                                         Row{Family::needles, 60015, 25},
                                         Row{Family::touchingHoles, 1, 80},
                                         Row{Family::touchingHoles, 2, 300},
                                         Row{Family::touchingHoles, 1712451413, 148},
                                         Row{Family::degenerateRings, 1, 80},
                                         Row{Family::degenerateRings, 2, 300},
                                         Row{Family::degenerateRings, 50047, 897},
                                         Row{Family::farParts, 3, 300}, Row{Family::farParts, 5, 80},
                                         Row{Family::farParts, 1871662044, 870},
                                         Row{Family::farParts, 1871662044, 1740},
                                         Row{Family::farParts, 1871662079, 1268},
                                         Row{Family::farParts, 50028, 849},
                                         Row{Family::arcParts, 1, 200}, Row{Family::arcParts, 6, 80},
                                         Row{Family::arcParts, 4, 80}),
                         rowName);

// Glyph outlines shrunk by about their strokes' half width: what stays of each stroke is a
// strip 2 |excess| wide, whose sides meet the round ends' offsets at radii below the
// snapping distance of the offsets' loops. The result must be valid for GEOS and lie
// within the offsets' tolerance of GEOS's buffer, the strips' area kept; past the half
// width nothing of the strokes stays, as in GEOS's.
struct StrokeRow
{
    unsigned seed;
    int size;
    // Excesses checked for this row beyond the common ones.
    std::vector<double> more = {};
};

class NarrowStrokes : public testing::TestWithParam<StrokeRow>
{
};

TEST_P(NarrowStrokes, shrunkToStripsAgreeWithGeos)
{
    static constexpr double excesses[] = {-2e-3, -6e-4, -5.2e-4, -4e-4, -2e-4, -1.1e-4, 1e-6, 1e-3};
    const StrokeRow &row = GetParam();
    std::vector<double> all(std::begin(excesses), std::end(excesses));
    all.insert(all.end(), row.more.begin(), row.more.end());
    for (const double excess : all) {
        const geomcheck::CaseResult result = geomcheck::narrowStrokesCase(row.seed, row.size, excess);
        EXPECT_EQ(result.comparisons, 1) << "excess " << excess;
        for (const geomcheck::Finding &f : result.findings) {
            ADD_FAILURE() << "excess " << excess << ": " << f;
        }
    }
}

// Seed 5 at 1000 has strokes of arcs (a 3 and an S) and of lines (a T); seed 12 a letter
// whose hole's grown offset runs within rounding of the shrunk outline. The rows after
// them shrink to strips narrower than the tolerance: in seeds 13, 20 and 23 a strip's
// side passes less than the snapping inside the circle of a junction's arc, which cuts
// it off there, and their loops crossed themselves; in seeds 26 and 29 the loops of
// every excess but the widest crossed themselves; in seed 30 a strip 9.3e-6 wide was a
// hole of three lines whose polygon kept two. In seeds 15 and 27 a hole of one line and
// one arc, which meet at both their ends, was taken for a loop that touches itself, and
// the union of the buffers that took the loops' place kept a hole that crosses itself.
// In seed 29 an outline kept a line of 1.1e-6 between two arcs, shorter than the builder
// takes: it refused the outline, and the union of its buffers kept such a hole.
INSTANTIATE_TEST_SUITE_P(Glyphs, NarrowStrokes,
                         testing::Values(StrokeRow{5, 1000}, StrokeRow{9, 300}, StrokeRow{12, 300},
                                         StrokeRow{13, 300, {-1e-5, -1.9307e-6}},
                                         StrokeRow{15, 300, {-1e-4}},
                                         StrokeRow{20, 300, {-1.7302e-5, -1e-6}},
                                         StrokeRow{23, 300, {-4.64159e-6}},
                                         StrokeRow{26, 300, {-2.15443e-5}},
                                         StrokeRow{27, 300, {-1e-4}},
                                         StrokeRow{29, 300,
                                                   {-4.15956e-5, -3.34048e-5, -2.6827e-5, -2.15443e-5, -1.7302e-5,
                                                    -1.3895e-5, -1.11588e-5, -8.96151e-6, -7.19686e-6}},
                                         StrokeRow{30, 300, {-4.64159e-6, -2.4041e-6}}),
                         [](const testing::TestParamInfo<StrokeRow> &info) {
                             return "seed" + std::to_string(info.param.seed) + "_" + std::to_string(info.param.size);
                         });

} // namespace
