/*
 * Gives scripts their geometry functions on polygons, regions, paths, scenes, layered drawings,
 * assemblies and coordinate systems. Every method runs its body inside scriptCall: it converts its
 * arguments, computes with the vngeo libraries and converts the result back, with shared steps in
 * the helpers of the unnamed namespace. Methods that add to a scene do so in a callback given to
 * extended and pass the outcome to sceneResult. An argument of the wrong form ends the call with
 * an exception; a value that cannot be used is mostly reported through raiseScriptError, which
 * returns, so that the method still has to give a placeholder result.
 */
#include "scripting/jsgeometryutil.hpp"

#include "scripting/apivalues.hpp"
#include "scripting/filetype.hpp"
#include "scripting/bindinghelpers.hpp"
#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scripting/layeredvalue.hpp"
#include "scripting/scenevalue.hpp"
#include "scriptconversionimpl.hpp"
#include "scripting/tourorder.hpp"

#include "vngeodxf/d2/dxf/dxfexport.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/layered.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/scene.hpp"
#include "vngeo/d2/svgrenderer.hpp"
#include "vngeo/modellimits.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/axesframe.hpp"
#include "vngeo3d/d3/d3tod2.hpp"
#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "vngeogeo/d2/geo/geocreation.hpp"
#include "vngeogeo/d2/geo/geodrawing.hpp"
#include "vnqtbase/futuretask.hpp"
#include "vnstd/vnrange.hpp"
#include "zorvbase/graph/geometryentity.hpp"

#include <wobjectimpl.h>

#include <QJSEngine>


#include <cereal/archives/portable_binary.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

// Verdigris wants this at global scope with the qualified class name, and in one source file,
// because it defines the meta-object data of the class.
W_OBJECT_IMPL(zorv::backend::JsGeometryUtil)

namespace zorv::backend {

using AssemblyPtr = std::shared_ptr<const vngeo::d3::Assembly>;
using ScenePtr = std::shared_ptr<const vngeo::d2::Scene>;
using ShadowFuture = std::shared_ptr<const vnqtbase::Future<vngeo::d2::Polygon>>;
using ScriptSegments = ApiReadonlyVector<ScriptSegment>;
using VolumeObject = ApiVariant<vngeo::d2::Polygon, vngeo::d2::InnerOuterPolygon, AssemblyPtr>;
using BoxObject = ApiVariant<vngeo::d2::Polygon, vngeo::d2::InnerOuterPolygon, vngeo::d2::Layered,
                             ApiReadonlyVector<vngeo::d2::InnerOuterPolygon>>;

namespace {

// The type name of a list of script paths, as scripts have always seen it.
constexpr const char *segmentListText =
    "zorv::backend::ApiReadonlyVector<std::variant<zorv::backend::SegmentContent<(zorv::backend::SegmentType)0>, "
    "zorv::backend::SegmentContent<(zorv::backend::SegmentType)1> > >";
// The same for a list of paths, the first two arguments of pathsIsomorphic. As a literal it does
// not follow the C++ types: the conversion there goes to std::vector, while the text names
// vnstd::vector.
constexpr const char *pathListText =
    "vnstd::vector<vnstd::vector<std::variant<zorv::backend::SegmentContent<(zorv::backend::SegmentType)0>, "
    "zorv::backend::SegmentContent<(zorv::backend::SegmentType)1> >, 0ul>, 0ul>";

// Converts results that are plain values (numbers, points, segments, polygons, matrices) and need
// no live referencer. Scenes and shadow futures are shared objects and go through toQVariant or
// sceneResult with the object's activeReferencer instead.
QVariant constValue(const auto &value)
{
    detail::ConstReferencer none;
    return toQVariant(none, value);
}

// Ends of consecutive segments of a path that count as joined.
constexpr double pathContinuityTolerance = 1e-4;

// The script paths as geometry paths; nothing when a segment is degenerate or a path has
// a gap.
std::optional<std::vector<vngeo::d2::Path>> geometryPaths(const std::vector<std::vector<ScriptSegment>> &paths)
{
    // The result is all or nothing, and the caller cannot tell which path or segment was at fault.
    // The order of paths and segments is kept.
    std::vector<vngeo::d2::Path> result;
    result.reserve(paths.size());
    for (const auto &scriptPath : paths) {
        vngeo::d2::Path path;
        path.reserve(scriptPath.size());
        for (const ScriptSegment &segment : scriptPath) {
            auto converted = fromApiSegment(segment.segment);
            if (!converted) {
                // One unusable segment gives up the whole list. Skipping it would leave a path of
                // another shape, and pathsIsomorphic would then compare something the script never
                // passed.
                return std::nullopt;
            }
            path.push_back(*converted);
        }
        // Tested once the path is complete. A segment that ends at (1, 0) and a next one that
        // starts at (1, 0.00005) count as joined; a start at (1, 0.01) is a gap and refuses the
        // whole list.
        if (!vngeo::d2::isContinuous(path, pathContinuityTolerance)) {
            return std::nullopt;
        }
        result.push_back(std::move(path));
    }
    return result;
}



// Ends of segments that count as met when a path is tested for being closed.
constexpr double closedPathTolerance = 1e-4;

// Orders by x and then by y, so (1, 5) comes before (2, 0) and (1, 2) before (1, 3). The
// comparison is exact, without a tolerance: std::min_element needs a strict order, which "nearly
// equal" would break.
bool lessPoint(const vngeo::Point2d &a, const vngeo::Point2d &b)
{
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
}

// The path with a canonical start, so that equal contours give equal scenes: a closed path
// starts at its smallest start point (then smallest end point), an open one runs from its
// smaller end.
vngeo::d2::Path canonicalizePath(vngeo::d2::Path path)
{
    // front() and back() below need at least one segment.
    if (path.empty()) {
        return path;
    }
    if (vngeo::d2::isClosed(path, closedPathTolerance)) {
        // For a square run as (1, 0), (1, 1), (0, 1), (0, 0) the smallest start is (0, 0), so the
        // rotation makes its last segment the first. The end point decides when two segments start
        // at the same place. The running direction stays as it was: the same contour run the other
        // way round still gives another path, so callers that need one direction have to set it
        // themselves.
        const auto first = std::min_element(path.begin(), path.end(), [](const auto &a, const auto &b) {
            return lessPoint(a.from, b.from) || (a.from == b.from && lessPoint(a.to, b.to));
        });
        std::rotate(path.begin(), first, path.end());
        return path;
    }
    // A path from (5, 0) to (0, 0) is turned to run from (0, 0) to (5, 0). The ends are compared
    // exactly, and a path whose ends are equal keeps its direction.
    if (lessPoint(path.back().to, path.front().from)) {
        return vngeo::d2::reversed(std::move(path));
    }
    return path;
}

// Works on a copy of the path, so the polygon passed in, which may belong to a script value, keeps
// its own start.
vngeo::d2::Polygon canonicalPolygon(const vngeo::d2::Polygon &polygon)
{
    return vngeo::d2::Polygon(canonicalizePath(polygon.path));
}

// A polygon with the given segments taken over unchanged.
vngeo::d2::Polygon polygonCopy(const vngeo::d2::Polygon &polygon)
{
    return vngeo::d2::Polygon(vngeo::d2::Path(polygon.path));
}

// Builds the outer polygon and each inner one anew from their segments, as polygonCopy does for a
// single polygon; the inner polygons keep their order.
vngeo::d2::InnerOuterPolygon iopCopy(const vngeo::d2::InnerOuterPolygon &iop)
{
    vngeo::d2::InnerOuterPolygon result;
    result.outerPolygon = vngeo::d2::Polygon(vngeo::d2::Path(iop.outerPolygon.path));
    for (const auto &inner : iop.innerPolygons) {
        result.innerPolygons.push_back(vngeo::d2::Polygon(vngeo::d2::Path(inner.path)));
    }
    return result;
}

// Unlike the way from script to geometry, this direction has no failure case: each segment gives
// one script segment, in the same order.
std::vector<ScriptSegment> scriptSegments(const std::vector<vngeo::d2::Segment> &segments)
{
    std::vector<ScriptSegment> result;
    result.reserve(segments.size());
    for (const auto &segment : segments) {
        result.push_back({toApiSegment(segment)});
    }
    return result;
}

// The box of every segment of every layer's paths.
vngeo::Box2d layeredBox(const vngeo::d2::Layered &drawing)
{
    // Starts as the empty box, which the first segment replaces through united. A drawing without
    // segments therefore comes back with an empty box, and boundingBox2d refuses that. Paths are
    // reached through the layers, so a path that no layer refers to does not count.
    vngeo::Box2d box;
    for (const auto &indices : drawing.layerToLayeredPathDescriptors) {
        for (const std::uint32_t index : indices) {
            for (const auto &segment : drawing.layeredPaths[index].second) {
                box = vngeo::united(box, vngeo::d2::boundingBox(segment));
            }
        }
    }
    return box;
}

// Whether the argument is a script object with its own member of that name.
bool hasOwnMember(const QVariant &value, const char *name)
{
    // The type is tested first: bytes, numbers and other values that did not arrive as a QJSValue
    // simply have no members here. An inherited member does not count, because hasOwnProperty does
    // not look at the prototype.
    return value.userType() == qMetaTypeId<QJSValue>() &&
           value.value<QJSValue>().hasOwnProperty(QString::fromLatin1(name));
}

// The bytes of a file, given as an ArrayBuffer. A text is refused as well as any other
// value: the readers find the code page in the bytes themselves, which a text has lost,
// and a number or an empty text would only be read as no drawing.
QByteArray fileBytesArgument(const QVariant &value)
{
    // Compared with the exact type, since toByteArray would quietly turn a text or a number into
    // bytes.
    if (value.userType() != QMetaType::QByteArray) {
        throw detail::ConversionException(typeid(QByteArray), describedScriptValue(value));
    }
    return value.toByteArray();
}

// The argument as a T; a failure names the type with the text that scripts have always
// seen for it.
template <typename T>
T convertNamed(ScriptReferencer &handles, const QVariant &value, const char *typeText)
{
    try {
        return fromQVariant<T>(handles, value);
    } catch (const detail::ConversionException &) {
        // Replaces the type name of the conversion failure and nothing else; an exception of
        // another type passes through unchanged.
        throw detail::ConversionException(typeText);
    }
}

// Used by each function that takes one flat list of segments, so that all of them refuse a wrong
// argument with the same type name.
ScriptSegments segmentList(ScriptReferencer &handles, const QVariant &value)
{
    return convertNamed<ScriptSegments>(handles, value, segmentListText);
}

// Every element as a geometry segment; nothing when one is unusable.
std::optional<std::vector<vngeo::d2::Segment>> geometrySegments(const ScriptSegments &segments)
{
    std::vector<vngeo::d2::Segment> result;
    result.reserve(segments.size());
    for (const ScriptSegment &segment : segments) {
        auto converted = fromApiSegment(segment.segment);
        if (!converted) {
            // The callers decide what a failed list means: pathLength raises a script error,
            // createIop answers with no value. addSegmentsToScene does not come through here,
            // because it leaves unusable segments out and draws the rest.
            return std::nullopt;
        }
        result.push_back(*converted);
    }
    return result;
}

QVariant optionalIop(std::optional<vngeo::d2::InnerOuterPolygon> iop)
{
    // An invalid QVariant tells the script that no region could be formed; no script error goes
    // with it.
    if (!iop) {
        return {};
    }
    return constValue(iopCopy(*iop));
}


using Vector3 = vngeo::Vector<double, 3>;
using Matrix3 = vngeo::Matrix<double, 3, 3>;
using CoordinateSystem3 = vngeo::CoordinateSystem<double, 3>;
using CoordinateSystem2 = vngeo::CoordinateSystem<double, 2>;

// Rows of a times columns of b. Applied to a vector, the result acts as b first and a second, so
// the order of the arguments matters: applyCoordinateSystem passes the parent first.
Matrix3 product(const Matrix3 &a, const Matrix3 &b)
{
    Matrix3 m;
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            m(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c);
        }
    }
    return m;
}

