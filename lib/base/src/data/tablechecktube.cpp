/*
 * Holds the rules of the tube tables, with a local rule for the profile geometry, whose column is
 * JSON text and not a plain number. TubeProfileGeometryRule offers a column index and a static
 * test, and takes its place in the Values of tubeProfile. The tube table joins material, profile
 * and specification, and price and stock refer to tubes in turn. addTubeTableSteps passes each
 * table's rules to the caller's step table.
 */
#include "data/tablecheckrules.hpp"

#include "zorvbase/data/tubeprofilegeometry.hpp"

#include <algorithm>
#include <variant>

// Rules of the tube tables. Every tube material needs a density, every tube a price, and
// every tube material, profile and specification at least one tube.

namespace zorv::rowapi::detail {

namespace {

// A readable profile whose wall fits inside it: every comparison strict, so a NaN member
// fails. The circular wall must stay below half the outer radius.
template <std::size_t C>
struct TubeProfileGeometryRule
{
    static constexpr std::size_t column = C;
    static bool invalid(const QString &json)
    {
        // Text that cannot be loaded yields no geometry and counts as invalid, before the content
        // is touched.
        const auto geometry = api::loadTubeProfileGeometry(json);
        if (!geometry)
            return true;
        if (const auto *rectangle = std::get_if<api::RectangularTubeProfile>(&geometry->content)) {
            // The comparisons are negated as a whole because one with NaN is false: turned into <=
            // tests joined by ||, they would let NaN pass. For 40 by 20 the smaller half is 10, so
            // a wall of 9 passes and one of 10 fails.
            return !(rectangle->dimY > 0.0 && rectangle->dimZ > 0.0 && rectangle->thickness > 0.0 &&
                     0.5 * std::min(rectangle->dimY, rectangle->dimZ) > rectangle->thickness);
        }
        // Whatever is not rectangular is taken as circular; std::get throws
        // std::bad_variant_access should the variant hold another kind.
        const auto &circle = std::get<api::CircularTubeProfile>(geometry->content);
        return !(circle.outerRadius > 0.0 && circle.thickness > 0.0 && 0.5 * circle.outerRadius > circle.thickness);
    }
};

} // namespace

template <>
struct TableRules<Type::tubeMaterial> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::tubeMaterialDensity> : NoRules
{
    using Values = std::tuple<Positive<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::tubeMaterial, 0>>;
    using References = std::tuple<Reference<0, Type::tubeMaterial, 0>>;
};

template <>
struct TableRules<Type::tubeProfile> : NoRules
{
    using Values = std::tuple<TubeProfileGeometryRule<3>>;
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::tubeSpecification> : NoRules
{
    static constexpr std::size_t uniqueMembers = 1;
};

template <>
struct TableRules<Type::tube> : NoRules
{
    using Values = std::tuple<Positive<5>>;
    // Column 0 alone is the key, and each of the three links below is met on its own: no
    // combination of material, profile and specification is demanded.
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<2, Type::tubeMaterial, 0>,
                                         RequiredReferrer<3, Type::tubeProfile, 0>,
                                         RequiredReferrer<4, Type::tubeSpecification, 0>>;
    using References = std::tuple<Reference<2, Type::tubeMaterial, 0>,
                                  Reference<3, Type::tubeProfile, 0>,
                                  Reference<4, Type::tubeSpecification, 0>>;
};

template <>
struct TableRules<Type::tubePrice> : NoRules
{
    using Values = std::tuple<NotNegative<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using RequiredReferrers = std::tuple<RequiredReferrer<0, Type::tube, 0>>;
    using References = std::tuple<Reference<0, Type::tube, 0>>;
};

template <>
struct TableRules<Type::tubeStock> : NoRules
{
    using Values = std::tuple<NotNegative<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using References = std::tuple<Reference<0, Type::tube, 0>>;
};

// Unlike the scrap value of sheet materials, a negative value is refused here.
template <>
struct TableRules<Type::tubeMaterialScrapValue> : NoRules
{
    using Values = std::tuple<NotNegative<1>>;
    static constexpr std::size_t uniqueMembers = 1;
    using References = std::tuple<Reference<0, Type::tubeMaterial, 0>>;
};

void addTubeTableSteps(TableStepTable &steps)
{
    addTableSteps<Type::tubeMaterial>(steps);
    addTableSteps<Type::tubeMaterialDensity>(steps);
    addTableSteps<Type::tubeProfile>(steps);
    addTableSteps<Type::tubeSpecification>(steps);
    addTableSteps<Type::tube>(steps);
    addTableSteps<Type::tubePrice>(steps);
    addTableSteps<Type::tubeStock>(steps);
    addTableSteps<Type::tubeMaterialScrapValue>(steps);
}

} // namespace zorv::rowapi::detail
