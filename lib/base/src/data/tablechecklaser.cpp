#include "data/tablecheckrules.hpp"

// Rules of the laser cutting tables: the gases and the parameters per cutting material
// and gas. Every cutting material and every gas needs a speed, a pierce time, a rate and
// a minimum area; the thickness range is optional.

namespace zorv::rowapi::detail {

namespace {
// Column 0 names a cutting material, column 1 a gas.
using MaterialAndGasUse = std::tuple<RequiredReferrer<0, Type::sheetCuttingMaterial, 0>,
                                     RequiredReferrer<1, Type::laserSheetCuttingGas, 0>>;
using MaterialAndGasReferences =
    std::tuple<Reference<0, Type::sheetCuttingMaterial, 0>, Reference<1, Type::laserSheetCuttingGas, 0>>;
} // namespace

template <>
struct TableRules<Type::laserSheetCuttingGas> : NoRules
{
    using Values = std::tuple<NotEmpty<0>>;
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::laserSheetCuttingSpeed> : NoRules
{
    using Values = std::tuple<Positive<2>, Positive<3>>;
    static constexpr std::size_t uniqueMembers = 3;
    using RequiredReferrers = MaterialAndGasUse;
    using References = MaterialAndGasReferences;
};

template <>
struct TableRules<Type::laserSheetCuttingPierceTime> : NoRules
{
    using Values = std::tuple<Positive<2>, NotNegative<3>>;
    static constexpr std::size_t uniqueMembers = 3;
    using RequiredReferrers = MaterialAndGasUse;
    using References = MaterialAndGasReferences;
};

template <>
struct TableRules<Type::laserSheetCuttingRate> : NoRules
{
    using Values = std::tuple<NotNegative<2>>;
    static constexpr std::size_t uniqueMembers = 2;
    using RequiredReferrers = MaterialAndGasUse;
    using References = MaterialAndGasReferences;
};

template <>
struct TableRules<Type::laserSheetCuttingMinArea> : NoRules
{
    using Values = std::tuple<Positive<2>, Positive<3>>;
    static constexpr std::size_t uniqueMembers = 3;
    using RequiredReferrers = MaterialAndGasUse;
    using References = MaterialAndGasReferences;
};

// The minimum is not compared with the maximum.
template <>
struct TableRules<Type::laserSheetCuttingMaxThickness> : NoRules
{
    using Values = std::tuple<Positive<2>, NotNegative<3>>;
    static constexpr std::size_t uniqueMembers = 2;
    using References = MaterialAndGasReferences;
};

void addLaserTableSteps(TableStepTable &steps)
{
    addTableSteps<Type::laserSheetCuttingGas>(steps);
    addTableSteps<Type::laserSheetCuttingSpeed>(steps);
    addTableSteps<Type::laserSheetCuttingPierceTime>(steps);
    addTableSteps<Type::laserSheetCuttingRate>(steps);
    addTableSteps<Type::laserSheetCuttingMinArea>(steps);
    addTableSteps<Type::laserSheetCuttingMaxThickness>(steps);
}

} // namespace zorv::rowapi::detail