// The cofactor of entry (r, c) of a 3x3 matrix.
double cofactor(const Matrix3 &m, std::size_t r, std::size_t c)
{
    // The indices run on cyclically, which builds the sign of the cofactor in. For (0, 1) they are
    // r1 = 1, r2 = 2, c1 = 2, c2 = 0, giving m(1,2)*m(2,0) - m(1,0)*m(2,2): already the negative
    // of the plain minor. A further factor of -1 for odd r + c would be wrong.
    const std::size_t r1 = (r + 1) % 3;
    const std::size_t r2 = (r + 2) % 3;
    const std::size_t c1 = (c + 1) % 3;
    const std::size_t c2 = (c + 2) % 3;
    return m(r1, c1) * m(r2, c2) - m(r1, c2) * m(r2, c1);
}

// Expansion along the first row. The terms are all added, because cofactor carries the signs. A
// diagonal matrix of 2, 3 and 4 gives 2 * 12 = 24.
double determinant(const Matrix3 &m)
{
    return m(0, 0) * cofactor(m, 0, 0) + m(0, 1) * cofactor(m, 0, 1) + m(0, 2) * cofactor(m, 0, 2);
}


// The layers that the descriptors name; nothing after the script error when one names no
// layer (the function then returns an empty scene).
template <typename Object>
std::optional<std::vector<std::uint32_t>> chosenLayers(Object &object, const char *function,
                                                       const vngeo::d2::Layered &layered,
                                                       const std::vector<std::int32_t> &descriptors)
{
    auto resolved = resolveLayerDescriptors(descriptors, layered);
    if (!resolved) {
        // The call returns after noting the error, so the empty optional still reaches the caller,
        // which has to give the script some scene. One bad descriptor in the list is enough to
        // lose the good ones as well.
        object.raiseScriptError(
            QStringLiteral("geo.util.%1():  At least one invalid layer descriptor submitted").arg(QLatin1String(function)));
    }
    return resolved;
}

// The drawing's paths of the layers added to the scene as path objects, each with a
// canonical start.
void addLayerPaths(vngeo::d2::Scene &scene, const vngeo::d2::Layered &layered, const std::vector<std::uint32_t> &layers,
                   const SceneStyle &style)
{
    // The script style is split into what the object looks like and its item properties, once for
    // all paths, so every path added by one call gets the same of both.
    const auto objectStyle = toSceneStyle(style);
    const auto objectData = toSceneItemProperties(style);
    for (const std::uint32_t layer : layers) {
        // The layer indices are used unchecked and must come from chosenLayers. Objects are added
        // in the order of the layers given and then of each layer's index list; a path that two
        // chosen layers refer to is added for each of them.
        for (const std::uint32_t index : layered.layerToLayeredPathDescriptors[layer]) {
            scene.add(canonicalizePath(layered.layeredPaths[index].second), objectStyle, objectData);
        }
    }
}

// The layer that the descriptor names; nothing after the script error when it names none.
template <typename Object>
std::optional<std::uint32_t> layerOf(Object &object, const vngeo::d2::Layered &layered, std::int32_t descriptor,
                                     const QString &error)
{
    // The single descriptor goes through the same resolution as a list, so one rule decides for
    // all layer functions what a valid descriptor is. On success the list holds the one layer
    // asked for, which front() picks below.
    const auto resolved = resolveLayerDescriptors({descriptor}, layered);
    if (!resolved) {
        object.raiseScriptError(error);
        return std::nullopt;
    }
    return resolved->front();
}


