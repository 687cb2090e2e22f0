// Packings checked from outside: random boxes (turned, mixed with prism parts that go
// into layers) and the parts of the OpenAMR cover assembly are packed, and a checker of
// its own (nest3check.py) verifies from the packages' bodies that every copy is packed
// once, inside the bin, without overlapping boxes and within the bin's weight.

#include "cam/nest3.hpp"

#include "nest3fixtures.hpp"

#include <d3/d3tod2.hpp>
#include <d3/step.hpp>

#include <testsupport.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zorv::cam::nest3;
using namespace nest3test;

struct Case
{
    std::string name;
    std::vector<PackPart> parts;
    InputBin bin;
    std::int32_t timeLimit = 0;
};

std::string numbers(const Box3 &b)
{
    std::ostringstream out;
    out.precision(17);
    out << '[' << b.lower.x() << ',' << b.lower.y() << ',' << b.lower.z() << ',' << b.upper.x() << ',' << b.upper.y()
        << ',' << b.upper.z() << ']';
    return out.str();
}

// The case and its packages as the checker reads them; bodies are named by their part.
std::string caseJson(const Case &c, const std::vector<ResultBox> &packages)
{
    std::ostringstream out;
    out.precision(17);
    out << "{\"name\":\"" << c.name << "\",\"bin\":" << numbers(c.bin.box) << ",\"maxWeight\":" << c.bin.maxWeight
        << ",\"parts\":{";
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        out << (i ? "," : "") << '"' << c.parts[i].assembly->name() << "\":{\"mass\":" << c.parts[i].mass
            << ",\"count\":" << c.parts[i].multiplicity << '}';
    }
    out << "},\"packages\":[";
    for (std::size_t p = 0; p < packages.size(); ++p) {
        out << (p ? "," : "") << "{\"weight\":" << packages[p].weight << ",\"bodies\":[";
        const auto bodies = packages[p].assembly->subAssemblies();
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            out << (b ? "," : "") << "{\"part\":\"" << bodies[b]->name()
                << "\",\"box\":" << numbers(vngeo::d3::worldMeshBoundingBox(*bodies[b])) << '}';
        }
        out << "]}";
    }
    out << "]}";
    return out.str();
}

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

// The distinct bodies of the cover assembly, each placed as one of its instances and
// packed as often as the assembly holds it; steel masses from the volumes.
Case coverParts()
{
    const auto dir = std::filesystem::path(zorvtest::sharedDataDir()) / "step";
    std::ifstream in(dir / "openamr_MMP.01.00.00.000_Cover_assembly.STEP", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto imported = vngeo::d3::assemblyFromStep(text.str());
    EXPECT_TRUE(imported.ok);
    Case c{"cover assembly", {}, {}, 0};
    if (!imported.ok) {
        return c;
    }
    imported.assembly->removeEmptySubAssemblies(nullptr);
    std::map<const vngeo::d3::Brep *, std::size_t> index;
    Box3 largest;
    double heaviest = 0;
    const std::shared_ptr<const vngeo::d3::Assembly> root = imported.assembly;
    for (const auto &node : vngeo::d3::recursiveSubAssemblies(root)) {
        if (!node->brep()) {
            continue;
        }
        const auto [it, fresh] = index.emplace(node->brep().get(), c.parts.size());
        if (!fresh) {
            ++c.parts[it->second].multiplicity;
            continue;
        }
        auto part = vngeo::d3::Assembly::create();
        part->setBrep(node->brep());
        part->setCoordinateSystem(node->worldCoordinateSystem());
        part->setName("cover" + std::to_string(c.parts.size()));
        const double mass = node->brep()->volume() * 7.85e-6;
        heaviest = std::max(heaviest, mass);
        c.parts.push_back({part, 1, mass});
    }
    // A bin that holds the largest part with room to spare, and three of the heaviest.
    std::vector<double> extents;
    for (const auto &part : c.parts) {
        const Box3 b = vngeo::d3::worldMeshBoundingBox(*part.assembly);
        const auto size = b.upper - b.lower;
        std::vector<double> sorted{size.x(), size.y(), size.z()};
        std::sort(sorted.rbegin(), sorted.rend());
        extents.resize(3, 0);
        for (std::size_t a = 0; a < 3; ++a) {
            extents[a] = std::max(extents[a], sorted[a]);
        }
    }
    c.bin = {box(0, 0, 0, std::ceil(extents[0]) + 20, std::ceil(std::max(extents[1], 0.7 * extents[0])) + 20,
                 std::ceil(std::max(extents[2], 0.5 * extents[0])) + 20),
             3 * heaviest};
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
    json += "]";
    const std::string file = zorvtest::makeTempDir(folder) + "/cases.json";
    std::ofstream(file) << json;
    const zorvtest::CheckerRun check = zorvtest::runPythonChecker(NEST3_CHECK_SCRIPT, file);
    const std::string &lines = check.output;
    EXPECT_EQ(check.status, 0) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<long>(checked)) << lines;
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
    ZORV_REQUIRE_SHARED_DATA("step");
    checkOutside({coverParts()}, "nest3cover");
}

} // namespace
