#include "scripting/scriptconversion.hpp"

#include "zorvbackend/runwatch.hpp"

#include <QJSEngine>
#include <QJSValueIterator>

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

// Script values as trees of variants, with the depth of their nesting and the number of
// their values bounded. The engine's own conversion of a script array or object recurses
// once per level without a bound, so a value nested some ten thousand levels deep ends the
// program; here the tree is measured or converted with the depth counted, and a deeper
// value is refused. A member shared by several others is a tree of its own at each place:
// 27 objects, each holding the next one twice, make 2^27 values, whose walk took longer
// than any deadline. Every walk counts the values it meets against maxScriptValueNodes and
// ends when the run it serves was stopped (its deadline passed, the program's memory passed
// its ceiling).

namespace zorv::backend {

QJSValue engineScript(QJSEngine *engine, const char *key, const char *source)
{
    const QVariant stored = engine->property(key);
    if (stored.isValid())
        return stored.value<QJSValue>();
    const QJSValue made = engine->evaluate(QString::fromLatin1(source));
    engine->setProperty(key, QVariant::fromValue(made));
    return made;
}

namespace {

// What one walk of a value may still meet.
class Budget
{
public:
    explicit Budget(const std::type_info &refusedAs)
        : refusedAs(refusedAs)
    {
    }

    // One more value: past the bound the walk ends with ValueBoundException, in a run that
    // was stopped with ConversionException(refusedAs).
    void take()
    {
        if (left == 0)
            throw detail::ValueBoundException{};
        --left;
        if (currentRunStop() != RunStop::none)
            throw detail::ConversionException(refusedAs);
    }

private:
    const std::type_info &refusedAs;
    std::size_t left = maxScriptValueNodes;
};

// What the engine steps into when it converts a script value to variants: arrays and
// objects. Functions, wrapped native objects and variants, dates and regular expressions
// convert as one value.
bool isScriptContainer(const QJSValue &value)
{
    if (value.isArray())
        return true;
    return value.isObject() && !value.isCallable() && !value.isQObject() && !value.isVariant() && !value.isDate() &&
           !value.isRegExp() && !value.isQMetaObject();
}

// What the walks below read of a script value beyond its members, from the value's
// engine: an array's length by a script function (reading a named member through the
// value interface makes a new script string each time, which the engine's collector then
// sweeps, at the cost of a whole collection now and then), and the prototype of plain
// objects.
class ScriptValueReader
{
public:
    explicit ScriptValueReader(const QJSValue &value)
    {
        // The value's own engine: a script function sees no other.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QJSEngine *engine = value.engine();
        QT_WARNING_POP
        lengthOf = engineScript(engine, "zorvLengthOf", "(function (array) { return array.length; })");
        objectPrototype = engine->newObject().prototype();
    }

    // The length as the engine's conversion reads it (an int); nothing when the engine runs
    // no script now (a run being interrupted), so that no array passes for an empty one.
    [[nodiscard]] std::optional<int> length(const QJSValue &array) const
    {
        const QJSValue length = lengthOf.call({array});
        if (!length.isNumber())
            return std::nullopt;
        return static_cast<int>(length.toUInt());
    }

    // An object made by an object literal, Object.create(null) or new Object.
    [[nodiscard]] bool isPlainObject(const QJSValue &object) const
    {
        const QJSValue prototype = object.prototype();
        return prototype.isNull() || prototype.strictlyEquals(objectPrototype);
    }

private:
    mutable QJSValue lengthOf; // calling it is no change of the reader
    QJSValue objectPrototype;
};

// An array whose length the engine does not give now: its depth is unknown.
struct UnreadableArray
{
};

// An array or object on the path from the root to the value being looked at, with the
// place of its next member: an index below the array's length (a hole reads through the
// prototype, as in the engine's conversion), the engine's own order of an object's
// enumerable members.
class ScriptLevel
{
public:
    ScriptLevel(const QJSValue &value, const ScriptValueReader &reader)
        : container(value)
        , array(container.isArray())
        , length(array ? reader.length(container).value_or(-1) : 0)
        , members(array ? QJSValue() : container)
    {
        if (length < 0)
            throw UnreadableArray{};
    }
    ScriptLevel(const ScriptLevel &) = delete;
    ScriptLevel &operator=(const ScriptLevel &) = delete;

    [[nodiscard]] bool holds(const QJSValue &value) const { return container.strictlyEquals(value); }

