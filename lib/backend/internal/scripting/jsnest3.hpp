#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include "vngeo3d/d3/camera.hpp"
#include "vnqtbase/future.hpp"
#include "vnstd/vnstdvector.hpp"

#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vngeo::d2 {
class Polygon;
} // namespace vngeo::d2

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace zorv::cam::nest3 {
struct InputBin;
struct ResultBox;
} // namespace zorv::cam::nest3

namespace zorv::backend {

// A part to pack as a script gives it: its model, how many copies, the mass of one, and
// for a prism-shaped part the outline it casts along its camera (still being computed or
// done) with that camera.
struct Nest3Part
{
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    std::int32_t multiplicity = 0;
    double mass = 0;
    std::optional<std::shared_ptr<const vnqtbase::Future<vngeo::d2::Polygon>>> prismBodyShadow;
    std::optional<vngeo::d3::Camera3> prismBodyCamera;
};

using PackingOutcome = vnstd::vector<cam::nest3::ResultBox>;
using PackingFuture = std::shared_ptr<const vnqtbase::Future<PackingOutcome>>;

// The script object zorv.cam.nest3: the parts of an order packed into as few packages of
// one kind as possible, in the background.
class JsNest3 : public JsBase<JsNest3>
{
    W_OBJECT(JsNest3)

public:
    static constexpr std::string_view scriptName = "cam.nest3";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // (bin, parts, timeLimitInMilliseconds): the future of the packages; the time limit
    // bounds the nesting of the prism-shaped parts.
    QVariant asyncNest(QVariant bin, QVariant parts, QVariant timeLimitInMilliseconds);
    W_INVOKABLE(asyncNest)

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;
};

// The work of a packing task: nothing when one part alone is heavier than the bin may
// hold; else each part copied without its parent, with a copy of its finished shadow,
// and packed. Waits for the shadows.
[[nodiscard]] PackingOutcome packParts(const cam::nest3::InputBin &bin, const std::vector<Nest3Part> &parts,
                                       std::int32_t timeLimit);

// Starts the packing on the global thread pool, or packs at once without threads.
[[nodiscard]] PackingFuture startPacking(bool useThreads, const cam::nest3::InputBin &bin,
                                         std::vector<Nest3Part> parts, std::int32_t timeLimit);

} // namespace zorv::backend
