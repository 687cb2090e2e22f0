#include "scripting/layeredvalue.hpp"

#include "scripting/scriptconversion.hpp"
#include "scriptconversionimpl.hpp"

#include "vngeo/d2/archive.hpp"

#include <wobjectdefs.h>
#include <wobjectimpl.h>

#include <QByteArray>
#include <QJSEngine>
#include <QObject>
#include <QPointer>

#include <cstring>
#include <optional>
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
// grows with the drawing's objects, a collection comes after about as many steps as the
// drawing has paths and segments. Twice that text (8 characters) made the collections so
// rare that a for...of over every segment of 1.14 million left some 70 MB more garbage at
// its peak, in the same time; half of it (2) took 4 % longer.
const QString reserveKey = QStringLiteral("__zorvCollectionReserve");
constexpr std::size_t reserveCharacters = 4;

// The nine numbers of the archive form of a segment, in the order that the script makers
// below read them: center, from, length, radius, to, type (1 a line, 2 a counter-clockwise
// arc).
constexpr std::size_t segmentNumbers = 9;

double typeNumber(const vngeo::d2::Segment &s)
{
    return static_cast<double>(static_cast<std::int32_t>(s.type));
}

void writeSegment(double *at, const vngeo::d2::Segment &s)
{
    const double numbers[segmentNumbers] = {s.center.x(), s.center.y(), s.from.x(), s.from.y(), s.length, s.radius,
                                            s.to.x(), s.to.y(), typeNumber(s)};
    std::memcpy(at, numbers, sizeof numbers);
}

// The six numbers of a segment's points that a drawing's value keeps: center, from, to.
constexpr std::size_t pointNumbers = 6;

void writePoints(double *at, const vngeo::d2::Segment &s)
{
    const double numbers[pointNumbers] = {s.center.x(), s.center.y(), s.from.x(), s.from.y(), s.to.x(), s.to.y()};
    std::memcpy(at, numbers, sizeof numbers);
}

