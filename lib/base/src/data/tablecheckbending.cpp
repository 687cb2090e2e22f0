/*
 * Declares at compile time which values, keys and links between tables the bending die tables must
 * satisfy, and registers their steps. Each specialisation inherits NoRules and redeclares only
 * what it needs. The numbers in the rules are member positions starting at 0, so reordering the
 * members of a row type means adjusting them here.
 */
#include "data/tablecheckrules.hpp"

// Rules of the bending die tables. Every bending material and every die group must appear
// in a bend deduction, and every die needs a unit.

namespace zorv::rowapi::detail {

// Member 0 must not be empty and member 3 may be zero but not negative.
template <>
struct TableRules<Type::upperDieGroup> : NoRules
{
    using Values = std::tuple<NotEmpty<0>, NotNegative<3>>;
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::lowerDieGroup> : NoRules
{
    using Values = std::tuple<NotEmpty<0>, NotNegative<3>>;
    static constexpr std::size_t uniqueMembers = 1;
};

// Its own identifiers are not compared with the tables they name; the tables that they
// name must each be covered by some deduction.
template <>
struct TableRules<Type::bendDeduction> : NoRules
{
    static constexpr std::size_t uniqueMembers = 5;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::sheetBendingMaterial, 0>,
                                         RequiredReferrer<1, Type::upperDieGroup, 0>,
                                         RequiredReferrer<2, Type::lowerDieGroup, 0>>;
};

// The group in member 2 must exist, but nothing is required in return, so a group without dies
// passes this rule.
template <>
struct TableRules<Type::upperDie> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
    using References = std::tuple<Reference<2, Type::upperDieGroup, 0>>;
};

template <>
struct TableRules<Type::lowerDie> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
    using References = std::tuple<Reference<2, Type::lowerDieGroup, 0>>;
};

// The link is checked both ways: a unit must name an existing die, and a die without a unit is
// reported too. The key spans two members, so one die can have several units that differ in member
// 1.
template <>
struct TableRules<Type::upperDieUnit> : NoRules
{
    using Values = std::tuple<Positive<1>, Positive<2>>;
    static constexpr std::size_t uniqueMembers = 2;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::upperDie, 0>>;
    using References = std::tuple<Reference<0, Type::upperDie, 0>>;
};

template <>
struct TableRules<Type::lowerDieUnit> : NoRules
{
    using Values = std::tuple<Positive<1>, Positive<2>>;
    static constexpr std::size_t uniqueMembers = 2;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::lowerDie, 0>>;
    using References = std::tuple<Reference<0, Type::lowerDie, 0>>;
};

// Its groups and bending material must exist, yet none of them needs a priority row.
template <>
struct TableRules<Type::dieGroupPriority> : NoRules
{
    using Values = std::tuple<NotNegative<3>, NotNegative<4>>;
    static constexpr std::size_t uniqueMembers = 4;
    using References = std::tuple<Reference<0, Type::upperDieGroup, 0>,
                                  Reference<1, Type::lowerDieGroup, 0>,
                                  Reference<2, Type::sheetBendingMaterial, 0>>;
};

// Must stay below the specialisations, since a template has to be specialised before its first use
// instantiates it. Rules for a new bending table also need a call here.
void addBendingTableSteps(TableStepTable &steps)
{
    addTableSteps<Type::upperDieGroup>(steps);
    addTableSteps<Type::lowerDieGroup>(steps);
    addTableSteps<Type::bendDeduction>(steps);
    addTableSteps<Type::upperDie>(steps);
    addTableSteps<Type::lowerDie>(steps);
    addTableSteps<Type::upperDieUnit>(steps);
    addTableSteps<Type::lowerDieUnit>(steps);
    addTableSteps<Type::dieGroupPriority>(steps);
}

} // namespace zorv::rowapi::detail
