// The archive library's tables of readable class names and casts, for a program that links
// the library whose registrations are to be found.

#include "bindingnames.hpp"

#include <cereal/archives/binary.hpp>
#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>
#include <cereal/types/polymorphic.hpp>

#include <algorithm>

namespace bindingnames {

namespace {
template <typename Archive>
std::vector<std::string> namesOf()
{
    std::vector<std::string> names;
    for (const auto &entry : cereal::detail::StaticObject<cereal::detail::InputBindingMap<Archive>>::getInstance().map) {
        names.push_back(entry.first);
    }
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

std::vector<std::string> readable(const std::string &archive)
{
    if (archive == "binary") {
        return namesOf<cereal::BinaryInputArchive>();
    }
    if (archive == "portable binary") {
        return namesOf<cereal::PortableBinaryInputArchive>();
    }
    return namesOf<cereal::XMLInputArchive>();
}

} // namespace bindingnames