// The numbers of a chunk of paths handed to the engine at once, some 1.5 MB: per path its
// layer and segment count, per segment its length, radius and type.
constexpr std::size_t chunkNumbers = std::size_t(3) << 16;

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
// variant map (sorted), so the values equal those that the tree of variants gives. Short
// lists are list literals (segmentList), longer ones grow by push.
//
// The points of a segment in the archive form are made on first use: a point is an object
// and a list, 186 bytes of the engine's objects, a segment's other members 91, and scripts
// that walk a drawing's paths mostly never read them. Until its first read or write, each
// of center, from and to is a getter and setter, in its place among the members, that puts
// a plain member there (the point made from the drawing's numbers, or the value written);
// the segment keeps its place among the numbers under a member keyed by a symbol, which
// JSON text, Object.keys, for...in and the conversion to variants never see. A segment
// sealed or frozen before its points are read cannot take the plain members: it keeps each
// point aside once made or written, so that a point read twice is one object and changes to
// it stay, and a write to a frozen segment's point throws a TypeError, as on a plain object.
constexpr const char *makersSource = R"JS((function() {
"use strict";
var segmentAt = Symbol("segment");
var place = {value: 0, writable: true, enumerable: false, configurable: true};
// Per sealed or frozen segment, its points made or written since.
var keptAside = new WeakMap();
// The getters and setters of the points of the segments whose numbers c holds.
function lazyPoints(c) {
    function point(name, offset) {
        // Whether the point took its place as a plain member.
        function settle(o, value) {
            try {
                Object.defineProperty(o, name, {value: value, writable: true, enumerable: true, configurable: true});
                return true;
            } catch (e) {
                return false;
            }
        }
        function keep(o, value) {
            var kept = keptAside.get(o);
            if (kept === undefined) {
                kept = Object.create(null);
                keptAside.set(o, kept);
            }
            kept[name] = value;
        }
        return {
            get: function() {
                var kept = keptAside.get(this);
                if (kept !== undefined && name in kept)
                    return kept[name];
                var k = this[segmentAt] + offset;
                var value = {entries: [c[k], c[k + 1]]};
                if (!settle(this, value))
                    keep(this, value);
                return value;
            },
            set: function(value) {
                if (settle(this, value))
                    return;
                if (Object.isFrozen(this))
                    throw new TypeError("Cannot assign to read-only property \"" + name + "\" of a frozen segment");
                keep(this, value);
            },
            enumerable: true, configurable: true};
    }
    return {center: point("center", 0), from: point("from", 2), to: point("to", 4)};
}
// The segment whose length, radius and type are n[at] to n[at + 2] and whose points are
// the six numbers from position k on of the buffer of `points` (lazyPoints), in the archive
// form.
function archiveSegment(n, at, k, points) {
    var o = {center: null, from: null, length: n[at], radius: n[at + 1], to: null, type: n[at + 2]};
    // The place before the points: with the place added after them (62 bytes less a segment),
    // the engine lost the setters of points once segments of several drawings had points
    // settled, and writing a point threw a TypeError.
    place.value = k;
    Object.defineProperty(o, segmentAt, place);
    Object.defineProperties(o, points);
    return o;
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
// layers a single path. Longer lists are made at their length and filled: grown by push,
// a list of 19 segments took about 24 bytes an element, made at its length 19. The
// segments are make(a, b), make(a + da, b + db) and so on.
function segmentList(make, a, b, count, da, db) {
    if (count === 1)
        return [make(a, b)];
    if (count === 2)
        return [make(a, b), make(a + da, b + db)];
    var list = new Array(count);
    for (var i = 0; i < count; ++i, a += da, b += db)
        list[i] = make(a, b);
    return list;
}
return {
    // counts: per path its segment count; the paths of script segments.
    scriptPaths: function(buffer, counts) {
        var c = new Float64Array(buffer);
        var make = function(k) { return scriptSegment(c, k); };
        var paths = [];
        for (var p = 0, k = 0; p < counts.length; k += 9 * (counts[p] | 0), ++p)
            paths.push(segmentList(make, k, 0, counts[p] | 0, 9, 0));
        return paths;
    },
    // The making of a drawing's parts: begin with the buffer of the segments' points (six
    // numbers each: center, from, to), which the points' getters keep; add the paths a
    // chunk at a time, each chunk per path its layer and segment count and then per segment
    // its length, radius and type; finish with the layers.
    begin: function(pointsBuffer) {
        return {paths: [], k: 0, points: lazyPoints(new Float64Array(pointsBuffer))};
    },
    add: function(state, chunkBuffer, pathCount) {
        var n = new Float64Array(chunkBuffer);
        var paths = state.paths, k = state.k, points = state.points;
        var make = function(at, k) { return archiveSegment(n, at, k, points); };
        for (var p = 0, at = 0; p < pathCount; ++p) {
            // Whole numbers as integers: the engine takes a fractional-looking index for a key text.
            var count = n[at + 1] | 0;
            paths.push({first: n[at], second: segmentList(make, at + 2, k, count, 3, 6)});
            at += 2 + 3 * count;
            k += 6 * count;
        }
        state.k = k;
    },
    // structure: per layer its path count and path indices.
    finish: function(state, structureBuffer, names, numbers) {
        var s = new Float64Array(structureBuffer);
        var paths = state.paths;
        var at = 0;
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
})())JS";

// Made once per engine: evaluating the source took a millisecond, paid by every call of
// layerPaths when each made them anew.
QJSValue makers(QJSEngine &engine)
{
    return engineScript(&engine, "zorvLayeredMakers", makersSource);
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
        std::size_t segmentCount = 0;
        for (const auto &layeredPath : d.layeredPaths)
            segmentCount += layeredPath.second.size();
        const std::size_t count = d.layeredPaths.size() + segmentCount;
        reserveLength = count * reserveCharacters;
        // The points stay with the value; the paths' other numbers go to the engine a chunk
        // at a time, each let go of once its segments are made.
        QByteArray points(static_cast<int>(segmentCount * pointNumbers * sizeof(double)), Qt::Uninitialized);
        auto *point = reinterpret_cast<double *>(points.data());
        std::vector<std::vector<double>> chunks;
        std::vector<int> chunkPaths;
        for (const auto &[layer, path] : d.layeredPaths) {
            if (chunks.empty() || chunks.back().size() >= chunkNumbers) {
                chunks.emplace_back().reserve(chunkNumbers + 2 + 3 * path.size());
                chunkPaths.push_back(0);
            }
            std::vector<double> &chunk = chunks.back();
            chunk.push_back(layer);
            chunk.push_back(static_cast<double>(path.size()));
            for (const vngeo::d2::Segment &segment : path) {
                writePoints(point, segment);
                point += pointNumbers;
                chunk.insert(chunk.end(), {segment.length, segment.radius, typeNumber(segment)});
            }
            ++chunkPaths.back();
        }
        std::vector<double> structure;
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
        if (held.use_count() == 1) {
            held.reset();
            // Its paths were allocated piece by piece on the reader's threads, whose heaps keep
            // what is freed unless asked to give it back. Asking walks every heap, which costs
            // a small drawing's reading a sixth more: only a large one's pages are asked for.
            if (count >= trimmedDrawingSize)
                releaseFreedMemory();
        }
        const QJSValue m = makers(e);
        const QJSValue state = m.property(QStringLiteral("begin")).call({e.toScriptValue(points)});
        points = QByteArray();
        if (state.isError())
            return state;
        QJSValue add = m.property(QStringLiteral("add"));
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            const QJSValue chunk = numberBuffer(e, chunks[c]);
            std::vector<double>().swap(chunks[c]);
            const QJSValue added = add.call({state, chunk, QJSValue(chunkPaths[c])});
            if (added.isError())
                return added;
        }
        return m.property(QStringLiteral("finish")).call({state, numberBuffer(e, structure), names, layerNumbers});
    }
};

