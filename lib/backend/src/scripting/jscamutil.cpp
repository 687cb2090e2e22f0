/*
 * Turns script calls on two-dimensional representations into calls on the cam library and converts
 * the answers back to QVariant. Each script method runs its body inside scriptCall, converts its
 * arguments with activeReferencer and then reads a shared const representation. Plain answers
 * leave through constValue, many as the small write-only structs defined here, while scenes and
 * imported representations go through the active referencer. Many methods split on isNesting():
 * area and box functions want contours, lst functions want nestings, and the wrong kind raises a
 * script error and still returns an empty value of the usual type.
 */
#include "scripting/jscamutil.hpp"

#include "scripting/apivalues.hpp"
#include "scripting/bindinghelpers.hpp"
#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scripting/layeredvalue.hpp"
#include "scripting/scenevalue.hpp"
#include "scriptconversionimpl.hpp"
#include "sheetparts.hpp"

#include "zorvbase/cam/lst/lstcreationarchive.hpp"
#include "zorvbase/cam/nest2.hpp"
#include "zorvbase/cam/nestingmodel.hpp"
#include "zorvbase/cam/twodimimport.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/layered.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/scene.hpp"
#include "vngeo/modellimits.hpp"
#include "vnstd/vnexception.hpp"
#include "vnstd/vnrange.hpp"

#include <wobjectimpl.h>

#include <QJSEngine>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Verdigris builds the Qt meta-object here instead of moc. The macro has to stand at global scope,
// which is why the class name is fully qualified and the namespace opens only afterwards.
W_OBJECT_IMPL(zorv::backend::JsCamUtil)

namespace zorv::backend {

namespace {

using RepresentationPtr = std::shared_ptr<const cam::TwoDimRepresentation>;
using ScenePtr = std::shared_ptr<const vngeo::d2::Scene>;

// One nesting as scripts see it: its sheet count and the extent of its sheet outline.
struct CamSheet
{
    std::int32_t multiplicity = 0;
    // Extents, not positions: an outline from x = 10 to x = 3010 gives dimX 3000, and where it
    // starts is lost.
    double dimX = 0;
    double dimY = 0;

    // The strings given to make_nvp are the property names that scripts read, so renaming one
    // breaks scripts even though the C++ still compiles. There is a save() but no load(): these
    // structs travel to the script and are not read back.
    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("multiplicity", multiplicity), cereal::make_nvp("dimX", dimX),
           cereal::make_nvp("dimY", dimY));
    }
};

struct CamNesting
{
    // One entry per nesting in stored order, so index i here is index i in the lists of
    // computeNestingBoundingBoxes and extractNestingParts.
    std::vector<CamSheet> sheets;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("sheets", sheets));
    }
};

// A placed part: its contour in its own coordinates and the placement onto the sheet.
struct CamNestedPart
{
    // Each placement carries its own copy of the contour: a part placed five times reaches the
    // script five times.
    vngeo::d2::InnerOuterPolygon innerOuterPolygon;
    vngeo::CoordinateSystem<double, 2> coordinateSystem;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("innerOuterPolygon", innerOuterPolygon),
           cereal::make_nvp("coordinateSystem", coordinateSystem));
    }
};

// The outcome of an import in its script form {"type", "content"}.
struct PartInvalidContent
{
    // May be absent, so a script has to test it before use; the engraving outcome below has a
    // point in every case.
    std::optional<vngeo::Point2d> problematicPoint;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("problematicPoint", problematicPoint));
    }
};

struct EngravingInvalidContent
{
    vngeo::Point2d problematicPoint;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("problematicPoint", problematicPoint));
    }
};

struct SuccessContent
{
    // A shared pointer and not plain data, which is why importOutcome takes the script's
    // referencer instead of calling constValue.
    RepresentationPtr twoDimRep;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("twoDimRep", twoDimRep));
    }
};

// Gives every outcome the same outer shape. A script reads `type` first, and that tells it which
// fields `content` has.
template <typename Content>
struct ImportOutcome
{
    std::string type;
    Content content;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("type", type), cereal::make_nvp("content", content));
    }
};

