#pragma once

#include <vector>

namespace vnstd {

// The program's sequence type: a std::vector of its own type, so that signal
// signatures and stored forms can name it apart from plain std::vector.
template <typename T, typename Allocator = std::allocator<T>>
class vector : public std::vector<T, Allocator>
{
public:
    using std::vector<T, Allocator>::vector;

    vector() = default;
    vector(const std::vector<T, Allocator> &other) : std::vector<T, Allocator>(other) {}
    vector(std::vector<T, Allocator> &&other) noexcept : std::vector<T, Allocator>(std::move(other)) {}
};

} // namespace vnstd
