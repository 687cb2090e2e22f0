#include "scripting/layeredvalue.hpp"

#include "scripting/scriptconversion.hpp"

#include <wobjectdefs.h>
#include <wobjectimpl.h>

#include <QByteArray>
#include <QJSEngine>
#include <QObject>
#include <QPointer>

#include <cstring>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

W_REGISTER_ARGTYPE(QJSValue)

namespace zorv::backend {

namespace {

// The member under which a drawing's value keeps its native drawing: not enumerable, so
// that neither JSON text nor the conversion to variants sees it.
const QString holderKey = QStringLiteral("__zorvLayeredDrawing");

// The member, not enumerable either, under which a drawing's value whose contents are made
// keeps a text of reserveCharacters per path and per segment. The engine collects garbage
// each time the texts made since its last collection pass twice the texts alive, or
// 128 KiB when few are alive, and each collection marks every object of the heap. A
// script's for...of over an array makes texts at every step (about 18 bytes), so over the
// paths of a large drawing, millions of objects with hardly any text alive, it collected
// every 7,000 steps: 604,000 lines took 53 s and grew as n^1.8. With a text alive that
// grows with the drawing's objects, a collection comes once in about a million steps.
const QString reserveKey = QStringLiteral("__zorvCollectionReserve");
constexpr std::size_t reserveCharacters = 8;

// The nine numbers of the archive form of a segment, in the order that the script makers
// below read them: center, from, length, radius, to, type (1 a line, 2 a counter-clockwise
// arc).
constexpr std::size_t segmentNumbers = 9;

void writeSegment(double *at, const vngeo::d2::Segment &s)
{
    const double numbers[segmentNumbers] = {s.center.x(), s.center.y(), s.from.x(), s.from.y(), s.length, s.radius,
                                            s.to.x(), s.to.y(), static_cast<double>(static_cast<std::int32_t>(s.type))};
    std::memcpy(at, numbers, sizeof numbers);
}

// The segments of the paths, nine numbers each, written straight into the bytes of an
// ArrayBuffer (which shares them).
template <typename Paths, typename PathOf>
QJSValue segmentBuffer(QJSEngine &engine, const Paths &paths, const PathOf &pathOf)
{
    std::size_t count = 0;
    for (const auto &entry : paths)
        count += pathOf(entry).size();
    QByteArray bytes(static_cast<int>(count * segmentNumbers * sizeof(double)), Qt::Uninitialized);
    auto *at = reinterpret_cast<double *>(bytes.data());
    for (const auto &entry : paths) {
        for (const auto &segment : pathOf(entry)) {
            writeSegment(at, segment);
            at += segmentNumbers;
        }
    }
    return engine.toScriptValue(bytes);
}

// The paths and segments of a drawing from which on the pages of its freed native form are
// handed back to the system: some 5 MB.
constexpr std::size_t trimmedDrawingSize = std::size_t(1) << 16;

// Hands the free pages of the C heaps back to the system.
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

// Doubles as the bytes of an ArrayBuffer.
QJSValue numberBuffer(QJSEngine &engine, const std::vector<double> &numbers)
{
    QByteArray bytes(static_cast<int>(numbers.size() * sizeof(double)), Qt::Uninitialized);
    if (!numbers.empty())
        std::memcpy(bytes.data(), numbers.data(), numbers.size() * sizeof(double));
    return engine.toScriptValue(bytes);
}

// The engine's makers. Object literals give every object of a kind one shared layout and
// name their members without making a key text per object; the member order is that of a
// variant map (sorted), so the values equal those that the tree of variants gives. The
// objects of a segment are made in one literal; short lists are list literals (segmentList),
// longer ones grow by push.
constexpr const char *makersSource = R"JS((function() {
"use strict";
// The segment of nine numbers from position k of c on, in the archive form.
function archiveSegment(c, k) {
    return {center: {entries: [c[k], c[k + 1]]}, from: {entries: [c[k + 2], c[k + 3]]}, length: c[k + 4],
            radius: c[k + 5], to: {entries: [c[k + 6], c[k + 7]]}, type: c[k + 8]};
}
// The same segment as a script segment.
function scriptSegment(c, k) {
    if (c[k + 8] === 1)
        return {content: {from: {entries: [c[k + 2], c[k + 3]]}, to: {entries: [c[k + 6], c[k + 7]]}}, type: "line"};
    return {content: {ccw: c[k + 8] === 2, center: {entries: [c[k], c[k + 1]]}, from: {entries: [c[k + 2], c[k + 3]]},
                      to: {entries: [c[k + 6], c[k + 7]]}},
            type: "arc"};
}
// A list grown by push keeps room for at least eight elements, a list literal for its
// elements only: 64 bytes less for a list of one or two (a segment's own objects take 672),
// and most paths of a drawing are a single segment, most layers of a drawing of many
// layers a single path. Longer lists grow by push.
function segmentList(make, c, k, count) {
    if (count === 1)
        return [make(c, k)];
    if (count === 2)
        return [make(c, k), make(c, k + 9)];
    var list = [];
    for (var i = 0; i < count; ++i, k += 9)
        list.push(make(c, k));
    return list;
}
return {
    // counts: per path its segment count; the paths of script segments.
    scriptPaths: function(buffer, counts) {
        var c = new Float64Array(buffer);
        var paths = [];
        for (var p = 0, k = 0; p < counts.length; k += 9 * (counts[p] | 0), ++p)
            paths.push(segmentList(scriptSegment, c, k, counts[p] | 0));
        return paths;
    },
    // structure: per path its layer and segment count; then per layer its path count and
    // path indices.
    parts: function(buffer, structureBuffer, pathCount, names, numbers) {
        var c = new Float64Array(buffer);
        var s = new Float64Array(structureBuffer);
        var paths = [];
        var k = 0;
        for (var p = 0; p < pathCount; ++p) {
            // Whole numbers as integers: the engine takes a fractional-looking index for a key text.
            var count = s[2 * p + 1] | 0;
            // A path of one segment, the most common, made in one literal.
            paths.push({first: s[2 * p],
                        second: count === 1 ? [{center: {entries: [c[k], c[k + 1]]}, from: {entries: [c[k + 2], c[k + 3]]},
                                                length: c[k + 4], radius: c[k + 5], to: {entries: [c[k + 6], c[k + 7]]},
                                                type: c[k + 8]}]
                                            : segmentList(archiveSegment, c, k, count)});
            k += 9 * count;
        }
        var at = 2 * pathCount;
        var index = [];
        var layers = [];
        for (var l = 0; l < names.length; ++l) {
            var n = s[at++] | 0;
            var list = n === 1 ? [s[at]] : n === 2 ? [s[at], s[at + 1]] : [];
            for (var i = 0; n > 2 && i < n; ++i)
                list.push(s[at + i]);
            at += n;
            index.push(list);
            layers.push({name: names[l], number: numbers[l]});
        }
        return {layerToLayeredPathDescriptors: index, layeredPaths: paths, layers: layers};
    },
    // A text of the given length that nothing reads.
    reserve: function(length) { return "\0".repeat(length); },
    // The value: three members that make the contents on first use, and the holder.
    lazy: function(holder, key, reserveKey) {
        var o = {};
        Object.defineProperty(o, key, {value: holder, writable: true, configurable: true});
        var made = false;
        function make() {
            if (made)
                return;
            made = true;
            var parts = holder.parts();
            var reserve = holder.reserve();
            delete o[key];
            for (var name in parts)
                Object.defineProperty(o, name, {value: parts[name], writable: true, enumerable: true, configurable: true});
            Object.defineProperty(o, reserveKey, {value: reserve, writable: true, configurable: true});
        }
        ["layerToLayeredPathDescriptors", "layeredPaths", "layers"].forEach(function(name) {
            Object.defineProperty(o, name, {
                get: function() { make(); return o[name]; },
                set: function(v) { make(); o[name] = v; },
                enumerable: true, configurable: true});
        });
        return o;
    }
};
}))JS";

