#include "zorvbase/data/defaulttables.hpp"

#include <array>
#include <span>

// The default laser sheet cutting tables and the tube cutting tables, which repeat the
// laser speeds and pierce times of the same material, gas and thickness.

namespace zorv::rowapi {

namespace {

struct CuttingPoint
{
    double thickness; // mm
    double speed; // m/min
    double pierceTime; // s
};

constexpr std::array<CuttingPoint, 10> nitrogen10038{{
    {1.0, 10.0, 0.35},
    {1.5, 8.0, 0.35},
    {2.0, 6.9, 0.35},
    {2.5, 5.8, 0.35},
    {3.0, 4.9, 0.36},
    {4.0, 3.8, 0.44999999999999996},
    {5.0, 2.8, 0.5},
    {6.0, 2.35, 0.8999999999999999},
    {8.0, 1.85, 1.5},
    {10.0, 1.2, 2.3},
}};
constexpr std::array<CuttingPoint, 14> oxygen10038{{
    {1.0, 8.2, 0.33999999999999997},
    {1.5, 6.4, 0.35},
    {2.0, 5.4, 0.36},
    {2.5, 5.1, 0.37},
    {3.0, 4.9, 0.38},
    {4.0, 4.3, 0.4},
    {5.0, 4.0, 0.44999999999999996},
    {6.0, 3.3, 0.48},
    {8.0, 2.8, 1.1},
    {10.0, 2.4, 1.5},
    {12.0, 1.9, 1.8},
    {15.0, 1.55, 3.8},
    {20.0, 1.1, 4.3},
    {25.0, 0.8, 5.3},
}};
constexpr std::array<CuttingPoint, 14> nitrogen14301{{
    {0.8, 11.5, 0.35},
    {1.0, 11.5, 0.35},
    {1.5, 8.8, 0.35},
    {2.0, 7.3, 0.35},
    {2.5, 6.1, 0.37},
    {3.0, 5.9, 0.38},
    {4.0, 3.9, 0.38},
    {5.0, 3.2, 0.4},
    {6.0, 2.6, 0.4},
    {8.0, 1.7, 0.5},
    {10.0, 1.25, 0.7},
    {12.0, 0.9, 1.3},
    {15.0, 0.67, 5.3},
    {20.0, 0.4, 6.3},
}};
constexpr std::array<CuttingPoint, 11> nitrogenAlMg3{{
    {1.0, 14.5, 0.36},
    {1.5, 11.0, 0.36},
    {2.0, 8.6, 0.37},
    {2.5, 7.0, 0.37},
    {3.0, 5.8, 0.38},
    {4.0, 4.2, 0.4},
    {5.0, 3.0, 0.43},
    {6.0, 2.3, 0.55},
    {8.0, 1.2, 0.6},
    {10.0, 0.8, 2.3},
    {12.0, 0.5, 3.3},
}};

struct CuttingCombination
{
    const char *material; // a sheet cutting material and a tube material of the same name
    const char *gas;
    std::span<const CuttingPoint> points; // ascending thickness
    double rate; // laser sheet cutting, currency per hour
    const char *tubeCuttingProcessId;
    const char *tubeProcessId; // the process of the process tree that the tube process serves
};

// The four combinations of material and gas.
const std::array<CuttingCombination, 4> combinations{{
    {"1.0038", "N2", nitrogen10038, 116.0, "default-1.0038-N2", "tubeCuttingN2Id"},
    {"1.0038", "O2", oxygen10038, 95.0, "default-1.0038-O2", "tubeCuttingO2Id"},
    {"1.4301", "N2", nitrogen14301, 118.0, "default-1.4301-N2", "tubeCuttingN2Id"},
    {"AlMg3", "N2", nitrogenAlMg3, 116.0, "default-AlMg3-N2", "tubeCuttingN2Id"},
}};
const CuttingCombination &nitrogen10038Combination = combinations[0];
const CuttingCombination &oxygen10038Combination = combinations[1];

using CombinationOrder = std::array<const CuttingCombination *, 4>;

// The laser speed and pierce-time tables take the nitrogen process of 1.0038 first; the
// laser rates and the tube tables take its oxygen process first.
const CombinationOrder laserOrder{&combinations[0], &combinations[1], &combinations[2], &combinations[3]};
const CombinationOrder processOrder{&combinations[1], &combinations[0], &combinations[2], &combinations[3]};

constexpr std::size_t cuttingPointCount =
    nitrogen10038.size() + oxygen10038.size() + nitrogen14301.size() + nitrogenAlMg3.size();

// A table with one row per cutting point, the combinations in the given order.
template <Type T, typename MakeRow>
AnyTable cuttingPointTable(const CombinationOrder &order, MakeRow &&makeRow)
{
    Table<T> rows;
    rows.reserve(cuttingPointCount);
    for (const CuttingCombination *combination : order) {
        for (const CuttingPoint &point : combination->points)
            rows.push_back(makeRow(*combination, point));
    }
    return makeAnyTable<T>(std::move(rows));
}

// The thicknesses of the minimum contour areas: 1.0038 with oxygen, then the three
// nitrogen combinations.
constexpr std::array<double, 15> oxygenAreaThicknesses{0.8, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0,
                                                       8.0, 10.0, 12.0, 15.0, 20.0, 25.0, 30.0};
constexpr std::array<double, 13> nitrogenAreaThicknesses{0.8, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0,
                                                         6.0, 8.0, 10.0, 12.0, 15.0, 25.0};

} // namespace

AnyTable defaultLaserSheetCuttingSpeeds()
{
    return cuttingPointTable<Type::laserSheetCuttingSpeed>(
        laserOrder, [](const CuttingCombination &combination, const CuttingPoint &point) {
            return Row<Type::laserSheetCuttingSpeed>{QLatin1String(combination.material), QLatin1String(combination.gas),
                                                     point.thickness, point.speed};
        });
}

AnyTable defaultLaserSheetCuttingPierceTimes()
{
    return cuttingPointTable<Type::laserSheetCuttingPierceTime>(
        laserOrder, [](const CuttingCombination &combination, const CuttingPoint &point) {
            return Row<Type::laserSheetCuttingPierceTime>{QLatin1String(combination.material),
                                                          QLatin1String(combination.gas), point.thickness,
                                                          point.pierceTime};
        });
}

AnyTable defaultLaserSheetCuttingRates()
{
    Table<Type::laserSheetCuttingRate> rows;
    for (const CuttingCombination *combination : processOrder)
        rows.push_back({QLatin1String(combination->material), QLatin1String(combination->gas), combination->rate});
    return makeAnyTable<Type::laserSheetCuttingRate>(std::move(rows));
}

// The smallest contour that is cut: a circle of diameter t/2 with pi taken as 3.14159,
// evaluated left to right as 3.14159 * t * t / 16.
AnyTable defaultLaserSheetCuttingMinAreas()
{
    constexpr double pi = 3.14159;
    Table<Type::laserSheetCuttingMinArea> rows;
    const auto addGroup = [&](const CuttingCombination &combination, std::span<const double> thicknesses) {
        for (const double t : thicknesses) {
            rows.push_back({QLatin1String(combination.material), QLatin1String(combination.gas), t,
                            pi * t * t / 16.0});
        }
    };
    addGroup(oxygen10038Combination, oxygenAreaThicknesses);
    addGroup(nitrogen10038Combination, nitrogenAreaThicknesses);
    addGroup(combinations[2], nitrogenAreaThicknesses);
    addGroup(combinations[3], nitrogenAreaThicknesses);
    return makeAnyTable<Type::laserSheetCuttingMinArea>(std::move(rows));
}

AnyTable defaultTubeCuttingProcessMappings()
{
    Table<Type::tubeCuttingProcessMapping> rows;
    for (const CuttingCombination *combination : processOrder) {
        rows.push_back({QLatin1String(combination->tubeProcessId), QLatin1String(combination->material),
                        QLatin1String(combination->tubeCuttingProcessId)});
    }
    return makeAnyTable<Type::tubeCuttingProcessMapping>(std::move(rows));
}

AnyTable defaultTubeCuttingSpeeds()
{
    return cuttingPointTable<Type::tubeCuttingSpeed>(
        processOrder, [](const CuttingCombination &combination, const CuttingPoint &point) {
            return Row<Type::tubeCuttingSpeed>{QLatin1String(combination.tubeCuttingProcessId), point.thickness,
                                               point.speed};
        });
}

AnyTable defaultTubeCuttingPierceTimes()
{
    return cuttingPointTable<Type::tubeCuttingPierceTime>(
        processOrder, [](const CuttingCombination &combination, const CuttingPoint &point) {
            return Row<Type::tubeCuttingPierceTime>{QLatin1String(combination.tubeCuttingProcessId), point.thickness,
                                                    point.pierceTime};
        });
}

} // namespace zorv::rowapi
