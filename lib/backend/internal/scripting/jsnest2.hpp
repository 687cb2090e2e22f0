#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include "vnqtbase/future.hpp"

#include <QVariant>

#include <memory>
#include <optional>

namespace zorv::cam {
struct NestorConfig;
struct NestorInput;
struct TwoDimRepresentation;
} // namespace zorv::cam

namespace zorv::backend {

// The value of a nesting started by a script: the new nesting representation, or nothing
// when the run found no nesting.
using NestingOutcome = std::optional<std::shared_ptr<const cam::TwoDimRepresentation>>;
using NestingFuture = std::shared_ptr<const vnqtbase::Future<NestingOutcome>>;

// The script object zorv.cam.nest2: two-dimensional nestings of parts on sheets started
// in the background, and the readers of nesting representations (their layouts, placed
// parts, sheet counts, sheet outlines, boxes, net areas and drawings). Descriptors are
// indices into a representation's layouts or nested parts; a negative one is out of
// bounds.
class JsNest2 : public JsBase<JsNest2>
{
    W_OBJECT(JsNest2)

public:
    static constexpr std::string_view scriptName = "cam.nest2";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // The script functions, in their meta-object order: append, never insert.
    // (nestorInput, nestorConfig): the future of the nesting representation.
    QVariant asyncNest(QVariant nestorInput, QVariant nestorConfig);
    W_INVOKABLE(asyncNest)
    QVariant nestingDescriptors(QVariant twoDimRep);
    W_INVOKABLE(nestingDescriptors)
    QVariant partDescriptors(QVariant twoDimRep);
    W_INVOKABLE(partDescriptors)
    // The smallest descriptor of a nested part whose contour is exactly the given one.
    QVariant partDescriptorFromIop(QVariant twoDimRep, QVariant iop);
    W_INVOKABLE(partDescriptorFromIop)
    QVariant partDescriptorFromTwoDimRep(QVariant nestingTwoDimRep, QVariant partTwoDimRep);
    W_INVOKABLE(partDescriptorFromTwoDimRep)
    // The part's contour in its own coordinates.
    QVariant partIop(QVariant twoDimRep, QVariant partDescriptor);
    W_INVOKABLE(partIop)
    // The placed parts of a layout: {descriptor, transformation}.
    QVariant nesting(QVariant twoDimRep, QVariant nestingDescriptor);
    W_INVOKABLE(nesting)
    QVariant nestingBoundingBox(QVariant twoDimRep, QVariant nestingDescriptor);
    W_INVOKABLE(nestingBoundingBox)
    QVariant nestingTargetBoundary(QVariant twoDimRep, QVariant nestingDescriptor);
    W_INVOKABLE(nestingTargetBoundary)
    QVariant nestingMultiplicity(QVariant twoDimRep, QVariant nestingDescriptor);
    W_INVOKABLE(nestingMultiplicity)
    // A copy of the scene with the layout's placed contours added.
    QVariant addNestingToScene(QVariant scene, QVariant twoDimRep, QVariant nestingDescriptor, QVariant partStyle);
    W_INVOKABLE(addNestingToScene)
    // The placed parts' area on one sheet; holes below the threshold count as material.
    QVariant netVolumeNestedParts(QVariant twoDimRep, QVariant nestingDescriptor, QVariant innerContourAreaThreshold);
    W_INVOKABLE(netVolumeNestedParts)

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;
};

// The work of a nesting task: the nesting run, its representation moved into a shared
// value; nothing when the run found no nesting.
[[nodiscard]] NestingOutcome asyncNestTask(const cam::NestorInput &input, const cam::NestorConfig &config);

// Starts the nesting on the global thread pool, or computes it at once without threads.
[[nodiscard]] NestingFuture startNesting(bool useThreads, cam::NestorInput input, const cam::NestorConfig &config);

} // namespace zorv::backend
