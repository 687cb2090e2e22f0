#pragma once

// Stored forms of assemblies, B-rep handles, their shared data and meshes in the
// program's cereal archives. Handles are stored as cereal shared pointers, so an object
// held by several handles is written once and referred to afterwards.
//
// Counts read from an archive are checked against the bytes it still holds before
// anything is allocated for them, where the reader knows that number (see
// StoredBytesBound); elsewhere lists grow only as their elements arrive.

#include "d3/assembly.hpp"
#include "d3/brep.hpp"
#include "d3/polybrep.hpp"

#include <vngeoarchive.hpp>
#include <vnexception.hpp>

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vngeo::d3 {

// The bound on stored counts lives with the value types' stored forms; the 3-D records
// name it here as well.
using vngeo::StoredBytesBound;

// Writes one tree as a portable binary archive; false when anything failed (the stream
// then holds a partial archive).
[[nodiscard]] bool saveAssembly(const std::shared_ptr<const Assembly> &root, std::ostream &stream);
// Reads one tree; null on any failure and when the tree is not valid.
[[nodiscard]] std::shared_ptr<Assembly> loadAssembly(std::istream &stream);

namespace Internal {
using vngeo::Internal::loadCheckedString;
using vngeo::Internal::loadCheckedVector;
} // namespace Internal

// ---- paths (no class version)

template <typename Archive>
void serialize(Archive &archive, AssemblyPath &path)
{
    archive(cereal::make_nvp("indices", path.indices));
}

// ---- meshes

template <typename Archive>
void serialize(Archive &archive, PolyTriangle &t)
{
    archive(cereal::make_nvp("vertices", t.vertices), cereal::make_nvp("normals", t.normals));
}

template <typename Archive>
void save(Archive &archive, const PolyBrep &mesh, std::uint32_t /*version*/)
{
    std::vector<unsigned> faces;
    faces.reserve(mesh.triangleFaces.size());
    for (const auto f : mesh.triangleFaces) {
        faces.push_back(f.value());
    }
    archive(cereal::make_nvp("vertices", static_cast<const std::vector<PolyVertex> &>(mesh.vertices)),
            cereal::make_nvp("normals", static_cast<const std::vector<PolyNormal> &>(mesh.normals)));
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(mesh.edges.size())));
    for (const auto &e : mesh.edges) {
        archive(static_cast<const std::vector<PolyVertexDescriptor> &>(e));
    }
    archive(cereal::make_nvp("triangles", static_cast<const std::vector<PolyTriangle> &>(mesh.triangles)),
            cereal::make_nvp("triangleFaces", faces),
            cereal::make_nvp("faceCount", static_cast<std::uint64_t>(mesh.faceTriangles.size())),
            cereal::make_nvp("box", mesh.box));
}

template <typename Archive>
void load(Archive &archive, PolyBrep &mesh, std::uint32_t /*version*/)
{
    Internal::loadCheckedVector(archive, static_cast<std::vector<PolyVertex> &>(mesh.vertices), 24);
    Internal::loadCheckedVector(archive, static_cast<std::vector<PolyNormal> &>(mesh.normals), 24);
    cereal::size_type edgeCount = 0;
    archive(cereal::make_size_tag(edgeCount));
    StoredBytesBound::check(edgeCount, 8);
    mesh.edges.clear();
    for (cereal::size_type e = 0; e < edgeCount; ++e) {
        mesh.edges.emplace_back();
        Internal::loadCheckedVector(archive, static_cast<std::vector<PolyVertexDescriptor> &>(mesh.edges.back()), 4);
    }
    Internal::loadCheckedVector(archive, static_cast<std::vector<PolyTriangle> &>(mesh.triangles), 24);
    std::vector<unsigned> faces;
    Internal::loadCheckedVector(archive, faces, 4);
    std::uint64_t faceCount = 0;
    archive(cereal::make_nvp("faceCount", faceCount), cereal::make_nvp("box", mesh.box));
    StoredBytesBound::check(faceCount / 8, 1);
    const auto bad = [&](std::uint32_t v, std::size_t n) { return v >= n; };
    if (faces.size() != mesh.triangles.size()) {
        throw VNCerealException("PolyBrep invalid");
    }
    for (const auto &t : mesh.triangles) {
        for (int i = 0; i < 3; ++i) {
            if (bad(t.vertices[i], mesh.vertices.size()) || bad(t.normals[i], mesh.normals.size())) {
                throw VNCerealException("PolyBrep invalid");
            }
        }
    }
    for (const auto &e : mesh.edges) {
        for (const auto v : e) {
            if (bad(v, mesh.vertices.size())) {
                throw VNCerealException("PolyBrep invalid");
            }
        }
    }
    mesh.triangleFaces.clear();
    for (const auto f : faces) {
        if (f >= faceCount) {
            throw VNCerealException("PolyBrep invalid");
        }
        mesh.triangleFaces.push_back(FaceDescriptor(f));
    }
    mesh.buildFaceTriangleLists(static_cast<unsigned>(faceCount));
}

// ---- shared data

template <typename Archive>
void serialize(Archive &archive, BrepSharedData::AreaVolumeCentroid &v, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("area", v.area), cereal::make_nvp("volume", v.volume),
            cereal::make_nvp("centroid", v.centroid));
}

