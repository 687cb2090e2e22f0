#include "scripting/jsnest2.hpp"

#include "scripting/bindinghelpers.hpp"
#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scripting/scenevalue.hpp"
#include "scriptconversionimpl.hpp"

#include "zorvbase/cam/nest2.hpp"
#include "vngeo/d2/archive.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/scene.hpp"
#include "vngeo/modellimits.hpp"
#include "vngeo/vngeoarchive.hpp"
#include "vnqtbase/futuretask.hpp"
#include "vnstd/vnexception.hpp"
#include "vnstd/vnrange.hpp"
#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/graph/nestorinputarchive.hpp"

#include <wobjectimpl.h>

#include <cereal/cereal.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

W_OBJECT_IMPL(zorv::backend::JsNest2)

namespace zorv::backend {

// One placed part as scripts read it: the part's descriptor and its placement on the sheet.
struct Nest2PartInstance
{
    std::int32_t descriptor = 0;
    vngeo::CoordinateSystem<double, 2> transformation;

    template <typename Archive>
    void save(Archive &ar, std::uint32_t /*version*/) const
    {
        ar(cereal::make_nvp("descriptor", descriptor), cereal::make_nvp("transformation", transformation));
    }
};

} // namespace zorv::backend

CEREAL_CLASS_VERSION(zorv::backend::Nest2PartInstance, 0);

namespace zorv::backend {

namespace {

using RepresentationPtr = std::shared_ptr<const cam::TwoDimRepresentation>;

QVariant constValue(const auto &value)
{
    detail::ConstReferencer none;
    return toQVariant(none, value);
}

// A result that carries the class version of the first record of each versioned type.
QVariant versionedValue(ScriptReferencer &handles, const auto &value)
{
    return writtenQVariant<VersionedScriptOutputArchive>(handles, value);
}

// Descriptors compare as unsigned numbers, so every negative one is out of bounds.
bool inBounds(std::int32_t descriptor, std::size_t count)
{
    return static_cast<std::uint32_t>(descriptor) < count;
}

// The tests that open every reader, in their order; the first that fails raises
// "cam.nest2.<implementation>(): <failure>" and the reader returns its empty value.
class Checks
{
public:
    Checks(JsNest2 &object, const char *implementation)
        : object(object)
        , implementation(implementation)
    {
    }

    // A representation that holds at least one layout.
    bool holdsNestings(const RepresentationPtr &representation)
    {
        return passes(representation && representation->isNesting(), "TwoDimRepresentation invalid");
    }
    bool isPart(const RepresentationPtr &representation)
    {
        return passes(representation && representation->innerOuterPolygons.size() == 1, "partTwoDimRep invalid");
    }
    bool nestingInBounds(const RepresentationPtr &representation, std::int32_t descriptor)
    {
        return passes(inBounds(descriptor, representation->nestingResult.nestings.size()),
                      "nestingDescriptor out of bounds");
    }
    bool partInBounds(const RepresentationPtr &representation, std::int32_t descriptor)
    {
        return passes(inBounds(descriptor, representation->nestingResult.parts.size()), "part descriptor out of bounds");
    }

private:
    bool passes(bool condition, const char *failure)
    {
        if (!condition) {
            object.raiseScriptError(QStringLiteral("cam.nest2.%1(): %2")
                                        .arg(QLatin1String(implementation), QLatin1String(failure)));
        }
        return condition;
    }

