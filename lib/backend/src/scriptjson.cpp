#include "scriptrun.hpp"

#include "scripting/scriptconversion.hpp"

#include "vnqtbase/fmtqt.hpp"

#include "zorvbackend/runwatch.hpp"

#include <QJSEngine>

#include <spdlog/spdlog.h>

#include <cmath>
#include <vector>

// JSON text and console output of script values of any depth. The engine's JSON.stringify
// and its console's text of arrays walk a value by native recursion, without a bound and
// without a look at the stack: an array nested some 25,000 levels deep ended the program
// (in a script's JSON.stringify or console.log, in the copy of a run's result, in the text
// of a thrown value), and so did a replacer or a toJSON that hands out a new, deeper value
// at every level. Here the walks run in script code, with their path held in lists, so
// that the engine's stack check, its deadline and its memory ceiling reach them.

namespace zorv::backend {

namespace {

// JSON.stringify first copies the value by a walk in script code, as the engine's own
// stringify reads it: toJSON and the replacer function applied to each member, wrapper
// objects (new Number(1)) written as their values, holes as null, each member read once,
// a value that holds itself refused with the engine's TypeError and one nested deeper than
// the limit with a RangeError. The copy holds nothing but texts, numbers, booleans and null
// in objects and arrays without prototype, out of reach of any script, so that the
// engine's stringify, which then writes the text with the indentation asked for, runs no
// script code and meets no value deeper than the limit. The engine ignores a replacer that
// is a list of names, and so does this one. The functions for native code come back:
// a value's text and its copy as JSON keeps it, each as [true, value] or [false, what was
// thrown]. The source is a function of the builtins' placing of their errors (the file and
// line of the script's call), run once on each engine.
//
// The console's log, debug, info, warn, error and exception, and print, are given the
// texts of arrays made the same way: [1,[2,3]], with [Circular] for an array inside its
// own text, the string form of every other element, and [...] for an array nested deeper
// than the limit.
const char *const jsonTextSource = R"((function (placed, isProxy) {
return (function (apply, invoke, define, getPrototypeOf, setPrototypeOf, create, keysOf, isArray, toNumber, toText,
                  objectToString, hasOwn, floor, min, newTypeError, newRangeError, depthLimit, depthText,
                  valueLimit, valueText) {
    "use strict";
    const json = JSON;
    const nativeStringify = json.stringify;
    const objectPrototype = Object.prototype;
    const arrayPrototype = Array.prototype;
    const numberValue = Number.prototype.valueOf;
    const stringValue = String.prototype.valueOf;
    const booleanValue = Boolean.prototype.valueOf;
    // Lists of these functions' own: no prototype, so that no member of Array.prototype
    // takes part in reading or writing them.
    const list = function () {
        return setPrototypeOf([], null);
    };
    const lengthOf = function (object) {
        const length = toNumber(object.length);
        return length > 0 ? min(floor(length), 9007199254740991) : 0;
    };
    // The engine writes a native list that a script function gave (a QStringList) as an
    // array, as it writes arrays.
    const sequenceTag = "[object QmlSequence]";
    const arrayLike = function (value) {
        return isArray(value) ||
               (value !== null && typeof value === "object" && invoke(objectToString, value) === sequenceTag);
    };
    // The value of a wrapper object (of a class that extends Number, too), as the engine
    // writes it; any other object as it is.
    const unwrapped = function (object, tag) {
        try {
            if (tag === "[object Number]")
                return invoke(numberValue, object);
            if (tag === "[object String]")
                return invoke(stringValue, object);
            if (tag === "[object Boolean]")
                return invoke(booleanValue, object);
        } catch (e) {
        }
        return object;
    };
    // A member of a copy as JSON text keeps it and reads it back: finite numbers (0 for
    // -0), null for other numbers and, in an array, for what JSON has no text of (undefined,
    // functions, symbols); `dropped` for those in an object.
    const dropped = {};
    const settled = function (value, otherwise) {
        if (typeof value === "number")
            return value - value === 0 ? value + 0 : null;
        return value === undefined || typeof value === "symbol" ? otherwise : value;
    };
    // The copy of a value for the engine's stringify: holes, undefined and symbols in it are
    // written as the engine writes them (null in an array, nothing in an object). With
    // `asValue`, the copy is what JSON text keeps of the value, read back, with no text made.
    // The root is the member `rootKey` of its holder (what its toJSON is given), `levels`
    // the containers that may nest in it; past `left` values written (each member of the
    // copy, arrays and objects among them, and the root) the copy ends with the RangeError of
    // valueText. How many it wrote is left in `valuesCopied` (the last copy's).
    let valuesCopied = 0;
    const copyOf = function (root, replacer, asValue, rootKey, levels, left) {
        valuesCopied = 0;
        // The path from the root: at each level the value read, its copy, its member names
        // (none for an array), the place of its next member and the number of its members.
        const sources = list();
        const copies = list();
        const names = list();
        const next = list();
        const counts = list();
        let depth = 0;
        // The copy of a member, or the member itself where it is no object (undefined for a
        // function); an object is put on the path, to be filled.
        const member = function (key, value) {
            if (value !== null && (typeof value === "object" || typeof value === "function")) {
                const toJSON = value.toJSON;
                if (typeof toJSON === "function")
                    value = invoke(toJSON, value, key);
            }
            if (replacer !== undefined) {
                const holder = {};
                holder[""] = value;
                value = invoke(replacer, holder, key, value);
            }
            if (value === null || typeof value !== "object")
                return typeof value === "function" ? undefined : value;
            let array = isArray(value);
            if (!array && getPrototypeOf(value) !== objectPrototype) {
                const tag = invoke(objectToString, value);
                array = tag === sequenceTag;
                if (!array) {
                    value = unwrapped(value, tag);
                    if (typeof value !== "object")
                        return value;
                }
            }
            for (let level = 0; level < depth; ++level) {
                if (sources[level] === value)
                    throw newTypeError("Type error");
            }
            if (depth === levels)
                throw newRangeError(depthText);
            const copy = array ? list() : create(null);
            sources[depth] = value;
            copies[depth] = copy;
            next[depth] = 0;
            if (array) {
                names[depth] = undefined;
                counts[depth] = lengthOf(value);
            } else {
                names[depth] = keysOf(value);
                counts[depth] = names[depth].length;
            }
            ++depth;
            return copy;
        };
        // Texts, numbers and the like are taken as they are where no replacer asks for them,
        // and where JSON keeps them as they are (most numbers, all texts).
        const plain = replacer === undefined;
        const top = member(rootKey, root);
        if (top !== undefined && ++valuesCopied > left)
            throw newRangeError(valueText);
        while (depth > 0) {
            const level = depth - 1;
            const source = sources[level];
            const copy = copies[level];
            const keys = names[level];
            const count = counts[level];
            let index = next[level];
            // The members up to the first that is an object, which goes on the path.
            if (keys === undefined) {
                while (index < count) {
                    const element = source[index];
                    if (++valuesCopied > left)
                        throw newRangeError(valueText);
                    if (plain && (typeof element === "object" ? element === null : typeof element !== "function")) {
                        if (asValue && (typeof element === "number" ? element - element !== 0 || element === 0
                                                                    : element === undefined || typeof element === "symbol"))
                            copy[index++] = settled(element, null);
                        else
                            copy[index++] = element;
                        continue;
                    }
                    if (element !== undefined || index in source) {
                        const copied = member(`${index}`, element);
                        copy[index] = asValue ? settled(copied, null) : copied;
                    } else if (asValue) {
                        copy[index] = null; // a hole, which the replacer is not asked for
                    }
                    ++index;
                    if (depth !== level + 1)
                        break;
                }
            } else {
                while (index < count) {
                    const key = keys[index++];
                    const value = source[key];
                    if (plain && (typeof value === "object" ? value === null : typeof value !== "function")) {
                        if (!asValue || (typeof value === "number" ? value - value === 0 && value !== 0
                                                                   : value !== undefined && typeof value !== "symbol"))
                            copy[key] = value;
                        else if (typeof value === "number")
                            copy[key] = settled(value, dropped);
                        else
                            continue;
                        if (++valuesCopied > left)
                            throw newRangeError(valueText);
                        continue;
                    }
                    const copied = member(key, value);
                    const kept = asValue ? settled(copied, dropped) : copied;
                    if (kept !== dropped && kept !== undefined && ++valuesCopied > left)
                        throw newRangeError(valueText);
                    if (kept !== dropped)
                        copy[key] = kept;
                    if (depth !== level + 1)
                        break;
                }
            }
            next[level] = index;
            if (depth === level + 1) {
                // Filled in order, the copy of an array stays dense (a length set first would
                // make it sparse, and every element slow); holes left at its end stay holes.
                if (keys === undefined)
                    copy.length = count;
                --depth;
                sources[depth] = copies[depth] = names[depth] = undefined;
            }
        }
        return asValue ? settled(top, undefined) : top;
    };
    const stringify = function stringify(value, replacer, space) {
        if (typeof replacer !== "function") {
            if (value === null || (typeof value !== "object" && typeof value !== "function"))
                return apply(nativeStringify, json, arguments);
            replacer = undefined;
        }
        try {
            return invoke(nativeStringify, json, copyOf(value, replacer, false, "", depthLimit, Infinity), undefined,
                          space);
        } catch (error) {
            throw placed(error);
        }
    };
    define(json, "stringify", {value: stringify, writable: true, enumerable: false, configurable: true});

    // The string form of a value as the console writes it: what its conversion threw in
    // place of a conversion that throws.
    const textOf = function (value) {
        try {
            return toText(value);
        } catch (error) {
            try {
                return toText(error);
            } catch (again) {
                return "";
            }
        }
    };
    // The text of an array as the engine's console writes it, to maxScriptValueDepth
    // levels: an array nested deeper is written as [...].
    const arrayText = function (root) {
        const arrays = list();
        const next = list();
        const counts = list();
        let depth = 0;
        let text = "";
        const enter = function (array) {
            arrays[depth] = array;
            next[depth] = 0;
            counts[depth] = lengthOf(array);
            ++depth;
            text += "[";
        };
        const open = function (array) {
            for (let level = 0; level < depth; ++level) {
                if (arrays[level] === array)
                    return true;
            }
            return false;
        };
        enter(root);
        while (depth > 0) {
            const level = depth - 1;
            const index = next[level];
            if (index >= counts[level]) {
                --depth;
                arrays[depth] = undefined;
                text += "]";
                continue;
            }
            next[level] = index + 1;
            if (index > 0)
                text += ",";
            const element = arrays[level][index];
            if (!arrayLike(element))
                text += textOf(element);
            else if (open(element))
                text += "[Circular]";
            else if (depth === depthLimit)
                text += "[...]";
            else
                enter(element);
        }
        return text;
    };
    const written = function (object, name) {
        const method = object !== undefined && object !== null ? object[name] : undefined;
        if (typeof method !== "function")
            return;
        const writer = function () {
            const values = list();
            for (let index = 0; index < arguments.length; ++index) {
                const value = arguments[index];
                values[index] = arrayLike(value) ? arrayText(value) : value;
            }
            return apply(method, this, values);
        };
        define(writer, "name", {value: name});
        define(object, name, {value: writer, writable: true, enumerable: false, configurable: true});
    };
    const console = this.console;
    for (const name of ["log", "debug", "info", "warn", "error", "exception"])
        written(console, name);
    written(this, "print");

    // What the copy of a run's result takes natively: a plain array (made by the engine's
    // Array, without a toJSON of its own) gives its length; a plain object (of Object's
    // prototype or none, without a toJSON of its own) a list of its keys and their values,
    // as JSON reads them (own enumerable string keys, each value read once), one after the
    // other; any other value undefined, for the copy above. None is plain while Object's or
    // Array's prototype has a toJSON, which every value would inherit. Where a getter
    // throws, members gives `failed` and keeps what was thrown.
    const failed = create(null);
    let thrown;
    const members = function (value) {
        if (value === null || typeof value !== "object" || isProxy(value) || "toJSON" in arrayPrototype)
            return undefined;
        const prototype = getPrototypeOf(value);
        if (isArray(value))
            return prototype === arrayPrototype && !invoke(hasOwn, value, "toJSON") ? lengthOf(value) : undefined;
        if ((prototype !== objectPrototype && prototype !== null) || invoke(hasOwn, value, "toJSON"))
            return undefined;
        const keys = keysOf(value);
        const pairs = list();
        try {
            for (let index = 0; index < keys.length; ++index) {
                const key = keys[index];
                pairs[2 * index] = key;
                pairs[2 * index + 1] = value[key];
            }
        } catch (error) {
            thrown = error;
            return failed;
        }
        return pairs;
    };

    return {
        text: function (value) {
            try {
                return [true, invoke(nativeStringify, json, copyOf(value, undefined, false, "", depthLimit, valueLimit))];
            } catch (error) {
                return [false, error];
            }
        },
        copy: function (value, key, levels, left) {
            try {
                const made = copyOf(value, undefined, true, key, levels, left);
                return [true, made, valuesCopied];
            } catch (error) {
                return [false, error];
            }
        },
        members: members,
        failed: failed,
        thrown: function () {
            return thrown;
        }
    };
}).call(this, Reflect.apply, Function.prototype.call.bind(Function.prototype.call), Object.defineProperty,
        Object.getPrototypeOf, Object.setPrototypeOf, Object.create, Object.keys, Array.isArray, Number, String,
        Object.prototype.toString, Object.prototype.hasOwnProperty, Math.floor, Math.min,
        function (text) { return new TypeError(text); }, function (text) { return new RangeError(text); }, %1, "%2",
        %3, "%4");
}))";

