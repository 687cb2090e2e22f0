#include "zorvbase/data/rowtypes.hpp"

// The special members of AnyTable. The comparison is in rowtypescompare.cpp, so that the
// two heavy halves build in parallel.

namespace zorv::rowapi {

AnyTable::AnyTable() = default;
AnyTable::AnyTable(const AnyTable &other) = default;
AnyTable::AnyTable(AnyTable &&other) noexcept = default;
AnyTable::~AnyTable() = default;
AnyTable &AnyTable::operator=(AnyTable &&other) noexcept = default;

AnyTable &AnyTable::operator=(const AnyTable &other)
{
    // Through a copy: the variant's own copy assignment costs more to compile than the
    // copy and the move together, which are compiled here anyway.
    AnyTable copy(other);
    return *this = std::move(copy);
}

} // namespace zorv::rowapi
