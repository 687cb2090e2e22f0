#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include <QVariant>

#include <cstdint>

namespace zorv::backend {

// How far from one bend line the lower die acts on the sheet, on each side of the line.
struct BendDieAffectDistanceEntry
{
    std::int32_t bendDescriptor = 0;
    double affectDistance = 0;
};

// The script object zorv.cam.bend: the die choice of a bend, and the zones around the bends
// of a flat part where the dies act on the sheet.
class JsBend : public JsBase<JsBend>
{
    W_OBJECT(JsBend)

public:
    static constexpr std::string_view scriptName = "cam.bend";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // The script functions, in their meta-object order (append, never insert).
    QVariant selectDieGroups(QVariant options, QVariant upperDieGroups, QVariant lowerDieGroups,
                             QVariant dieGroupPriorities, QVariant query, QVariant innerRadius);
    W_INVOKABLE(selectDieGroups)
    QVariant extractBendZones(QVariant twoDimRep);
    W_INVOKABLE(extractBendZones)
    QVariant computeLowerDieAffectZones(QVariant twoDimRep, QVariant bendDieAffectDistances);
    W_INVOKABLE(computeLowerDieAffectZones)
    QVariant affectedSegments(QVariant twoDimRep, QVariant bendDieAffectDistances);
    W_INVOKABLE(affectedSegments)
};

} // namespace zorv::backend