QVariant importOutcome(ScriptReferencer &handles, const cam::TwoDimImportResult &result)
{
    return std::visit(
        [&](const auto &alternative) -> QVariant {
            using T = std::decay_t<decltype(alternative)>;
            // The tests must be `if constexpr`: each branch reads a member of its own alternative,
            // and the branches not taken are then not compiled for the others. The last branch
            // takes whatever is not named above, so a new alternative without a twoDimRep member
            // stops the build here.
            if constexpr (std::is_same_v<T, cam::TwoDimImportResultPartInvalid>) {
                return toQVariant(handles, ImportOutcome<PartInvalidContent>{"partInvalid", {alternative.problematicPoint}});
            } else if constexpr (std::is_same_v<T, cam::TwoDimImportResultEngravingInvalid>) {
                return toQVariant(handles,
                                  ImportOutcome<EngravingInvalidContent>{"engravingInvalid", {alternative.problematicPoint}});
            } else {
                return toQVariant(handles, ImportOutcome<SuccessContent>{"success", {alternative.twoDimRep}});
            }
        },
        result);
}

// A contour that a sheet's job leaves uncut, as scripts read it: the nesting, its placed
// part and the part that it places (their descriptors), the part's hole (-1 for its
// outline), its size and box on the sheet, and why.
struct ScriptContourLeftOut
{
    cam::sheet::LstContourLeftOut contour;

    template <typename Archive>
    void save(Archive &ar) const
    {
        const vngeo::Box2d &box = contour.box;
        // Width and height as a two-element array: a box from (10, 20) to (110, 50) gives [100,
        // 30]. The box itself is written too, so the position is not lost.
        const std::vector<double> size{box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y()};
        ar(cereal::make_nvp("nesting", static_cast<std::int32_t>(contour.nesting)),
           cereal::make_nvp("placedPart", static_cast<std::int32_t>(contour.placedPart)),
           cereal::make_nvp("part", static_cast<std::int32_t>(contour.part)), cereal::make_nvp("hole", contour.hole),
           cereal::make_nvp("size", size), cereal::make_nvp("box", box),
           cereal::make_nvp("reason", QString::fromStdString(contour.reason)));
    }
};

// An LST job as scripts read it: its text and the contours it leaves uncut.
struct ScriptLstJob
{
    QString lst;
    // Also empty when no job could be made, so an empty list means that all was cut only if no
    // script error was raised.
    std::vector<ScriptContourLeftOut> leftOut;

    template <typename Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("lst", lst), cereal::make_nvp("leftOut", leftOut));
    }
};

// Converts with a referencer that lives only for this call, so it serves plain data such as boxes,
// contours and the structs above. A scene or a representation held by shared pointer goes through
// activeReferencer instead.
QVariant constValue(const auto &value)
{
    detail::ConstReferencer none;
    return toQVariant(none, value);
}

// Stored nestings come from files; one that names a part or boundary it does not hold is
// refused before anything indexes with it.
const cam::NestingResult &checkedNesting(const cam::TwoDimRepresentation &representation)
{
    // The returned reference points into the representation, so the caller has to keep that alive
    // while using it; the script methods do so with their RepresentationPtr.
    const cam::NestingResult &result = representation.nestingResult;
    for (const auto &nesting : result.nestings) {
        // `valid` can only go from true to false within a nesting, so a good part after a bad one
        // does not hide it. With three parts, partIndex 2 passes and 3 is refused. A result with
        // no nestings passes.
        bool valid = nesting.boundaryIndex < result.boundaries.size();
        for (const auto &placed : nesting.nestedParts) {
            valid = valid && placed.partIndex < result.parts.size();
        }
        if (!valid) {
            throw VNexception("Invalid nesting: index out of range");
        }
    }
    return result;
}

// Writes to the log, not to the script, and does so on each call, before the caller has looked at
// whether there is a nesting at all.
void warnDeprecated(const char *implementation)
{
    SPDLOG_WARN("{}::{}(): Function is deprecated - use zorv.cam.nest2 API instead", JsCamUtil::scriptName,
                implementation);
}

// Box i belongs to nesting i. Without a nesting this raises a script error and the empty list is
// only a placeholder, whereas the two extract functions below stay silent and yield undefined.
std::vector<vngeo::Box2d> computeNestingBoundingBoxesImpl(JsCamUtil &object,
                                                          const cam::TwoDimRepresentation &representation)
{
    warnDeprecated("computeNestingBoundingBoxesImpl");
    if (!representation.isNesting()) {
        object.raiseScriptError(QStringLiteral("geo.util.boundingBoxes(): No nesting in `TwoDimRepresentation`"));
        return {};
    }
    const cam::NestingResult &result = checkedNesting(representation);
    std::vector<vngeo::Box2d> boxes;
    boxes.reserve(result.nestings.size());
    for (const auto &nesting : result.nestings) {
        boxes.push_back(cam::nest2::placedPartsBox(result, nesting));
    }
    return boxes;
}

