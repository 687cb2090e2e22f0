#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vnstd {

// A vector subscripted by a strong index type (see vnstrongtype.hpp), so that an index
// of one sequence cannot be used for another. Access by index does not check the range,
// like std::vector::operator[]. Plain positions still work through the base class.
template <typename Index, typename T, typename Allocator = std::allocator<T>>
class IndexedVector : public std::vector<T, Allocator>
{
    using Base = std::vector<T, Allocator>;

public:
    using Base::Base;
    using Base::operator[];

    IndexedVector() = default;
    IndexedVector(const Base &other)
        : Base(other)
    {
    }
    IndexedVector(Base &&other) noexcept
        : Base(std::move(other))
    {
    }

    typename Base::reference operator[](Index index)
    {
        return Base::operator[](static_cast<typename Base::size_type>(index.value()));
    }
    typename Base::const_reference operator[](Index index) const
    {
        return Base::operator[](static_cast<typename Base::size_type>(index.value()));
    }
};

} // namespace vnstd
