#pragma once

// GEO drawings in the 2-D geometry: the handle through which GEO models are passed, their
// text, the import of GEO bytes as a layered drawing with the header's sheet data, and
// the comparison of two models.

#include "vngeo/d2/layered.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace TnGeo {
class TiGeoFile;
} // namespace TnGeo

namespace vngeo::d2 {

// The holder of one shared GEO model; every holder of the handle shares the one model.
struct GeoLocal
{
    explicit GeoLocal(std::shared_ptr<const TnGeo::TiGeoFile> model)
        : model(std::move(model))
    {
    }

    std::shared_ptr<const TnGeo::TiGeoFile> model;
};

// A new handle; the pointer passed in is empty afterwards.
[[nodiscard]] std::shared_ptr<GeoLocal> makeGeoLocal(std::shared_ptr<const TnGeo::TiGeoFile> &&model);

// The GEO text of the handle's model (TnGeo::writeGeoFile, not compact); empty for an
// empty handle or model. The writer's refusal (a VNexception) and a missing point
// (std::out_of_range) pass through: such a model gives no text.
[[nodiscard]] std::string geoText(const std::shared_ptr<GeoLocal> &handle);

// The model of a GEO text; nothing when the reader refuses the text.
[[nodiscard]] std::optional<std::shared_ptr<GeoLocal>> readGeo(std::string text);

// The header's sheet thickness (in the file's unit), name and material.
struct LayeredExtraData
{
    double thickness = 0;
    std::string name;
    std::string material;

    friend bool operator==(const LayeredExtraData &, const LayeredExtraData &) = default;
};

struct GeoImport
{
    LayeredImport layeredImport;
    LayeredExtraData extraData;
};

// GEO bytes to a layered drawing of the 37 GEO layers. Not recognised: the reader refused
// the text (its message is the reason). Recognised with status 1: the model holds what
// the drawing cannot show (a placed part, a missing point, an arc of no direction, a
// circle below 0.0001, a text without strokes, a construction circle), or a point or a
// circle beyond the reach of models (vnreach.hpp; the reason names it, its line and the
// coordinate in millimetres). Extra data only
// with a drawing. Nothing is logged but the error record of an unhandled element kind;
// only allocation failures escape.
[[nodiscard]] GeoImport layeredFromGeo(std::string_view text);

// Header values of the handle's model; the handle must hold one.
[[nodiscard]] double geoThickness(const std::shared_ptr<GeoLocal> &handle);
[[nodiscard]] std::string geoName(const std::shared_ptr<GeoLocal> &handle);
[[nodiscard]] std::string geoMaterial(const std::shared_ptr<GeoLocal> &handle);
// The third text after the thickness.
[[nodiscard]] std::string geoHeaderText10(const std::shared_ptr<GeoLocal> &handle);

// The drawing of the model, or nothing (see layeredFromGeo).
[[nodiscard]] std::optional<Layered> geoToLayered(const std::shared_ptr<GeoLocal> &handle);

// Whether two models describe the same drawing: every value in getter order, reals within
// 0.0001, points within 0.0001, integers, point numbers and texts exactly, element kinds
// and all their values included; the header's date and name are left out. Two empty
// pointers are equal.
[[nodiscard]] bool sameGeoFile(const std::shared_ptr<const TnGeo::TiGeoFile> &a,
                               const std::shared_ptr<const TnGeo::TiGeoFile> &b);
// The models that the handles hold (empty handles count as empty models).
[[nodiscard]] bool sameGeoFile(const std::shared_ptr<GeoLocal> &a, const std::shared_ptr<GeoLocal> &b);

} // namespace vngeo::d2
