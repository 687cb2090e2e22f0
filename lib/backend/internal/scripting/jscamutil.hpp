/*
 * Gives scripts a set of functions on flat parts, each taking and returning QVariant, so the
 * signatures do not show which argument types a call expects. The class adds no state of its own
 * to what JsBase holds.
 */
#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include <QVariant>

namespace zorv::backend {

// The script object zorv.cam.util: measures, contours, engravings and nestings of
// two-dimensional representations, their drawing into scenes, and representations made
// from layered drawings.
class JsCamUtil : public JsBase<JsCamUtil>
{
    W_OBJECT(JsCamUtil)

public:
    // JsBase reads this name: during contourAreas, calledFunction() gives
    // "zorv.cam.util.contourAreas", while CallTimer books the time under "cam.util.contourAreas".
    static constexpr std::string_view scriptName = "cam.util";

    using JsBase::JsBase;

    // Must stay public, because raiseScriptError() in JsBase emits it from outside this class,
    // through a cast to the derived type.
    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // The script functions, in their meta-object order: append, never insert.
    QVariant extractInnerOuterPolygons(QVariant twoDimRep);
    // Has to follow the declaration it registers; an overloaded name would also need its parameter
    // types here.
    W_INVOKABLE(extractInnerOuterPolygons)
    QVariant extractOverlappingAreas(QVariant twoDimRep);
    W_INVOKABLE(extractOverlappingAreas)
    QVariant extractNesting(QVariant twoDimRep);
    W_INVOKABLE(extractNesting)
    QVariant extractNestingParts(QVariant twoDimRep);
    W_INVOKABLE(extractNestingParts)
    QVariant extractEngravings(QVariant twoDimRep);
    W_INVOKABLE(extractEngravings)
    QVariant computeNestingBoundingBoxes(QVariant twoDimRep);
    W_INVOKABLE(computeNestingBoundingBoxes)
    QVariant addNestingToScene(QVariant scene, QVariant twoDimRep, QVariant style);
    W_INVOKABLE(addNestingToScene)
    QVariant twoDimRepFromLayered(QVariant layered, QVariant cuttingLayers, QVariant engravingLayers,
                                  QVariant tolerance);
    W_INVOKABLE(twoDimRepFromLayered)
    QVariant twoDimRepVolume(QVariant twoDimRep);
    W_INVOKABLE(twoDimRepVolume)
    QVariant boundingBox2(QVariant twoDimRep);
    W_INVOKABLE(boundingBox2)
    QVariant createLst(QVariant twoDimRep, QVariant parameters);
    W_INVOKABLE(createLst)
    QVariant createLstJob(QVariant twoDimRep, QVariant parameters);
    W_INVOKABLE(createLstJob)
    QVariant contourAreas(QVariant twoDimRep);
    // Method indexes follow the order of these macros, so a function registered below this one
    // leaves the earlier indexes unchanged.
    W_INVOKABLE(contourAreas)
};

} // namespace zorv::backend
