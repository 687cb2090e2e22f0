#pragma once

// One row of the class-version table: a stored type's expected number beside what its
// declaration, the process registry and a portable binary archive give.

#include <cereal/archives/portable_binary.hpp>
#include <cereal/cereal.hpp>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace classversions {

struct VersionRow
{
    std::string name; // ours, and the other name where the two differ
    std::uint32_t version;
    bool declared; // false: stored with 0 and needs no registration
    std::uint32_t declaredVersion;
    bool isDeclared;
    std::uint32_t registered; // what the process registry holds after start-up
    // Writes 1, 2 and 3 default objects into a portable binary archive; empty where a
    // default object cannot be written on its own.
    std::function<std::vector<std::string>()> writeObjects;
};

template <typename T>
std::vector<std::string> writeDefaults()
{
    std::vector<std::string> out;
    for (int count = 1; count <= 3; ++count) {
        std::ostringstream stream;
        {
            cereal::PortableBinaryOutputArchive archive(stream);
            for (int i = 0; i < count; ++i) {
                const T object{};
                archive(object);
            }
        }
        out.push_back(stream.str());
    }
    return out;
}

template <typename T>
std::uint32_t registryVersion()
{
    auto &registry = cereal::detail::StaticObject<cereal::detail::Versions>::getInstance();
    const auto lock = cereal::detail::StaticObject<cereal::detail::Versions>::lock();
    const auto found = registry.mapping.find(std::type_index(typeid(T)).hash_code());
    return found == registry.mapping.end() ? 0 : found->second;
}

// written: a default object goes into a portable binary archive on its own.
enum class Sample { written, none };

template <typename T, Sample S = Sample::written>
VersionRow row(std::string name, std::uint32_t version, bool declared)
{
    VersionRow r{std::move(name), version, declared, cereal::detail::Version<T>::version,
                 requires { cereal::detail::Version<T>::registerVersion(); }, registryVersion<T>(), {}};
    if constexpr (S == Sample::written) {
        r.writeObjects = writeDefaults<T>;
    }
    return r;
}

// The rows of the script value forms of node data, whose declarations a source file cannot
// include together with the graph's (classversionformstest.cpp).
std::vector<VersionRow> nodeValueFormRows();

} // namespace classversions