QJSValue makers(QJSEngine &engine)
{
    return engine.evaluate(QString::fromLatin1(makersSource)).call();
}

// Keeps the native drawing of a value until the engine collects the value.
class LayeredHolder : public QObject
{
    W_OBJECT(LayeredHolder)

public:
    LayeredHolder(QJSEngine &engine, std::shared_ptr<const vngeo::d2::Layered> drawing)
        : engine(&engine)
        , drawing(std::move(drawing))
    {
    }

    // The three members of the drawing's value form, made once: the value lets go of its
    // holder when they are made. The engine calls this from a member's getter, outside any
    // script function's frame: a failure becomes the script's error here, since a native
    // exception cannot pass through the engine.
    QJSValue parts()
    {
        if (engine.isNull() || !drawing)
            return QJSValue();
        try {
            return makeParts(*engine);
        } catch (...) {
            engine->throwError(QStringLiteral("geo.util layered drawing: its members could not be made: ") +
                               currentExceptionMessage());
            return QJSValue();
        }
    }
    W_INVOKABLE(parts)

    // The text kept beside the contents (see reserveKey).
    QJSValue reserve() const
    {
        if (engine.isNull())
            return QJSValue();
        return makers(*engine).property(QStringLiteral("reserve")).call({QJSValue(static_cast<double>(reserveLength))});
    }
    W_INVOKABLE(reserve)

