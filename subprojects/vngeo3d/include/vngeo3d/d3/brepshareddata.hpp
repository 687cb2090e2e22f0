#pragma once

// What all copies of one solid share: the topology index with the kit solid, and four
// values derived from it, each computed on first request by whichever thread asks
// first, once, while later askers wait (a failure is stored and raised to every asker).

#include "vngeo3d/d3/breptopology.hpp"
#include "vngeo3d/d3/polybrep.hpp"

#include "vngeo/vngeotypes.hpp"

#include "brepkit/kitparallel.hpp"

#include <cstdint>
#include <future>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

namespace vngeo::d3 {

namespace detail {
class KeptText;
}

class BrepSharedData
{
public:
    struct AreaVolumeCentroid
    {
        double area = 0;
        double volume = 0;
        Point<double, 3> centroid;
    };

    // No topology; the derived values are set up but must not be asked for.
    BrepSharedData();
    explicit BrepSharedData(std::unique_ptr<detail::BrepTopology> topology);
    ~BrepSharedData();
    // The deferred values refer to this object: it never moves.
    BrepSharedData(const BrepSharedData &) = delete;
    BrepSharedData &operator=(const BrepSharedData &) = delete;

    // Replaces the mesh by one made already (only while the object is not shared).
    void setPolyBrep(PolyBrep mesh);
    // Has the mesh made on its first request with `parallel`'s threads (only while the
    // object is not shared): the same mesh as the one made in order, so a caller may have
    // it made ahead, beside other work on the solid, and readers wait for it where it is
    // not made yet.
    void meshOnRequest(brepkit::ParallelFor parallel);

    // The solid in the kit's lossless text form.
    void writeKitBrep(std::ostream &stream) const;
    // Reads that text and replaces the topology; false (topology kept) on any failure.
    bool readKitBrep(std::istream &stream);
    // Takes a solid read from such a text (its reading's result), as readKitBrep does.
    bool adoptKitSolid(brepkit::Result<brepkit::Solid> solid);
    // The solid read from a kit text as shared data may hold it, else a failure: the test
    // that adoptKitSolid makes, for readers that make it where they read the text (it
    // walks every face's edges) and hand the result to adoptAdmittedKitSolid.
    [[nodiscard]] static brepkit::Result<brepkit::Solid> admitted(brepkit::Result<brepkit::Solid> solid);
    // Takes what admitted() gave; false on its failure.
    bool adoptAdmittedKitSolid(brepkit::Result<brepkit::Solid> solid);

    // The kit's packed form of the solid, which binary archives hold: written once, on the
    // first request, and kept, since the solid never changes once it is shared; a solid
    // read from a packed form keeps it (setKitBrepText). A file saved again therefore holds the very bytes it was read
    // with, where writing the solid anew could differ in the kit's own bookkeeping flags.
    // Throws VNCerealException when the kit cannot write the solid.
    [[nodiscard]] std::shared_ptr<const std::string> kitBrepText() const;
    // Keeps the packed form from which the topology was just read (only while not shared).
    void setKitBrepText(std::string text);
    // Whether the packed form is kept ready to copy (one held deflated is inflated first).
    [[nodiscard]] bool keepsKitBrepText() const;
    // Writes the packed form where it is not kept yet and keeps it deflated, for a solid
    // that waits for its saves (read back from the deflated form at each). Throws as
    // kitBrepText does.
    void keepKitBrepTextDeflated() const;

    std::unique_ptr<detail::BrepTopology> topology;
    std::shared_future<PolyBrep> polyBrep;
    std::shared_future<AreaVolumeCentroid> areaVolumeCentroid;
    std::shared_future<Box<double, 3>> boundingBox;
    std::shared_future<Box<double, 3>> tightBoundingBox;

private:
    mutable std::mutex kitTextMutex;
    mutable std::shared_ptr<const detail::KeptText> kitText;
};

// A shared future that holds the value already.
template <typename T>
std::shared_future<T> readyFuture(T value)
{
    std::promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future().share();
}

// How many meshes the program has computed from solids so far (in all threads).
[[nodiscard]] std::uint64_t meshComputations();

// Whether the lazily computed value has been computed (or has failed), without waiting.
template <typename T>
bool isComputed(const std::shared_future<T> &future)
{
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace vngeo::d3
