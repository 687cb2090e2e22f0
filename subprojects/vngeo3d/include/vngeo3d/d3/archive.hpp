#pragma once

// Stored forms of assemblies, B-rep handles, their shared data and meshes in the
// program's cereal archives. Handles are stored as cereal shared pointers, so an object
// held by several handles is written once and referred to afterwards.
//
// Counts read from an archive are checked against the bytes it still holds before
// anything is allocated for them, where the reader knows that number (see
// StoredBytesBound); elsewhere lists grow only as their elements arrive.

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/polybrep.hpp"
#include "vngeo3d/d3/solidsreadahead.hpp"
#include "vngeo3d/d3/textswrittenahead.hpp"

#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vnexception.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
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

namespace Internal {

// A list in cereal's sequence form (count, then the elements); on reading the count is
// checked against the bytes left before anything is allocated for it.
template <typename T>
struct StoredList
{
    vnstd::vector<T> &list;
    // The fewest bytes one element takes in a binary archive.
    std::uint64_t elementBytes;
};

// The numbers of one mesh element in the order its record writes them, for lists written
// in one piece: its scalar type, how many it has, and a function that copies them out.
template <typename T>
struct MeshElementNumbers;

// The class version of the triangle record that the archive on this thread read last: a
// list of triangles of version 0 (three numbers each) is read record by record.
inline thread_local std::uint32_t readTriangleVersion = 1;

// Each also makes an element of its numbers, and says whether the records of a list after
// its first one are the bare numbers (the records as this program writes them).
template <>
struct MeshElementNumbers<std::uint32_t>
{
    using Scalar = std::uint32_t;
    static constexpr std::size_t count = 1;
    static void copy(const std::uint32_t &v, Scalar *out) { *out = v; }
    static std::uint32_t make(const Scalar *in) { return *in; }
    static bool bareAfterFirst() { return true; }
};

template <>
struct MeshElementNumbers<PolyVertex>
{
    using Scalar = double;
    static constexpr std::size_t count = 3;
    static void copy(const PolyVertex &v, Scalar *out) { std::copy_n(v.point.entries.begin(), 3, out); }
    static PolyVertex make(const Scalar *in) { return PolyVertex{{in[0], in[1], in[2]}}; }
    static bool bareAfterFirst() { return true; }
};

template <>
struct MeshElementNumbers<PolyNormal>
{
    using Scalar = double;
    static constexpr std::size_t count = 3;
    static void copy(const PolyNormal &n, Scalar *out) { std::copy_n(n.normal.entries.begin(), 3, out); }
    static PolyNormal make(const Scalar *in) { return PolyNormal{{in[0], in[1], in[2]}}; }
    static bool bareAfterFirst() { return true; }
};

template <>
struct MeshElementNumbers<PolyTriangle>
{
    using Scalar = std::uint32_t;
    static constexpr std::size_t count = 6;
    static void copy(const PolyTriangle &t, Scalar *out)
    {
        std::copy_n(t.polyVertexDescriptorTriangle.begin(), 3, out);
        std::copy_n(t.polyNormalDescriptorTriangle.begin(), 3, out + 3);
    }
    static PolyTriangle make(const Scalar *in)
    {
        PolyTriangle t;
        std::copy_n(in, 3, t.polyVertexDescriptorTriangle.begin());
        std::copy_n(in + 3, 3, t.polyNormalDescriptorTriangle.begin());
        return t;
    }
    static bool bareAfterFirst() { return readTriangleVersion >= 1; }
};

template <typename T, typename = void>
constexpr bool hasMeshElementNumbers = false;
template <typename T>
constexpr bool hasMeshElementNumbers<T, std::void_t<decltype(MeshElementNumbers<T>::count)>> = true;

template <typename Archive, typename T>
void save(Archive &archive, const StoredList<T> &stored)
{
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(stored.list.size())));
    if constexpr (std::is_same_v<Archive, cereal::PortableBinaryOutputArchive> && hasMeshElementNumbers<T>) {
        // A mesh's lists hold up to millions of elements, and the archive pays a lookup of
        // the class version under a lock for every record: the first element is written as
        // a record (its class versions go out where the archive first meets them), the rest
        // as their bare numbers, the very bytes their records hold after the first.
        using Numbers = MeshElementNumbers<T>;
        using Scalar = typename Numbers::Scalar;
        std::size_t from = 0;
        if constexpr (!std::is_arithmetic_v<T>) {
            if (stored.list.empty()) {
                return;
            }
            archive(stored.list.front());
            from = 1;
        }
        constexpr std::size_t elementsAtOnce = 4096;
        std::vector<Scalar> numbers;
        numbers.reserve(std::min(stored.list.size() - from, elementsAtOnce) * Numbers::count);
        while (from < stored.list.size()) {
            const std::size_t to = std::min(stored.list.size(), from + elementsAtOnce);
            numbers.resize((to - from) * Numbers::count);
            for (std::size_t i = from; i < to; ++i) {
                Numbers::copy(stored.list[i], numbers.data() + (i - from) * Numbers::count);
            }
            archive.template saveBinary<sizeof(Scalar)>(numbers.data(),
                                                        static_cast<std::streamsize>(numbers.size() * sizeof(Scalar)));
            from = to;
        }
    } else {
        for (const T &element : stored.list) {
            archive(element);
        }
    }
}

