#include "jsgeometryutil.hpp"

#include "apivalues.hpp"
#include "bindinghelpers.hpp"
#include "geometryforms.hpp"
#include "jscall.hpp"
#include "scriptconversionimpl.hpp"

#include <d2/path.hpp>
#include <d3/assembly.hpp>
#include <graph/geometryentity.hpp>

#include <wobjectimpl.h>

#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

W_OBJECT_IMPL(zorv::backend::JsGeometryUtil)

namespace zorv::backend {

using AssemblyPtr = std::shared_ptr<const vngeo::d3::Assembly>;
using VolumeObject = ApiVariant<vngeo::d2::Polygon, vngeo::d2::InnerOuterPolygon, AssemblyPtr>;

namespace {

// The type name of a list of script paths, as scripts have always seen it.
constexpr const char *pathListText =
    "vnstd::vector<vnstd::vector<std::variant<zorv::backend::SegmentContent<(zorv::backend::SegmentType)0>, "
    "zorv::backend::SegmentContent<(zorv::backend::SegmentType)1> >, 0ul>, 0ul>";

// Ends of consecutive segments of a path that count as joined.
constexpr double pathContinuityTolerance = 1e-4;

// The script paths as geometry paths; nothing when a segment is degenerate or a path has
// a gap.
std::optional<std::vector<vngeo::d2::Path>> geometryPaths(const std::vector<std::vector<ScriptSegment>> &paths)
{
    std::vector<vngeo::d2::Path> result;
    result.reserve(paths.size());
    for (const auto &scriptPath : paths) {
        vngeo::d2::Path path;
        path.reserve(scriptPath.size());
        for (const ScriptSegment &segment : scriptPath) {
            auto converted = fromApiSegment(segment.segment);
            if (!converted) {
                return std::nullopt;
            }
            path.push_back(*converted);
        }
        if (!vngeo::d2::isContinuous(path, pathContinuityTolerance)) {
            return std::nullopt;
        }
        result.push_back(std::move(path));
    }
    return result;
}

QVariant constValue(const auto &value)
{
    detail::ConstReferencer none;
    return toQVariant(none, value);
}

} // namespace

QVariant JsGeometryUtil::volume(QVariant object)
{
    return scriptCall(*this, "volume", [&] {
        const auto value = fromQVariant<VolumeObject>(**activeReferencer, object);
        return QVariant(value.visit([](const auto &alternative) -> double {
            using T = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, vngeo::d2::Polygon>) {
                return std::abs(alternative.signedArea());
            } else if constexpr (std::is_same_v<T, vngeo::d2::InnerOuterPolygon>) {
                return alternative.area();
            } else {
                return vngeo::d3::assemblyVolume(*alternative);
            }
        }));
    });
}

QVariant JsGeometryUtil::boundingBox3d(QVariant geometricObject)
{
    return scriptCall(*this, "boundingBox3d", [&] {
        return constValue(vngeo::d3::boundingBox3d(*fromQVariant<AssemblyPtr>(**activeReferencer, geometricObject)));
    });
}

QVariant JsGeometryUtil::isIsomorphic(QVariant first, QVariant second)
{
    return scriptCall(*this, "isIsomorphic", [&] {
        const auto [a, b] = fromQVariants<AssemblyPtr, AssemblyPtr>(**activeReferencer, {first, second});
        return QVariant(vngeo::d3::isIsomorphic(*a, *b));
    });
}

QVariant JsGeometryUtil::pathsIsomorphic(QVariant lhs, QVariant rhs, QVariant tol)
{
    return scriptCall(*this, "pathsIsomorphic", [&] {
        ScriptReferencer &handles = **activeReferencer;
        const auto paths = [&](const QVariant &value) {
            try {
                return fromQVariant<std::vector<std::vector<ScriptSegment>>>(handles, value);
            } catch (const detail::ConversionException &) {
                throw detail::ConversionException(pathListText);
            }
        };
        const double tolerance = fromQVariant<double>(handles, tol);
        const auto second = paths(rhs);
        const auto first = paths(lhs);
        const auto lhsPaths = geometryPaths(first);
        if (!lhsPaths) {
            raiseScriptError(QStringLiteral("geo.util.pathsIsomorphic(): First path invalid"));
            return QVariant(false);
        }
        const auto rhsPaths = geometryPaths(second);
        if (!rhsPaths) {
            raiseScriptError(QStringLiteral("geo.util.pathsIsomorphic(): Second path invalid"));
            return QVariant(false);
        }
        return QVariant(zorv::pathsIsomorphic(*lhsPaths, *rhsPaths, tolerance));
    });
}

} // namespace zorv::backend
