/*
 * States the column rules for sheet materials, sheets and the tables that hang on them, then turns
 * each set into check steps. Links run in two directions: a Reference demands that a value here
 * exists in the named table, a RequiredReferrer that each key there is used here. Tables with only
 * a Reference are optional per sheet or material. addSheetTableSteps adds to the steps its caller
 * passes in and keeps nothing itself.
 */
#include "data/tablecheckrules.hpp"

// Rules of the sheet tables: sheet materials and sheets, the two keys of the others.
// Every sheet material needs a density and at least one sheet; every sheet needs a price.

namespace zorv::rowapi::detail {

template <>
struct TableRules<Type::sheetMaterial> : NoRules
{
    using Values = std::tuple<NotEmpty<0>>;
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::sheetMaterialDensity> : NoRules
{
    using Values = std::tuple<Positive<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::sheetMaterial, 0>>;
    using References = std::tuple<Reference<0, Type::sheetMaterial, 0>>;
};

template <>
struct TableRules<Type::sheet> : NoRules
{
    using Values = std::tuple<NotEmpty<0>, Positive<3>, Positive<4>, Positive<5>>;
    // Only column 0 is the key, so several sheets may share the material in column 2; one of them
    // is enough for the required referrer.
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<2, Type::sheetMaterial, 0>>;
    using References = std::tuple<Reference<2, Type::sheetMaterial, 0>>;
};

template <>
struct TableRules<Type::sheetModulus> : NoRules
{
    using Values = std::tuple<UnitFraction<1>, UnitFraction<2>>;
    // Without a required referrer, a sheet that has no row here passes; a row for an unknown sheet
    // does not.
    static constexpr std::size_t uniqueMembers = 1;
    using References = std::tuple<Reference<0, Type::sheet, 0>>;
};

template <>
struct TableRules<Type::sheetPrice> : NoRules
{
    using Values = std::tuple<NotNegative<1>>;
    // A price of 0 passes, a sheet without a price row does not.
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::sheet, 0>>;
    using References = std::tuple<Reference<0, Type::sheet, 0>>;
};

template <>
struct TableRules<Type::sheetStock> : NoRules
{
    using Values = std::tuple<NotNegative<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using References = std::tuple<Reference<0, Type::sheet, 0>>;
};

// A negative scrap value is allowed (a disposal cost).
template <>
struct TableRules<Type::sheetMaterialScrapValue> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
    using References = std::tuple<Reference<0, Type::sheetMaterial, 0>>;
};

template <>
struct TableRules<Type::sheetPriority> : NoRules
{
    using Values = std::tuple<NotNegative<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using References = std::tuple<Reference<0, Type::sheet, 0>>;
};

void addSheetTableSteps(TableStepTable &steps)
{
    addTableSteps<Type::sheetMaterial>(steps);
    addTableSteps<Type::sheetMaterialDensity>(steps);
    addTableSteps<Type::sheet>(steps);
    addTableSteps<Type::sheetModulus>(steps);
    addTableSteps<Type::sheetPrice>(steps);
    addTableSteps<Type::sheetStock>(steps);
    addTableSteps<Type::sheetMaterialScrapValue>(steps);
    addTableSteps<Type::sheetPriority>(steps);
}

} // namespace zorv::rowapi::detail
