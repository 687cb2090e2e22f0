#include "vngeo3d/d3/brepshareddata.hpp"

#include "vngeo3d/d3/prepolybrep.hpp"

#include "d3/kepttext.hpp"

#include "vnstd/vnexception.hpp"

#include <atomic>
#include <istream>
#include <ostream>
#include <sstream>

namespace vngeo::d3 {

namespace {

std::atomic<std::uint64_t> computedMeshes{0};

Box<double, 3> toBox(const brepkit::Box3 &b)
{
    Box<double, 3> box;
    if (!b.isEmpty()) {
        box.lower = {b.lower.x, b.lower.y, b.lower.z};
        box.upper = {b.upper.x, b.upper.y, b.upper.z};
    }
    return box;
}

const detail::BrepTopology &need(const BrepSharedData &d)
{
    if (!d.topology) {
        throw VNexception("B-rep without topology");
    }
    return *d.topology;
}

// The mesh of the solid, its faces on `parallel`'s threads (in order without them), made
// when first asked for.
std::shared_future<PolyBrep> meshOnFirstRequest(const BrepSharedData &data, brepkit::ParallelFor parallel)
{
    return std::async(std::launch::deferred, [&data, parallel = std::move(parallel)] {
               computedMeshes.fetch_add(1, std::memory_order_relaxed);
               PrePolyBrep job(data, parallel);
               brepkit::forEachIndex(parallel, job.faceCount(),
                                     [&job](std::size_t face) { job.tessellateFace(static_cast<unsigned>(face)); });
               return job.polyBrep(parallel);
           })
        .share();
}

} // namespace

BrepSharedData::BrepSharedData()
{
    polyBrep = meshOnFirstRequest(*this, {});
    areaVolumeCentroid = std::async(std::launch::deferred, [this] {
        auto m = need(*this).kitBrep().massProperties();
        if (!m) {
            throw VNexception("Mass properties failed: " + m.error().message);
        }
        return AreaVolumeCentroid{m->area, m->volume, Point<double, 3>(m->centroid.x, m->centroid.y, m->centroid.z)};
    }).share();
    boundingBox = std::async(std::launch::deferred, [this] {
        auto b = need(*this).kitBrep().boundingBox();
        if (!b) {
            throw VNexception("Bounding box failed: " + b.error().message);
        }
        return toBox(b.value());
    }).share();
    tightBoundingBox = std::async(std::launch::deferred, [this] {
        auto b = need(*this).kitBrep().tightBoundingBox();
        if (!b) {
            throw VNexception("Bounding box failed: " + b.error().message);
        }
        return toBox(b.value());
    }).share();
}

BrepSharedData::BrepSharedData(std::unique_ptr<detail::BrepTopology> t)
    : BrepSharedData()
{
    topology = std::move(t);
}

BrepSharedData::~BrepSharedData()
{
    tightBoundingBox = {};
    boundingBox = {};
    areaVolumeCentroid = {};
    polyBrep = {};
}

void BrepSharedData::setPolyBrep(PolyBrep mesh)
{
    polyBrep = readyFuture(std::move(mesh));
}

void BrepSharedData::meshOnRequest(brepkit::ParallelFor parallel)
{
    polyBrep = meshOnFirstRequest(*this, std::move(parallel));
}

void BrepSharedData::writeKitBrep(std::ostream &stream) const
{
    const brepkit::Solid empty;
    const auto status = (topology ? topology->kitBrep() : empty).write(stream);
    if (!status) {
        stream.setstate(std::ios::failbit);
    }
}

namespace {

std::string packedKitText(const BrepSharedData &data)
{
    std::ostringstream text;
    const brepkit::Solid empty;
    if (!(data.topology ? data.topology->kitBrep() : empty).writePacked(text)) {
        text.setstate(std::ios::failbit);
    }
    if (!text) {
        throw VNCerealException("BrepSharedData: the kit B-rep could not be written");
    }
    return std::move(text).str();
}

} // namespace

std::shared_ptr<const std::string> BrepSharedData::kitBrepText() const
{
    std::shared_ptr<const detail::KeptText> kept;
    {
        const std::lock_guard lock(kitTextMutex);
        if (!kitText) {
            kitText = detail::KeptText::raw(packedKitText(*this));
        }
        kept = kitText;
    }
    // A deflated text is inflated outside the lock: saves on several threads read it at once.
    return kept->shared();
}

void BrepSharedData::keepKitBrepTextDeflated() const
{
    std::shared_ptr<const detail::KeptText> kept;
    {
        const std::lock_guard lock(kitTextMutex);
        if (!kitText) {
            kitText = detail::KeptText::raw(packedKitText(*this));
        }
        if (kitText->isDeflated()) {
            return;
        }
        kept = kitText;
    }
    // Deflated outside the lock, and held in place of the text it was made from unless
    // that was replaced meanwhile.
    auto packed = detail::KeptText::deflated(*kept->shared());
    const std::lock_guard lock(kitTextMutex);
    if (kitText == kept) {
        kitText = std::move(packed);
    }
}

bool BrepSharedData::keepsKitBrepText() const
{
    const std::lock_guard lock(kitTextMutex);
    return kitText != nullptr && !kitText->isDeflated();
}

void BrepSharedData::setKitBrepText(std::string text)
{
    const std::lock_guard lock(kitTextMutex);
    kitText = detail::KeptText::raw(std::move(text));
}

std::uint64_t meshComputations()
{
    return computedMeshes.load(std::memory_order_relaxed);
}

bool BrepSharedData::readKitBrep(std::istream &stream)
{
    auto solid = brepkit::Solid::read(stream);
    if (!solid) {
        return false;
    }
    // One solid's text and nothing after it.
    stream >> std::ws;
    if (stream.peek() != std::char_traits<char>::eof()) {
        return false;
    }
    stream.clear();
    return adoptKitSolid(std::move(solid));
}

bool BrepSharedData::adoptKitSolid(brepkit::Result<brepkit::Solid> solid)
{
    return adoptAdmittedKitSolid(admitted(std::move(solid)));
}

brepkit::Result<brepkit::Solid> BrepSharedData::admitted(brepkit::Result<brepkit::Solid> solid)
{
    // Nor curves beside its faces: that is a solid and a wire in one shape, which no
    // import makes (it keeps wire bodies apart) and the program never writes. A shape of
    // curves alone (such a wire body) and the empty shape that solids without geometry
    // are written as stay readable.
    if (solid && solid->faceCount() > 0 && solid->looseEdgeCount() > 0) {
        return brepkit::Error{"a solid with curves beside its faces"};
    }
    return solid;
}

bool BrepSharedData::adoptAdmittedKitSolid(brepkit::Result<brepkit::Solid> solid)
{
    if (!solid) {
        return false;
    }
    topology = std::make_unique<detail::BrepTopology>(std::move(solid).value());
    const std::lock_guard lock(kitTextMutex);
    kitText.reset();
    return true;
}

} // namespace vngeo::d3