// The outer list runs over the nestings and the inner one over the parts placed in each; a nesting
// without parts keeps its empty list, so the outer indices still match the sheets of
// extractNestingImpl.
std::optional<std::vector<std::vector<CamNestedPart>>>
extractNestingPartsImpl(JsCamUtil & /*object*/, const cam::TwoDimRepresentation &representation)
{
    warnDeprecated("extractNestingPartsImpl");
    if (!representation.isNesting()) {
        return std::nullopt;
    }
    const cam::NestingResult &result = checkedNesting(representation);
    std::vector<std::vector<CamNestedPart>> lists;
    lists.reserve(result.nestings.size());
    for (const auto &nesting : result.nestings) {
        std::vector<CamNestedPart> parts;
        parts.reserve(nesting.nestedParts.size());
        for (const auto &placed : nesting.nestedParts) {
            // Indexing without a check relies on checkedNesting above. The contour is copied
            // untransformed, so a script has to apply coordinateSystem itself to get the position
            // on the sheet.
            parts.push_back({result.parts[placed.partIndex].contour, placed.placement});
        }
        lists.push_back(std::move(parts));
    }
    return lists;
}

std::optional<CamNesting> extractNestingImpl(JsCamUtil & /*object*/, const cam::TwoDimRepresentation &representation)
{
    warnDeprecated("extractNestingImpl");
    if (!representation.isNesting()) {
        return std::nullopt;
    }
    const cam::NestingResult &result = checkedNesting(representation);
    CamNesting camNesting;
    camNesting.sheets.reserve(result.nestings.size());
    for (const auto &nesting : result.nestings) {
        // Several nestings may name the same boundary; each still gets its own CamSheet, so the
        // sheet indices follow the nestings and not the boundaries. The size comes from the sheet
        // outline, not from the parts placed on it.
        const vngeo::Box2d &box = result.boundaries[nesting.boundaryIndex].polygon.boundingBox();
        camNesting.sheets.push_back(
            {nesting.multiplicity, box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y()});
    }
    return camNesting;
}

// An absent value reaches the script as undefined.
template <typename T>
QVariant optionalValue(const std::optional<T> &value)
{
    return value ? constValue(*value) : QVariant();
}

// The segments of the paths on the given layers, layer by layer in the given order.
std::vector<vngeo::d2::Segment> layerSegments(const vngeo::d2::Layered &layered,
                                              const std::vector<std::uint32_t> &layers)
{
    // The layers must already be valid indices, as nothing is checked here; twoDimRepFromLayered
    // passes only what resolveLayerDescriptors returned. Layers {2, 0} give all segments of layer
    // 2, then those of layer 0, and a layer listed twice gives its segments twice. An empty list
    // gives no segments.
    std::vector<vngeo::d2::Segment> segments;
    for (const std::uint32_t layer : layers) {
        for (const std::uint32_t path : layered.layerToLayeredPathDescriptors[layer]) {
            const auto &pathSegments = layered.layeredPaths[path].second;
            segments.insert(segments.end(), pathSegments.begin(), pathSegments.end());
        }
    }
    return segments;
}

} // namespace

// activeReferencer is dereferenced without a test, and each use in these methods lies inside a
// scriptCall body; keep new conversions there too. There is no isNesting() test: the script gets
// whatever contours the representation holds.
QVariant JsCamUtil::extractInnerOuterPolygons(QVariant twoDimRep)
{
    return scriptCall(*this, "extractInnerOuterPolygons", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        return constValue(representation->innerOuterPolygons);
    });
}

QVariant JsCamUtil::extractOverlappingAreas(QVariant twoDimRep)
{
    return scriptCall(*this, "extractOverlappingAreas", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        return constValue(representation->overlappingAreas);
    });
}

QVariant JsCamUtil::extractNesting(QVariant twoDimRep)
{
    return scriptCall(*this, "extractNesting", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        return optionalValue(extractNestingImpl(*this, *representation));
    });
}

QVariant JsCamUtil::extractNestingParts(QVariant twoDimRep)
{
    return scriptCall(*this, "extractNestingParts", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        return optionalValue(extractNestingPartsImpl(*this, *representation));
    });
}

