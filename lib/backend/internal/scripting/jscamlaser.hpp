#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include <QVariant>

namespace zorv::backend {

// The script object zorv.cam.laser: how long the laser head takes between pierce points,
// along loose segments and around a closed contour, under a speed and an acceleration
// limit (mm, mm/s, mm/s²; results in seconds).
class JsCamLaser : public JsBase<JsCamLaser>
{
    W_OBJECT(JsCamLaser)

public:
    static constexpr std::string_view scriptName = "cam.laser";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // The script functions, in their meta-object order (append, never insert).
    QVariant computeContourTime(QVariant polygon, QVariant vMax, QVariant aMax);
    W_INVOKABLE(computeContourTime)
    QVariant computeSegmentsTime(QVariant segments, QVariant vMax, QVariant aMax);
    W_INVOKABLE(computeSegmentsTime)
    QVariant computePointsTime(QVariant points, QVariant vMax, QVariant aMax);
    W_INVOKABLE(computePointsTime)
};

} // namespace zorv::backend