// The reader of a drawing value in the plain form (see readLayered). It takes what the
// conversion would take from such a value, read the same way (own enumerable members of
// plain objects, arrays by index), and gives null for anything else: another kind of
// object or number, a missing member, a segment or index that the conversion refuses, or
// more than `bound` numbers of index or segments (the conversion's bound on values). It
// reads the layers (withLayers), the index of the wanted layers (of every layer with
// everyLayer) and, withPaths, the paths that it names (every path with everyLayer),
// nothing more.
// What it gives: structure, the layer count and the path count; with withLayers, per layer
// its number and its name's length; the count of layers read, per layer read its
// descriptor, its path count and its path indices; the count of paths read, per path read
// its index, its layer and its segment count (when the paths of some layers only are read,
// the indices of those layers count the paths read instead, in their order). Then the
// segments of the paths read in that order, nine numbers each in the order of
// writeSegment, and the names one after the other in one text.
constexpr const char *readerSource = R"JS((function() {
"use strict";
var objectPrototype = Object.prototype;
var enumerable = Object.prototype.propertyIsEnumerable;
var getPrototypeOf = Object.getPrototypeOf;
var isArray = Array.isArray;
function plain(x) {
    if (x === null || typeof x !== "object" || isArray(x))
        return false;
    var p = getPrototypeOf(x);
    return p === objectPrototype || p === null;
}
function member(x, name) {
    return enumerable.call(x, name) ? x[name] : undefined;
}
function whole(n, low, high) {
    return typeof n === "number" && Math.floor(n) === n && n >= low && n <= high;
}
function finite(n) {
    return typeof n === "number" && isFinite(n);
}
// The point's two numbers at c[k], c[k + 1]; false when it is no point.
function point(p, c, k) {
    if (!plain(p))
        return false;
    var e = member(p, "entries");
    if (!isArray(e) || e.length !== 2)
        return false;
    var x = e[0], y = e[1];
    if (!finite(x) || !finite(y))
        return false;
    c[k] = x;
    c[k + 1] = y;
    return true;
}
function segment(g, c, k) {
    if (!plain(g) || !point(member(g, "center"), c, k) || !point(member(g, "from"), c, k + 2) ||
        !point(member(g, "to"), c, k + 6))
        return false;
    var length = member(g, "length"), radius = member(g, "radius"), type = member(g, "type");
    if (!finite(length) || !finite(radius) || !whole(type, 0, 3))
        return false;
    c[k + 4] = length;
    c[k + 5] = radius;
    c[k + 8] = type;
    return true;
}
return function(o, wanted, everyLayer, withLayers, withPaths, bound) {
    if (!plain(o))
        return null;
    var layers = member(o, "layers"), paths = member(o, "layeredPaths"),
        index = member(o, "layerToLayeredPathDescriptors");
    if (!isArray(layers) || !isArray(paths) || !isArray(index) || index.length !== layers.length)
        return null;
    var layerCount = layers.length, pathCount = paths.length;
    if (layerCount + pathCount > bound)
        return null;
    var s = [layerCount, pathCount];
    var names = [];
    var l, i, n, p;
    if (withLayers) {
        for (l = 0; l < layerCount; ++l) {
            var layer = layers[l];
            if (!plain(layer))
                return null;
            var name = member(layer, "name"), number = member(layer, "number");
            if (typeof name !== "string" || !whole(number, -2147483648, 2147483647))
                return null;
            s.push(number, name.length);
            names.push(name);
        }
    }
    var chosen = [];
    if (everyLayer) {
        for (l = 0; l < layerCount; ++l)
            chosen.push(l);
    } else {
        var w = new Float64Array(wanted);
        var taken = new Set();
        for (i = 0; i < w.length; ++i) {
            if (w[i] >= 0 && w[i] < layerCount && !taken.has(w[i])) {
                taken.add(w[i]);
                chosen.push(w[i]);
            }
        }
    }
    var picked = everyLayer ? null : [];
    var seen = everyLayer ? null : new Map();
    s.push(chosen.length);
    for (var c = 0; c < chosen.length; ++c) {
        var list = index[chosen[c]];
        if (!isArray(list))
            return null;
        n = list.length;
        if (s.length + n > bound)
            return null;
        s.push(chosen[c], n);
        for (i = 0; i < n; ++i) {
            p = list[i];
            if (!whole(p, 0, 4294967295) || p >= pathCount)
                return null;
            if (withPaths && seen) {
                // The paths of chosen layers are numbered anew, in the order first met.
                if (!seen.has(p)) {
                    seen.set(p, picked.length);
                    picked.push(p);
                }
                s.push(seen.get(p));
            } else {
                s.push(p);
            }
        }
    }
    var readCount = !withPaths ? 0 : everyLayer ? pathCount : picked.length;
    var parts = new Array(readCount);
    var segments = 0;
    s.push(readCount);
    for (i = 0; i < readCount; ++i) {
        p = everyLayer ? i : picked[i];
        var entry = paths[p];
        if (!plain(entry))
            return null;
        var first = member(entry, "first"), second = member(entry, "second");
        if (!whole(first, 0, 4294967295) || !isArray(second))
            return null;
        s.push(p, first, second.length);
        parts[i] = second;
        segments += second.length;
        if (9 * segments + s.length > bound)
            return null;
    }
    var numbers = new Float64Array(9 * segments);
    var k = 0;
    for (i = 0; i < readCount; ++i) {
        var path = parts[i];
        for (var j = 0, m = path.length; j < m; ++j, k += 9)
            if (!segment(path[j], numbers, k))
                return null;
    }
    return {structure: new Float64Array(s).buffer, segments: numbers.buffer, names: names.join("")};
};
})())JS";