QVariant JsCamUtil::extractEngravings(QVariant twoDimRep)
{
    return scriptCall(*this, "extractEngravings", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        // Builds a scene of its own from the engravings, so what the script receives does not
        // depend on the representation staying alive.
        const ScenePtr scene = std::make_shared<const vngeo::d2::Scene>(representation->engravings);
        return toQVariant(**activeReferencer, scene);
    });
}

QVariant JsCamUtil::computeNestingBoundingBoxes(QVariant twoDimRep)
{
    return scriptCall(*this, "computeNestingBoundingBoxes", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        return constValue(computeNestingBoundingBoxesImpl(*this, *representation));
    });
}

QVariant JsCamUtil::addNestingToScene(QVariant scene, QVariant twoDimRep, QVariant style)
{
    return scriptCall(*this, "addNestingToScene", [&] {
        const auto [representation, sceneStyle] =
            fromQVariants<RepresentationPtr, SceneStyle>(**activeReferencer, {twoDimRep, style});
        // The scene is the first argument but is converted after the other two, as the drawing is
        // in twoDimRepFromLayered. Changing the order can change which of several bad arguments a
        // script hears about.
        const auto base = sceneArgument(**activeReferencer, scene);
        // Called only for its exception: the indices have to be checked before
        // cam::addNestingToScene gets the representation.
        checkedNesting(*representation);
        const double strokeWidth = toSceneStyle(sceneStyle).strokeWidth;
        const auto nesting = cam::addNestingToScene(*representation, strokeWidth);
        return sceneResult(**activeReferencer,
                           base->extended([&](vngeo::d2::Scene &result) { result.append(nesting); }));
    });
}

QVariant JsCamUtil::twoDimRepFromLayered(QVariant layered, QVariant cuttingLayers, QVariant engravingLayers,
                                         QVariant tolerance)
{
    return scriptCall(*this, "twoDimRepFromLayered", [&]() -> QVariant {
        const auto [cutting, engraving, epsilon] =
            fromQVariants<ApiReadonlyVector<std::int32_t>, ApiReadonlyVector<std::int32_t>, double>(
                **activeReferencer, {cuttingLayers, engravingLayers, tolerance});
        // Converted last, as the first argument: only the layers asked for are read.
        std::vector<std::int32_t> used = cutting.values();
        // Both lists are joined so that the paths of cutting and engraving layers are read in one
        // conversion. A layer missing from `used` would not be asked for, although layerSegments
        // may need it below.
        used.insert(used.end(), engraving.values().begin(), engraving.values().end());
        const auto held = layeredArgument(**activeReferencer, qjsEngine(this), layered, pathsOf(std::move(used)));
        // `drawing` refers into what `held` owns, so `held` has to stay a named local until the
        // import has run.
        const vngeo::d2::Layered &drawing = *held;
        // A distance within which contours close: no drawing is invalid for a tolerance that is none.
        vnrange::finite(epsilon, "tolerance", 0, vnrange::Lower::excluded, vngeo::largestLength);
        // Raises the script error and also returns a regular outcome, so a script that reads
        // `type` still finds one. That type is "partInvalid" for a bad engraving layer too; only
        // the message tells the two kinds apart.
        const auto refused = [&](const char *kind) {
            raiseScriptError(QStringLiteral("cam.util.twoDimRepFromLayered():  At least one invalid %1 layer "
                                            "descriptor submitted")
                                 .arg(QLatin1String(kind)));
            return importOutcome(**activeReferencer, cam::TwoDimImportResultPartInvalid{});
        };
        // This tests whether the descriptors could be resolved, not whether there are any: a
        // resolved but empty list goes on to the import. Cutting layers come first, so they are
        // the ones named when both lists are bad.
        const auto cuttingResolved = resolveLayerDescriptors(cutting.values(), drawing);
        if (!cuttingResolved) {
            return refused("cutting");
        }
        const auto engravingResolved = resolveLayerDescriptors(engraving.values(), drawing);
        if (!engravingResolved) {
            return refused("engraving");
        }
        // Cutting segments go first and engraving segments second. Both arguments have the same
        // type, so swapping them would compile unnoticed.
        return importOutcome(**activeReferencer,
                             cam::twoDimRepFromLayered(layerSegments(drawing, *cuttingResolved),
                                                       layerSegments(drawing, *engravingResolved), epsilon, 1.0));
    });
}

