#pragma once

// Meshes for the benchmarks: the sample STEP files of the repository with their meshes
// made, and meshes written as PLY for the command-line tools of draco.

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/polybrep.hpp"
#include "vngeo3d/d3/step.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace benchmeshes {

// The tree of a sample STEP file (tests/data/step) with its solids finished and their
// meshes made; null when the file is absent or does not read.
inline std::shared_ptr<const vngeo::d3::Assembly> sampleAssembly(const std::string &file)
{
    std::ifstream in(std::filesystem::path(VNGEO_SAMPLE_DATA_DIR) / "step" / file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto result = vngeo::d3::assemblyFromStep(text.str());
    if (!result.ok) {
        return nullptr;
    }
    result.assembly->removeEmptySubAssemblies(nullptr);
    for (const auto &brep : vngeo::d3::collectBreps(*result.assembly)) {
        (void)brep->polyBrep();
    }
    return result.assembly;
}

// Three vertices per triangle (position, normal, the colour of the triangle's face), so
// that the peer compresses the same triangles and attributes as the program.
inline void writePly(const vngeo::d3::PolyBrep &mesh, const vnstd::vector<vngeo::Vector<double, 3>> &faceColors,
                     const std::string &path)
{
    std::ofstream out(path, std::ios::binary);
    out << "ply\nformat binary_little_endian 1.0\nelement vertex " << 3 * mesh.polyTriangles.size()
        << "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\nproperty float ny\n"
           "property float nz\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nelement face "
        << mesh.polyTriangles.size() << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (std::size_t t = 0; t < mesh.polyTriangles.size(); ++t) {
        const vngeo::Vector<double, 3> &color = faceColors[mesh.polyTriangleDescriptorToFaceDescriptor[t].value()];
        for (int c = 0; c < 3; ++c) {
            const auto &p = mesh.polyVertices[mesh.polyTriangles[t].polyVertexDescriptorTriangle[c]].point;
            const auto &n = mesh.polyNormals[mesh.polyTriangles[t].polyNormalDescriptorTriangle[c]].normal;
            const float values[6] = {float(p[0]), float(p[1]), float(p[2]), float(n[0]), float(n[1]), float(n[2])};
            out.write(reinterpret_cast<const char *>(values), sizeof values);
            for (int k = 0; k < 3; ++k) {
                out.put(static_cast<char>(static_cast<unsigned char>(std::lround(255 * color[k]))));
            }
        }
    }
    for (std::size_t t = 0; t < mesh.polyTriangles.size(); ++t) {
        out.put(3);
        for (int c = 0; c < 3; ++c) {
            const auto index = static_cast<std::int32_t>(3 * t + c);
            out.write(reinterpret_cast<const char *>(&index), sizeof index);
        }
    }
}

} // namespace benchmeshes
