#include "data/tablecheckrules.hpp"

// Rules of the packaging, transport, surcharge, setting, deburring and thread tables.
// Every packaging needs a transport; every deburring material group needs parameters.

namespace zorv::rowapi::detail {

template <>
struct TableRules<Type::packaging> : NoRules
{
    using Values = std::tuple<NotEmpty<0>,
                              Positive<2>,
                              Positive<3>,
                              Positive<4>,
                              Positive<5>,
                              NotNegative<6>,
                              NotNegative<7>,
                              NotNegative<8>,
                              NotNegative<9>,
                              NotNegative<10>>;
    static constexpr std::size_t uniqueMembers = 1;
};

// The distances are free: negative, or a minimum above the maximum.
template <>
struct TableRules<Type::transportationCosts> : NoRules
{
    using Values = std::tuple<NotNegative<3>, NotNegative<4>, NotNegative<5>, NotNegative<6>>;
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<2, Type::packaging, 0>>;
    using References = std::tuple<Reference<2, Type::packaging, 0>>;
};

// Name, kind and value together are the key.
template <>
struct TableRules<Type::surcharge> : NoRules
{
    static constexpr std::size_t uniqueMembers = 3;
};

template <>
struct TableRules<Type::setting> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
};

// Its sheet material is not compared with the sheet material table.
template <>
struct TableRules<Type::automaticMechanicalDeburringMaterial> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
};

// The parameters key the material groups, which the material table holds in its column 1.
template <>
struct TableRules<Type::automaticMechanicalDeburringParameters> : NoRules
{
    using Values = std::tuple<Positive<1>, NotNegative<2>, Positive<3>>;
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::automaticMechanicalDeburringMaterial, 1>>;
    using References = std::tuple<Reference<0, Type::automaticMechanicalDeburringMaterial, 1>>;
};

template <>
struct TableRules<Type::screwThread> : NoRules
{
    using Values = std::tuple<Positive<2>, Positive<3>, NotNegative<4>>;
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::tappingTimeParameters> : NoRules
{
    using Values = std::tuple<Positive<2>>;
    static constexpr std::size_t uniqueMembers = 2;
    using References = std::tuple<Reference<0, Type::process, 0>, Reference<1, Type::screwThread, 0>>;
};

void addGeneralTableSteps(TableStepTable &steps)
{
    addTableSteps<Type::packaging>(steps);
    addTableSteps<Type::transportationCosts>(steps);
    addTableSteps<Type::surcharge>(steps);
    addTableSteps<Type::setting>(steps);
    addTableSteps<Type::automaticMechanicalDeburringMaterial>(steps);
    addTableSteps<Type::automaticMechanicalDeburringParameters>(steps);
    addTableSteps<Type::screwThread>(steps);
    addTableSteps<Type::tappingTimeParameters>(steps);
}

} // namespace zorv::rowapi::detail