    JsNest2 &object;
    const char *implementation;
};

// The layout of a representation whose checks passed. Stored representations come from
// files: a layout that names a boundary or part the result does not hold is refused
// before anything indexes with it.
const cam::NestingResult::Nesting &checkedLayout(const cam::TwoDimRepresentation &representation,
                                                  std::int32_t descriptor)
{
    const cam::NestingResult &result = representation.nestingResult;
    const auto &layout = result.nestings[static_cast<std::size_t>(descriptor)];
    const bool valid = layout.boundaryIndex < result.boundaries.size() &&
                       std::all_of(layout.nestedParts.begin(), layout.nestedParts.end(),
                                   [&](const auto &placed) { return placed.partIndex < result.parts.size(); });
    if (!valid) {
        throw VNexception("Invalid nesting: index out of range");
    }
    return layout;
}

// The frame of the readers of one layout: the arguments converted from the last to the
// first (`convertMore` converts those after the descriptor), the representation and
// descriptor tests, then the read of the checked layout; the value that `empty` makes
// after a failed test. The empty value is made inside the frame too: writing it can fail
// like any other script value.
template <typename Empty, typename Read, typename ConvertMore = void (*)()>
QVariant readLayout(
    JsNest2 &object, std::string_view function, const char *implementation, const QVariant &twoDimRep,
    const QVariant &nestingDescriptor, Empty empty, Read read, ConvertMore convertMore = [] {})
{
    return scriptCall(object, function, [&]() -> QVariant {
        convertMore();
        const auto [representation, descriptor] =
            fromQVariants<RepresentationPtr, std::int32_t>(**object.activeReferencer, {twoDimRep, nestingDescriptor});
        Checks checks(object, implementation);
        if (!checks.holdsNestings(representation) || !checks.nestingInBounds(representation, descriptor)) {
            return empty();
        }
        return read(*representation, descriptor);
    });
}

// The maker of the empty value of a reader.
template <typename T>
auto emptyOf(T value)
{
    return [value = std::move(value)] { return constValue(value); };
}

// Exactly equal contours: the outer polygons, then the holes pairwise in their stored order.
bool sameContour(const vngeo::d2::InnerOuterPolygon &a, const vngeo::d2::InnerOuterPolygon &b)
{
    return a.outerPolygon.path == b.outerPolygon.path && a.innerPolygons.size() == b.innerPolygons.size() &&
           std::equal(a.innerPolygons.begin(), a.innerPolygons.end(), b.innerPolygons.begin(),
                      [](const auto &p, const auto &q) { return p.path == q.path; });
}

// The smallest part descriptor whose contour equals the given one.
QVariant descriptorOf(const cam::NestingResult &result, const vngeo::d2::InnerOuterPolygon &contour)
{
    for (std::size_t i = 0; i < result.parts.size(); ++i) {
        if (sameContour(result.parts[i].contour, contour)) {
            return QVariant(static_cast<std::int32_t>(i));
        }
    }
    return {};
}

// The descriptors 0 to n - 1 of the n entries that `count` counts in a representation
// with layouts.
template <typename Count>
QVariant descriptorsOf(JsNest2 &object, std::string_view function, const char *implementation,
                       const QVariant &twoDimRep, Count count)
{
    return scriptCall(object, function, [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**object.activeReferencer, twoDimRep);
        QVariantList list;
        if (Checks(object, implementation).holdsNestings(representation)) {
            const std::size_t n = count(representation->nestingResult);
            list.reserve(static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i) {
                list.push_back(static_cast<std::int32_t>(i));
            }
        }
        return QVariant(list);
    });
}

// |outer area| less the holes whose |area| reaches the threshold.
double netArea(const vngeo::d2::InnerOuterPolygon &contour, double threshold)
{
    double area = std::abs(contour.outerPolygon.signedArea());
    for (const auto &hole : contour.innerPolygons) {
        const double holeArea = std::abs(hole.signedArea());
        if (holeArea >= threshold) {
            area -= holeArea;
        }
    }
    return area;
}

// A nesting distance below 0 shrinks the parts, so that the placed parts overlap.
// A distance between parts is a length of the model.
bool usableDistance(double distance)
{
    return std::isfinite(distance) && distance >= 0 && distance <= vngeo::largestLength;
}

} // namespace

NestingOutcome asyncNestTask(const cam::NestorInput &input, const cam::NestorConfig &config)
{
    std::optional<cam::TwoDimRepresentation> representation = cam::nest2::nest(input, config);
    if (!representation) {
        return std::nullopt;
    }
    return std::make_shared<const cam::TwoDimRepresentation>(std::move(*representation));
}

NestingFuture startNesting(bool useThreads, cam::NestorInput input, const cam::NestorConfig &config)
{
    // The task owns its copies; the script may drop its values at once.
    return vnqtbase::futureOf(useThreads, [input = std::move(input), config] { return asyncNestTask(input, config); });
}

