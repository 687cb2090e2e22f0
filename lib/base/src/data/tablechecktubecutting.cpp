#include "data/tablecheckrules.hpp"

// Rules of the tube cutting tables. Every tube material must be mapped to a tube cutting
// process, and every tube cutting process needs a speed and a pierce time.

namespace zorv::rowapi::detail {

template <>
struct TableRules<Type::tubeCuttingProcess> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::tubeCuttingProcessMapping> : NoRules
{
    static constexpr std::size_t uniqueMembers = 2;
    using RequiredReferrers = std::tuple<RequiredReferrer<1, Type::tubeMaterial, 0>>;
    using References = std::tuple<Reference<0, Type::process, 0>,
                                  Reference<1, Type::tubeMaterial, 0>,
                                  Reference<2, Type::tubeCuttingProcess, 0>>;
};

// The thickness is free; only the speed must be positive.
template <>
struct TableRules<Type::tubeCuttingSpeed> : NoRules
{
    using Values = std::tuple<Positive<2>>;
    static constexpr std::size_t uniqueMembers = 2;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::tubeCuttingProcess, 0>>;
    using References = std::tuple<Reference<0, Type::tubeCuttingProcess, 0>>;
};

template <>
struct TableRules<Type::tubeCuttingPierceTime> : NoRules
{
    using Values = std::tuple<Positive<2>>;
    static constexpr std::size_t uniqueMembers = 2;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::tubeCuttingProcess, 0>>;
    using References = std::tuple<Reference<0, Type::tubeCuttingProcess, 0>>;
};

void addTubeCuttingTableSteps(TableStepTable &steps)
{
    addTableSteps<Type::tubeCuttingProcess>(steps);
    addTableSteps<Type::tubeCuttingProcessMapping>(steps);
    addTableSteps<Type::tubeCuttingSpeed>(steps);
    addTableSteps<Type::tubeCuttingPierceTime>(steps);
}

} // namespace zorv::rowapi::detail
