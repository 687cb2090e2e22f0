// The no-fit and inner-fit polygons of real parts checked by shapely: translations inside
// the exact no-fit polygon overlap, outside do not, on it only touch, and the coarsened
// polygon covers the exact one; a part placed in an inner-fit region lies in the region.

#include "dxfpartfixture.hpp"
#include "prestepstestsupport.hpp"
#include "stripinstance.hpp"

#include "intpolygon/intconversion.hpp"
#include "intpolygon/minkowski.hpp"
#include "presteps/coarsening.hpp"
#include "presteps/innerfit.hpp"
#include "presteps/polygoninformation.hpp"

#include "testsupport.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace vngeo::d2;
using namespace vnnest;
using inttest::polygonText;
using inttest::ringText;

// Runs the oracle; the number of failures by request id, with the failure texts.
std::map<std::string, std::string> askOracle(const std::vector<std::string> &requests)
{
    // The answer comes as text lines of two kinds. A line with an id and a count starts a new
    // entry, and the indented lines after it are that entry's failure texts. The line order
    // therefore matters, as an indented line carries no id of its own.
    const zorvtest::ReferenceRun run = zorvtest::runPythonReference(NOFIT_ORACLE_SCRIPT, "nofitoracle", requests);
    EXPECT_EQ(run.status, 0) << run.command;
    std::map<std::string, std::string> answers;
    std::string current;
    for (const std::string &line : run.answers) {
        if (line.rfind("  ", 0) == 0) {
            answers[current] += line + "\n";
            continue;
        }
        std::istringstream fields(line);
        int failures = 0;
        fields >> current >> failures;
        // No failures is stored as an empty string, which is what the tests compare against. An
        // answer "bracket:0:1 2" gives "2 failures" under the id "bracket:0:1", and the indented
        // lines that follow are appended to it.
        answers[current] = failures == 0 ? "" : std::to_string(failures) + " failures\n";
    }
    return answers;
}

// Every rotation pair of the parts: the exact sum by the probes, the coarsened one covering
// it with at most 16 vertices.
void checkNoFitPolygons(const std::string &name, const std::vector<api::PreprocessedIop> &parts,
                        const api::GlobalSettings &settings)
{
    const PreparedNesting prepared = prepareNesting(parts, settings, {65.0, 17.0, 1.0, 15.0});
    const auto &info = prepared.information.general;
    // A failed assertion returns from this function only, so no pair is built from parts that
    // cannot be placed.
    ASSERT_TRUE(info.unplaceableInputs.empty());

    std::vector<std::string> requests;
    std::vector<std::pair<std::size_t, std::size_t>> flat; // (part, variant) by flat number
    for (std::size_t p = 0; p < info.variants.size(); ++p) {
        for (std::size_t v = 0; v < info.variants[p].size(); ++v) {
            // Flat numbers run through the variants part by part. With two variants of part 0 and
            // three of part 1, flat number 3 is variant 1 of part 1. The number is also the key
            // into the table of no-fit polygons below, so this order has to agree with the one the
            // table was filled in.
            flat.emplace_back(p, v);
        }
    }
    for (std::size_t j = 0; j < flat.size(); ++j) {
        // Each unordered pair comes up once, with i not above j, and a shape is also paired with
        // itself.
        for (std::size_t i = 0; i <= j; ++i) {
            const IntegerPolygon &a = info.variants[flat[i].first][flat[i].second].shape;
            const IntegerPolygon &b = info.variants[flat[j].first][flat[j].second].shape;
            // The reflection is made on a copy, because the request below still needs a as it was.
            IntegerPolygon reflected = a;
            scalePolygon(reflected, -1.0);
            // The sum of b and the reflected a holds the differences of a point of b and a point
            // of a. These are the translations that bring a into contact or overlap with a resting
            // b, so a is the moving part and b the fixed one.
            const IntegerPolygon exact = simplifyPolygonWithHoles(minkowskiSum(b, reflected));
            const IntegerPolygon &coarse = info.noFitPolygons.data[OffsetTable<IntegerPolygon>::pairIndex(i, j)];
            EXPECT_LE(coarse.outer.size(), coarseningMaxVertices) << name << " " << i << " " << j;
            requests.push_back("pair " + name + ":" + std::to_string(i) + ":" + std::to_string(j) + " " +
                               polygonText(a) + " ;" + polygonText(b) + " ;" + polygonText(exact) + " ;" +
                               polygonText(coarse));
        }
    }
    for (const auto &[id, failures] : askOracle(requests)) {
        EXPECT_EQ(failures, "") << id;
    }
    // For n flat numbers there are n(n + 1)/2 pairs, so four variants give ten requests.
    EXPECT_EQ(requests.size(), flat.size() * (flat.size() + 1) / 2);
}

// The limit counts parts before their rotations are spread out, so the number of pairs also
// depends on how many variants each part has. Taking the minimum keeps resize from adding empty
// parts when the instance has fewer than the limit.
void checkStripInstance(const std::string &name, std::size_t itemLimit)
{
    const striptest::StripInstance instance = striptest::readStripInstance(zorvtest::sampleDataDir(), name);
    const api::GlobalSettings settings = striptest::stripSettings(instance, {AngleConcept::general});
    std::vector<api::PreprocessedIop> parts = striptest::stripParts(instance, settings);
    parts.resize(std::min(parts.size(), itemLimit));
    checkNoFitPolygons(name, parts, settings);
}