// The order that drawBendLines sorts by: lines without segments come first, the others by start
// and then end point of their first segment. A line from (0, 0) to (5, 0) thus comes before one
// from (0, 0) to (7, 0). Two lines without segments are equal, neither before the other, as a sort
// needs; the test also guards the front() below.
bool lessBendLine(const BendLineData &a, const BendLineData &b)
{
    if (a.segments.empty() || b.segments.empty()) {
        return a.segments.empty() && !b.segments.empty();
    }
    const auto ends = [](const BendLineData &line) {
        return std::visit(
            [](const auto &content) {
                // Both kinds of segment content have from and to, so one generic lambda serves
                // either; whatever else differs between two segments does not influence the order.
                return std::tuple(content.from.x(), content.from.y(), content.to.x(), content.to.y());
            },
            line.segments.front().segment);
    };
    return ends(a) < ends(b);
}

// The bend lines drawn into the scene as one group each, with a label group after it when
// asked for; the text of the failure when the data do not fit together, with the lines
// before the failing one drawn.
std::optional<std::string> drawBendLines(vngeo::d2::Scene &scene, bool labels, std::vector<BendLineData> lines,
                                         const std::vector<vngeo::d2::scene::ObjectData> &objectDatas)
{
    using vngeo::d2::scene::Color;
    using vngeo::d2::scene::StrokeStyle;
    // Stable, so that equal first segments keep their order and the scene its bytes.
    std::stable_sort(lines.begin(), lines.end(), lessBendLine);
    // Compared before anything is drawn, so a difference in length leaves the scene as it was. The
    // object data are not sorted along with the lines, since they are found by descriptor below
    // and not by position.
    if (lines.size() != objectDatas.size()) {
        return "addBendLinesToScene called with bendLines and objectDatas of different length";
    }
    vngeo::d2::scene::ObjectData labelData;
    labelData.zValue = 3.0;
    for (const BendLineData &line : lines) {
        const std::int32_t d = line.bendDescriptor;
        // The descriptor is an index into objectDatas: with three entries, 0 to 2 are valid. The
        // sign is tested before the cast, as a negative number has no meaning as an unsigned
        // index. Lines already drawn when a later one fails stay in the scene.
        if (d < 0 || static_cast<std::size_t>(d) >= objectDatas.size()) {
            return "addBendLinesToScene called with illegal BendDescriptor in bendLines or illegal objectDatas";
        }
        // The sign of the angle alone decides between down and up; an angle of 0 counts as up.
        const bool down = line.bendAngle < 0;
        vngeo::d2::scene::Style style;
        style.strokeColor = down ? Color::bendLineDown : Color::bendLineUp;
        style.strokeStyle = down ? StrokeStyle::dashed : StrokeStyle::continuous;
        style.strokeWidth = 2.0;
        vngeo::d2::Group group;
        vngeo::d2::Group labelGroup;
        // For descriptor 2 and a negative angle the label reads "#2" with a downward arrow, for a
        // positive angle with an upward one. The number lets the reader of the drawing find the
        // entry in objectDatas.
        const std::string text = "#" + std::to_string(d) + (down ? " \u2193" : " \u2191");
        for (const ScriptSegment &segment : line.segments) {
            const auto converted = fromApiSegment(segment.segment);
            if (!converted) {
                // An unusable segment is left out together with its label; the remaining segments
                // of the bend line are still drawn.
                continue;
            }
            group.elements.emplace_back(*converted);
            const auto box = vngeo::d2::boundingBox(*converted);
            vngeo::d2::Text label;
            label.text = text;
            // The middle of the segment's box: a box from (0, 0) to (10, 4) puts the label at (5,
            // 2). For a straight segment that is its midpoint; for an arc the point need not lie
            // on the curve.
            label.position = vngeo::Point2d(box.lower.x() + (box.upper.x() - box.lower.x()) / 2,
                                            box.lower.y() + (box.upper.y() - box.lower.y()) / 2);
            labelGroup.elements.emplace_back(std::move(label));
        }
        // A bend line whose segments were all left out still adds its group, though an empty one,
        // but no label group. Labels go in as a group of their own because they have another style
        // and their own z value.
        const bool labelled = labels && !labelGroup.elements.empty();
        scene.add(std::move(group), style, objectDatas[static_cast<std::size_t>(d)]);
        if (labelled) {
            scene.add(std::move(labelGroup), vngeo::d2::scene::Style{}, labelData);
        }
    }
    return std::nullopt;
}

// Whether the style of a segment object has every member that the filter sets.
bool matches(const vngeo::d2::scene::Style &style, const SceneStyle &filter)
{
    // A member that the filter does not set accepts every value, so an empty filter matches all
    // objects. Styles and colours have to be equal; the stroke width is a floating-point number
    // and may differ by less than 1e-6, so 2.0000005 still matches 2.
    return (!filter.strokeStyle || style.strokeStyle == *filter.strokeStyle)
           && (!filter.strokeColor || style.strokeColor == *filter.strokeColor)
           && (!filter.fillColor || style.fillColor == *filter.fillColor)
           && (!filter.strokeWidth || std::abs(style.strokeWidth - *filter.strokeWidth) < 1e-6);
}

} // namespace

