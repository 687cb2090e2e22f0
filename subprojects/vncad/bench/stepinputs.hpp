#pragma once

// What the sheet benchmarks share: a named STEP input made on first use (so that a
// filtered run builds only what it needs), reading a sample file, writing a solid as
// STEP, and the peer row of
// plain Open CASCADE reading and meshing the same text (5 % of the part's extent, 15
// degrees, as the B-rep mesh here).

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/step.hpp"
#include "testmodels.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace sheetbench {

struct Input
{
    std::string name;
    std::function<std::string()> make;
    mutable std::optional<std::string> made{};

    const std::string &text() const
    {
        if (!made) {
            made = make();
        }
        return *made;
    }
};

inline std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The STEP text of one part holding the solid.
inline std::string stepOfSolid(const std::string &name, std::shared_ptr<const vngeo::d3::Brep> brep)
{
    auto root = vngeo::d3::Assembly::create();
    auto node = vngeo::d3::Assembly::create(std::weak_ptr<vngeo::d3::Assembly>(root));
    node->setName(name);
    node->setBrep(std::move(brep));
    root->addSubAssembly(std::move(node));
    std::ostringstream messages;
    return vngeo::d3::writeStep({}, root, messages).value_or(std::string{});
}

inline long occtReadAndMeshText(const std::string &text)
{
    return brepkit::testmodels::occtReadAndMesh(text, 0.05, 15.0 * M_PI / 180.0, false);
}

// The peer row: counter "triangles".
inline void occtReadAndMesh(benchmark::State &state, const Input *input)
{
    const std::string &text = input->text();
    long triangles = 0;
    for (auto _ : state) {
        triangles = occtReadAndMeshText(text);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

} // namespace sheetbench