template <typename Archive, typename T>
void load(Archive &archive, StoredList<T> &stored)
{
    if constexpr (std::is_same_v<Archive, cereal::PortableBinaryInputArchive> && hasMeshElementNumbers<T>) {
        // As written: the first element as a record (its class versions read where the
        // archive first meets them), the rest as their bare numbers, read many at a time.
        using Numbers = MeshElementNumbers<T>;
        using Scalar = typename Numbers::Scalar;
        auto &list = static_cast<std::vector<T> &>(stored.list);
        cereal::size_type count = 0;
        archive(cereal::make_size_tag(count));
        StoredBytesBound::check(count, stored.elementBytes);
        list.clear();
        if (StoredBytesBound::bytesLeft()) {
            list.reserve(static_cast<std::size_t>(count));
        }
        cereal::size_type from = 0;
        if constexpr (!std::is_arithmetic_v<T>) {
            if (count == 0) {
                return;
            }
            archive(list.emplace_back());
            from = 1;
            if (!Numbers::bareAfterFirst()) {
                for (; from < count; ++from) {
                    archive(list.emplace_back());
                }
                return;
            }
        }
        constexpr cereal::size_type elementsAtOnce = 4096;
        std::vector<Scalar> numbers;
        while (from < count) {
            const auto n = static_cast<std::size_t>(std::min(count - from, elementsAtOnce));
            numbers.resize(n * Numbers::count);
            archive.template loadBinary<sizeof(Scalar)>(numbers.data(),
                                                       static_cast<std::streamsize>(numbers.size() * sizeof(Scalar)));
            for (std::size_t i = 0; i < n; ++i) {
                list.push_back(Numbers::make(numbers.data() + i * Numbers::count));
            }
            from += n;
        }
    } else {
        loadCheckedVector(archive, static_cast<std::vector<T> &>(stored.list), stored.elementBytes);
    }
}

// A list of lists of descriptors: one stored list per entry.
struct StoredLists
{
    vnstd::vector<vnstd::vector<std::uint32_t>> &lists;
};

template <typename Archive>
void save(Archive &archive, const StoredLists &stored)
{
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(stored.lists.size())));
    for (auto &list : stored.lists) {
        archive(StoredList<std::uint32_t>{list, 4});
    }
}

template <typename Archive>
void load(Archive &archive, StoredLists &stored)
{
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    // Every list holds at least its own count.
    StoredBytesBound::check(count, 8);
    stored.lists.clear();
    for (cereal::size_type i = 0; i < count; ++i) {
        stored.lists.emplace_back();
        archive(StoredList<std::uint32_t>{stored.lists.back(), 4});
    }
}

} // namespace Internal

template <typename Archive>
void serialize(Archive &archive, PolyVertex &v, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("point", v.point));
}

template <typename Archive>
void serialize(Archive &archive, PolyNormal &n, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("normal", n.normal));
}