// Where the helpers for native code are kept with the engine.
const char *const jsonTextProperty = "zorvJsonText";

QJSValue jsonHelpers(QJSEngine *engine)
{
    QVariant stored = engine->property(jsonTextProperty);
    if (!stored.isValid()) {
        replaceUnsafeBuiltins(engine);
        stored = engine->property(jsonTextProperty);
    }
    return stored.value<QJSValue>();
}

RunOutcome helperCall(QJSEngine *engine, const char *name, const QJSValue &value)
{
    QJSValue helper = jsonHelpers(engine).property(QLatin1String(name));
    const QJSValue ended = helper.call({value});
    if (!ended.isArray()) {
        return {ended, true}; // the run was interrupted
    }
    return {ended.property(1), !ended.property(0).toBool()};
}

// The message of the RangeError that ends a copy past maxScriptValueNodes values.
QString jsonValueBoundMessage()
{
    return QStringLiteral("JSON: the value holds more than %1 values").arg(static_cast<qulonglong>(maxScriptValueNodes));
}

// Why a copy of a value failed, as the error of a result says it.
QString refusalText(const QJSValue &thrown)
{
    if (isDepthRefusal(thrown))
        return QStringLiteral("it nests deeper than %1 levels").arg(maxScriptValueDepth);
    if (isValueBoundRefusal(thrown))
        return QStringLiteral("it holds more than %1 values").arg(static_cast<qulonglong>(maxScriptValueNodes));
    return thrown.toString();
}