namespace Internal {
// The value when its computation has finished (a stored failure is raised), else none.
template <typename T>
std::optional<T> computedValue(const std::shared_future<T> &future)
{
    if (!isComputed(future)) {
        return std::nullopt;
    }
    return future.get();
}
} // namespace Internal

template <typename Archive>
void save(Archive &archive, const BrepSharedData &data, std::uint32_t /*version*/)
{
    std::ostringstream text;
    text.precision(19);
    data.writeKitBrep(text);
    if (!text) {
        throw VNCerealException("BrepSharedData: the kit B-rep could not be written");
    }
    archive(cereal::make_nvp("str", text.str()));
    archive(cereal::make_nvp("polyBrep", Internal::computedValue(data.polyBrep)));
    archive(cereal::make_nvp("areaVolumeCentroid", Internal::computedValue(data.areaVolumeCentroid)));
    archive(cereal::make_nvp("boundingBox", Internal::computedValue(data.boundingBox)));
    archive(cereal::make_nvp("tightBoundingBox", Internal::computedValue(data.tightBoundingBox)));
}

template <typename Archive>
void load(Archive &archive, BrepSharedData &data, std::uint32_t /*version*/)
{
    std::string text;
    Internal::loadCheckedString(archive, text);
    std::istringstream in(text);
    if (!data.readKitBrep(in)) {
        throw VNCerealException("BrepSharedData: the kit B-rep could not be read");
    }
    std::optional<PolyBrep> mesh;
    std::optional<BrepSharedData::AreaVolumeCentroid> avc;
    std::optional<Box<double, 3>> box;
    std::optional<Box<double, 3>> tightBox;
    vngeo::Internal::loadOptional(archive, "polyBrep", mesh);
    vngeo::Internal::loadOptional(archive, "areaVolumeCentroid", avc);
    vngeo::Internal::loadOptional(archive, "boundingBox", box);
    vngeo::Internal::loadOptional(archive, "tightBoundingBox", tightBox);
    if (mesh) {
        data.setPolyBrep(std::move(*mesh));
    }
    if (avc) {
        data.areaVolumeCentroid = readyFuture(*avc);
    }
    if (box) {
        data.boundingBox = readyFuture(*box);
    }
    if (tightBox) {
        data.tightBoundingBox = readyFuture(*tightBox);
    }
}

// ---- B-rep handles

template <typename Archive>
void Brep::save(Archive &archive, std::uint32_t /*version*/) const
{
    archive(cereal::make_nvp("data", data));
    archive(cereal::make_nvp("faceColors", static_cast<const std::vector<Vector<double, 3>> &>(colors)));
}

template <typename Archive>
void Brep::load(Archive &archive, std::uint32_t /*version*/)
{
    std::shared_ptr<const BrepSharedData> shared;
    archive(cereal::make_nvp("data", shared));
    if (!shared || !shared->topology) {
        throw VNCerealException("Brep without geometry");
    }
    Internal::loadCheckedVector(archive, static_cast<std::vector<Vector<double, 3>> &>(colors), 24);
    if (colors.size() != shared->topology->faceCount) {
        throw VNCerealException("Brep face colours do not match its faces");
    }
    data = std::move(shared);
}

// ---- assemblies

template <typename Archive>
void Assembly::save(Archive &archive, std::uint32_t /*version*/) const
{
    // A PreBrep is not stored, so a node holding only one would read back empty.
    if (pending && !solid) {
        throw VNCerealException("Assembly holds unfinished geometry");
    }
    archive(cereal::make_nvp("subAssemblies", children));
    archive(cereal::make_nvp("brep", solid));
    archive(cereal::make_nvp("coordinateSystem", placement));
    archive(cereal::make_nvp("parent", parentLink));
    archive(cereal::make_nvp("name", nodeName));
    if (!isValid()) {
        throw VNCerealException("Assembly invalid");
    }
}

template <typename Archive>
void Assembly::load(Archive &archive, std::uint32_t version)
{
    // Every child record starts with a four-byte id.
    Internal::loadCheckedVector(archive, children, 4);
    if (version == 0) {
        std::vector<std::shared_ptr<const Brep>> list;
        Internal::loadCheckedVector(archive, list, 4);
        solid = list.empty() ? nullptr : list.front();
    } else {
        archive(cereal::make_nvp("brep", solid));
    }
    archive(cereal::make_nvp("coordinateSystem", placement));
    archive(cereal::make_nvp("parent", parentLink));
    Internal::loadCheckedString(archive, nodeName);
    if (!isValid()) {
        throw VNCerealException("Assembly invalid");
    }
}

} // namespace vngeo::d3

CEREAL_CLASS_VERSION(vngeo::d3::Assembly, 1);
CEREAL_CLASS_VERSION(vngeo::d3::Brep, 4);
CEREAL_CLASS_VERSION(vngeo::d3::BrepSharedData, 0);
CEREAL_CLASS_VERSION(vngeo::d3::BrepSharedData::AreaVolumeCentroid, 0);
CEREAL_CLASS_VERSION(vngeo::d3::PolyBrep, 3);

// Document files hold these through shared pointers.
VNGEO_TRACKED_POINTEE(vngeo::d3::Assembly);
VNGEO_TRACKED_POINTEE(vngeo::d3::Brep);
VNGEO_TRACKED_POINTEE(vngeo::d3::BrepSharedData);