// The bytes of an ArrayBuffer member as doubles.
std::vector<double> doublesOf(QJSEngine &engine, const QJSValue &buffer)
{
    const QByteArray bytes = engine.fromScriptValue<QByteArray>(buffer);
    std::vector<double> numbers(static_cast<std::size_t>(bytes.size()) / sizeof(double));
    if (!numbers.empty())
        std::memcpy(numbers.data(), bytes.constData(), numbers.size() * sizeof(double));
    return numbers;
}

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

std::shared_ptr<const vngeo::d2::Layered> readLayered(QJSEngine &engine, const QVariant &value,
                                                     const LayeredReading &reading)
{
    if (value.userType() != qMetaTypeId<QJSValue>())
        return nullptr;
    const QJSValue script = value.value<QJSValue>();
    if (!script.isObject())
        return nullptr;
    std::vector<double> wanted(reading.indexLayers.begin(), reading.indexLayers.end());
    const bool withLayers = reading.layerList || reading.everyLayer;
    const QJSValue read = engineScript(&engine, "zorvLayeredReader", readerSource)
                              .call({script, numberBuffer(engine, wanted), QJSValue(reading.everyLayer),
                                     QJSValue(withLayers), QJSValue(reading.withPaths),
                                     QJSValue(static_cast<double>(maxScriptValueNodes))});
    // An error (a getter that throws, a run stopped meanwhile) or a value of another form:
    // the conversion then meets it again and answers for it.
    if (read.isError() || !read.isObject())
        return nullptr;
    const std::vector<double> structure = doublesOf(engine, read.property(QStringLiteral("structure")));
    const std::vector<double> segments = doublesOf(engine, read.property(QStringLiteral("segments")));
    const QString names = read.property(QStringLiteral("names")).toString();
    // The numbers in the order the reader wrote them; a short structure (which the reader
    // never writes) gives no drawing.
    std::size_t at = 0;
    const auto next = [&structure, &at]() -> std::optional<double> {
        if (at >= structure.size())
            return std::nullopt;
        return structure[at++];
    };
    const auto layerCount = next();
    const auto pathCount = next();
    if (!layerCount || !pathCount)
        return nullptr;
    auto drawing = std::make_shared<vngeo::d2::Layered>();
    drawing->layers.resize(static_cast<std::size_t>(*layerCount));
    drawing->layerToLayeredPathDescriptors.resize(drawing->layers.size());
    // The paths of some layers only: those paths alone, the index counting them.
    const bool compact = reading.withPaths && !reading.everyLayer;
    if (!compact)
        drawing->layeredPaths.resize(static_cast<std::size_t>(*pathCount));
    if (withLayers) {
        int nameAt = 0;
        for (vngeo::d2::Layer &layer : drawing->layers) {
            const auto number = next();
            const auto nameLength = next();
            if (!number || !nameLength)
                return nullptr;
            layer.number = static_cast<std::int32_t>(*number);
            layer.name = names.mid(nameAt, static_cast<int>(*nameLength)).toStdString();
            nameAt += static_cast<int>(*nameLength);
        }
    }
    const auto layersRead = next();
    for (double l = 0; layersRead && l < *layersRead; ++l) {
        const auto layer = next();
        const auto count = next();
        if (!layer || !count || *layer >= static_cast<double>(drawing->layers.size()))
            return nullptr;
        auto &list = drawing->layerToLayeredPathDescriptors[static_cast<std::size_t>(*layer)];
        list.clear();
        for (double i = 0; i < *count; ++i) {
            const auto path = next();
            if (!path)
                return nullptr;
            list.push_back(static_cast<std::uint32_t>(*path));
        }
    }
    const auto pathsRead = next();
    if (!pathsRead)
        return nullptr;
    if (compact)
        drawing->layeredPaths.resize(static_cast<std::size_t>(*pathsRead));
    const double *segment = segments.data();
    const double *segmentsEnd = segment + segments.size();
    for (std::size_t p = 0; static_cast<double>(p) < *pathsRead; ++p) {
        const auto index = next();
        const auto layer = next();
        const auto count = next();
        const std::size_t place = compact ? p : static_cast<std::size_t>(index.value_or(0));
        if (!index || !layer || !count || place >= drawing->layeredPaths.size() ||
            segmentsEnd - segment < static_cast<std::ptrdiff_t>(*count * segmentNumbers))
            return nullptr;
        auto &[pathLayer, path] = drawing->layeredPaths[place];
        pathLayer = static_cast<std::uint32_t>(*layer);
        path.resize(static_cast<std::size_t>(*count));
        for (vngeo::d2::Segment &s : path) {
            s.center = vngeo::Point2d(segment[0], segment[1]);
            s.from = vngeo::Point2d(segment[2], segment[3]);
            s.length = segment[4];
            s.radius = segment[5];
            s.to = vngeo::Point2d(segment[6], segment[7]);
            s.type = static_cast<vngeo::d2::Segment::Type>(static_cast<std::int32_t>(segment[8]));
            segment += segmentNumbers;
        }
    }
    // No index names a path that the drawing does not hold.
    for (const auto &list : drawing->layerToLayeredPathDescriptors) {
        for (const std::uint32_t path : list) {
            if (path >= drawing->layeredPaths.size())
                return nullptr;
        }
    }
    return drawing;
}

LayeredReading layerList()
{
    return {.layerList = true, .everyLayer = false, .indexLayers = {}, .withPaths = false};
}

LayeredReading everyPath()
{
    return {.layerList = true, .everyLayer = true, .indexLayers = {}, .withPaths = true};
}

LayeredReading indexOf(std::vector<std::int32_t> layers)
{
    return {.layerList = false, .everyLayer = false, .indexLayers = std::move(layers), .withPaths = false};
}

LayeredReading pathsOf(std::vector<std::int32_t> layers)
{
    return {.layerList = false, .everyLayer = false, .indexLayers = std::move(layers), .withPaths = true};
}

std::shared_ptr<const vngeo::d2::Layered> layeredArgument(ScriptReferencer &referencer, QJSEngine *engine,
                                                          const QVariant &value, const LayeredReading &reading)
{
    if (auto drawing = untouchedLayered(value))
        return drawing;
    if (engine != nullptr) {
        if (auto drawing = readLayered(*engine, value, reading))
            return drawing;
    }
    return std::make_shared<const vngeo::d2::Layered>(fromQVariant<vngeo::d2::Layered>(referencer, value));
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
