#include "scripting/jsbend.hpp"

#include "scripting/apivalues.hpp"
#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scripting/nodevalueforms.hpp"
#include "scriptconversionimpl.hpp"

#include "dieselector.hpp"

#include "zorvbase/cam/affectedsegments.hpp"
#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/data/tablevalue.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/modellimits.hpp"
#include "vnstd/vnrange.hpp"

#include <QVariantMap>

#include <wobjectimpl.h>

#include <cereal/cereal.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <typeinfo>
#include <vector>

W_OBJECT_IMPL(zorv::backend::JsBend)

namespace zorv::backend {

template <typename Archive>
void serialize(Archive &ar, DieSelector::Query &query, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("thickness", query.thickness), cereal::make_nvp("bendAngle", query.bendAngle),
       cereal::make_nvp("maxOpeningWidth", query.maxOpeningWidth));
}

template <typename Archive>
void serialize(Archive &ar, BendDieAffectDistanceEntry &entry)
{
    ar(cereal::make_nvp("bendDescriptor", entry.bendDescriptor), cereal::make_nvp("affectDistance", entry.affectDistance));
}

} // namespace zorv::backend

CEREAL_CLASS_VERSION(zorv::backend::DieSelector::Query, 0)

namespace zorv::backend {

namespace {

using RepresentationPtr = std::shared_ptr<const cam::TwoDimRepresentation>;

constexpr double fullTurn = 2 * std::numbers::pi;
using AffectDistances = ApiReadonlyVector<BendDieAffectDistanceEntry>;

QVariant constValue(const auto &value)
{
    detail::ConstReferencer none;
    return toQVariant(none, value);
}

// A list of table rows, read as the tables script reads the rows of a table value, so that
// the row forms and their class versions are the same in both places. Any failure is the
// conversion error of the list type.
template <rowapi::Type T>
std::vector<rowapi::Row<T>> rowsArgument(const QVariant &argument)
{
    try {
        const rowapi::Table<T> rows = rowapi::rowsFromValue<T>(plainScriptValue(argument));
        return std::vector<rowapi::Row<T>>(rows.begin(), rows.end());
    } catch (const detail::ValueBoundException &) {
        throw;
    } catch (...) {
        throw detail::ConversionException(typeid(ApiReadonlyVector<rowapi::Row<T>>));
    }
}

// The numbers of one bend: a die selection for a sheet or radius no part can have is
// refused, not answered with values derived from them.
void checkDieQuery(const DieSelector::Query &query, double innerRadius)
{
    using vnrange::Lower;
    vnrange::finite(query.thickness, "query.thickness", 0, Lower::excluded, vngeo::largestLength);
    vnrange::finite(std::abs(query.bendAngle), "|query.bendAngle|", 0, Lower::included, fullTurn);
    // The script library passes the largest number where the flanges do not limit it.
    vnrange::finite(query.maxOpeningWidth, "query.maxOpeningWidth", 0);
    vnrange::finite(innerRadius, "innerRadius", 0, Lower::included, vngeo::largestLength);
}

// The first entry whose bend the representation does not have, read as an unsigned number
// so that negative descriptors are refused too.
bool allDescriptorsValid(const cam::TwoDimRepresentation &representation, const AffectDistances &entries)
{
    const std::size_t count = representation.bendLines.size();
    return std::none_of(entries.begin(), entries.end(), [count](const BendDieAffectDistanceEntry &entry) {
        return static_cast<std::uint32_t>(entry.bendDescriptor) >= count;
    });
}

// A function of a representation and its bends' affect distances: the descriptors are
// checked first; an invalid one is the script error of both functions, which name
// computeLowerDieAffectZones alike, and nothing is computed.
template <typename Body>
QVariant withAffectDistances(JsBend &object, std::string_view function, const QVariant &twoDimRep,
                             const QVariant &distances, Body &&body)
{
    return scriptCall(object, function, [&]() -> QVariant {
        ScriptReferencer &handles = **object.activeReferencer;
        const auto entries = fromQVariant<AffectDistances>(handles, distances);
        const auto representation = fromQVariant<RepresentationPtr>(handles, twoDimRep);
        if (!allDescriptorsValid(*representation, entries)) {
            object.raiseScriptError(
                QStringLiteral("cam.bend.computeLowerDieAffectZones(): At least one bendDescriptor is invalid"));
            return QVariantList();
        }
        // A distance below the smallest one that makes a zone gives none; one that is no
        // length would give zones with infinite corners.
        for (const BendDieAffectDistanceEntry &entry : entries) {
            vnrange::finite(entry.affectDistance, "affectDistance", 0, vnrange::Lower::included, vngeo::largestLength);
        }
        return body(*representation, entries);
    });
}

} // namespace

QVariant JsBend::selectDieGroups(QVariant options, QVariant upperDieGroups, QVariant lowerDieGroups,
                                 QVariant dieGroupPriorities, QVariant query, QVariant innerRadius)
{
    return scriptCall(*this, "selectDieGroups", [&] {
        ScriptReferencer &handles = **activeReferencer;
        // The last argument first: of several bad ones, the script hears of the last.
        const auto radius = fromQVariant<double>(handles, innerRadius);
        const auto bendQuery = fromQVariant<DieSelector::Query>(handles, query);
        const auto priorities = rowsArgument<rowapi::Type::dieGroupPriority>(dieGroupPriorities);
        const auto lower = rowsArgument<rowapi::Type::lowerDieGroup>(lowerDieGroups);
        const auto upper = rowsArgument<rowapi::Type::upperDieGroup>(upperDieGroups);
        const auto rows = rowsArgument<rowapi::Type::bendDeduction>(options);
        checkDieQuery(bendQuery, radius);
        return constValue(selectDieGroupsImpl(rows, upper, lower, priorities, radius, bendQuery));
    });
}

QVariant JsBend::extractBendZones(QVariant twoDimRep)
{
    return scriptCall(*this, "extractBendZones", [&] {
        const auto representation = fromQVariant<RepresentationPtr>(**activeReferencer, twoDimRep);
        std::size_t count = 0;
        for (const auto &zones : representation->bendZones) {
            count += zones.size();
        }
        std::vector<vngeo::d2::InnerOuterPolygon> result;
        result.reserve(count);
        for (const auto &zones : representation->bendZones) {
            // Copies take the segments only; their derived values are computed when asked.
            result.insert(result.end(), zones.begin(), zones.end());
        }
        return constValue(result);
    });
}

QVariant JsBend::computeLowerDieAffectZones(QVariant twoDimRep, QVariant bendDieAffectDistances)
{
    return withAffectDistances(
        *this, "computeLowerDieAffectZones", twoDimRep, bendDieAffectDistances,
        [](const cam::TwoDimRepresentation &representation, const AffectDistances &entries) {
            std::vector<vngeo::d2::Polygon> zones;
            zones.reserve(entries.size());
            for (const BendDieAffectDistanceEntry &entry : entries) {
                const auto &bendLine = representation.bendLines[static_cast<std::size_t>(entry.bendDescriptor)];
                if (auto zone = cam::lowerDieAffectZone(bendLine, entry.affectDistance)) {
                    zones.push_back(std::move(*zone));
                }
            }
            return constValue(zones);
        });
}

QVariant JsBend::affectedSegments(QVariant twoDimRep, QVariant bendDieAffectDistances)
{
    return withAffectDistances(
        *this, "affectedSegments", twoDimRep, bendDieAffectDistances,
        [](const cam::TwoDimRepresentation &representation, const AffectDistances &entries) {
            // A later entry for a bend replaces an earlier one; bends without one have no band.
            std::vector<double> distances(representation.bendLines.size(), 0.0);
            for (const BendDieAffectDistanceEntry &entry : entries) {
                distances[static_cast<std::size_t>(entry.bendDescriptor)] = entry.affectDistance;
            }
            std::vector<ScriptSegment> segments;
            for (const auto &segment : cam::affectedSegments(representation, distances)) {
                segments.push_back({toApiSegment(segment)});
            }
            return constValue(segments);
        });
}

} // namespace zorv::backend