QVariant JsGeometryUtil::volume(QVariant object)
{
    return scriptCall(*this, "volume", [&] {
        const auto value = fromQVariant<VolumeObject>(**activeReferencer, object);
        // The lambda names double as its result because visit needs one common type from all
        // alternatives. For the two flat forms the answer is an area, for an assembly a volume.
        return QVariant(value.visit([](const auto &alternative) -> double {
            using T = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, vngeo::d2::Polygon>) {
                // The sign of the area depends on the running direction of the contour, which a
                // script need not care about: a unit square gives 1 either way round.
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
            return convertNamed<std::vector<std::vector<ScriptSegment>>>(handles, value, pathListText);
        };
        // The arguments are converted from the last to the first, so when several of them are
        // wrong the script hears of the last one. The range of the tolerance is checked once all
        // three have the right form.
        const double tolerance = fromQVariant<double>(handles, tol);
        const auto second = paths(rhs);
        const auto first = paths(lhs);
        // A distance: below 0 every point would be near, NaN none.
        vnrange::finite(tolerance, "tol", 0, vnrange::Lower::included, vngeo::largestLength);
        const auto lhsPaths = geometryPaths(first);
        if (!lhsPaths) {
            raiseScriptError(QStringLiteral("geo.util.pathsIsomorphic(): First path invalid"));
            // The false goes with the script error and is no statement about the paths.
            return QVariant(false);
        }
        const auto rhsPaths = geometryPaths(second);
        if (!rhsPaths) {
            raiseScriptError(QStringLiteral("geo.util.pathsIsomorphic(): Second path invalid"));
            return QVariant(false);
        }
        // Qualified, because inside the class the plain name would find this method instead of the
        // free function.
        return QVariant(zorv::pathsIsomorphic(*lhsPaths, *rhsPaths, tolerance));
    });
}

QVariant JsGeometryUtil::createScene(QVariant sceneData)
{
    return scriptCall(*this, "createScene", [&] {
        const auto data = fromQVariant<vngeo::d2::scene::SceneData>(**activeReferencer, sceneData);
        // A scene is a shared object, constant once made, and so is converted with the live
        // referencer and not with constValue.
        return toQVariant(**activeReferencer, ScenePtr(std::make_shared<vngeo::d2::Scene>(data)));
    });
}

QVariant JsGeometryUtil::addInnerOuterPolygonsToScene(QVariant scene, QVariant innerOuterPolygons, QVariant style)
{
    return scriptCall(*this, "addInnerOuterPolygonsToScene", [&] {
        const auto sceneStyle = fromQVariant<SceneStyle>(**activeReferencer, style);
        const auto iops =
            fromQVariant<ApiReadonlyVector<vngeo::d2::InnerOuterPolygon>>(**activeReferencer, innerOuterPolygons);
        // The scene is converted after the style and the list, so their errors are reported first.
        // The other functions that add to a scene keep the same order.
        const auto base = sceneArgument(**activeReferencer, scene);
        std::vector<vngeo::d2::InnerOuterPolygon> normalized;
        normalized.reserve(iops.size());
        for (const auto &iop : iops) {
            vngeo::d2::InnerOuterPolygon copy = iop;
            // The direction has to be settled before the start is chosen: canonicalPolygon picks
            // the start partly by the end points of the segments, and those change when a contour
            // is turned round.
            copy.normalizeOrientation();
            copy.outerPolygon = canonicalPolygon(copy.outerPolygon);
            for (auto &inner : copy.innerPolygons) {
                inner = canonicalPolygon(inner);
            }
            normalized.push_back(std::move(copy));
        }
        // Stable, so that equal boxes keep the order given and equal input gives equal scenes.
        std::stable_sort(normalized.begin(), normalized.end(), [](const auto &a, const auto &b) {
            const auto &p = a.outerPolygon.boundingBox();
            const auto &q = b.outerPolygon.boundingBox();
            // Compares the upper corner of the outer box first and the lower one after it. A
            // region whose box reaches to x = 5 is added before one that reaches to x = 8,
            // wherever the two begin and in whatever order the script listed them.
            return std::tuple(p.upper.x(), p.upper.y(), p.lower.x(), p.lower.y())
                   < std::tuple(q.upper.x(), q.upper.y(), q.lower.x(), q.lower.y());
        });
        const auto objectStyle = toSceneStyle(sceneStyle);
        const auto objectData = toSceneItemProperties(sceneStyle);
        return sceneResult(**activeReferencer, base->extended([&](vngeo::d2::Scene &result) {
            for (auto &iop : normalized) {
                // The regions are moved out of the list, so this callback is good for a single
                // run.
                result.add(std::move(iop), objectStyle, objectData);
            }
        }));
    });
}

QVariant JsGeometryUtil::addPolygonsToScene(QVariant scene, QVariant polygons, QVariant style)
{
    return scriptCall(*this, "addPolygonsToScene", [&] {
        const auto sceneStyle = fromQVariant<SceneStyle>(**activeReferencer, style);
        const auto items = fromQVariant<ApiReadonlyVector<vngeo::d2::Polygon>>(**activeReferencer, polygons);
        const auto base = sceneArgument(**activeReferencer, scene);
        const auto objectStyle = toSceneStyle(sceneStyle);
        const auto objectData = toSceneItemProperties(sceneStyle);
        return sceneResult(**activeReferencer, base->extended([&](vngeo::d2::Scene &result) {
            for (const auto &polygon : items) {
                // The polygons keep the order given; unlike regions they are not sorted. Setting
                // the direction after the start does no harm here: a closed contour read backwards
                // begins at the same corner as before.
                result.add(vngeo::d2::oriented(canonicalPolygon(polygon), 1), objectStyle, objectData);
            }
        }));
    });
}

QVariant JsGeometryUtil::addSegmentsToScene(QVariant scene, QVariant segments, QVariant style)
{
    return scriptCall(*this, "addSegmentsToScene", [&] {
        const auto sceneStyle = fromQVariant<SceneStyle>(**activeReferencer, style);
        const auto items = segmentList(**activeReferencer, segments);
        // The segments become separate objects in the order given. They are not joined to paths,
        // so neither a canonical start nor continuity is asked for.
        const auto base = sceneArgument(**activeReferencer, scene);
        const auto objectStyle = toSceneStyle(sceneStyle);
        const auto objectData = toSceneItemProperties(sceneStyle);
        return sceneResult(**activeReferencer, base->extended([&](vngeo::d2::Scene &result) {
            for (const ScriptSegment &segment : items) {
                // Segments whose points coincide draw nothing and are left out.
                if (auto converted = fromApiSegment(segment.segment)) {
                    result.add(*converted, objectStyle, objectData);
                }
            }
        }));
    });
}

QVariant JsGeometryUtil::addLabelsToScene(QVariant scene, QVariant labels)
{
    return scriptCall(*this, "addLabelsToScene", [&] {
        const auto items = fromQVariant<ApiReadonlyVector<SceneLabel>>(**activeReferencer, labels);
        const auto base = sceneArgument(**activeReferencer, scene);
        // The z value is the one that drawBendLines gives its labels, so texts from both functions
        // lie on the same level. All labels of the call share it and the default style.
        vngeo::d2::scene::ObjectData objectData;
        objectData.zValue = 3.0; // above the contours
        return sceneResult(**activeReferencer, base->extended([&](vngeo::d2::Scene &result) {
            for (const SceneLabel &label : items) {
                vngeo::d2::Text text;
                text.text = label.text;
                text.position = label.position;
                result.add(std::move(text), vngeo::d2::scene::Style{}, objectData);
            }
        }));
    });
}

QVariant JsGeometryUtil::combineScenes(QVariant scenes)
{
    return scriptCall(*this, "combineScenes", [&] {
        const auto items = sceneListArgument(**activeReferencer, scenes);
        if (items.empty()) {
            // The null handle would stand in for a scene that no scene function takes.
            raiseScriptError(QStringLiteral("geo.util.combineScenes(): No scene to combine"));
            return QVariant();
        }
        // Made before the first one is extended: a later item may share its objects.
        std::vector<ScenePtr> later;
        // The subtraction relies on the empty list having been refused above; the size is unsigned
        // and would wrap round at 0.
        later.reserve(items.size() - 1);
        for (std::size_t i = 1; i < items.size(); ++i) {
            later.push_back(items[i]->scene());
        }
        // The first scene is the base and the others are appended in list order. A list of one
        // scene adds nothing to it.
        return sceneResult(**activeReferencer, items[0]->extended([&](vngeo::d2::Scene &result) {
            for (const ScenePtr &other : later) {
                result.append(*other);
            }
        }));
    });
}

QVariant JsGeometryUtil::outerPolygon(QVariant iop)
{
    return scriptCall(*this, "outerPolygon", [&] {
        return constValue(polygonCopy(fromQVariant<vngeo::d2::InnerOuterPolygon>(**activeReferencer, iop).outerPolygon));
    });
}

QVariant JsGeometryUtil::innerPolygons(QVariant iop)
{
    return scriptCall(*this, "innerPolygons", [&] {
        const auto value = fromQVariant<vngeo::d2::InnerOuterPolygon>(**activeReferencer, iop);
        std::vector<vngeo::d2::Polygon> inner;
        for (const auto &polygon : value.innerPolygons) {
            inner.push_back(polygonCopy(polygon));
        }
        // A region without holes gives an empty list, not a missing value.
        return constValue(inner);
    });
}

QVariant JsGeometryUtil::circumference(QVariant geometricObject)
{
    return scriptCall(*this, "circumference", [&] {
        return QVariant(fromQVariant<vngeo::d2::Polygon>(**activeReferencer, geometricObject).length());
    });
}

QVariant JsGeometryUtil::pathLength(QVariant path)
{
    return scriptCall(*this, "pathLength", [&] {
        const auto segments = geometrySegments(segmentList(**activeReferencer, path));
        if (!segments) {
            raiseScriptError(QStringLiteral("geo.util.pathLength():  At least one segment is invalid"));
            // The 0 goes with the script error; a list without segments gives 0 too, but without
            // an error.
            return QVariant(0.0);
        }
        double length = 0;
        for (const auto &segment : *segments) {
            // The lengths are simply summed. The segments need not join, and a gap between two of
            // them adds nothing to the length.
            length += segment.length;
        }
        return QVariant(length);
    });
}

QVariant JsGeometryUtil::boundingBox2d(QVariant geometricObject)
{
    return scriptCall(*this, "boundingBox2d", [&] {
        // The argument is tried in three steps: as a drawing that is still untouched, as a drawing
        // in the plain form, and last by conversion to one of the forms of BoxObject. The first
        // two spare a layered drawing the general conversion.
        auto drawing = untouchedLayered(geometricObject);
        // A drawing in the plain form is read as one when the earlier forms (a polygon's
        // path, a region's outer polygon) have no member to read from.
        if (!drawing && !hasOwnMember(geometricObject, "path") && !hasOwnMember(geometricObject, "outerPolygon")) {
            // Without an engine the plain form cannot be read here, and the argument falls through
            // to the general conversion.
            if (QJSEngine *engine = qjsEngine(this)) {
                drawing = readLayered(*engine, geometricObject, everyPath());
            }
        }
        const vngeo::Box2d box = drawing ? layeredBox(*drawing) : fromQVariant<BoxObject>(**activeReferencer, geometricObject).visit([](const auto &alternative) -> vngeo::Box2d {
            using T = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, vngeo::d2::Polygon>) {
                return alternative.boundingBox();
            } else if constexpr (std::is_same_v<T, vngeo::d2::InnerOuterPolygon>) {
                // The outer polygon is enough: holes lie inside it and cannot widen the box. The
                // list of regions below is treated the same way.
                return alternative.outerPolygon.boundingBox();
            } else if constexpr (std::is_same_v<T, vngeo::d2::Layered>) {
                return layeredBox(alternative);
            } else {
                // Begins empty and grows with each region, so an empty list leaves it empty for
                // the check below.
                vngeo::Box2d box;
                for (const auto &iop : alternative) {
                    box = vngeo::united(box, iop.outerPolygon.boundingBox());
                }
                return box;
            }
        });
        // Geometry without a segment (an empty array, polygon or drawing) has no box: the
        // empty box, whose lower corner lies above its upper one, would read as a huge one.
        if (box.isEmpty()) {
            throw VNexception("The geometric object holds no segment and so has no bounding box");
        }
        return constValue(box);
    });
}

QVariant JsGeometryUtil::renderScene(QVariant scene, QVariant fileType, QVariant renderSettings)
{
    return scriptCall(*this, "renderScene", [&] {
        const auto [base, type, settings] = fromQVariants<ScenePtr, FileType, RenderSceneSettings>(
            **activeReferencer, {scene, fileType, renderSettings});
        // There is no default branch, so the compiler can warn when FileType gains a value that is
        // not handled here. Each case returns; the empty array after the switch answers a value
        // outside the enumerators.
        switch (type) {
        case FileType::step:
        case FileType::png:
            raiseScriptError(QStringLiteral("geo.util.renderTwoDimRep(): fileType \"%1\" not available for "
                                            "TwoDimRepresentation.")
                                 .arg(type == FileType::step ? QStringLiteral("step") : QStringLiteral("png")));
            // The empty array goes with the script error. The two types are valid names of a file
            // type, and so pass the conversion, but a flat scene has no such output.
            return QVariant(QByteArray());
        case FileType::dxf: {
            return QVariant(QByteArray::fromStdString(vngeo::d2::dxf::dxfText(*base)));
        }
        case FileType::svg: {
            // The drawing area of script drawings: the scene (or the view port) fitted
            // and centred in 1600 x 1200.
            vngeo::d2::SvgRenderer renderer;
            renderer.scene = *base;
            renderer.canvas = vngeo::Box2d{{0.0, 0.0}, {1600.0, 1200.0}};
            renderer.center = true;
            renderer.fit = true;
            // Without a view port in the settings the renderer gets an empty box, and the scene
            // itself is fitted into the canvas.
            renderer.viewPort = settings.viewPort.value_or(vngeo::Box2d{});
            renderer.renderSvg();
            return QVariant(QByteArray::fromStdString(renderer.svg));
        }
        case FileType::geo:
            // Empty for a scene without a part; a scene that would not read back (a line
            // break in its identifier, say) is refused with the writer's reason.
            return QVariant(QByteArray::fromStdString(vngeo::d2::geoFileContent(*base)));
        }
        return QVariant(QByteArray());
    });
}

QVariant JsGeometryUtil::dump(QVariant innerOuterPolygon)
{
    return scriptCall(*this, "dump", [&] {
        (void)fromQVariant<vngeo::d2::InnerOuterPolygon>(**activeReferencer, innerOuterPolygon);
        // Reached when the argument is a region; anything else is refused by the conversion above
        // with its own error.
        raiseScriptError(QStringLiteral("geo.util.dump(): This function can only be used in debug mode."));
        return QVariant();
    });
}

QVariant JsGeometryUtil::createIop(QVariant segments)
{
    return scriptCall(*this, "createIop", [&] {
        const auto items = segmentList(**activeReferencer, segments);
        // No segments make no contour of any kind: the argument is refused as a list of
        // segments, rather than answered as a contour that could not be formed.
        if (items.empty()) {
            throw detail::ConversionException(segmentListText);
        }
        auto converted = geometrySegments(items);
        if (!converted) {
            // No value and no script error, the same answer as for segments that form no region. A
            // script can thus tell an argument of the wrong form, which throws, from geometry that
            // does not work out.
            return QVariant();
        }
        // The segments are moved in, as the list is not needed again. The null pointer says that
        // no defect point is wanted.
        return optionalIop(vngeo::d2::createInnerOuterPolygons(std::move(*converted), nullptr, 1e-4));
    });
}

// The polygon's circle, or nothing after the script error of the function.
namespace {
template <typename Object>
std::optional<vngeo::d2::Segment> circleArc(Object &object, const vngeo::d2::Polygon &polygon, const char *function)
{
    // The path is tested as well because its first segment is read below. All arcs of a circle
    // have the same centre and radius, so the first one answers for the whole polygon.
    if (!polygon.isCircle() || polygon.path.empty()) {
        object.raiseScriptError(QStringLiteral("geo.util.%1():  Polygon is not a circle").arg(QLatin1String(function)));
        return std::nullopt;
    }
    return polygon.path.front();
}
} // namespace

QVariant JsGeometryUtil::isCircle(QVariant polygon)
{
    return scriptCall(*this, "isCircle", [&] {
        // The cast makes the QVariant hold a plain bool whatever type isCircle returns.
        return QVariant(static_cast<bool>(fromQVariant<vngeo::d2::Polygon>(**activeReferencer, polygon).isCircle()));
    });
}

QVariant JsGeometryUtil::circleRadius(QVariant polygon)
{
    return scriptCall(*this, "circleRadius", [&] {
        const auto arc = circleArc(*this, fromQVariant<vngeo::d2::Polygon>(**activeReferencer, polygon), "circleRadius");
        // The radius 0 goes with the script error that circleArc has raised. circleCenter does the
        // same with the point (0, 0), which is no real centre then.
        return QVariant(arc ? arc->radius : 0.0);
    });
}

QVariant JsGeometryUtil::circleCenter(QVariant polygon)
{
    return scriptCall(*this, "circleCenter", [&] {
        const auto arc = circleArc(*this, fromQVariant<vngeo::d2::Polygon>(**activeReferencer, polygon), "circleCenter");
        return constValue(arc ? arc->center : vngeo::Point2d(0, 0));
    });
}

QVariant JsGeometryUtil::centroid(QVariant polygon)
{
    return scriptCall(*this, "centroid", [&] {
        return constValue(fromQVariant<vngeo::d2::Polygon>(**activeReferencer, polygon).centroid());
    });
}

QVariant JsGeometryUtil::sceneSegments(QVariant scene)
{
    return scriptCall(*this, "sceneSegments", [&] {
        const auto base = fromQVariant<ScenePtr>(**activeReferencer, scene);
        std::vector<ScriptSegment> result;
        for (const auto &object : base->segments) {
            result.push_back({toApiSegment(object.value)});
        }
        return constValue(result);
    });
}

QVariant JsGeometryUtil::sceneSegmentsWithStyle(QVariant scene, QVariant styleFilter)
{
    return scriptCall(*this, "sceneSegmentsWithStyle", [&] {
        const auto [base, filter] = fromQVariants<ScenePtr, SceneStyle>(**activeReferencer, {scene, styleFilter});
        std::vector<ScriptSegment> result;
        for (const auto &object : base->segments) {
            // Walks the same list as sceneSegments and keeps its order, so an empty filter gives
            // the same result as that function.
            if (matches(object.style, filter)) {
                result.push_back({toApiSegment(object.value)});
            }
        }
        return constValue(result);
    });
}

QVariant JsGeometryUtil::polygonSegments(QVariant polygon)
{
    return scriptCall(*this, "polygonSegments", [&] {
        return constValue(scriptSegments(fromQVariant<vngeo::d2::Polygon>(**activeReferencer, polygon).path));
    });
}

QVariant JsGeometryUtil::createCoordinateSystem(QVariant origin, QVariant xAxis, QVariant yAxis)
{
    return scriptCall(*this, "createCoordinateSystem", [&] {
        const auto [o, x, y] = fromQVariants<Vector3, Vector3, Vector3>(**activeReferencer, {origin, xAxis, yAxis});
        // The axes have to be perpendicular. (1, 0, 0) and (0, 1, 0) give 0 and pass; (1, 0, 0)
        // and (1, 1, 0) give 1 and are refused. The product is taken of the axes as given, so it
        // grows with their lengths.
        const double d = vngeo::dot(x, y);
        // Written as a negation so that NaN is refused too: every comparison with NaN is false,
        // and a test for greater than 1e-5 would let it through.
        if (!(std::abs(d) <= 1e-5)) {
            raiseScriptError(
                QStringLiteral("geo.util.createCoordinateSystem():  x-axis and y-axis not linearly independent"));
            return constValue(CoordinateSystem3{});
        }
        return constValue(vngeo::d3::coordinateSystemFromAxes(o, x, y));
    });
}

QVariant JsGeometryUtil::applyCoordinateSystem(QVariant parentCs, QVariant childCs)
{
    return scriptCall(*this, "applyCoordinateSystem", [&] {
        const auto [parent, child] =
            fromQVariants<CoordinateSystem3, CoordinateSystem3>(**activeReferencer, {parentCs, childCs});
        CoordinateSystem3 cs;
        // The child's origin is given in the parent's axes: it is first turned into the outer
        // frame and then moved by the parent's origin. With a parent turned by 90 degrees about z
        // and placed at (10, 0, 0), a child origin (1, 0, 0) turns to (0, 1, 0) and ends at (10,
        // 1, 0).
        const Vector3 moved = parent.unitaryMatrix * child.origin;
        cs.origin = Vector3(moved[0] + parent.origin[0], moved[1] + parent.origin[1], moved[2] + parent.origin[2]);
        // Parent times child: the child's axes act first and the parent's after them. Swapping the
        // two gives another system, since rotations do not commute in general.
        cs.unitaryMatrix = product(parent.unitaryMatrix, child.unitaryMatrix);
        return constValue(cs);
    });
}

QVariant JsGeometryUtil::invertCoordinateSystem(QVariant coordinateSystem)
{
    return scriptCall(*this, "invertCoordinateSystem", [&] {
        const auto cs = fromQVariant<CoordinateSystem3>(**activeReferencer, coordinateSystem);
        const double det = determinant(cs.unitaryMatrix);
        // NaN needs its own test because it never equals 0. The comparison with 0 is exact, so a
        // very small determinant still goes on to the division.
        if (det == 0 || std::isnan(det)) {
            raiseScriptError(QStringLiteral("geo.util.invertCoordinateSystem():  Rotation matrix determinant is 0."));
            return constValue(CoordinateSystem3{});
        }
        // The true inverse, also for scaled axes; for a rotation it is the transpose.
        CoordinateSystem3 inverse;
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                // The inverse is the transposed matrix of cofactors divided by the determinant;
                // the swapped indices c and r do the transposing. With the diagonal 2, 1, 1 the
                // determinant is 2 and the first entry becomes 1 / 2.
                inverse.unitaryMatrix(r, c) = cofactor(cs.unitaryMatrix, c, r) / det;
            }
        }
        // Needs the finished inverse matrix. From p = M * q + o follows q = M^-1 * p - M^-1 * o,
        // so the new origin is the old one taken through the inverse and negated: with unturned
        // axes, (3, 0, 0) becomes (-3, 0, 0).
        const Vector3 moved = inverse.unitaryMatrix * cs.origin;
        inverse.origin = Vector3(-moved[0], -moved[1], -moved[2]);
        return constValue(inverse);
    });
}

