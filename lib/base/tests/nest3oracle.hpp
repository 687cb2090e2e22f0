#pragma once

// Packings handed to the checker of their own (nest3check.py): a case (parts, bin) and its
// packages written as the checker reads them, the checker's run over a list of cases, and
// the parts of the OpenAMR cover assembly as a case.

#include "nest3fixtures.hpp"

#include "vngeo3d/d3/step.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nest3test {

struct Case
{
    std::string name;
    std::vector<zorv::cam::nest3::PackPart> parts;
    zorv::cam::nest3::InputBin bin;
    std::int32_t timeLimit = 0;
};

inline std::string numbers(const Box3 &b)
{
    std::ostringstream out;
    out.precision(17);
    out << '[' << b.lower.x() << ',' << b.lower.y() << ',' << b.lower.z() << ',' << b.upper.x() << ',' << b.upper.y()
        << ',' << b.upper.z() << ']';
    return out.str();
}

// The case and its packages as the checker reads them; bodies are named by their part.
inline std::string caseJson(const Case &c, const std::vector<zorv::cam::nest3::ResultBox> &packages)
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

// The distinct bodies of the cover assembly, each placed as one of its instances and
// packed as often as the assembly holds it; steel masses from the volumes.
inline Case coverParts()
{
    std::ifstream in(zorvtest::samplePath("step/openamr_MMP.01.00.00.000_Cover_assembly.STEP"), std::ios::binary);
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

// Runs the checker over the cases (a JSON list); it must pass each of the `count` cases.
inline void expectCheckerPasses(const std::string &cases, std::size_t count, const std::string &folder)
{
    const std::string file = zorvtest::makeTempDir(folder) + "/cases.json";
    std::ofstream(file) << cases;
    const zorvtest::CheckerRun check = zorvtest::runPythonChecker(NEST3_CHECK_SCRIPT, file);
    const std::string &lines = check.output;
    EXPECT_EQ(check.status, 0) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<long>(count)) << lines;
}

} // namespace nest3test