TEST(NoFitExactness, Shapes0EveryPair)
{
    ZORV_REQUIRE_PYTHON("shapely");
    checkStripInstance("shapes0", 4);
}

TEST(NoFitExactness, Jakobs1EveryRotationPairOfTheFirstItems)
{
    ZORV_REQUIRE_PYTHON("shapely");
    checkStripInstance("jakobs1", 6);
}

// Runs in two stages on the same two parts: first every pair of variants through the no-fit check,
// then the square inside each hole of the bracket.
TEST(NoFitExactness, DxfPartWithHolesAndASmallPart)
{
    ZORV_REQUIRE_PYTHON("shapely", "ezdxf");
    const InnerOuterPolygon bracket = dxftest::motorBracket();
    ASSERT_EQ(bracket.innerPolygons.size(), 7u);
    InnerOuterPolygon square;
    square.outerPolygon = oriented(createRectangle(0, 0, 2, 2), 1);
    const api::GlobalSettings settings({AngleConcept::general}, oriented(createRectangle(0, 0, 500, 300), 1), 0.0, 1.0);
    // The bracket gets several rotations while the square is given the angle 0 alone, so the first
    // variant of the square, used further down, is its unrotated shape.
    const std::vector<double> rightAngles = api::defaultRotations(bracket);
    const std::vector<api::PreprocessedIop> parts{
        api::preprocessIop(bracket, rightAngles, settings, {bracket, {}}, 1, 0.0, 1, 0),
        api::preprocessIop(square, {0.0}, settings, {square, {}}, 1, 0.0, 1, 1)};
    checkNoFitPolygons("bracket", parts, settings);

    // The small part placed in the inner-fit regions of the bracket's holes.
    const double s = integerScaleFactor(settings);
    const IntegerPolygon &small = parts[1].preprocessed.variants.front()->polygon;
    std::vector<std::string> requests;
    for (const IntegerRing &hole : parts[0].preprocessed.variants.front()->polygon.holes) {
        // A hole runs the opposite way round to an outer ring. Read backwards it becomes the
        // outline of the free region, the form in which the other test passes its regions too.
        const IntegerRing region(hole.rbegin(), hole.rend());
        const std::vector<IntegerRing> rings = innerFitRings(region, small);
        // One ring per hole is expected, and the lines below rely on it by taking the front ring
        // alone.
        ASSERT_EQ(rings.size(), 1u);
        for (const IntegerPolygon &coarse : presteps::safeInnerFitRegions(rings.front(), s)) {
            // The count of requests so far numbers the ids, which run from hole0 to hole6.
            requests.push_back("fit hole" + std::to_string(requests.size()) + " " + ringText(region) + " ;" +
                               polygonText(small) + " ;" + ringText(rings.front()) + " ;" + polygonText(coarse));
        }
    }
    // Seven holes with one ring and one coarsened region each make seven requests; a region that
    // vanished or split would change the count.
    EXPECT_EQ(requests.size(), 7u);
    for (const auto &[id, failures] : askOracle(requests)) {
        EXPECT_EQ(failures, "") << id;
    }
}

TEST(InnerFitExactness, PartsInHoleShapedRegions)
{
    ZORV_REQUIRE_PYTHON("shapely");
    // The larger shapes0 parts, grown threefold, are the regions (holes of a sheet); the
    // jakobs1 parts at their rotations are placed in them.
    const striptest::StripInstance shapes = striptest::readStripInstance(zorvtest::sampleDataDir(), "shapes0");
    const striptest::StripInstance jakobs = striptest::readStripInstance(zorvtest::sampleDataDir(), "jakobs1");
    const api::GlobalSettings settings = striptest::stripSettings(shapes, {AngleConcept::general});
    const double s = integerScaleFactor(settings);
    std::vector<std::string> requests;
    for (std::size_t r = 0; r < shapes.parts.size(); ++r) {
        IntegerPolygon region =
            integerPartPolygon(shapes.parts[r], rotationPlacement(0), settings);
        // The region is converted at its normal size and then tripled, so its corners are integer
        // multiples of three.
        scalePolygon(region, 3.0);
        for (std::size_t k = 0; k < 6; ++k) {
            const api::PreprocessedIop part = api::preprocessIop(jakobs.parts[k], jakobs.rotations[k], settings,
                                                                 {jakobs.parts[k], {}}, 1, 0.0, 1, 0);
            for (const auto &variant : part.preprocessed.variants) {
                const std::vector<IntegerRing> rings = innerFitRings(region.outer, variant->polygon);
                for (std::size_t f = 0; f < rings.size(); ++f) {
                    // A ring of one or two points encloses no area, so there is no region to
                    // coarsen. The index f still counts it, and the id keeps pointing at the
                    // ring's place in the result.
                    if (rings[f].size() < 3) {
                        continue;
                    }
                    for (const IntegerPolygon &coarse : presteps::safeInnerFitRegions(rings[f], s)) {
                        requests.push_back("fit " + std::to_string(r) + ":" + std::to_string(k) + ":" +
                                           std::to_string(variant->angle) + ":" + std::to_string(f) + " " +
                                           ringText(region.outer) + " ;" + polygonText(variant->polygon) + " ;" +
                                           ringText(rings[f]) + " ;" + polygonText(coarse));
                    }
                }
            }
        }
    }
    // Without requests the loop below would check nothing and the test would pass empty-handed.
    EXPECT_GT(requests.size(), 10u);
    for (const auto &[id, failures] : askOracle(requests)) {
        EXPECT_EQ(failures, "") << id;
    }
}

} // namespace