QVariant JsGeometryUtil::toProjectiveTransformationMatrix(QVariant coordinateSystem)
{
    return scriptCall(*this, "toProjectiveTransformationMatrix", [&] {
        const auto cs = fromQVariant<CoordinateSystem3>(**activeReferencer, coordinateSystem);
        // Starting from the identity leaves the last row at 0, 0, 0, 1. The axes fill the upper
        // left block and the origin the last column, the layout for points written as columns with
        // a fourth component of 1.
        auto m = vngeo::Matrix<double, 4, 4>::identity();
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                m(r, c) = cs.unitaryMatrix(r, c);
            }
            m(r, 3) = cs.origin[r];
        }
        return constValue(m);
    });
}

QVariant JsGeometryUtil::rotationMatrix(QVariant u, QVariant v)
{
    return scriptCall(*this, "rotationMatrix", [&] {
        const auto [from, to] = fromQVariants<Vector3, Vector3>(**activeReferencer, {u, v});
        // The cross product is the rotation axis, its length the sine of the angle, and the dot
        // product further down the cosine. This holds for vectors of length 1, which the caller
        // has to pass: nothing here normalises u and v.
        const Vector3 k = vngeo::cross(from, to);
        const double k2 = vngeo::dot(k, k);
        Vector3 axis;
        double s = 0;
        // A squared sine of 1e-16 is a sine of 1e-8. Below that the cross product is mostly
        // rounding noise, and dividing by its length would give an arbitrary direction. s then
        // stays 0.
        if (k2 >= 1e-16) {
            s = std::sqrt(k2);
            axis = Vector3(k[0] / s, k[1] / s, k[2] / s);
        } else {
            // Parallel or opposite: any axis perpendicular to u, from the axis u is least along.
            const double ax = std::abs(from[0]);
            const double ay = std::abs(from[1]);
            const double az = std::abs(from[2]);
            // Each branch drops the smallest component of u, swaps the other two and negates one,
            // which makes the dot product with u zero; the two larger components keep the axis
            // away from length 0. For u = (1, 0, 0) the tie between y and z goes to the last
            // branch and gives (0, -1, 0).
            if (ax < ay && ax < az) {
                axis = Vector3(0.0, from[2], -from[1]);
            } else if (ay <= ax && ay < az) {
                axis = Vector3(-from[2], 0.0, from[0]);
            } else {
                axis = Vector3(from[1], -from[0], 0.0);
            }
            const double length = std::sqrt(vngeo::dot(axis, axis));
            axis = Vector3(axis[0] / length, axis[1] / length, axis[2] / length);
        }
        const double c = vngeo::dot(from, to);
        // In the parallel case c = 1 makes t = 0, and the matrix becomes the identity whatever the
        // axis. In the opposite case c = -1 makes t = 2, a half turn: with the axis (0, -1, 0) the
        // diagonal is -1, 1, -1, which takes (1, 0, 0) to (-1, 0, 0).
        const double t = 1 - c;
        const double x = axis[0];
        const double y = axis[1];
        const double z = axis[2];
        Matrix3 a;
        // Rodrigues' formula for a turn about a unit axis, first index the row. From (1, 0, 0) to
        // (0, 1, 0) the axis is z with s = 1, c = 0, t = 1, so a(1, 0) = 1, a(0, 1) = -1 and a(2,
        // 2) = 1: a quarter turn about z. The signs of the s terms fix its sense.
        a(0, 0) = t * x * x + c;
        a(1, 0) = t * x * y + s * z;
        a(2, 0) = t * x * z - s * y;
        a(0, 1) = t * x * y - s * z;
        a(1, 1) = t * y * y + c;
        a(2, 1) = t * y * z + s * x;
        a(0, 2) = t * x * z + s * y;
        a(1, 2) = t * y * z - s * x;
        a(2, 2) = t * z * z + c;
        return constValue(a);
    });
}