// Class version 0 stored the corners' vertices only; their normals read as 0.
template <typename Archive>
void serialize(Archive &archive, PolyTriangle &t, std::uint32_t version)
{
    archive(cereal::make_nvp("polyVertexDescriptorTriangle", t.polyVertexDescriptorTriangle));
    if constexpr (Archive::is_loading::value) {
        Internal::readTriangleVersion = version;
    }
    if (version >= 1) {
        archive(cereal::make_nvp("polyNormalDescriptorTriangle", t.polyNormalDescriptorTriangle));
    } else {
        t.polyNormalDescriptorTriangle = {};
    }
}

template <typename Archive>
void serialize(Archive &archive, PolyEdge &e, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("polyVertexDescriptors", Internal::StoredList<PolyVertexDescriptor>{e.polyVertexDescriptors, 4}));
}

// Written as class version 3. Versions 0 to 2 began with the solid the mesh belonged to,
// which is read (with the whole solid, when the archive meets it first) and dropped;
// version 0 had no normals (the one normal (1, 0, 0) stands in for them), versions 0 and
// 1 no face lists (rebuilt from the triangle-to-face table). Later versions read as 3.
// A record whose descriptors leave their vectors is refused: readers index by them.
template <typename Archive>
void PolyBrep::serialize(Archive &archive, std::uint32_t version)
{
    using Internal::StoredList;
    if constexpr (Archive::is_saving::value) {
        vnstd::vector<std::uint32_t> faces;
        faces.reserve(polyTriangleDescriptorToFaceDescriptor.size());
        for (const FaceDescriptor f : polyTriangleDescriptorToFaceDescriptor) {
            faces.push_back(f.value());
        }
        archive(cereal::make_nvp("polyVertices", StoredList<PolyVertex>{polyVertices, 24}),
                cereal::make_nvp("polyTriangles", StoredList<PolyTriangle>{polyTriangles, 12}),
                cereal::make_nvp("polyEdges", StoredList<PolyEdge>{polyEdges, 8}),
                cereal::make_nvp("polyTriangleDescriptorToFaceDescriptor", StoredList<std::uint32_t>{faces, 4}),
                cereal::make_nvp("boundingBox", boundingBox),
                cereal::make_nvp("polyNormals", StoredList<PolyNormal>{polyNormals, 24}),
                cereal::make_nvp("faceDescriptorToPolyTriangleDescriptors",
                                 Internal::StoredLists{faceDescriptorToPolyTriangleDescriptors}));
    } else {
        *this = PolyBrep{};
        if (version <= 2) {
            // A solid's record holds the kit's text as raw bytes, which only the binary
            // archives carry.
            if constexpr (cereal::traits::is_input_serializable<cereal::BinaryData<char *>, Archive>::value) {
                std::shared_ptr<const Brep> parentBrep;
                archive(cereal::make_nvp("parentBrep", parentBrep));
            } else {
                throw VNCerealException("PolyBrep: a record before version 3 holds a solid, which this archive cannot read");
            }
        }
        vnstd::vector<std::uint32_t> faces;
        archive(cereal::make_nvp("polyVertices", StoredList<PolyVertex>{polyVertices, 24}),
                cereal::make_nvp("polyTriangles", StoredList<PolyTriangle>{polyTriangles, 12}),
                cereal::make_nvp("polyEdges", StoredList<PolyEdge>{polyEdges, 8}),
                cereal::make_nvp("polyTriangleDescriptorToFaceDescriptor", StoredList<std::uint32_t>{faces, 4}),
                cereal::make_nvp("boundingBox", boundingBox));
        polyTriangleDescriptorToFaceDescriptor.reserve(faces.size());
        for (const std::uint32_t f : faces) {
            polyTriangleDescriptorToFaceDescriptor.emplace_back(f);
        }
        if (version == 0) {
            polyNormals = {PolyNormal{{1.0, 0.0, 0.0}}};
        } else {
            archive(cereal::make_nvp("polyNormals", StoredList<PolyNormal>{polyNormals, 24}));
        }
        if (version >= 2) {
            archive(cereal::make_nvp("faceDescriptorToPolyTriangleDescriptors",
                                     Internal::StoredLists{faceDescriptorToPolyTriangleDescriptors}));
        } else {
            std::uint64_t faceCount = 0;
            for (const std::uint32_t f : faces) {
                faceCount = std::max<std::uint64_t>(faceCount, std::uint64_t{f} + 1);
            }
            // An empty list per face up to the largest one named: bounded like a stored count.
            StoredBytesBound::check(faceCount / 8, 1);
            if (faceCount > 0xFFFFFFFFu) {
                throw VNCerealException("PolyBrep invalid");
            }
            buildFaceTriangleLists(static_cast<std::uint32_t>(faceCount));
        }
        if (!isConsistent()) {
            throw VNCerealException("PolyBrep invalid");
        }
    }
}

