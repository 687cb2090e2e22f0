#include "data/tablecheckrules.hpp"

// Rules of the process tables: the processes and the values attached to one process. The
// process tree itself (parents, roots, cycles, types) is not checked.

namespace zorv::rowapi::detail {

namespace {
using ProcessReference = std::tuple<Reference<0, Type::process, 0>>;
} // namespace

template <>
struct TableRules<Type::process> : NoRules
{
    using Values = std::tuple<NotEmpty<0>>;
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::processRate> : NoRules
{
    using Values = std::tuple<NotNegative<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using References = ProcessReference;
};

template <>
struct TableRules<Type::processSetupTimeFallback> : NoRules
{
    using Values = std::tuple<NotNegative<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using References = ProcessReference;
};

template <>
struct TableRules<Type::processUnitTimeFallback> : NoRules
{
    using Values = std::tuple<NotNegative<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using References = ProcessReference;
};

// A minimum is not compared with its maximum.
template <>
struct TableRules<Type::dimensionConstraints> : NoRules
{
    using Values =
        std::tuple<NotNegative<1>, NotNegative<2>, NotNegative<3>, Positive<4>, Positive<5>, Positive<6>>;
    static constexpr std::size_t uniqueMembers = 1;
    using References = ProcessReference;
};

// Rows per process and mass threshold; the deltas may be negative.
template <>
struct TableRules<Type::processHandlingTime> : NoRules
{
    static constexpr std::size_t uniqueMembers = 2;
    using References = ProcessReference;
};

template <>
struct TableRules<Type::processIdlePeriod> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
    using References = ProcessReference;
};

void addProcessTableSteps(TableStepTable &steps)
{
    addTableSteps<Type::process>(steps);
    addTableSteps<Type::processRate>(steps);
    addTableSteps<Type::processSetupTimeFallback>(steps);
    addTableSteps<Type::processUnitTimeFallback>(steps);
    addTableSteps<Type::dimensionConstraints>(steps);
    addTableSteps<Type::processHandlingTime>(steps);
    addTableSteps<Type::processIdlePeriod>(steps);
}

} // namespace zorv::rowapi::detail
