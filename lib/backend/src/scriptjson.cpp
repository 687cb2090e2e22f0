#include "scriptrun.hpp"

#include "scripting/scriptconversion.hpp"

#include <vnqtbase/fmtqt.hpp>

#include <QJSEngine>

#include <spdlog/spdlog.h>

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
const char *const jsonTextSource = R"((function (placed) {
return (function (apply, invoke, define, getPrototypeOf, setPrototypeOf, create, keysOf, isArray, toNumber, toText,
                  objectToString, floor, min, newTypeError, newRangeError, depthLimit, depthText) {
    "use strict";
    const json = JSON;
    const nativeStringify = json.stringify;
    const objectPrototype = Object.prototype;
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
    const copyOf = function (root, replacer, asValue) {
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
            if (depth === depthLimit)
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
        const top = member("", root);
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
                        continue;
                    }
                    const copied = member(key, value);
                    const kept = asValue ? settled(copied, dropped) : copied;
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
            return invoke(nativeStringify, json, copyOf(value, replacer, false), undefined, space);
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

    return {
        text: function (value) {
            try {
                return [true, stringify(value)];
            } catch (error) {
                return [false, error];
            }
        },
        copy: function (value) {
            try {
                return [true, copyOf(value, undefined, true)];
            } catch (error) {
                return [false, error];
            }
        }
    };
}).call(this, Reflect.apply, Function.prototype.call.bind(Function.prototype.call), Object.defineProperty,
        Object.getPrototypeOf, Object.setPrototypeOf, Object.create, Object.keys, Array.isArray, Number, String,
        Object.prototype.toString, Math.floor, Math.min, function (text) { return new TypeError(text); },
        function (text) { return new RangeError(text); }, %1, "%2");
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

} // namespace

QString jsonDepthMessage()
{
    return QStringLiteral("JSON.stringify: the value nests deeper than %1 levels").arg(maxScriptValueDepth);
}

void replaceUnsafeTexts(QJSEngine *engine, const QJSValue &placed)
{
    static const QString source =
        QString::fromLatin1(jsonTextSource).arg(maxScriptValueDepth).arg(jsonDepthMessage());
    QJSValue install = engine->evaluate(source, builtinsFileName());
    const QJSValue helpers = install.isCallable() ? install.callWithInstance(engine->globalObject(), {placed}) : install;
    if (helpers.isError() || !helpers.isObject()) {
        SPDLOG_ERROR("The script engine's JSON text and console output stay as they are: {}", helpers.toString());
    }
    engine->setProperty(jsonTextProperty, QVariant::fromValue(helpers));
}

RunOutcome jsonText(QJSEngine *engine, const QJSValue &value)
{
    return helperCall(engine, "text", value);
}

RunOutcome jsonCopy(QJSEngine *engine, const QJSValue &value)
{
    return helperCall(engine, "copy", value);
}

bool isDepthRefusal(const QJSValue &thrown)
{
    return thrown.isError() && thrown.property(QStringLiteral("name")).toString() == QLatin1String("RangeError") &&
           thrown.property(QStringLiteral("message")).toString() == jsonDepthMessage();
}

} // namespace zorv::backend
