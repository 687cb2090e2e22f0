#pragma once

// The script form of a scene. Scripts build scenes by handing each append the scene that
// the last one returned, and may keep any of them. Each returned scene stays registered
// until the run ends, so copying the scene on every append would make n appends cost n²
// in time and in memory. Values made by appending to one another therefore share one
// growing scene, and each knows only how far into its lists it reaches. A reader gets a
// plain scene: the value's part of the shared one, copied once, on the first request.

#include "zorvbackend/scripting/scriptreferencer.hpp"

#include "vngeo/d2/scene.hpp"

#include <QVariant>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zorv::backend {

class SceneValue
{
public:
    // A value showing a finished scene; the first append to it copies the scene.
    explicit SceneValue(std::shared_ptr<const vngeo::d2::Scene> scene);

    // The scene that this value shows: made on the first call, the same one afterwards.
    [[nodiscard]] std::shared_ptr<const vngeo::d2::Scene> scene() const;

    // A new value: this value's scene with what `extend` adds at the end of its lists.
    // `extend` may only add objects (never change, reorder or remove them) and must not
    // read a scene value. The objects go into the shared scene when no value has been
    // extended past this one's end there; otherwise into a copy of this value's objects,
    // which the new value and its own extensions share from then on.
    [[nodiscard]] std::shared_ptr<const SceneValue>
    extended(const std::function<void(vngeo::d2::Scene &)> &extend) const;

private:
    struct Shared;
    // The length of each kind's list, in kind order.
    using Lengths = std::array<std::size_t, 7>;

    SceneValue() = default;

    // Null for a finished scene that this value has not been extended through.
    std::shared_ptr<Shared> shared;
    Lengths lengths{};
    std::int32_t nextSequenceNumber = 0;
    vngeo::d2::scene::SceneData sceneData;

    mutable std::mutex madeMutex;
    mutable std::shared_ptr<const vngeo::d2::Scene> made;
};

// The scene value that a script argument names. Throws the conversion error of a scene
// argument when it names none.
[[nodiscard]] std::shared_ptr<const SceneValue> sceneArgument(ScriptReferencer &referencer, const QVariant &argument);
// The scene values of a list argument, in its order; the conversion error of a list of
// scenes when the argument is not one.
[[nodiscard]] std::vector<std::shared_ptr<const SceneValue>> sceneListArgument(ScriptReferencer &referencer,
                                                                               const QVariant &argument);
// The value registered in the run, as the scene handle that scripts receive.
[[nodiscard]] QVariant sceneResult(ScriptReferencer &referencer, std::shared_ptr<const SceneValue> value);

} // namespace zorv::backend