// The copy of a run's result, as JSON text keeps it and reads it back. Plain arrays and
// objects (the members helper above tells them) are copied here, natively, into lists and
// maps, with the path from the root held in a list: the copy in script code (which holds
// every array and object of the copy in the engine's heap, so that each collection of the
// heap went over all of them again) took 17 s for 3 million values, and a value whose
// members share parts was copied anew at each place without a bound. Every other value
// (a Date, a wrapper object, a value with a toJSON, a function, a proxy, a native object
// or list) is copied by the script copy, from its place on down, with the levels and values
// left. The values written (each member, the arrays and objects among them, and the root)
// are counted against maxScriptValueNodes, and the copy ends as soon as the run is stopped
// (its deadline passed, the memory passed its ceiling).
class ResultCopier
{
public:
    explicit ResultCopier(QJSEngine *engine)
        : helpers(jsonHelpers(engine))
        , members(helpers.property(QStringLiteral("members")))
        , copy(helpers.property(QStringLiteral("copy")))
        , failed(helpers.property(QStringLiteral("failed")))
        , null(QJSValue(QJSValue::NullValue).toVariant())
    {
    }

    ResultCopy run(const QJSValue &root)
    {
        try {
            QVariant value;
            if (take(root, QString(), 0, Place::root, value) != Taken::entered)
                return {value, {}};
            return {copyLevels(), {}};
        } catch (const Refused &refused) {
            return {{}, refused.why};
        }
    }

private:
    struct Refused
    {
        QString why;
    };
    // Where a member goes: into an array (nothing kept is null), into an object (nothing
    // kept is no member), or the root (nothing kept is no value).
    enum class Place { array, object, root };
    enum class Taken { value, nothing, entered };

