// Packings checked from outside: random boxes (turned, mixed with prism parts that go
// into layers) and the parts of the OpenAMR cover assembly are packed, and a checker of
// its own (nest3check.py) verifies from the packages' bodies that every copy is packed
// once, inside the bin, without overlapping boxes and within the bin's weight.

#include "zorvbase/cam/nest3.hpp"

#include "nest3oracle.hpp"

#include "vngeo3d/d3/d3tod2.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zorv::cam::nest3;
using namespace nest3test;

// A box turned about z by a random angle, then about x by a random quarter turn.
std::shared_ptr<vngeo::d3::Assembly> turnedBox(std::mt19937 &random, double dx, double dy, double dz,
                                               const std::string &name)
{
    const double angle = std::uniform_real_distribution<double>(0, 6.283185307179586)(random);
    const int quarter = std::uniform_int_distribution<int>(0, 3)(random);
    CS turn;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double cq = std::round(std::cos(quarter * 1.5707963267948966));
    const double sq = std::round(std::sin(quarter * 1.5707963267948966));
    // Rz(angle) * Rx(quarter)
    const double rx[3][3] = {{1, 0, 0}, {0, cq, -sq}, {0, sq, cq}};
    const double rz[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            double v = 0;
            for (int m = 0; m < 3; ++m) {
                v += rz[r][m] * rx[m][k];
            }
            turn.unitaryMatrix(static_cast<std::size_t>(r), static_cast<std::size_t>(k)) = v;
        }
    }
    turn.origin = vngeo::Vector<double, 3>(std::uniform_real_distribution<double>(-500, 500)(random), 3.0, -7.0);
    return boxPart(dx, dy, dz, turn, name);
}

Case randomBoxes(unsigned seed, int kinds, int maxCopies, bool withPrisms, const Box3 &binBox)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> size(4, 45);
    std::uniform_real_distribution<double> mass(0.1, 4);
    std::uniform_int_distribution<int> copies(1, maxCopies);
    Case c{"random " + std::to_string(seed), {}, {binBox, 25}, 200};
    for (int k = 0; k < kinds; ++k) {
        const std::string name = "p" + std::to_string(k);
        if (withPrisms && k % 2 == 0) {
            // Flat plates seen from above: they go into layers.
            auto plate = boxPart(size(random), size(random), std::uniform_real_distribution<double>(1, 6)(random),
                                 at(0, 0, 0), name);
            const vngeo::d3::Camera3 camera{{0.0, 0.0, 100.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
            PackPart part{plate, copies(random), mass(random)};
            part.camera = camera;
            part.shadow = vngeo::d3::shadow(plate, camera);
            c.parts.push_back(std::move(part));
        } else {
            c.parts.push_back({turnedBox(random, size(random), size(random), size(random), name), copies(random),
                               mass(random)});
        }
    }
    return c;
}

// Packs every case and hands the packages to the checker, which must pass each one.
// Where prism parts make layers, the layered packing is checked on its own as well,
// whichever packing the request returns.
void checkOutside(const std::vector<Case> &cases, const std::string &folder)
{
    std::string json = "[";
    std::size_t checked = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto packages = nest(c.parts, c.bin, c.timeLimit);
        EXPECT_FALSE(packages.empty());
        json += (checked++ ? "," : "") + caseJson(c, packages);
        const auto layers = buildLayers(c.parts, c.bin, c.timeLimit);
        if (!layers.empty()) {
            const auto layered = toResultBoxes(prepareParts(layeredParts(c.parts, layers), c.bin));
            EXPECT_FALSE(layered.empty());
            Case named = c;
            named.name += " layered";
            json += "," + caseJson(named, layered);
            ++checked;
        }
    }
    expectCheckerPasses(json + "]", checked, folder);
}

TEST(Nest3Oracle, RandomBoxesTurnedAndInLayers)
{
    // Bins turned and off the origin as well as the plain one.
    checkOutside({randomBoxes(1, 30, 4, false, box(0, 0, 0, 100, 80, 60)),
                  randomBoxes(2, 6, 60, false, box(-30, 200, 5, 30, 300, 85)),
                  randomBoxes(3, 10, 25, true, box(0, 0, 0, 100, 80, 60)),
                  randomBoxes(4, 4, 200, true, box(10, -40, -90, 90, 20, 10))},
                 "nest3random");
}

TEST(Nest3Oracle, CoverAssemblyParts)
{
    checkOutside({coverParts()}, "nest3cover");
}

} // namespace
