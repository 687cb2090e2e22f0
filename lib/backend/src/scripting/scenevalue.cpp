/*
 * Keeps scenes as immutable values that scripts hold by handle, while letting a chain of appends
 * reuse one growing scene instead of copying it each time. A value records how many objects of
 * each list belong to it, plus its own sequence number and scene data. Extending the value that
 * ends where the shared lists end appends in place; extending an older one first copies its
 * prefix. A full scene is built on the first request and then kept. The argument functions turn
 * script handles into values, and the result function registers a value and returns its handle.
 */
#include "scripting/scenevalue.hpp"

#include "scripting/apivalues.hpp"
#include "scriptconversionimpl.hpp"

#include "vnqtbase/qvariantarchivecommon.hpp"

#include <typeinfo>
#include <utility>

namespace zorv::backend {

using vngeo::d2::Scene;
using ScenePtr = std::shared_ptr<const Scene>;
using HandleRecord = vnqtbase::detail::HandleRecord;

// The scene that values made by appending to one another share. Its lists only grow.
struct SceneValue::Shared
{
    std::mutex mutex;
    Scene scene;
};

namespace {

// The order here must match the indices in assignPrefix below, since the counts are matched to
// lists by position alone.
std::array<std::size_t, 7> lengthsOf(const Scene &scene)
{
    return {scene.texts.size(),    scene.points.size(),   scene.segments.size(),           scene.paths.size(),
            scene.polygons.size(), scene.innerOuterPolygons.size(), scene.groups.size()};
}

template <typename T>
void assignPrefix(std::vector<T> &target, const std::vector<T> &source, std::size_t length)
{
    // Needs length <= source.size(), which holds because a shared list never gets shorter than a
    // count taken from it.
    target.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(length));
}

// The first objects of each list of `source`, as many as `lengths` says.
void assignPrefix(Scene &target, const Scene &source, const std::array<std::size_t, 7> &lengths)
{
    assignPrefix(target.texts, source.texts, lengths[0]);
    assignPrefix(target.points, source.points, lengths[1]);
    assignPrefix(target.segments, source.segments, lengths[2]);
    assignPrefix(target.paths, source.paths, lengths[3]);
    assignPrefix(target.polygons, source.polygons, lengths[4]);
    assignPrefix(target.innerOuterPolygons, source.innerOuterPolygons, lengths[5]);
    assignPrefix(target.groups, source.groups, lengths[6]);
}

} // namespace

SceneValue::SceneValue(std::shared_ptr<const Scene> scene)
    : lengths(lengthsOf(*scene))
    , nextSequenceNumber(scene->nextSequenceNumber)
    , sceneData(scene->sceneData)
    , made(std::move(scene))
{
}

std::shared_ptr<const Scene> SceneValue::scene() const
{
    const std::lock_guard guard(madeMutex);
    if (!made) {
        // Scene data and sequence number come from this value, as those in the shared scene may
        // belong to a later extension.
        auto scene = std::make_shared<Scene>(sceneData);
        scene->nextSequenceNumber = nextSequenceNumber;
        {
            const std::lock_guard held(shared->mutex);
            assignPrefix(*scene, shared->scene, lengths);
        }
        made = std::move(scene);
    }
    return made;
}

// The callback runs with the shared mutex held, so it may only append and must not call scene() or
// extended() on a value sharing that scene. Changing an existing object would alter other values
// too.
std::shared_ptr<const SceneValue> SceneValue::extended(const std::function<void(Scene &)> &extend) const
{
    std::shared_ptr<Shared> target;
    // Declared after target so that it unlocks before target can release the mutex, also when
    // extend throws.
    std::unique_lock<std::mutex> lock;
    if (shared) {
        std::unique_lock held(shared->mutex);
        // With 2 points here and 3 in the shared scene, the counts differ and the first 2 are
        // copied; with 3 and 3, the lock is kept and the append happens in place.
        if (lengthsOf(shared->scene) == lengths) {
            target = shared;
            lock = std::move(held);
        } else {
            // Another value has extended the shared scene past this one's end.
            target = std::make_shared<Shared>();
            assignPrefix(target->scene, shared->scene, lengths);
        }
    } else {
        // A finished scene, never changed after construction.
        target = std::make_shared<Shared>();
        target->scene = *made;
    }
    if (!lock.owns_lock()) {
        lock = std::unique_lock(target->mutex);
    }
    Scene &scene = target->scene;
    if (!(scene.sceneData == sceneData)) {
        scene.sceneData = sceneData;
    }
    // Equal counts don't imply an equal number: an extension that threw or added no object may
    // have changed it.
    scene.nextSequenceNumber = nextSequenceNumber;
    extend(scene);

    auto result = std::shared_ptr<SceneValue>(new SceneValue());
    result->lengths = lengthsOf(scene);
    result->nextSequenceNumber = scene.nextSequenceNumber;
    result->sceneData = scene.sceneData;
    result->shared = std::move(target);
    return result;
}

namespace {

// Gives null for a handle of another type or a negative id; both callers turn null into a
// ConversionException.
std::shared_ptr<const SceneValue> resolved(const ScriptReferencer &referencer, const HandleRecord &handle)
{
    if (handle.type != vnqtbase::detail::handleTypeName<Scene>() || handle.id < 0) {
        return {};
    }
    return referencer.sceneValue(handle.id);
}

} // namespace

std::shared_ptr<const SceneValue> sceneArgument(ScriptReferencer &referencer, const QVariant &argument)
{
    std::shared_ptr<const SceneValue> value;
    try {
        // A failed conversion leaves value null, so both kinds of failure end in the one exception
        // below, which names the scene type and not the handle record.
        value = resolved(referencer, fromQVariant<HandleRecord>(referencer, argument));
    } catch (const detail::ConversionException &) {
    }
    if (!value) {
        throw detail::ConversionException(typeid(ScenePtr));
    }
    return value;
}

std::vector<std::shared_ptr<const SceneValue>> sceneListArgument(ScriptReferencer &referencer,
                                                                 const QVariant &argument)
{
    const auto fail = [] { return detail::ConversionException(typeid(ApiReadonlyVector<ScenePtr>)); };
    std::vector<std::shared_ptr<const SceneValue>> values;
    try {
        for (const HandleRecord &handle : fromQVariant<ApiReadonlyVector<HandleRecord>>(referencer, argument)) {
            values.push_back(resolved(referencer, handle));
            if (!values.back()) {
                // Caught just below and thrown afresh; one bad element rejects the whole list,
                // while an empty list gives an empty vector.
                throw fail();
            }
        }
    } catch (const detail::ConversionException &) {
        throw fail();
    }
    return values;
}

QVariant sceneResult(ScriptReferencer &referencer, std::shared_ptr<const SceneValue> value)
{
    HandleRecord handle;
    // Must be the same type name that resolved() compares, or the handle would be refused when a
    // script passes it back.
    handle.type = vnqtbase::detail::handleTypeName<Scene>();
    // Ids are handed to scripts as 32-bit integers, as every handle's.
    handle.id = static_cast<std::int32_t>(referencer.add(std::move(value)));
    detail::ConstReferencer none;
    return toQVariant(none, handle);
}

} // namespace zorv::backend