// ---- shared data

// Area, volume and centroid are stored unnamed, in that order.
template <typename Archive>
void serialize(Archive &archive, BrepSharedData::AreaVolumeCentroid &v, std::uint32_t /*version*/)
{
    archive(v.area, v.volume, v.centroid);
}

namespace Internal {
// The value of a computation, written as an optional value is (a flag that it is absent,
// then the value) but without a copy of it (a solid's mesh is much of a document): the
// value when the computation has finished (a stored failure is raised), else none. The
// writer never starts a computation and never waits for one.
template <typename T>
struct ComputedValueRecord
{
    const T *value = nullptr;
};

template <typename T>
ComputedValueRecord<T> computedRecord(const std::shared_future<T> &future)
{
    return {isComputed(future) ? &future.get() : nullptr};
}

template <typename Archive, typename T>
void save(Archive &archive, const ComputedValueRecord<T> &record)
{
    if (record.value == nullptr) {
        archive(cereal::make_nvp("nullopt", true));
    } else {
        archive(cereal::make_nvp("nullopt", false), cereal::make_nvp("data", *record.value));
    }
}

// New shared data built from one solid's kit text; anything else is refused.
std::shared_ptr<BrepSharedData> sharedDataFromText(const std::string &text);
} // namespace Internal

// The solid is stored as the kit's packed form in the binary archives (version 1; version 0
// held the text form, which the text archives still hold, the packed bytes being no text).
template <typename Archive>
void save(Archive &archive, const BrepSharedData &data, std::uint32_t /*version*/)
{
    if constexpr (cereal::traits::is_output_serializable<cereal::BinaryData<char *>, Archive>::value) {
        // A pass that gathers the texts still to write records the solid and writes none,
        // nor the mesh and measures, which hold no text (its bytes are dropped).
        if (TextsWrittenAhead *ahead = TextsWrittenAhead::current()) {
            ahead->add(data);
            return;
        }
        archive(cereal::make_nvp("str", *data.kitBrepText()));
    } else {
        std::ostringstream text;
        data.writeKitBrep(text);
        if (!text) {
            throw VNCerealException("BrepSharedData: the kit B-rep could not be written");
        }
        archive(cereal::make_nvp("str", std::move(text).str()));
    }
    archive(cereal::make_nvp("polyBrep", Internal::computedRecord(data.polyBrep)));
    archive(cereal::make_nvp("areaVolumeCentroid", Internal::computedRecord(data.areaVolumeCentroid)));
    archive(cereal::make_nvp("boundingBox", Internal::computedRecord(data.boundingBox)));
    archive(cereal::make_nvp("tightBoundingBox", Internal::computedRecord(data.tightBoundingBox)));
}

