/*
 * Turns GEO text into a model behind a shared handle, and turns that model into layered paths.
 * Reading builds the handle first; the conversion then walks the parts one after another, passes
 * the elements to handleElement with a layer choice, and collects the paths in one list. The
 * conversion is all or nothing: the first part or element that cannot be drawn ends it with a
 * reason, and the paths gathered so far are dropped. The layer table is built once and copied into
 * each drawing.
 */
#include "vngeogeo/d2/geo/geodrawing.hpp"

#include "d2/geo/geoelements.hpp"
#include "d2/geo/geofile.hpp"
#include "d2/geo/geowriting.hpp"

#include <array>

namespace vngeo::d2 {

namespace {

// The one layer for pens beyond the table, the 32 pen layers, the four bend layers.
constexpr int layerCount = 37;
constexpr int openContourLayer = 6; // Magenta Solid
constexpr int openContourType = 25;

const std::vector<Layer> &geoLayers()
{
    // Built on the first call and then shared. A layer's place in the vector equals its number, so
    // the numbers must fill 0 to 36 without gaps: 0 is the default, 1 to 32 are pens, 33 to 36 are
    // bends.
    static const std::vector<Layer> layers = [] {
        std::vector<Layer> result(layerCount);
        result[0] = {"Default", 0};
        for (int color = 0; color < 8; ++color) {
            for (int lineType = 0; lineType < 4; ++lineType) {
                const int number = penLayerNumber(color, lineType);
                result[static_cast<std::size_t>(number)] = {penLayerName(color, lineType), number};
            }
        }
        constexpr std::array<const char *, 4> bendNames{"Bend Solid", "Bend Dashed", "Bend Dotted", "Bend Dash-Dot"};
        for (int lineType = 0; lineType < 4; ++lineType) {
            const int number = bendLayerNumber(lineType);
            result[static_cast<std::size_t>(number)] = {bendNames[static_cast<std::size_t>(lineType)], number};
        }
        return result;
    }();
    return layers;
}

bool isIdentity(const TnGeo::Matrix4 &m)
{
    // In a 4 by 4 matrix stored flat, the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    // The comparison is exact, so even a tiny rounding difference counts as a transformation.
    for (std::size_t i = 0; i < 16; ++i) {
        if (m[i] != (i % 5 == 0 ? 1.0 : 0.0)) {
            return false;
        }
    }
    return true;
}

int bendLineLayer(int lineType)
{
    // A line type outside 1 to 3 falls back to the solid bend layer, 33, which keeps the result
    // inside the layer table.
    return lineType >= 1 && lineType <= 3 ? bendLayerNumber(lineType) : bendLayerNumber(0);
}

// The drawing of the model; otherwise nothing, and `reason` says why.
std::optional<Layered> convert(const TnGeo::TiGeoFile &model, std::string &reason)
{
    std::vector<LayeredPath> paths;
    int partNumber = 0;
    for (const auto &part : model.parts()) {
        ++partNumber;
        const auto where = " of part " + std::to_string(partNumber);
        if (!isIdentity(part->transformation())) {
            reason = "the transformation" + where + " is not the identity";
            return std::nullopt;
        }
        // Point numbers are resolved per part, so the lookup is rebuilt for each one.
        const PointLookup points(part->points());
        const auto draw = [&](const auto &element, int layer) { return handleElement(element, points, layer, paths); };
        for (const auto &element : part->elements()) {
            if (!draw(element, -1)) {
                reason = "an element" + where + " cannot be drawn";
                return std::nullopt;
            }
        }
        for (const auto &contour : part->contours()) {
            // Passing -1 lets handleElement choose the layer from the element's own colour and
            // line type; a contour of type 25 overrides that for all its elements.
            const int layer = contour->type() == openContourType ? openContourLayer : -1;
            for (const auto &element : contour->elements()) {
                if (!draw(element, layer)) {
                    reason = "an element of a contour" + where + " cannot be drawn";
                    return std::nullopt;
                }
            }
        }
        for (const auto &bending : part->bendings()) {
            for (const auto &element : bending->elements()) {
                if (!draw(element, bendLineLayer(element->lineType()))) {
                    reason = "a bend line" + where + " cannot be drawn";
                    return std::nullopt;
                }
            }
        }
    }
    Layered layered;
    layered.layers = geoLayers();
    layered.layeredPaths = std::move(paths);
    buildLayerIndex(layered);
    return layered;
}

} // namespace

std::shared_ptr<GeoLocal> makeGeoLocal(std::shared_ptr<const TnGeo::TiGeoFile> &&model)
{
    return std::make_shared<GeoLocal>(std::move(model));
}

std::string geoText(const std::shared_ptr<GeoLocal> &handle)
{
    if (!handle || !handle->model) {
        return {};
    }
    std::string text;
    TnGeo::writeGeoText(*handle->model, false, text);
    return text;
}

std::optional<std::shared_ptr<GeoLocal>> readGeo(std::string text)
{
    try {
        return makeGeoLocal(TnGeo::readGeoText(text));
    } catch (const TnGeo::TcReadException &) {
        // Only read failures become an empty result; other exceptions pass on to the caller.
        return std::nullopt;
    }
}

GeoImport layeredFromGeo(std::string_view text)
{
    GeoImport result;
    LayeredImport &import = result.layeredImport;
    std::shared_ptr<GeoLocal> handle;
    try {
        // Handlers are tried in the order written, so an exception that matches both is reported
        // as a recognised drawing with a reason.
        handle = makeGeoLocal(TnGeo::readGeoText(text));
    } catch (const TnGeo::TcReachException &e) {
        // A GEO drawing, of coordinates that the geometry cannot hold.
        import.recognised = true;
        import.reason = e.text();
        return result;
    } catch (const TnGeo::TcReadException &e) {
        import.reason = e.what();
        return result;
    }
    import.recognised = true;
    // From here on the text counts as recognised even if the conversion fails; in that case the
    // reason is filled in, while the status and the extra data keep their initial values.
    auto layered = convert(*handle->model, import.reason);
    if (!layered) {
        return result;
    }
    import.layered = std::move(*layered);
    import.status = 0;
    result.extraData = {geoThickness(handle), geoName(handle), geoMaterial(handle)};
    return result;
}

// The header accessors dereference the handle and its model directly, so both must be set, whereas
// geoText answers a null handle with an empty string.
double geoThickness(const std::shared_ptr<GeoLocal> &handle)
{
    return handle->model->header().thickness();
}

std::string geoName(const std::shared_ptr<GeoLocal> &handle)
{
    return handle->model->header().name();
}

std::string geoMaterial(const std::shared_ptr<GeoLocal> &handle)
{
    return handle->model->header().material();
}

std::string geoHeaderText10(const std::shared_ptr<GeoLocal> &handle)
{
    return handle->model->header().text7();
}

std::optional<Layered> geoToLayered(const std::shared_ptr<GeoLocal> &handle)
{
    // The reason is needed only to call convert and is discarded; the caller sees just an empty
    // result.
    std::string reason;
    return convert(*handle->model, reason);
}

} // namespace vngeo::d2
