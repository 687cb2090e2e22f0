#pragma once

// The choice of dies for one bend: from the bend deduction rows of the part's material,
// the combinations of an upper and a lower die group that can make the bend, each with
// the inner radius and round deduction it gives, best first; and one choice from the
// neutral axis that needs no table.

#include "zorvbase/data/rowtypesbending.hpp"
#include "zorvbase/graph/workstepspecific.hpp"

#include <QString>

#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zorv::backend {

class DieSelector
{
public:
    struct Query
    {
        double thickness = 0;
        // Radians.
        double bendAngle = 0;
        double maxOpeningWidth = 0;
    };

    using Option = rowapi::Row<rowapi::Type::bendDeduction>;
    using UpperDieGroup = rowapi::Row<rowapi::Type::upperDieGroup>;
    using LowerDieGroup = rowapi::Row<rowapi::Type::lowerDieGroup>;
    using DieGroupPriority = rowapi::Row<rowapi::Type::dieGroupPriority>;

    DieSelector(std::vector<Option> options, std::vector<UpperDieGroup> upperDieGroups,
                std::vector<LowerDieGroup> lowerDieGroups, std::vector<DieGroupPriority> dieGroupPriorities,
                bool addNeutralAxisChoice);

    // The choices for a bend of the query with the constructed inner radius, best first;
    // choices the order does not separate keep the order they were made in.
    [[nodiscard]] std::vector<BendDieChoice> select(const Query &query, double innerRadius) const;

private:
    struct Order;

    [[nodiscard]] std::optional<Option> interpolateDeduction(std::vector<Option> group, double angle) const;
    [[nodiscard]] BendDieChoice makeDatabaseChoice(const Option &row) const;
    [[nodiscard]] static BendDieChoice makeNeutralAxisChoice(const Query &query, double innerRadius);
    [[nodiscard]] std::int32_t pairPriority(const BendDieChoice &choice) const;
    [[nodiscard]] const UpperDieGroup *upperDieGroup(const QString &identifier) const;
    [[nodiscard]] const LowerDieGroup *lowerDieGroup(const QString &identifier) const;

    std::vector<Option> options;
    std::vector<UpperDieGroup> upperDieGroups;
    std::vector<LowerDieGroup> lowerDieGroups;
    std::vector<DieGroupPriority> dieGroupPriorities;
    bool addNeutralAxisChoice = false;
    // The first row of each identifier or die pair, by position: the order of the choices
    // looks them up at every comparison.
    std::map<QString, std::size_t> upperIndex;
    std::map<QString, std::size_t> lowerIndex;
    std::map<std::pair<QString, QString>, std::size_t> priorityIndex;
};

// The script function's check and selection: an empty list, with an error line, when an
// option names a die group that is not given or a number is not finite; otherwise the
// selection with the neutral-axis choice.
[[nodiscard]] std::vector<BendDieChoice> selectDieGroupsImpl(const std::vector<DieSelector::Option> &options,
                                                             const std::vector<DieSelector::UpperDieGroup> &upperDieGroups,
                                                             const std::vector<DieSelector::LowerDieGroup> &lowerDieGroups,
                                                             const std::vector<DieSelector::DieGroupPriority> &priorities,
                                                             double innerRadius, const DieSelector::Query &query);

} // namespace zorv::backend
