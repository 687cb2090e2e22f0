#include "zorvbase/data/rowtypes.hpp"

#include <tuple>

namespace zorv::rowapi {

bool operator==(const AnyTable &lhs, const AnyTable &rhs)
{
    return static_cast<const detail::AnyTableVariant &>(lhs) == static_cast<const detail::AnyTableVariant &>(rhs);
}

} // namespace zorv::rowapi

namespace zorv::rowapi {

namespace {
// The members in declared order, for the order of process rows; a process type compares
// by its value.
auto processRowKey(const Row<Type::process> &row)
{
    return std::tie(row.identifier, row.parentIdentifier, row.type, row.name, row.costCenter, row.active,
                    row.childrenActive, row.description);
}
} // namespace

bool operator==(const Row<Type::process> &lhs, const Row<Type::process> &rhs)
{
    return lhs.identifier == rhs.identifier && lhs.parentIdentifier == rhs.parentIdentifier && lhs.type == rhs.type &&
           lhs.name == rhs.name && lhs.active == rhs.active && lhs.childrenActive == rhs.childrenActive &&
           lhs.description == rhs.description;
}

bool operator<(const Row<Type::process> &lhs, const Row<Type::process> &rhs)
{
    return processRowKey(lhs) < processRowKey(rhs);
}

} // namespace zorv::rowapi