QVariant JsNest2::asyncNest(QVariant nestorInput, QVariant nestorConfig)
{
    return scriptCall(*this, "asyncNest", [&] {
        auto [input, config] =
            fromQVariants<cam::NestorInput, cam::NestorConfig>(**activeReferencer, {nestorInput, nestorConfig});
        if (!usableDistance(input.nestingDistance)) {
            throw detail::ConversionException(typeid(cam::NestorInput));
        }
        return toQVariant(**activeReferencer, startNesting(useThreads, std::move(input), config));
    });
}

QVariant JsNest2::nestingDescriptors(QVariant twoDimRep)
{
    return descriptorsOf(*this, "nestingDescriptors", "nestingDescriptorsImpl", twoDimRep,
                         [](const cam::NestingResult &result) { return result.nestings.size(); });
}

QVariant JsNest2::partDescriptors(QVariant twoDimRep)
{
    return descriptorsOf(*this, "partDescriptors", "partDescriptorsImpl", twoDimRep,
                         [](const cam::NestingResult &result) { return result.parts.size(); });
}

QVariant JsNest2::partDescriptorFromIop(QVariant twoDimRep, QVariant iop)
{
    return scriptCall(*this, "partDescriptorFromIop", [&] {
        const auto [representation, contour] = fromQVariants<RepresentationPtr, vngeo::d2::InnerOuterPolygon>(
            **activeReferencer, {twoDimRep, iop});
        if (!Checks(*this, "partDescriptorFromIopImpl").holdsNestings(representation)) {
            return QVariant(0);
        }
        return descriptorOf(representation->nestingResult, contour);
    });
}

QVariant JsNest2::partDescriptorFromTwoDimRep(QVariant nestingTwoDimRep, QVariant partTwoDimRep)
{
    return scriptCall(*this, "partDescriptorFromTwoDimRep", [&] {
        const auto [representation, part] =
            fromQVariants<RepresentationPtr, RepresentationPtr>(**activeReferencer, {nestingTwoDimRep, partTwoDimRep});
        Checks checks(*this, "partDescriptorFromTwoDimRepImpl");
        if (!checks.holdsNestings(representation) || !checks.isPart(part)) {
            return QVariant(0);
        }
        return descriptorOf(representation->nestingResult, part->innerOuterPolygons.front());
    });
}

QVariant JsNest2::partIop(QVariant twoDimRep, QVariant partDescriptor)
{
    return scriptCall(*this, "partIop", [&] {
        const auto [representation, descriptor] =
            fromQVariants<RepresentationPtr, std::int32_t>(**activeReferencer, {twoDimRep, partDescriptor});
        Checks checks(*this, "partIopImpl");
        if (!checks.holdsNestings(representation) || !checks.partInBounds(representation, descriptor)) {
            return constValue(vngeo::d2::InnerOuterPolygon());
        }
        return constValue(representation->nestingResult.parts[static_cast<std::size_t>(descriptor)].contour);
    });
}

QVariant JsNest2::nesting(QVariant twoDimRep, QVariant nestingDescriptor)
{
    return readLayout(*this, "nesting", "nestingImpl", twoDimRep, nestingDescriptor,
                      [] { return QVariant(QVariantList()); },
                      [&](const cam::TwoDimRepresentation &representation, std::int32_t descriptor) {
                          const auto &layout = representation.nestingResult.nestings[static_cast<std::size_t>(descriptor)];
                          std::vector<Nest2PartInstance> placed;
                          placed.reserve(layout.nestedParts.size());
                          for (const auto &part : layout.nestedParts) {
                              placed.push_back({static_cast<std::int32_t>(part.partIndex), part.placement});
                          }
                          return versionedValue(**activeReferencer, placed);
                      });
}

QVariant JsNest2::nestingBoundingBox(QVariant twoDimRep, QVariant nestingDescriptor)
{
    return readLayout(*this, "nestingBoundingBox", "nestingBoundingBoxImpl", twoDimRep, nestingDescriptor,
                      emptyOf(vngeo::Box2d()),
                      [](const cam::TwoDimRepresentation &representation, std::int32_t descriptor) {
                          return constValue(cam::nest2::placedPartsBox(representation.nestingResult,
                                                                      checkedLayout(representation, descriptor)));
                      });
}

