/*
 * Keeps scenes in the registry wrapped as SceneValue and remembers their ids by address, so that
 * adding a known scene again gives the same id.
 */
#include "zorvbackend/scripting/scriptreferencer.hpp"

#include "scripting/scenevalue.hpp"

#include <utility>

namespace zorv::backend {

void ScriptReferencer::clear()
{
    // Taken out first, so that objects destroyed by the release already see an empty
    // registry.
    auto ids = std::exchange(sceneIds, {});
    objects.clear();
    (void)ids;
}

std::int64_t ScriptReferencer::addScene(const std::shared_ptr<const vngeo::d2::Scene> &scene)
{
    // No scene is registered for null; its id is -1.
    if (!scene)
        return -1;
    if (const auto known = sceneIds.find(scene.get()); known != sceneIds.end())
        return known->second;
    const std::int64_t id = objects.add(std::make_shared<const SceneValue>(scene));
    sceneIds.emplace(scene.get(), id);
    return id;
}

std::shared_ptr<const vngeo::d2::Scene> ScriptReferencer::findScene(std::int64_t id) const
{
    const auto value = sceneValue(id);
    if (!value)
        return {};
    auto scene = value->scene();
    // Lets a later addScene of this scene give the same id; an existing entry stays.
    sceneIds.try_emplace(scene.get(), id);
    return scene;
}

} // namespace zorv::backend
