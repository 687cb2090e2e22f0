#pragma once

// The registry of native objects that scripts hold as handles.

#include "vnqtbase/future.hpp"
#include "vnqtbase/sharedptrreferencer.hpp"
#include "vnstd/vnstdvector.hpp"
#include "zorvbackend/pendingtypes.hpp"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace zorv::backend {

class SceneValue;

// Scenes are registered as scene values (scenevalue.hpp), so that scenes appended to one
// another share their objects. Handles of scenes, and everything that reads them, still
// see plain scenes: registering a scene wraps it in a value, and looking one up gives the
// value's scene.
class ScriptReferencer
{
    using Objects = vnqtbase::SharedPtrReferencer<
        vngeo::d3::Assembly, vngeo::d3::Brep, zorv::cam::TwoDimRepresentation, SceneValue,
        vnqtbase::Future<QByteArray>, vnqtbase::Future<vnstd::vector<zorv::backend::MeasurementScene>>,
        vnqtbase::Future<bool>, vnqtbase::Future<vngeo::d2::Polygon>,
        vnqtbase::Future<vnstd::vector<zorv::cam::nest3::ResultBox>>,
        vnqtbase::Future<std::optional<std::shared_ptr<const zorv::cam::TwoDimRepresentation>>>>;

public:
    // The types whose shared pointers cross as handles; scene values only cross as scenes.
    template <typename T>
    static constexpr bool holds =
        std::is_same_v<T, vngeo::d2::Scene> || (Objects::holds<T> && !std::is_same_v<T, SceneValue>);

    ScriptReferencer() = default;
    ScriptReferencer(const ScriptReferencer &) = delete;
    ScriptReferencer &operator=(const ScriptReferencer &) = delete;

    // The id of the object, registering it first if needed; as SharedPtrReferencer::add.
    template <typename T>
        requires holds<T>
    std::int64_t add(const std::shared_ptr<const T> &pointer)
    {
        if constexpr (std::is_same_v<T, vngeo::d2::Scene>)
            return addScene(pointer);
        else
            return objects.add(pointer);
    }
    // A scene value made by an append; its handle is a scene handle.
    std::int64_t add(const std::shared_ptr<const SceneValue> &value) { return objects.add(value); }

    template <typename T>
        requires holds<T>
    [[nodiscard]] std::optional<std::int64_t> idOf(const std::shared_ptr<const T> &pointer) const
    {
        if constexpr (std::is_same_v<T, vngeo::d2::Scene>) {
            const auto it = sceneIds.find(pointer.get());
            return it == sceneIds.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
        } else {
            return objects.idOf(pointer);
        }
    }

    // The object registered under this id for type T, or an empty pointer. For a scene,
    // the scene of the value registered under the id.
    template <typename T>
        requires holds<T>
    [[nodiscard]] std::shared_ptr<const T> find(std::int64_t id) const
    {
        if constexpr (std::is_same_v<T, vngeo::d2::Scene>)
            return findScene(id);
        else
            return objects.template find<T>(id);
    }

    // The scene value registered under this id, or an empty pointer.
    [[nodiscard]] std::shared_ptr<const SceneValue> sceneValue(std::int64_t id) const
    {
        return objects.template find<SceneValue>(id);
    }

    // Forgets every object and starts the ids at 1 again.
    void clear();

    [[nodiscard]] std::size_t size() const { return objects.size(); }

private:
    std::int64_t addScene(const std::shared_ptr<const vngeo::d2::Scene> &scene);
    std::shared_ptr<const vngeo::d2::Scene> findScene(std::int64_t id) const;

    Objects objects;
    // The ids of the scenes handed in or out, so that the same scene keeps its id; each is
    // kept alive by its value in `objects`.
    mutable std::unordered_map<const vngeo::d2::Scene *, std::int64_t> sceneIds;
};

} // namespace zorv::backend

namespace vnqtbase {
template <typename T>
struct ReferencerHolds<zorv::backend::ScriptReferencer, T>
    : std::bool_constant<zorv::backend::ScriptReferencer::holds<T>>
{
};
} // namespace vnqtbase