QVariant JsNest2::nestingTargetBoundary(QVariant twoDimRep, QVariant nestingDescriptor)
{
    return readLayout(*this, "nestingTargetBoundary", "nestingTargetBoundaryImpl", twoDimRep, nestingDescriptor,
                      emptyOf(vngeo::d2::Polygon()),
                      [](const cam::TwoDimRepresentation &representation, std::int32_t descriptor) {
                          const auto &layout = checkedLayout(representation, descriptor);
                          const auto &boundary = representation.nestingResult.boundaries[layout.boundaryIndex].polygon;
                          return constValue(vngeo::d2::Polygon(std::vector<vngeo::d2::Segment>(boundary.path)));
                      });
}

QVariant JsNest2::nestingMultiplicity(QVariant twoDimRep, QVariant nestingDescriptor)
{
    return readLayout(*this, "nestingMultiplicity", "nestingMultiplicityImpl", twoDimRep, nestingDescriptor,
                      [] { return QVariant(0); },
                      [](const cam::TwoDimRepresentation &representation, std::int32_t descriptor) {
                          return QVariant(
                              representation.nestingResult.nestings[static_cast<std::size_t>(descriptor)].multiplicity);
                      });
}

QVariant JsNest2::addNestingToScene(QVariant scene, QVariant twoDimRep, QVariant nestingDescriptor, QVariant partStyle)
{
    return scriptCall(*this, "addNestingToScene", [&] {
        const auto [representation, descriptor, style] = fromQVariants<RepresentationPtr, std::int32_t, SceneStyle>(
            **activeReferencer, {twoDimRep, nestingDescriptor, partStyle});
        const auto base = sceneArgument(**activeReferencer, scene);
        Checks checks(*this, "addNestingToSceneImpl");
        const bool drawable = checks.holdsNestings(representation) && checks.nestingInBounds(representation, descriptor);
        // A failed check hands back a scene equal to the given one.
        return sceneResult(**activeReferencer, base->extended([&, &representation = representation, descriptor = descriptor,
                                                               &style = style](vngeo::d2::Scene &drawn) {
            if (!drawable) {
                return;
            }
            const cam::NestingResult &result = representation->nestingResult;
            const auto objectStyle = toSceneStyle(style);
            const auto objectData = toSceneItemProperties(style);
            for (const auto &placed : checkedLayout(*representation, descriptor).nestedParts) {
                drawn.add(vngeo::d2::transformed(vngeo::d2::InnerOuterPolygon(result.parts[placed.partIndex].contour),
                                                 placed.placement),
                          objectStyle, objectData);
            }
        }));
    });
}

QVariant JsNest2::netVolumeNestedParts(QVariant twoDimRep, QVariant nestingDescriptor,
                                       QVariant innerContourAreaThreshold)
{
    // The last argument first: its conversion error comes before those of the others.
    std::optional<double> threshold;
    return readLayout(
        *this, "netVolumeNestedParts", "netVolumeNestedPartsImpl", twoDimRep, nestingDescriptor,
        [] { return QVariant(0.0); },
        [&](const cam::TwoDimRepresentation &representation, std::int32_t descriptor) {
            const cam::NestingResult &result = representation.nestingResult;
            const auto &layout = checkedLayout(representation, descriptor);
            double area = 0;
            for (const auto &placed : layout.nestedParts) {
                area += netArea(result.parts[placed.partIndex].contour, *threshold);
            }
            if (*threshold == 0) {
                return QVariant(area);
            }
            // A hole left as material may hold other parts, which would then count twice:
            // the area is capped by the box of the placed parts.
            const vngeo::Box2d box = cam::nest2::placedPartsBox(result, layout);
            const double boxArea = (box.upper.x() - box.lower.x()) * (box.upper.y() - box.lower.y());
            return QVariant(std::min(area, boxArea));
        },
        [&] {
            // An area that holes are compared with, so one that a hole can have: NaN
            // compares with none, and a threshold above every sheet (Infinity, 1e308) would
            // count every hole as material while it reads as a real choice.
            threshold = vnrange::finite(fromQVariant<double>(**activeReferencer, innerContourAreaThreshold),
                                        "innerContourAreaThreshold", 0, vnrange::Lower::included,
                                        vngeo::largestSheetArea);
        });
}

} // namespace zorv::backend