    // The next member, or false when there is none left.
    bool next(QJSValue &member)
    {
        if (array) {
            if (index >= length)
                return false;
            member = container.property(static_cast<quint32>(index++));
            return true;
        }
        if (!members.hasNext())
            return false;
        members.next();
        member = members.value();
        return true;
    }

private:
    QJSValue container;
    bool array;
    int length;
    int index = 0;
    QJSValueIterator members;
};

// A list or map on the path from the root of a variant tree, with the place of its next
// item.
class PlainLevel
{
public:
    explicit PlainLevel(const QVariant &value)
    {
        if (value.userType() == QMetaType::QVariantMap) {
            map = value.toMap();
            entry = map.cbegin();
        } else if (value.userType() == QMetaType::QVariantList) {
            list = value.toList();
        }
    }
    PlainLevel(const PlainLevel &) = delete;
    PlainLevel &operator=(const PlainLevel &) = delete;

    // Variant trees hold no cycles.
    [[nodiscard]] bool holds(const QVariant &) const { return false; }

    bool next(QVariant &item)
    {
        if (index < list.size()) {
            item = list.at(index++);
            return true;
        }
        if (!map.isEmpty() && entry != map.cend()) {
            item = *entry++;
            return true;
        }
        return false;
    }

private:
    QVariantList list;
    int index = 0;
    QVariantMap map;
    QVariantMap::const_iterator entry;
};

bool isPlainContainer(const QVariant &value)
{
    const int type = value.userType();
    return type == QMetaType::QVariantList || type == QMetaType::QVariantMap || type == QMetaType::QStringList;
}

// What a walk does with a container that is already on the path from the root (a cycle):
// leaves it, as the engine's conversion does, or fails.
enum class Cycles { skipped, refused };

// Whether the containers below a container nest at most `depth` deep, the root counted:
// the path from the root to the member being looked at is held in a list, never on the
// call stack. A member that is no container is measured by leafWithin(member, levels
// left below the path). A container that is already on the path is not entered again.
template <typename Level, typename Value, typename IsContainer, typename LeafWithin, typename... Context>
bool pathWithin(const Value &root, int depth, Cycles cycles, Budget &budget, IsContainer isContainer,
                LeafWithin leafWithin, const Context &...context)
{
    if (depth < 1)
        return false;
    std::deque<Level> path;
    path.emplace_back(root, context...);
    Value member;
    while (!path.empty()) {
        if (!path.back().next(member)) {
            path.pop_back();
            continue;
        }
        budget.take();
        const int below = depth - static_cast<int>(path.size());
        if (!isContainer(member)) {
            if (!leafWithin(member, below))
                return false;
            continue;
        }
        if (std::any_of(path.begin(), path.end(), [&](const Level &level) { return level.holds(member); })) {
            if (cycles == Cycles::refused)
                return false;
            continue;
        }
        if (below < 1)
            return false;
        path.emplace_back(member, context...);
    }
    return true;
}

bool scriptValueWithin(const QJSValue &value, int depth, const ScriptValueReader &reader, Cycles cycles,
                       Budget &budget)
{
    if (!isScriptContainer(value))
        return true;
    try {
        return pathWithin<ScriptLevel>(
            value, depth, cycles, budget, isScriptContainer, [](const QJSValue &, int) { return true; }, reader);
    } catch (const UnreadableArray &) {
        return false;
    }
}

// What a value refused for its nesting is, as the conversion error says what it got.
QString nestingRefusal()
{
    return QStringLiteral("a value nested deeper than %1 levels or holding itself").arg(maxScriptValueDepth);
}

// A script value as variants, as the engine converts it (arrays to lists, objects to maps
// of their own enumerable members, everything else as one value), but made here, each
// member read once, and refused with ConversionException(refusedAs) below `depth` levels
// or where it holds itself (a cycle, which no native value can take). What is measured is
// what is converted: a getter cannot hand a deeper value to a second reading. Arrays and
// plain objects are taken apart here; other objects (class instances, typed arrays, native
// lists) keep the engine's own rules, safe once their depth is known and no cycle found. `path` holds the
// containers from the root down to the value; the recursion is as deep as the limit only.
QVariant boundedVariant(const QJSValue &value, int depth, const ScriptValueReader &reader,
                        const std::type_info &refusedAs, std::vector<QJSValue> &path, Budget &budget)
{
    budget.take();
    if (!isScriptContainer(value))
        return value.toVariant();
    if (depth < 1 || std::any_of(path.begin(), path.end(), [&](const QJSValue &v) { return v.strictlyEquals(value); }))
        throw detail::ConversionException(refusedAs, nestingRefusal());
    if (!value.isArray() && !reader.isPlainObject(value)) {
        if (!scriptValueWithin(value, depth, reader, Cycles::refused, budget))
            throw detail::ConversionException(refusedAs, nestingRefusal());
        return value.toVariant();
    }
    path.push_back(value);
    QVariant result;
    if (value.isArray()) {
        const std::optional<int> length = reader.length(value);
        if (!length)
            throw detail::ConversionException(refusedAs);
        QVariantList list;
        for (int index = 0; index < *length; ++index)
            list.append(
                boundedVariant(value.property(static_cast<quint32>(index)), depth - 1, reader, refusedAs, path, budget));
        result = std::move(list);
    } else {
        QVariantMap map;
        QJSValueIterator members(value);
        while (members.hasNext()) {
            members.next();
            map.insert(members.name(), boundedVariant(members.value(), depth - 1, reader, refusedAs, path, budget));
        }
        result = std::move(map);
    }
    path.pop_back();
    return result;
}

// Whether a tree of variants nests at most `depth` deep, a script value in it measured by
// its own rules (native code may put one there).
bool variantWithin(const QVariant &value, int depth, Budget &budget)
{
    const auto leafWithin = [&budget](const QVariant &leaf, int below) {
        if (leaf.userType() != qMetaTypeId<QJSValue>())
            return true;
        const QJSValue script = leaf.value<QJSValue>();
        return scriptValueWithin(script, below, ScriptValueReader(script), Cycles::skipped, budget);
    };
    if (!isPlainContainer(value))
        return leafWithin(value, depth);
    return pathWithin<PlainLevel>(value, depth, Cycles::skipped, budget, isPlainContainer, leafWithin);
}

// A measure that does not end by an exception: a value past the bound, or met in a stopped
// run, is taken for one that nests too deep.
template <typename Measure>
bool measured(Measure &&measure)
{
    try {
        Budget budget(typeid(QVariant));
        return measure(budget);
    } catch (const detail::ValueBoundException &) {
        return false;
    } catch (const detail::ConversionException &) {
        return false;
    }
}

} // namespace

bool nestsWithin(const QJSValue &value, int depth)
{
    if (!isScriptContainer(value))
        return true;
    return measured([&](Budget &budget) {
        return scriptValueWithin(value, depth, ScriptValueReader(value), Cycles::skipped, budget);
    });
}

bool nestsWithin(const QVariant &value, int depth)
{
    return measured([&](Budget &budget) { return variantWithin(value, depth, budget); });
}

bool readFlatObject(const QVariant &argument, std::initializer_list<FlatMember> members)
{
    if (argument.userType() != qMetaTypeId<QJSValue>())
        return false;
    const QJSValue value = argument.value<QJSValue>();
    if (!isScriptContainer(value) || value.isArray())
        return false;
    // Instances of classes and wrapped values (new Number) convert by the engine's rules.
    const QJSValue prototype = value.prototype();
    if (!prototype.isNull() && !prototype.prototype().isNull())
        return false;
    std::vector<bool> read(members.size(), false);
    QJSValueIterator entries(value);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.name();
        const auto found = std::find_if(members.begin(), members.end(),
                                        [&](const FlatMember &m) { return name == QLatin1String(m.name); });
        const auto index = static_cast<std::size_t>(found - members.begin());
        if (found == members.end() || read[index])
            return false;
        const QJSValue member = entries.value();
        if (double *const *number = std::get_if<double *>(&found->place)) {
            if (!member.isNumber())
                return false;
            **number = member.toNumber();
        } else {
            if (!member.isString())
                return false;
            *std::get<QString *>(found->place) = member.toString();
        }
        read[index] = true;
    }
    // A stopped run refuses its arguments, as the archive's way does.
    return std::all_of(read.begin(), read.end(), [](bool r) { return r; }) && currentRunStop() == RunStop::none;
}

QVariant plainScriptValue(const QVariant &argument, const std::type_info &refusedAs)
{
    Budget budget(refusedAs);
    if (argument.userType() == qMetaTypeId<QJSValue>()) {
        const QJSValue value = argument.value<QJSValue>();
        if (!isScriptContainer(value))
            return argument;
        std::vector<QJSValue> path;
        return boundedVariant(value, maxScriptValueDepth, ScriptValueReader(value), refusedAs, path, budget);
    }
    if (!variantWithin(argument, maxScriptValueDepth, budget))
        throw detail::ConversionException(refusedAs, nestingRefusal());
    return argument;
}

} // namespace zorv::backend