// The volume is a plain area: contours of 100 and 40 give 140, and no contours give 0.
// overlappingAreas is not taken into account.
QVariant JsCamUtil::twoDimRepVolume(QVariant twoDimRep)
{
    return scriptCall(*this, "twoDimRepVolume", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        if (representation->isNesting()) {
            // raiseScriptError returns to this code, so the return after it is needed to keep a
            // nesting out of the sum.
            raiseScriptError(QStringLiteral("cam.util.twoDimRepVolume() must not be called for nestings"));
            return QVariant(0.0);
        }
        double area = 0;
        for (const auto &contour : representation->innerOuterPolygons) {
            area += contour.area();
        }
        return QVariant(area);
    });
}

QVariant JsCamUtil::contourAreas(QVariant twoDimRep)
{
    return scriptCall(*this, "contourAreas", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        // Declared before the test so that a nesting returns an empty list along with the error.
        // Otherwise entry i is the area of contour i in extractInnerOuterPolygons.
        QVariantList areas;
        if (representation->isNesting()) {
            raiseScriptError(QStringLiteral("cam.util.contourAreas() must not be called for nestings"));
            return QVariant(areas);
        }
        areas.reserve(static_cast<qsizetype>(representation->innerOuterPolygons.size()));
        for (const auto &contour : representation->innerOuterPolygons) {
            areas.push_back(contour.area());
        }
        return QVariant(areas);
    });
}

QVariant JsCamUtil::boundingBox2(QVariant twoDimRep)
{
    return scriptCall(*this, "boundingBox2", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        if (representation->isNesting()) {
            raiseScriptError(QStringLiteral("cam.util.boundingBox2() must not be called for nestings"));
            // A default box stands in for the result, so the script error is what tells a caller
            // that it is not a measurement.
            return constValue(vngeo::Box2d{});
        }
        return constValue(outerContoursBox(*representation));
    });
}

namespace {

// The LST job of the nesting for the function of that name: the job's text and the
// contours it leaves uncut; nothing, with the script's error raised, for a representation
// without nestings.
std::optional<cam::sheet::LstJob> lstJobOf(JsCamUtil &object, const char *function, const QVariant &twoDimRep,
                                           const QVariant &parameters)
{
    // The parameters are converted first: when both are bad, they are the ones named.
    const auto [representation, lstParameters] =
        fromQVariants<RepresentationPtr, cam::sheet::LstCreationParameters>(**object.activeReferencer,
                                                                             {twoDimRep, parameters});
    // The mirror image of twoDimRepVolume, contourAreas and boundingBox2: here a nesting is
    // required. `function` goes into the messages, so each caller has to pass its own script name.
    if (!representation->isNesting()) {
        object.raiseScriptError(QStringLiteral("cam.util.%1() must be called for nestings").arg(QLatin1String(function)));
        return std::nullopt;
    }
    // Another corner is no error: it is logged and the job is still created, with the parameters
    // passed on unchanged.
    if (lstParameters.sheetMetalStop != cam::sheet::SheetCorner::lowerRight) {
        spdlog::warn("cam.util.{}(): sheetMetalStop is not supported; the sheet stop is written as lowerRight", function);
    }
    return cam::sheet::createLstJob(representation->nestingResult, lstParameters);
}

QString lstText(const std::string &text)
{
    // The length is passed explicitly, so the text is not cut at a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QVariant JsCamUtil::createLst(QVariant twoDimRep, QVariant parameters)
{
    return scriptCall(*this, "createLst", [&] {
        const std::optional<cam::sheet::LstJob> job = lstJobOf(*this, "createLst", twoDimRep, parameters);
        // Uses the same job as createLstJob but drops its list of uncut contours; a script that
        // must know of them has to call the other function. Without a job the text is empty.
        return QVariant(job ? lstText(job->text) : QString());
    });
}

QVariant JsCamUtil::createLstJob(QVariant twoDimRep, QVariant parameters)
{
    return scriptCall(*this, "createLstJob", [&] {
        const std::optional<cam::sheet::LstJob> job = lstJobOf(*this, "createLstJob", twoDimRep, parameters);
        // Filled only if there is a job, so after a script error the caller still gets an object
        // with both properties, each of them empty.
        ScriptLstJob value;
        if (job) {
            value.lst = lstText(job->text);
            for (const cam::sheet::LstContourLeftOut &contour : job->leftOut) {
                value.leftOut.push_back({contour});
            }
        }
        return constValue(value);
    });
}

} // namespace zorv::backend