    // An array or object on the path from the root, with its copy so far.
    struct Level
    {
        QJSValue container;
        QJSValue source; // the array, or the object's list of keys and values
        bool array = false;
        quint32 count = 0; // the array's length; unused for an object
        quint32 next = 0;
        QString key; // the member of the object above that the copy becomes
        QVariantList list;
        QVariantMap map;
    };

    void written()
    {
        if (++values > maxScriptValueNodes)
            throw Refused{QStringLiteral("it holds more than %1 values").arg(static_cast<qulonglong>(maxScriptValueNodes))};
        if (currentRunStop() != RunStop::none)
            throw Refused{QStringLiteral("the run was stopped")};
    }

    // A member of the value: its copy in `out`, nothing (dropped from an object), or an array
    // or object put on the path. `name` is the key in an object, `index` the place in an
    // array.
    Taken take(const QJSValue &value, const QString &name, quint32 index, Place place, QVariant &out)
    {
        if (value.isObject()) {
            const QJSValue kind = members.call({value});
            if (kind.isNumber() || kind.isArray()) {
                enter(value, kind, place == Place::object ? name : QString());
                return Taken::entered;
            }
            if (kind.strictlyEquals(failed))
                throw Refused{refusalText(helpers.property(QStringLiteral("thrown")).call())};
            return copied(value, place == Place::array ? QString::number(index) : name, place, out);
        }
        if (value.isNumber()) {
            const double number = value.toNumber();
            out = !std::isfinite(number) ? null : number == 0 && value.toVariant().userType() != QMetaType::Int ? QVariant(0.0)
                                                                                                                   : value.toVariant();
        } else if (value.isString() || value.isBool() || value.isNull()) {
            out = value.toVariant();
        } else if (place == Place::array) {
            out = null; // undefined or a symbol
        } else {
            return Taken::nothing;
        }
        written();
        return Taken::value;
    }

