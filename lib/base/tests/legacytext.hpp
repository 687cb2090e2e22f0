#pragma once

// Legacy table texts as the older program generations wrote them, made by cereal's own
// JSON output archive over plain structs (independent of the readers' row serialisation),
// and the fields of today's rows by name. Shared by the legacy reader tests and the
// conversion benchmark.

#include "zorvbase/data/rowtypes.hpp"

#include <cereal/archives/json.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace legacytest {

// A text as the old generations stored it: an object whose only member holds the string.
struct LegacyText
{
    std::string value;
    template <class Archive>
    void serialize(Archive &ar)
    {
        ar(value);
    }
};

struct LegacyField
{
    std::string key;
    // A text, a bare string, a number, an integer, a class version, a flag.
    std::variant<LegacyText, std::string, double, std::int32_t, std::uint32_t, bool> value;
};

// A row of an old generation with class version V.
template <std::uint32_t V>
struct LegacyRow
{
    std::vector<LegacyField> fields;
    template <class Archive>
    void serialize(Archive &ar, std::uint32_t)
    {
        for (LegacyField &field : fields)
            std::visit([&](auto &value) { ar(cereal::make_nvp(field.key.c_str(), value)); }, field.value);
    }
};

} // namespace legacytest

CEREAL_CLASS_VERSION(legacytest::LegacyRow<0>, 0)
CEREAL_CLASS_VERSION(legacytest::LegacyRow<1>, 1)
CEREAL_CLASS_VERSION(legacytest::LegacyRow<2>, 2)
CEREAL_CLASS_VERSION(legacytest::LegacyRow<3>, 3)
CEREAL_CLASS_VERSION(legacytest::LegacyRow<7>, 7)

namespace legacytest {

using zorv::rowapi::Type;

// The fields of the rows of a table, each row in writing order.
using Rows = std::vector<std::vector<LegacyField>>;

template <std::uint32_t V>
inline std::string writeRows(const Rows &rows)
{
    std::vector<LegacyRow<V>> legacy;
    for (const auto &fields : rows)
        legacy.push_back({fields});
    std::ostringstream out;
    {
        cereal::JSONOutputArchive ar(out);
        ar(legacy);
    }
    return out.str();
}

// The table text of rows written with class version `version` (0 to 3, or 7).
inline std::string legacyText(std::uint32_t version, const Rows &rows)
{
    switch (version) {
    case 0:
        return writeRows<0>(rows);
    case 1:
        return writeRows<1>(rows);
    case 2:
        return writeRows<2>(rows);
    case 3:
        return writeRows<3>(rows);
    default:
        return writeRows<7>(rows);
    }
}

// The fields of today's rows in declared order, and the newest class version.
inline const std::map<Type, std::pair<std::uint32_t, std::vector<std::string>>> &declaredFields()
{
    static const std::map<Type, std::pair<std::uint32_t, std::vector<std::string>>> fields = [] {
        const std::vector<std::pair<std::uint32_t, const char *>> list = {
            {0, "identifier name description"},
            {1, "sheetMaterialId density"},
            {1, "sheetMaterialId sheetCuttingMaterialId"},
            {1, "sheetMaterialId sheetBendingMaterialId"},
            {1, "mass setupTime setupTimePerBend unitTime unitTimePerBend"},
            {1, "sheetBendingMaterialId thickness bendLineNetLength setupTimeFactor setupTimeDelta "
                "setupTimePerBendFactor setupTimePerBendDelta unitTimeFactor unitTimeDelta unitTimePerBendFactor "
                "unitTimePerBendDelta"},
            {1, "sheetBendingMaterialId thickness bendLineNetLength hourlyRateFactor hourlyRateDelta"},
            {1, "sheetBendingMaterialId thickness maxNetLength"},
            {0, "identifier name"},
            {1, "sheetCuttingMaterialId laserSheetCuttingGasId thickness speed"},
            {1, "sheetCuttingMaterialId laserSheetCuttingGasId thickness time"},
            {1, "sheetCuttingMaterialId laserSheetCuttingGasId rate"},
            {1, "sheetCuttingMaterialId laserSheetCuttingGasId thickness area"},
            {2, "sheetCuttingMaterialId laserSheetCuttingGasId maxThickness minThickness"},
            {2, "identifier name dimX dimY dimZ maxWeight price tr tep tea packagingWeight"},
            {2, "identifier name packagingId fixedCosts minCosts kmKgFactor kmFactor minDistance maxDistance"},
            {0, "name type value description"},
            {1, "identifier parentIdentifier type name costCenter active childrenActive description"},
            {0, "processId rate"},
            {0, "processId time"},
            {0, "processId time"},
            {3, "identifier name sheetMaterialId dimX dimY thickness description"},
            {2, "sheetId xModulus yModulus applyToAll"},
            {0, "sheetId pricePerSheet"},
            {2, "identifier name exportIdentifier radius"},
            {2, "identifier name exportIdentifier openingWidth"},
            {1, "sheetBendingMaterialId upperDieGroupId lowerDieGroupId thickness bendAngle innerRadius "
                "sharpDeduction"},
            {0, "key value"},
            {1, "sheetMaterialId automaticMechanicalDeburringMaterialId"},
            {0, "automaticMechanicalDeburringMaterialId maxDimY unitTimeBase speed"},
            {1, "processId minX minY minZ maxX maxY maxZ"},
            {1, "identifier name coreHoleDiameter minDepth symmetricTolerance"},
            {0, "processId screwThreadId unitTimePerMm"},
            {0, "identifier name description"},
            {0, "tubeMaterialId density"},
            {0, "identifier name description geometryJson"},
            {0, "identifier name description"},
            {0, "identifier name tubeMaterialId tubeProfileId tubeSpecificationId dimX"},
            {0, "identifier name upperDieGroupId description"},
            {0, "identifier name lowerDieGroupId description"},
            {0, "upperDieId dimX multiplicity"},
            {0, "lowerDieId dimX multiplicity"},
            {0, "processId mass setupTimeDelta unitTimeDelta"},
            {0, "sheetId count"},
            {0, "processId time"},
            {0, "sheetMaterialId scrapValue"},
            {0, "sheetId priority"},
            {0, "upperDieGroupId lowerDieGroupId sheetBendingMaterialId sheetThickness priority"},
            {0, "identifier name"},
            {0, "identifier name"},
            {0, "identifier name"},
            {0, "processId tubeMaterialId tubeCuttingProcessId"},
            {0, "tubeCuttingProcessId thickness speed"},
            {0, "tubeCuttingProcessId thickness time"},
            {0, "tubeId pricePerTube"},
            {0, "tubeId count"},
            {0, "tubeMaterialId scrapValue"},
        };
        std::map<Type, std::pair<std::uint32_t, std::vector<std::string>>> result;
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::istringstream names(list[i].second);
            std::vector<std::string> split{std::istream_iterator<std::string>(names), {}};
            result[static_cast<Type>(i)] = {list[i].first, split};
        }
        return result;
    }();
    return fields;
}

} // namespace legacytest