QVariant JsGeometryUtil::transformIop(QVariant iop, QVariant transformation)
{
    return scriptCall(*this, "transformIop", [&] {
        auto [region, cs] =
            fromQVariants<vngeo::d2::InnerOuterPolygon, CoordinateSystem2>(**activeReferencer, {iop, transformation});
        const auto &m = cs.unitaryMatrix;
        // The dot product of the two matrix columns, which is 0 for perpendicular axes. A
        // mirroring system with the columns (1, 0) and (0, -1) passes as well.
        if (std::abs(m(0, 0) * m(0, 1) + m(1, 0) * m(1, 1)) > 1e-5) {
            raiseScriptError(QStringLiteral("geo.util.transformIop():  Coordinate system is not orthonormal"));
            return constValue(vngeo::d2::InnerOuterPolygon{});
        }
        auto result = vngeo::d2::transformed(std::move(region), cs);
        // A mirroring system reverses the running direction of every contour, so the orientation
        // is restored after the transformation.
        result.normalizeOrientation();
        return constValue(result);
    });
}

QVariant JsGeometryUtil::createLayered(QVariant inputData)
{
    return scriptCall(*this, "createLayered", [&] {
        const QByteArray bytes = fileBytesArgument(inputData);
        // The bytes as they are: the reader finds the code page itself.
        const auto value = [this](vngeo::d2::Layered &&drawing) {
            // With an engine the drawing moves into a shared object behind the script value.
            // Without one it is converted as a plain value.
            if (QJSEngine *engine = qjsEngine(this)) {
                return QVariant::fromValue(
                    layeredScriptValue(*engine, std::make_shared<const vngeo::d2::Layered>(std::move(drawing))));
            }
            return constValue(drawing);
        };
        // Both readers read the bytes where they lie.
        const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // A drawing of one format is not named in the log by the other's refusal: GEO bytes
        // draw no line of the DXF import, DXF bytes none of the GEO import.
        auto dxf = vngeo::d2::tryLayeredFromDxf(text);
        // Recognising the format settles the matter: a DXF file that could not be read gives no
        // value and is not tried as GEO. Status 0 stands for success with both readers.
        if (dxf.recognised) {
            return dxf.status == 0 ? value(std::move(dxf.layered)) : QVariant();
        }
        auto geo = vngeo::d2::layeredFromGeo(text);
        if (geo.layeredImport.recognised && geo.layeredImport.status == 0) {
            return value(std::move(geo.layeredImport.layered));
        }
        // Bytes recognised as GEO are reported with the GEO reader's reason alone. When neither
        // format was recognised, the log line below gives the reasons of both readers.
        if (geo.layeredImport.recognised) {
            SPDLOG_WARN("GEO import gave no drawing: {}", geo.layeredImport.reason);
        } else {
            // The GEO reader's reason may quote the bytes it met: only their printable part
            // goes into the log.
            std::string reason = geo.layeredImport.reason.substr(0, 200);
            // Both comparisons are needed because the sign of char depends on the platform: a byte
            // above 127 is either negative, and so less than a space, or greater than the tilde. A
            // line break becomes a question mark too, so the reason stays on one log line.
            std::replace_if(reason.begin(), reason.end(), [](char c) { return c < ' ' || c > '~'; }, '?');
            SPDLOG_WARN("createLayered(): the bytes hold no DXF or GEO drawing: DXF import gave no drawing: {}; GEO "
                        "import gave no drawing: {}",
                        dxf.reason, reason);
        }
        return QVariant();
    });
}