    // A value that the script copy takes.
    Taken copied(const QJSValue &value, const QString &key, Place place, QVariant &out)
    {
        const QJSValue ended =
            copy.call({value, QJSValue(key), QJSValue(static_cast<int>(maxScriptValueDepth - path.size())),
                       QJSValue(static_cast<double>(maxScriptValueNodes - values))});
        if (!ended.isArray())
            throw Refused{QStringLiteral("the run was stopped")};
        if (!ended.property(0).toBool())
            throw Refused{refusalText(ended.property(1))};
        const QJSValue made = ended.property(1);
        if (made.isUndefined()) {
            if (place != Place::array)
                return Taken::nothing;
            out = null;
            written();
            return Taken::value;
        }
        out = made.toVariant();
        values += static_cast<std::size_t>(ended.property(2).toNumber()) - 1;
        written();
        return Taken::value;
    }

    void enter(const QJSValue &container, const QJSValue &kind, const QString &key)
    {
        if (path.size() == static_cast<std::size_t>(maxScriptValueDepth))
            throw Refused{QStringLiteral("it nests deeper than %1 levels").arg(maxScriptValueDepth)};
        for (const Level &level : path) {
            if (level.container.strictlyEquals(container))
                throw Refused{QStringLiteral("TypeError: Type error")};
        }
        written();
        Level level;
        level.container = container;
        level.array = kind.isNumber();
        level.source = level.array ? container : kind;
        level.count = level.array ? kind.toUInt() : 0;
        level.key = key;
        path.push_back(std::move(level));
    }

