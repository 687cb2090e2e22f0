/*
 * Declares, as compile-time types, what the check demands of the material and bending tables, and
 * hands these rules on as steps. Each TableRules specialization hides only the NoRules members it
 * sets and inherits the rest. The numbers in the rules are zero-based columns, and the leading
 * uniqueMembers columns form a row's key. addMaterialTableSteps then instantiates addTableSteps
 * per table type, which is why the specializations stand before it.
 */
#include "data/tablecheckrules.hpp"

// Rules of the cutting and bending material tables and of the bend time tables. Every
// sheet material must be mapped to a cutting and to a bending material.

namespace zorv::rowapi::detail {

template <>
struct TableRules<Type::sheetCuttingMaterialMapping> : NoRules
{
    // One key column allows a sheet material one row at most; the required referrer below demands
    // at least one, so a passing table maps each sheet material to exactly one cutting material.
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::sheetMaterial, 0>>;
    using References = std::tuple<Reference<0, Type::sheetMaterial, 0>, Reference<1, Type::sheetCuttingMaterial, 0>>;
};

template <>
struct TableRules<Type::sheetBendingMaterialMapping> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::sheetMaterial, 0>>;
    using References = std::tuple<Reference<0, Type::sheetMaterial, 0>, Reference<1, Type::sheetBendingMaterial, 0>>;
};

template <>
struct TableRules<Type::bendTime> : NoRules
{
    using Values = std::tuple<Positive<0>, NotNegative<1>, NotNegative<2>, NotNegative<3>, NotNegative<4>>;
    static constexpr std::size_t uniqueMembers = 1;
};

// The deltas may be negative; the factors may not.
template <>
struct TableRules<Type::bendTimeParameters> : NoRules
{
    using Values = std::tuple<NotNegative<1>,
                              NotNegative<2>,
                              NotNegative<3>,
                              NotNegative<5>,
                              NotNegative<7>,
                              NotNegative<9>>;
    // A bending material may fill many rows, since a row repeats another only when columns 0, 1
    // and 2 all agree.
    static constexpr std::size_t uniqueMembers = 3;
    using References = std::tuple<Reference<0, Type::sheetBendingMaterial, 0>>;
};

template <>
struct TableRules<Type::bendRateParameters> : NoRules
{
    using Values = std::tuple<NotNegative<1>, NotNegative<2>, NotNegative<3>>;
    static constexpr std::size_t uniqueMembers = 3;
    using References = std::tuple<Reference<0, Type::sheetBendingMaterial, 0>>;
};

// Its bending material is not compared with the bending material table.
template <>
struct TableRules<Type::bendLineConstraint> : NoRules
{
    using Values = std::tuple<NotNegative<1>, NotNegative<2>>;
    // With two key columns, rows (A, 1) and (A, 2) stand together, while a second (A, 1) is a
    // duplicate.
    static constexpr std::size_t uniqueMembers = 2;
};

template <>
struct TableRules<Type::sheetCuttingMaterial> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::sheetBendingMaterial> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
};

void addMaterialTableSteps(TableStepTable &steps)
{
    addTableSteps<Type::sheetCuttingMaterialMapping>(steps);
    addTableSteps<Type::sheetBendingMaterialMapping>(steps);
    addTableSteps<Type::bendTime>(steps);
    addTableSteps<Type::bendTimeParameters>(steps);
    addTableSteps<Type::bendRateParameters>(steps);
    addTableSteps<Type::bendLineConstraint>(steps);
    addTableSteps<Type::sheetCuttingMaterial>(steps);
    addTableSteps<Type::sheetBendingMaterial>(steps);
}

} // namespace zorv::rowapi::detail
