/*
 * Answers script queries about a solid: its polygon JSON, its widest gap, its total area and the
 * area of one face. Each method runs its body inside scriptCall, which times the call and turns
 * exceptions into script errors. Arguments are converted inside that body, so a bad one is
 * reported the same way. The solid is held through a shared pointer to const, so it stays alive
 * during the query and is not modified through it.
 */
#include "scripting/jsbrep.hpp"

#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vngeomesh/export/polyjson.hpp"

#include <wobjectimpl.h>

#include <cstdint>

W_OBJECT_IMPL(zorv::backend::JsBrep)

namespace zorv::backend {

using BrepPtr = std::shared_ptr<const vngeo::d3::Brep>;

namespace {

// Type name reported when fd does not convert. The value is read as a plain std::uint32_t, whose
// own name would tell the script nothing about descriptors.
constexpr const char *faceDescriptorText = "N6detail23VNStrongTypeBaseMinimalIjN5vngeo2d317FaceDescriptorTagEEE";

} // namespace

QVariant JsBrep::toPolyJson(QVariant brep)
{
    return scriptCall(*this, "toPolyJson", [&] {
        return QVariant(QString::fromStdString(vngeo::d3::toPolyJson(*fromQVariant<BrepPtr>(**activeReferencer, brep))));
    });
}

QVariant JsBrep::widestGap(QVariant brep)
{
    return scriptCall(*this, "widestGap",
                      [&] { return QVariant(fromQVariant<BrepPtr>(**activeReferencer, brep)->widestGap()); });
}

QVariant JsBrep::area(QVariant brep)
{
    return scriptCall(*this, "area",
                      [&] { return QVariant(fromQVariant<BrepPtr>(**activeReferencer, brep)->area()); });
}

QVariant JsBrep::faceArea(QVariant brep, QVariant fd)
{
    return scriptCall(*this, "faceArea", [&]() -> QVariant {
        std::uint32_t index = 0;
        try {
            // Read before the solid, so if both arguments are bad the script hears about fd.
            index = fromQVariant<std::uint32_t>(**activeReferencer, fd);
        } catch (const detail::ConversionException &) {
            throw detail::ConversionException(faceDescriptorText);
        }
        const BrepPtr solid = fromQVariant<BrepPtr>(**activeReferencer, brep);
        const vngeo::d3::FaceDescriptor face(index);
        // The index must be checked against this particular solid before faceArea uses it. An
        // invalid one raises the error and returns 0.0, whereas a failed conversion returns
        // undefined.
        if (!solid->isValid(face)) {
            raiseScriptError(QStringLiteral("FaceDescriptor invalid"));
            return QVariant(0.0);
        }
        return QVariant(solid->faceArea(face));
    });
}

} // namespace zorv::backend