    QPointer<QJSEngine> engine;
    std::shared_ptr<const vngeo::d2::Layered> drawing;

private:
    // Of reserveCharacters per path and per segment, counted when the members are made.
    std::size_t reserveLength = 0;

    QJSValue makeParts(QJSEngine &e)
    {
        // The native drawing is let go of once its numbers are copied out, before the script
        // objects are made: a drawing's objects take some ten times its native form, and its
        // native form would otherwise stay until the engine collects this holder.
        std::shared_ptr<const vngeo::d2::Layered> held = std::exchange(drawing, nullptr);
        const vngeo::d2::Layered &d = *held;
        std::size_t count = d.layeredPaths.size();
        for (const auto &layeredPath : d.layeredPaths)
            count += layeredPath.second.size();
        reserveLength = count * reserveCharacters;
        std::vector<double> structure;
        structure.reserve(2 * d.layeredPaths.size() + d.layers.size() + d.layeredPaths.size());
        for (const auto &[layer, path] : d.layeredPaths) {
            structure.push_back(layer);
            structure.push_back(static_cast<double>(path.size()));
        }
        QJSValue names = e.newArray(static_cast<quint32>(d.layers.size()));
        QJSValue layerNumbers = e.newArray(static_cast<quint32>(d.layers.size()));
        for (std::size_t l = 0; l < d.layers.size(); ++l) {
            const auto &list = l < d.layerToLayeredPathDescriptors.size() ? d.layerToLayeredPathDescriptors[l]
                                                                           : std::vector<std::uint32_t>{};
            structure.push_back(static_cast<double>(list.size()));
            structure.insert(structure.end(), list.begin(), list.end());
            const auto index = static_cast<quint32>(l);
            names.setProperty(index, QString::fromUtf8(d.layers[l].name.data(), static_cast<int>(d.layers[l].name.size())));
            layerNumbers.setProperty(index, d.layers[l].number);
        }
        const QJSValue segments =
            segmentBuffer(e, d.layeredPaths, [](const vngeo::d2::LayeredPath &entry) -> const vngeo::d2::Path & {
                return entry.second;
            });
        const int pathCount = static_cast<int>(d.layeredPaths.size());
        if (held.use_count() == 1) {
            held.reset();
            // Its paths were allocated piece by piece on the reader's threads, whose heaps keep
            // what is freed unless asked to give it back. Asking walks every heap, which costs
            // a small drawing's reading a sixth more: only a large one's pages are asked for.
            if (count >= trimmedDrawingSize)
                releaseFreedMemory();
        }
        return makers(e).property(QStringLiteral("parts"))
            .call({segments, numberBuffer(e, structure), QJSValue(pathCount), names, layerNumbers});
    }
};

} // namespace

QJSValue layeredScriptValue(QJSEngine &engine, std::shared_ptr<const vngeo::d2::Layered> drawing)
{
    // Held by the value's member only: the engine deletes it with the value.
    QJSValue holder = engine.newQObject(new LayeredHolder(engine, std::move(drawing)));
    return makers(engine).property(QStringLiteral("lazy")).call({holder, QJSValue(holderKey), QJSValue(reserveKey)});
}

std::shared_ptr<const vngeo::d2::Layered> untouchedLayered(const QVariant &value)
{
    if (value.userType() != qMetaTypeId<QJSValue>())
        return nullptr;
    const QJSValue script = value.value<QJSValue>();
    if (!script.isObject())
        return nullptr;
    const QJSValue held = script.property(holderKey);
    if (!held.isQObject())
        return nullptr;
    const auto *holder = qobject_cast<const LayeredHolder *>(held.toQObject());
    return holder != nullptr ? holder->drawing : nullptr;
}

QJSValue scriptPathsValue(QJSEngine &engine, const std::vector<const vngeo::d2::Path *> &paths)
{
    QJSValue counts = engine.newArray(static_cast<quint32>(paths.size()));
    for (std::size_t p = 0; p < paths.size(); ++p)
        counts.setProperty(static_cast<quint32>(p), static_cast<int>(paths[p]->size()));
    const QJSValue segments =
        segmentBuffer(engine, paths, [](const vngeo::d2::Path *path) -> const vngeo::d2::Path & { return *path; });
    return makers(engine).property(QStringLiteral("scriptPaths")).call({segments, counts});
}

} // namespace zorv::backend

W_OBJECT_IMPL(zorv::backend::LayeredHolder)