// Stored values come back as values already computed, so that a document saved again
// without a change holds them again (the same bytes); absent ones are computed from the
// solid on first request.
template <typename Archive>
void load(Archive &archive, BrepSharedData &data, std::uint32_t /*version*/)
{
    std::string text;
    vngeo::Internal::storedText(archive, "str", text);
    // The solid of a text read ahead from the archive's bytes, else read here.
    std::optional<brepkit::Result<brepkit::Solid>> ahead;
    if (SolidsReadAhead *reader = SolidsReadAhead::current()) {
        const auto after = StoredBytesBound::position();
        if (after && *after >= text.size()) {
            ahead = reader->take(*after - text.size(), text);
        }
    }
    std::istringstream in(ahead ? std::string() : text);
    if (!(ahead ? data.adoptAdmittedKitSolid(std::move(*ahead)) : data.readKitBrep(in))) {
        throw VNCerealException("BrepSharedData: the kit B-rep could not be read");
    }
    // A packed form is what a save writes again; a text form is written anew as packed.
    if (std::string_view(text).starts_with(brepkit::packedSolidHeader)) {
        data.setKitBrepText(std::move(text));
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
        data.polyBrep = readyFuture(std::move(*mesh));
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

// ---- records of older files, read only

namespace detail {

// Area, volume and centroid as B-reps of versions 1 to 3 kept them.
struct LegacyAvc
{
    double area = 0;
    double volume = 0;
    Point<double, 3> centroid;
};

template <typename Archive>
void serialize(Archive &archive, LegacyAvc &v, std::uint32_t /*version*/)
{
    archive(v.area, v.volume, v.centroid);
}

// The shared data of B-reps of version 3: the kit text, a mesh and the measures; only the
// text is used.
struct LegacyBsd
{
    std::string text;
    PolyBrep mesh;
    LegacyAvc measures;
};

template <typename Archive>
void load(Archive &archive, LegacyBsd &legacy)
{
    vngeo::Internal::storedText(archive, "str", legacy.text);
    archive(cereal::make_nvp("polyBrep", legacy.mesh), cereal::make_nvp("areaVolumeCentroid", legacy.measures));
}

} // namespace detail

// ---- B-rep handles

// Written as version 4: the shared data, then the face colours.
template <typename Archive>
void Brep::save(Archive &archive, std::uint32_t /*version*/) const
{
    archive(cereal::make_nvp("BrepSharedData", data));
    archive(cereal::make_nvp("colors", static_cast<const std::vector<Vector<double, 3>> &>(colors)));
}

// Versions 0 to 2 held the kit text and a mesh (dropped), 1 and 2 also the measures
// (dropped); their colours come from the kit's faces. Version 3 held legacy shared data, of
// which the text alone is used (every handle gets shared data of its own). Later versions
// read as 4. Colours other than one per face are refused: readers index them by face.
template <typename Archive>
void Brep::load(Archive &archive, std::uint32_t version)
{
    std::shared_ptr<const BrepSharedData> shared;
    if (version <= 2) {
        std::string text;
        vngeo::Internal::storedText(archive, "str", text);
        shared = Internal::sharedDataFromText(text);
        std::unique_ptr<PolyBrep> mesh;
        archive(cereal::make_nvp("polyBrep", mesh));
        if (version >= 1) {
            detail::LegacyAvc dropped;
            archive(dropped);
        }
        data = std::move(shared);
        colors = attributeFaceColors();
        return;
    }
    if (version == 3) {
        std::shared_ptr<const detail::LegacyBsd> legacy;
        archive(cereal::make_nvp("BrepSharedData", legacy));
        if (!legacy) {
            throw VNCerealException("Brep without geometry");
        }
        shared = Internal::sharedDataFromText(legacy->text);
    } else {
        archive(cereal::make_nvp("BrepSharedData", shared));
        if (!shared || !shared->topology) {
            throw VNCerealException("Brep without geometry");
        }
    }
    vngeo::Internal::loadList(archive, "colors", static_cast<std::vector<Vector<double, 3>> &>(colors), 24);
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
CEREAL_CLASS_VERSION(vngeo::d3::BrepSharedData, 1);
CEREAL_CLASS_VERSION(vngeo::d3::BrepSharedData::AreaVolumeCentroid, 0);
CEREAL_CLASS_VERSION(vngeo::d3::detail::LegacyAvc, 0);
CEREAL_CLASS_VERSION(vngeo::d3::PolyBrep, 3);
CEREAL_CLASS_VERSION(vngeo::d3::PolyTriangle, 1);

// Document files hold these through shared pointers.
VNGEO_TRACKED_POINTEE(vngeo::d3::Assembly);
VNGEO_TRACKED_POINTEE(vngeo::d3::Brep);
VNGEO_TRACKED_POINTEE(vngeo::d3::BrepSharedData);
VNGEO_TRACKED_POINTEE(vngeo::d3::detail::LegacyBsd);
