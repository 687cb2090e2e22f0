#pragma once

// Reading single values out of DXF group lists: the value of the first group with a
// code. The throwing getters report an absent group or a value of another kind; the
// reader catches these at every use and never lets them out.

#include "vngeodxf/d2/dxf/dxfgroups.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>

namespace vngeo::d2::dxf {

namespace Internal {

// Empty on purpose: cheap to throw, and nothing outside the reader ever sees them. The
// base's spelling is the established name of this class.
class GetterExeception
{
};

// No group with the code in the range.
class IdNotFoundException : public GetterExeception
{
};

// The first group with the code holds a value of another kind.
class WrongTypeException : public GetterExeception
{
};

// The first record with the code, or last.
template <typename Iterator>
[[nodiscard]] Iterator findCode(std::int32_t code, Iterator first, Iterator last)
{
    return std::find_if(first, last, [code](const GroupRecord &r) { return r.first == code; });
}

template <typename T, typename Iterator>
[[nodiscard]] const T &getValue(std::int32_t code, Iterator first, Iterator last)
{
    const auto found = findCode(code, first, last);
    if (found == last) {
        throw IdNotFoundException();
    }
    const T *value = std::get_if<T>(&found->second);
    if (value == nullptr) {
        throw WrongTypeException();
    }
    return *value;
}

} // namespace Internal

// The value of the first record with the code when it is of kind T, else null: the
// getters' answer without an exception, for the many reads that have a fall-back (most
// groups of most entities are absent, and a throw per absent group is slow).
template <typename T, typename Iterator>
[[nodiscard]] const T *findValue(std::int32_t code, Iterator first, Iterator last)
{
    const auto found = Internal::findCode(code, first, last);
    return found == last ? nullptr : std::get_if<T>(&found->second);
}

namespace Internal {

} // namespace Internal

using Internal::GetterExeception;
using Internal::IdNotFoundException;
using Internal::WrongTypeException;

// The value of the first group with the code in [first, last); the scan stops at that
// group even when its kind is wrong. References point into the list.
template <typename Iterator>
[[nodiscard]] const std::int32_t &getInt(std::int32_t code, Iterator first, Iterator last)
{
    return Internal::getValue<std::int32_t>(code, first, last);
}

template <typename Iterator>
[[nodiscard]] const double &getDouble(std::int32_t code, Iterator first, Iterator last)
{
    return Internal::getValue<double>(code, first, last);
}

template <typename Iterator>
[[nodiscard]] const std::string &getString(std::int32_t code, Iterator first, Iterator last)
{
    return Internal::getValue<std::string>(code, first, last);
}

// The value, or the caller's fall-back when the group is absent or of another kind.
[[nodiscard]] inline const double &getDouble(std::int32_t code, const GroupList &groups, const double &fallback)
{
    const double *value = findValue<double>(code, groups.begin(), groups.end());
    return value != nullptr ? *value : fallback;
}

[[nodiscard]] inline const std::string &getString(std::int32_t code, const GroupList &groups,
                                                  const std::string &fallback)
{
    const std::string *value = findValue<std::string>(code, groups.begin(), groups.end());
    return value != nullptr ? *value : fallback;
}

} // namespace vngeo::d2::dxf