QVariant JsGeometryUtil::layers(QVariant layered)
{
    return scriptCall(*this, "layers", [&] {
        // The last argument says which part of the drawing the method reads. A method that comes
        // to use paths as well has to ask for them with pathsOf or everyPath. The result is kept
        // in a variable because the reference below points into it.
        const auto held = layeredArgument(**activeReferencer, qjsEngine(this), layered, layerList());
        const vngeo::d2::Layered &drawing = *held;
        std::vector<LayerEntry> result;
        result.reserve(drawing.layers.size());
        for (std::size_t i = 0; i < drawing.layers.size(); ++i) {
            // The descriptor is the position in the list, the number is the layer's own: layers
            // numbered 5 and 9 get the descriptors 0 and 1. The other layer functions take the
            // descriptor; layerDescriptorWithNumber finds it from the number.
            result.push_back({static_cast<std::int32_t>(i), drawing.layers[i].number, drawing.layers[i].name});
        }
        return constValue(result);
    });
}

QVariant JsGeometryUtil::layersToScene(QVariant layered, QVariant layerDescriptors, QVariant sceneStyle)
{
    return scriptCall(*this, "layersToScene", [&] {
        const auto [descriptors, style] = fromQVariants<ApiReadonlyVector<std::int32_t>, SceneStyle>(
            **activeReferencer, {layerDescriptors, sceneStyle});
        const auto drawing =
            layeredArgument(**activeReferencer, qjsEngine(this), layered, pathsOf(descriptors.values()));
        auto result = std::make_shared<vngeo::d2::Scene>();
        // With an invalid descriptor the scene stays empty and is still returned, next to the
        // script error.
        if (const auto layers = chosenLayers(*this, "sceneFromLayers", *drawing, descriptors.values())) {
            addLayerPaths(*result, *drawing, *layers, style);
        }
        return toQVariant(**activeReferencer, ScenePtr(std::move(result)));
    });
}

QVariant JsGeometryUtil::addLayersToScene(QVariant scene, QVariant layered, QVariant layerDescriptors,
                                          QVariant sceneStyle)
{
    return scriptCall(*this, "addLayersToScene", [&] {
        const auto [descriptors, style] = fromQVariants<ApiReadonlyVector<std::int32_t>, SceneStyle>(
            **activeReferencer, {layerDescriptors, sceneStyle});
        const auto drawing =
            layeredArgument(**activeReferencer, qjsEngine(this), layered, pathsOf(descriptors.values()));
        const auto base = sceneArgument(**activeReferencer, scene);
        const auto layers = chosenLayers(*this, "addLayersToScene", *drawing, descriptors.values());
        if (!layers) {
            // A new empty scene, not the base: a script that goes on after the error does not get
            // back a scene that looks complete.
            return toQVariant(**activeReferencer, ScenePtr(std::make_shared<vngeo::d2::Scene>()));
        }
        // The style is a structured binding, which a lambda could not capture by default before
        // C++20; the named capture works either way.
        return sceneResult(**activeReferencer, base->extended([&, &style = style](vngeo::d2::Scene &result) {
            addLayerPaths(result, *drawing, *layers, style);
        }));
    });
}

QVariant JsGeometryUtil::layerDescriptorWithNumber(QVariant layered, QVariant layerNumber)
{
    return scriptCall(*this, "layerDescriptorWithNumber", [&] {
        const auto number = fromQVariant<std::int32_t>(**activeReferencer, layerNumber);
        const auto drawing = layeredArgument(**activeReferencer, qjsEngine(this), layered, layerList());
        // When several layers have the same number, the first one is found.
        const auto found = std::find_if(drawing->layers.begin(), drawing->layers.end(),
                                        [number](const auto &layer) { return layer.number == number; });
        if (found == drawing->layers.end()) {
            // A number without a layer is an ordinary answer and raises no script error. Scripts
            // have to test for the missing value itself, since 0 is a valid descriptor, that of
            // the first layer.
            return QVariant();
        }
        return QVariant(static_cast<int>(found - drawing->layers.begin()));
    });
}