    // Copies the levels on the path, the members of each in turn, and gives the copy of the
    // root.
    QVariant copyLevels()
    {
        while (true) {
            const std::size_t at = path.size() - 1;
            Level &level = path[at];
            QJSValue member;
            QString name;
            quint32 index = level.next;
            bool more = false;
            if (level.array) {
                more = level.next < level.count;
                if (more)
                    member = level.source.property(level.next);
            } else {
                const QJSValue key = level.source.property(2 * level.next);
                more = !key.isUndefined();
                if (more) {
                    name = key.toString();
                    member = level.source.property(2 * level.next + 1);
                }
            }
            if (!more) {
                QVariant made = level.array ? QVariant(std::move(level.list)) : QVariant(std::move(level.map));
                const QString key = std::move(level.key);
                path.pop_back();
                if (path.empty())
                    return made;
                put(path.back(), key, std::move(made));
                continue;
            }
            ++level.next;
            const bool inArray = level.array;
            QVariant out;
            if (take(member, name, index, inArray ? Place::array : Place::object, out) == Taken::value)
                put(path[at], name, std::move(out));
        }
    }

    static void put(Level &level, const QString &key, QVariant value)
    {
        if (level.array)
            level.list.append(std::move(value));
        else
            level.map.insert(key, std::move(value));
    }

    QJSValue helpers;
    QJSValue members;
    QJSValue copy;
    QJSValue failed;
    QVariant null;
    std::vector<Level> path;
    std::size_t values = 0;
};

} // namespace

QString jsonDepthMessage()
{
    return QStringLiteral("JSON.stringify: the value nests deeper than %1 levels").arg(maxScriptValueDepth);
}

void replaceUnsafeTexts(QJSEngine *engine, const QJSValue &placed, const QJSValue &isProxy)
{
    static const QString source = QString::fromLatin1(jsonTextSource)
                                      .arg(maxScriptValueDepth)
                                      .arg(jsonDepthMessage())
                                      .arg(static_cast<qulonglong>(maxScriptValueNodes))
                                      .arg(jsonValueBoundMessage());
    QJSValue install = engine->evaluate(source, builtinsFileName());
    const QJSValue helpers =
        install.isCallable() ? install.callWithInstance(engine->globalObject(), {placed, isProxy}) : install;
    if (helpers.isError() || !helpers.isObject()) {
        SPDLOG_ERROR("The script engine's JSON text and console output stay as they are: {}", helpers.toString());
    }
    engine->setProperty(jsonTextProperty, QVariant::fromValue(helpers));
}

RunOutcome jsonText(QJSEngine *engine, const QJSValue &value)
{
    return helperCall(engine, "text", value);
}

ResultCopy resultCopy(QJSEngine *engine, const QJSValue &value)
{
    return ResultCopier(engine).run(value);
}

bool isDepthRefusal(const QJSValue &thrown)
{
    return thrown.isError() && thrown.property(QStringLiteral("name")).toString() == QLatin1String("RangeError") &&
           thrown.property(QStringLiteral("message")).toString() == jsonDepthMessage();
}

bool isValueBoundRefusal(const QJSValue &thrown)
{
    return thrown.isError() && thrown.property(QStringLiteral("name")).toString() == QLatin1String("RangeError") &&
           thrown.property(QStringLiteral("message")).toString() == jsonValueBoundMessage();
}

} // namespace zorv::backend
