#include "data/rowtypes.hpp"

namespace zorv::rowapi {

bool operator==(const AnyTable &lhs, const AnyTable &rhs)
{
    return static_cast<const detail::AnyTableVariant &>(lhs) == static_cast<const detail::AnyTableVariant &>(rhs);
}

} // namespace zorv::rowapi