QVariant JsGeometryUtil::isLayerEmpty(QVariant layered, QVariant layerDescriptor)
{
    return scriptCall(*this, "isLayerEmpty", [&] {
        const auto descriptor = fromQVariant<std::int32_t>(**activeReferencer, layerDescriptor);
        const auto drawing = layeredArgument(**activeReferencer, qjsEngine(this), layered, indexOf({descriptor}));
        const auto layer = layerOf(*this, *drawing, descriptor,
                                   QStringLiteral("geo.util.isLayerEmptyImpl():  Invalid layer descriptor submitted"));
        // A layer is empty when it refers to no path. For an invalid descriptor the answer is
        // true, next to the script error; the order of the test keeps the empty optional from
        // being read.
        return QVariant(!layer || drawing->layerToLayeredPathDescriptors[*layer].empty());
    });
}

QVariant JsGeometryUtil::extractInnerOuterPolygon(QVariant layered)
{
    return scriptCall(*this, "extractInnerOuterPolygon", [&] {
        const auto held = layeredArgument(**activeReferencer, qjsEngine(this), layered, everyPath());
        const vngeo::d2::Layered &drawing = *held;
        std::vector<vngeo::d2::Segment> segments;
        // Puts the segments of all layers into one list, so the contours may be made of pieces
        // from different layers. A path that two layers refer to goes in twice.
        for (const auto &indices : drawing.layerToLayeredPathDescriptors) {
            for (const std::uint32_t index : indices) {
                const auto &path = drawing.layeredPaths[index].second;
                segments.insert(segments.end(), path.begin(), path.end());
            }
        }
        vngeo::Point2d defect(std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        return optionalIop(vngeo::d2::createInnerOuterPolygons(std::move(segments), &defect, 0.1));
    });
}

QVariant JsGeometryUtil::layerPaths(QVariant layered, QVariant layerDescriptor)
{
    return scriptCall(*this, "layerPaths", [&] {
        const auto descriptor = fromQVariant<std::int32_t>(**activeReferencer, layerDescriptor);
        const auto drawing = layeredArgument(**activeReferencer, qjsEngine(this), layered, pathsOf({descriptor}));
        const auto layer =
            layerOf(*this, *drawing, descriptor, QStringLiteral("geo.util.layerPaths():  layer descriptor invalid"));
        if (!layer) {
            // The script error is raised; nothing may run in the engine before it is thrown.
            return constValue(std::vector<std::vector<ScriptSegment>>{});
        }
        // Pointers into the drawing spare a copy of the paths. They are valid as long as the local
        // variable drawing holds it, which covers both conversions below.
        std::vector<const vngeo::d2::Path *> paths;
        for (const std::uint32_t index : drawing->layerToLayeredPathDescriptors[*layer]) {
            paths.push_back(&drawing->layeredPaths[index].second);
        }
        if (QJSEngine *engine = qjsEngine(this)) {
            return QVariant::fromValue(scriptPathsValue(*engine, paths));
        }
        // The way without an engine: the paths are copied into script segments and converted as
        // plain values.
        std::vector<std::vector<ScriptSegment>> segments;
        for (const auto *path : paths) {
            segments.push_back(scriptSegments(*path));
        }
        return constValue(segments);
    });
}

QVariant JsGeometryUtil::serializeScene(QVariant scene)
{
    return scriptCall(*this, "serializeScene", [&] {
        const auto value = fromQVariant<ScenePtr>(**activeReferencer, scene);
        std::ostringstream stream;
        {
            // The block ends the archive's life before the text is taken from the stream: a cereal
            // archive is sure to have written everything only once it is destroyed.
            cereal::PortableBinaryOutputArchive archive(stream);
            archive(*value);
        }
        const std::string bytes = stream.str();
        // The length is passed along because the binary data may hold zero bytes, at which a plain
        // C string would end.
        return QVariant(QByteArray(bytes.data(), static_cast<int>(bytes.size())));
    });
}

QVariant JsGeometryUtil::addBendLinesToScene(QVariant scene, QVariant labels, QVariant bendLines, QVariant objectDatas)
{
    return scriptCall(*this, "addBendLinesToScene", [&] {
        const auto [withLabels, lines, datas] =
            fromQVariants<bool, ApiReadonlyVector<BendLineData>, ApiReadonlyVector<vngeo::d2::scene::ObjectData>>(
                **activeReferencer, {labels, bendLines, objectDatas});
        const auto base = sceneArgument(**activeReferencer, scene);
        std::optional<std::string> failure;
        auto result = base->extended([&, withLabels = withLabels, &lines = lines, &datas = datas](vngeo::d2::Scene &drawn) {
            // Stores the failure in the outer variable, which is read after extended has returned.
            // drawBendLines takes the lines by value, so its sorting leaves the script's list in
            // the order given.
            failure = drawBendLines(drawn, withLabels, lines.values(), datas.values());
        });
        if (failure) {
            SPDLOG_ERROR("{}", *failure);
            // The scene drawn so far is still the result; the script learns why it is short.
            raiseScriptError(QStringLiteral("geo.util.addBendLinesToScene(): ") + QString::fromStdString(*failure));
        }
        return sceneResult(**activeReferencer, std::move(result));
    });
}

QVariant JsGeometryUtil::createLayeredExtraData(QVariant inputData)
{
    return scriptCall(*this, "createLayeredExtraData", [&] {
        const QByteArray bytes = fileBytesArgument(inputData);
        // GEO only: a DXF file declares no sheet; nothing read gives the empty record.
        const auto geo = vngeo::d2::layeredFromGeo(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        LayeredExtraDataEntry entry;
        // Bytes that are no readable GEO drawing are no error here: nothing is logged, no script
        // error is raised, and the entry keeps its default values.
        if (geo.layeredImport.recognised && geo.layeredImport.status == 0) {
            entry = {geo.extraData.thickness, geo.extraData.name, geo.extraData.material};
        }
        return constValue(entry);
    });
}

QVariant JsGeometryUtil::tsp(QVariant points)
{
    return scriptCall(*this, "tsp", [&] {
        const auto list = fromQVariant<ApiReadonlyVector<vngeo::Point2d>>(**activeReferencer, points);
        return constValue(tourOrder(list.values()));
    });
}

QVariant JsGeometryUtil::asyncShadow(QVariant assembly, QVariant camera)
{
    return scriptCall(*this, "asyncShadow", [&] {
        // The camera is converted first, so a wrong camera is refused even when the assembly is
        // the null handle.
        const auto view = convertNamed<vngeo::d3::Camera3>(**activeReferencer, camera, "vngeo::d3::Camera3<double>");
        // The null handle, which other functions refuse, has no shadow.
        const QVariantMap handle = plainScriptValue(assembly).toMap();
        // toInt gives 0 for a member that is missing, so an object without a reference id is not
        // mistaken for the null handle. The type has to match as well: a null handle of another
        // type goes on to the conversion below.
        if (handle.value(QStringLiteral("_referenceId")).toInt() == -1 &&
            handle.value(QStringLiteral("_type")).toString().toStdString() ==
                vnqtbase::detail::handleTypeName<vngeo::d3::Assembly>()) {
            return toQVariant(**activeReferencer, ShadowFuture());
        }
        const auto object = fromQVariant<AssemblyPtr>(**activeReferencer, assembly);
        if (useThreads) {
            // The task may outlive this call, so it captures its own copies: the shared pointer
            // keeps the assembly alive until the shadow is computed, even if the script lets go of
            // it before.
            return toQVariant(**activeReferencer,
                              ShadowFuture(vnqtbase::startFutureTask([object, view] { return vngeo::d3::shadow(object, view); })));
        }
        // Computed here; a failure of the kit becomes the script error of the call.
        return toQVariant(**activeReferencer,
                          ShadowFuture(vnqtbase::Future<vngeo::d2::Polygon>::ready(vngeo::d3::shadow(object, view))));
    });
}

} // namespace zorv::backend
