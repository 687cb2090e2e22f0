/*
 * Carries values into a script engine, runs functions and texts there, and turns the way a run
 * ended into a script result. C++ values enter through toQJSValue. callFunction and evaluateText
 * give a RunOutcome, which keeps the value apart from whether it was thrown, because a script can
 * throw a plain 5 as well as return it. processResult takes that pair and either copies the value
 * out or writes an error text. Both ways of running share one set of helper functions, while
 * replaceUnsafeBuiltins exchanges built-ins on the engine and so belongs before the first script.
 */
#include "scriptrun.hpp"

#include "scripting/scriptconversion.hpp"

#include "vnqtbase/fmtqt.hpp"

#include <QJSEngine>
#include <QVariantMap>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <limits>

namespace zorv::backend {

namespace {

// Whether the value holds only what the engine's own conversion of variants takes as
// toQJSValue does: invalid variants, booleans, 32-bit integers, doubles, texts, and lists
// and maps of them. The engine's conversion makes a list into an array in one native loop,
// without a value handle for every element; it takes other types its own way (a
// QByteArray as an ArrayBuffer, a 64-bit integer always as a double, a null as null).
bool takenAlike(const QVariant &value, int depth = 0)
{
    // The exact type id decides, not whether the variant could be converted, because the engine's
    // own conversion also goes by the stored type.
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    case QMetaType::QVariantList: {
        // The top container has depth 0. With a limit of 2, a list inside a list passes at depths
        // 0 and 1, and a third level is refused at depth 2 even if it is empty. The check also
        // bounds this function's own recursion.
        if (depth >= maxScriptValueDepth)
            return false;
        // The list is read in place, without making a new handle for it. The cast is valid only
        // because the case label has already fixed the stored type.
        const QVariantList &list = *static_cast<const QVariantList *>(value.constData());
        return std::all_of(list.cbegin(), list.cend(), [depth](const QVariant &item) { return takenAlike(item, depth + 1); });
    }
    case QMetaType::QVariantMap: {
        if (depth >= maxScriptValueDepth)
            return false;
        const QVariantMap &map = *static_cast<const QVariantMap *>(value.constData());
        return std::all_of(map.cbegin(), map.cend(), [depth](const QVariant &item) { return takenAlike(item, depth + 1); });
    }
    default:
        // One such value anywhere in the tree makes the answer false for all the containers around
        // it, which toQJSValue then converts element by element.
        return false;
    }
}

} // namespace

// Order and count are kept: an argument that cannot be converted still takes its place as
// undefined, so later arguments do not move forward.
QList<QJSValue> processArgumentList(QJSEngine *engine, const QVariantList &args)
{
    QList<QJSValue> values;
    values.reserve(args.size());
    for (const QVariant &arg : args) {
        values.append(toQJSValue(engine, arg));
    }
    return values;
}

QJSValue toQJSValue(QJSEngine *engine, const QVariant &value)
{
    const int type = value.userType();
    // Only containers are worth the scan, as single values are cheap to convert below. A list of
    // doubles goes over in one call. A list that also holds a 64-bit integer takes the loop below,
    // where each element comes through this function again, so an inner list without such a value
    // can still take the short way.
    if ((type == QMetaType::QVariantList || type == QMetaType::QVariantMap) && takenAlike(value)) {
        return engine->toScriptValue(value);
    }
    switch (static_cast<QMetaType::Type>(type)) {
    case QMetaType::UnknownType:
        return QJSValue(QJSValue::UndefinedValue);
    case QMetaType::Bool:
        return QJSValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        // A number that fits 32 bits stays an integer in the engine, whatever its C++ width: 7
        // stored as a 64-bit value becomes the integer 7. 3000000000 is above 2147483647 and
        // becomes a double.
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            return QJSValue(static_cast<int>(number));
        }
        // Doubles hold whole numbers exactly up to 2 to the power of 53; larger ones may be
        // rounded here.
        return QJSValue(static_cast<double>(number));
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // The unsigned range reaches 4294967295, so 3000000000 from an unsigned type takes this
        // branch, while the same number from a signed 64-bit type becomes a double above.
        if (number <= std::numeric_limits<uint>::max()) {
            return QJSValue(static_cast<uint>(number));
        }
        return QJSValue(static_cast<double>(number));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QJSValue(value.toDouble());
    case QMetaType::QString:
        return QJSValue(value.toString());
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QJSValue object = engine->newObject();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The recursion tests each member afresh from depth 0. In a map with a list of texts
            // and a 64-bit integer, the map is built here, but the list inside it is still
            // converted by the engine in one step.
            object.setProperty(it.key(), toQJSValue(engine, it.value()));
        }
        return object;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // The array gets its full length at once, and the loop then fills every index from 0, so
        // no holes remain.
        QJSValue array = engine->newArray(static_cast<uint>(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            array.setProperty(static_cast<quint32>(i), toQJSValue(engine, list.at(i)));
        }
        return array;
    }
    default:
        // The caller learns of an unsupported type only through this log line; the script sees
        // undefined and the conversion of the other values goes on.
        SPDLOG_ERROR("ScriptEngine::processArgumentList(): Argument of invalid type {} ({}) submitted.",
                     value.typeName() != nullptr ? value.typeName() : "", value.userType());
        return QJSValue(QJSValue::UndefinedValue);
    }
}

// The name by which the replaced built-ins recognise their own stack frames. In a frame such as
// "sort@zorv:builtins:52" the script code takes what lies between the "@" and the last colon, so
// the colon inside the name does no harm. The name must differ from that of every real script, or
// errors of that script would be taken for errors made in the built-ins.
QString builtinsFileName()
{
    return QStringLiteral("zorv:builtins");
}

namespace {

// Replaces the built-ins that loop over callbacks (and Object.values, whose reading of
// getters goes on in the same way) and the texts of arrays with functions of the same name
// and length, as writable, configurable, non-enumerable members. What the built-ins check (a callback that is no
// function, a receiver that is no typed array) they still do themselves, with their own
// errors. forEach runs its loop in script code, which leaves at the throw; sort keeps the
// engine's sort and makes the comparison inert after a throw (every later pair compares
// equal, no script code runs), then throws the value that was thrown, unchanged. The value
// of the text is the function that places the errors made here, which the JSON text and
// the console's output replaced after these use as well.
const char *const unsafeBuiltinsSource = R"((function (apply, invoke, define, getPrototypeOf, describe, ownKeys, toObject,
                                                toNumber, floor, min) {
    "use strict";
    // An error made in the functions here (a built-in's own, such as the TypeError of a
    // callback that is no function) is given the file and line of the script's call, as
    // the engine's own built-ins leave it (its stack, which cannot be written, keeps the
    // frames of these functions); others are the script's own and pass unchanged.
    const ownFile = new Error().fileName;
    const ownFrame = function (frame) {
        const end = frame.lastIndexOf(":");
        return frame.substring(frame.indexOf("@") + 1, end) === ownFile;
    };
    const placed = function (error) {
        if (!(error instanceof Error) || error.fileName !== ownFile || typeof error.stack !== "string")
            return error;
        const frames = error.stack.split("\n");
        let first = 0;
        while (first < frames.length && ownFrame(frames[first]))
            ++first;
        if (first < frames.length) {
            const frame = frames[first];
            const end = frame.lastIndexOf(":");
            error.fileName = frame.substring(frame.indexOf("@") + 1, end);
            error.lineNumber = toNumber(frame.substring(end + 1));
        }
        return error;
    };
    const guarded = function (method) {
        return function (callback) {
            try {
                return apply(method, this, arguments);
            } catch (error) {
                throw placed(error);
            }
        };
    };
    const arrayPrototype = Array.prototype;
    const typedArrayPrototype = getPrototypeOf(Int8Array.prototype);
    const arrayForEach = arrayPrototype.forEach;
    const arraySort = arrayPrototype.sort;
    const typedForEach = typedArrayPrototype.forEach;
    const typedTag = describe(typedArrayPrototype, Symbol.toStringTag).get;
    const typedLength = describe(typedArrayPrototype, "length").get;
    const replace = function (object, name, method) {
        const guard = guarded(method);
        define(guard, "name", {value: name});
        define(object, name, {value: guard, writable: true, enumerable: false, configurable: true});
    };
    const each = function (object, length, callback, thisArg) {
        if (thisArg === undefined) {
            for (let index = 0; index < length; ++index) {
                if (index in object)
                    callback(object[index], index, object);
            }
            return;
        }
        for (let index = 0; index < length; ++index) {
            if (index in object)
                invoke(callback, thisArg, object[index], index, object);
        }
    };
    replace(arrayPrototype, "forEach", function forEach(callback) {
        if (this === undefined || this === null || typeof callback !== "function")
            return apply(arrayForEach, this, arguments);
        const object = toObject(this);
        const length = toNumber(object.length);
        each(object, length > 0 ? min(floor(length), 9007199254740991) : 0, callback, arguments[1]);
    });
    replace(typedArrayPrototype, "forEach", function forEach(callback) {
        if (typeof callback !== "function" || apply(typedTag, this, []) === undefined)
            return apply(typedForEach, this, arguments);
        each(this, apply(typedLength, this, []), callback, arguments[1]);
    });
    replace(arrayPrototype, "sort", function sort(comparefn) {
        if (typeof comparefn !== "function")
            return apply(arraySort, this, arguments);
        let failed = false;
        let thrown;
        const sorted = apply(arraySort, this, [function (a, b) {
            if (failed)
                return 0;
            try {
                return comparefn(a, b);
            } catch (error) {
                failed = true;
                thrown = error;
                return 0;
            }
        }]);
        if (failed)
            throw thrown;
        return sorted;
    });
    // Own enumerable string-keyed members in the order of their keys, each looked at when
    // its turn comes, as the engine's Object.values reads them.
    const objectValues = Object.values;
    const isEnumerable = Object.prototype.propertyIsEnumerable;
    replace(Object, "values", function values(value) {
        if (value === undefined || value === null)
            return apply(objectValues, Object, arguments);
        const object = toObject(value);
        const keys = ownKeys(object);
        const result = [];
        for (let index = 0; index < keys.length; ++index) {
            const key = keys[index];
            if (typeof key === "string" && invoke(isEnumerable, object, key))
                result[result.length] = object[key];
        }
        return result;
    });
    // The texts of arrays. The engine's join, toString and toLocaleString recurse natively,
    // without a bound, into the arrays inside an array, so that the text of an array that
    // holds itself ended the program. Here join reads every element once and hands the
    // engine's join a copy in which the arrays are already texts, so that the engine's join
    // meets no array; the recursion into nested arrays runs in script code, where the
    // engine's stack check ends one too deep with a RangeError. An array whose text is
    // being made is held in a set from its first element that is an array on (only then can
    // its text lead back to it): one met again inside its own text gives the empty text, as
    // other engines have it. These run at every text of an array, so they stay lean: no
    // guard that places errors (the engine's own join raises its errors natively as well).
    const isArray = Array.isArray;
    const nativeJoin = arrayPrototype.join;
    const nativeToString = arrayPrototype.toString;
    const nativeToLocaleString = arrayPrototype.toLocaleString;
    const objectToString = Object.prototype.toString;
    const active = new Set();
    const has = Set.prototype.has;
    const add = Set.prototype.add;
    const remove = Set.prototype.delete;
    let entered = 0; // the size of active
    const lengthOf = function (object) {
        const length = toNumber(object.length);
        return length > 0 ? min(floor(length), 9007199254740991) : 0;
    };
    const enter = function (object) {
        invoke(add, active, object);
        ++entered;
    };
    const leave = function (object) {
        invoke(remove, active, object);
        --entered;
    };
    // Whether the array's own text is being made: it is met again inside it.
    const metAgain = function (object) {
        return entered > 0 && invoke(has, active, object);
    };
    const own = function (name, length, method) {
        define(method, "name", {value: name});
        define(method, "length", {value: length});
        define(arrayPrototype, name, {value: method, writable: true, enumerable: false, configurable: true});
    };
    // Without a receiver the engine's own function throws its own TypeError.
    own("join", 1, function (separator) {
        if (this === undefined || this === null)
            return apply(nativeJoin, this, arguments);
        const object = toObject(this);
        if (metAgain(object))
            return "";
        const length = lengthOf(object);
        const items = [];
        let held = false;
        try {
            for (let index = 0; index < length; ++index) {
                const element = object[index];
                if (isArray(element)) {
                    if (!held) {
                        enter(object);
                        held = true;
                    }
                    items[index] = `${element}`;
                } else {
                    items[index] = element;
                }
            }
        } finally {
            if (held)
                leave(object);
        }
        return invoke(nativeJoin, items, separator);
    });
    own("toString", 0, function () {
        if (this === undefined || this === null)
            return apply(nativeToString, this, arguments);
        const object = toObject(this);
        const join = object.join;
        return typeof join === "function" ? invoke(join, object) : invoke(objectToString, object);
    });
    own("toLocaleString", 0, function () {
        if (this === undefined || this === null)
            return apply(nativeToLocaleString, this, arguments);
        const object = toObject(this);
        if (metAgain(object))
            return "";
        const length = lengthOf(object);
        let text = "";
        enter(object);
        try {
            for (let index = 0; index < length; ++index) {
                if (index > 0)
                    text += ",";
                const element = object[index];
                if (element !== undefined && element !== null)
                    text += `${element.toLocaleString()}`;
            }
        } finally {
            leave(object);
        }
        return text;
    });
    return placed;
})(Reflect.apply, Function.prototype.call.bind(Function.prototype.call), Object.defineProperty, Object.getPrototypeOf,
   Object.getOwnPropertyDescriptor, Reflect.ownKeys, Object, Number, Math.floor, Math.min))";

// Set to false before a text runs, to true by the text's last statement; a global that
// no enumeration of the global object shows.
const char *const textEndMarker = "__zorvTextRunEnded";

// The script helpers of the runs, made once per engine from the engine's own built-ins as
// they were at the first run, so that scripts that replace Reflect, Function or Object
// later do not change how runs end: a call that reports a throw as [false, value], a parse
// check of a text as a function body (the Function constructor parses but runs nothing),
// and the reset of the end marker.
const char *const runHelpersSource = R"((function (apply, Fn, define, marker) {
    return {
        call: function (f, args) { try { return [true, apply(f, this, args)]; } catch (e) { return [false, e]; } },
        parses: function (text) { try { new Fn(text); return true; } catch (e) { return false; } },
        mark: function () { define(this, marker, {value: false, writable: true, configurable: true, enumerable: false}); }
    };
})(Reflect.apply, Function, Object.defineProperty, "%1"))";

const char *const runHelpersProperty = "zorvRunHelpers";

// Returns the object with call, parses and mark. Its functions hold on to the built-ins they were
// made with, so the first use on an engine should come before scripts that change those.
QJSValue runHelpers(QJSEngine *engine)
{
    // The filled-in text is built once and serves all engines. The marker's name comes from the
    // same constant that evaluateText uses, so the two cannot drift apart. Since arg() replaces
    // numbered percent signs, the helper source must contain no others.
    static const QByteArray source = QString::fromLatin1(runHelpersSource).arg(QLatin1String(textEndMarker)).toLatin1();
    return engineScript(engine, runHelpersProperty, source.constData());
}

} // namespace

// The script text picks up the engine's built-ins at the moment it is evaluated, so a script that
// had changed Array.prototype before would have its version wrapped. A second call on the same
// engine would wrap the replacements themselves.
void replaceUnsafeBuiltins(QJSEngine *engine)
{
    // The value of the text is its placing function. The file name has to be passed here, because
    // the text reads it back from a new Error to know its own frames.
    const QJSValue placed = engine->evaluate(QString::fromLatin1(unsafeBuiltinsSource), builtinsFileName());
    if (placed.isError()) {
        SPDLOG_ERROR("The script engine's callback loops and array texts stay as they are: {}", placed.toString());
    }
    // The inner call is an argument, so it runs to its end first and its result goes into the
    // outer one. Both also run when the evaluation above failed, and then receive the error value
    // in place of the function.
    replaceUnsafeTexts(engine, placed, replaceRecursiveBuiltins(engine, placed));
}

// Runs the function through the call helper, which catches a throw in script code. A direct
// QJSValue::call would return a thrown 5 and a returned 5 as the same value.
RunOutcome callFunction(QJSEngine *engine, const QJSValue &function, const QList<QJSValue> &args)
{
    // Reflect.apply in the helper takes the arguments as one array-like object, so they are packed
    // into a script array first.
    QJSValue list = engine->newArray(static_cast<uint>(args.size()));
    for (int i = 0; i < args.size(); ++i) {
        list.setProperty(static_cast<quint32>(i), args.at(i));
    }
    QJSValue call = runHelpers(engine).property(QStringLiteral("call"));
    const QJSValue ended = call.call({function, list});
    // The helper gives an array for a return and for a throw alike, and an array returned by the
    // function itself sits inside that one. Anything else therefore did not come from the helper's
    // two return statements.
    if (!ended.isArray()) {
        return {ended, true}; // the run was interrupted
    }
    // A function that returns 5 arrives as [true, 5] and gives {5, false}; one that throws 5
    // arrives as [false, 5] and gives {5, true}. An Error object that is returned, not thrown,
    // keeps thrown at false.
    return {ended.property(1), !ended.property(0).toBool()};
}

// Runs a text as global code and finds out whether it reached its end. evaluate() alone gives the
// same 5 for the text "5" and the text "throw 5"; here only the second comes back as thrown.
RunOutcome evaluateText(QJSEngine *engine, const QString &script, const QString &fileName)
{
    const QJSValue helpers = runHelpers(engine);
    // The text must be known to parse before anything is appended. "if (ready)" is incomplete, yet
    // with "\n;" after it, it would become a valid statement with an empty body and run. A text
    // that fails the check is evaluated unchanged, so the syntax error describes the text as
    // written. The flag can stay false there, since processResult recognises an error object
    // without it.
    if (!helpers.property(QStringLiteral("parses")).call({QJSValue(script)}).toBool()) {
        return {engine->evaluate(script, fileName, 1), false};
    }
    // A variable statement leaves the completion value of the text as it was, so the
    // value is the text's own; the marker tells whether the text ran to its end.
    const QString marker = QLatin1String(textEndMarker);
    // QJSValue::call passes the global object as "this", which is where mark defines the property.
    // Resetting it to false before the run keeps an earlier true from counting. Defining it as
    // configurable also matters: the later "var" finds the property present and leaves its
    // attributes alone, so it can be deleted afterwards.
    helpers.property(QStringLiteral("mark")).call();
    // The line break ends a trailing line comment, which would otherwise swallow the marker: "1 +
    // 2 // sum" still gives 3 and sets it. The semicolon closes a last statement written without
    // one. As the addition follows the script's text, the script's own line numbers, counted from
    // 1, do not change.
    const QJSValue value = engine->evaluate(script + QStringLiteral("\n;var ") + marker + QStringLiteral(" = true;"), fileName, 1);
    QJSValue global = engine->globalObject();
    // Read after the run and before the deletion. A throw or an interruption leaves the text
    // before its last statement, so the marker is still false.
    const bool ended = global.property(marker).toBool();
    // The marker is taken away whichever way the run ended, so it does not stay on the global
    // object between runs.
    global.deleteProperty(marker);
    return {value, !ended};
}

// Makes a readable text of a thrown value that is no error object. A thrown text such as "stop" is
// used as it is; for an object JSON is tried first, because its plain conversion would usually say
// only "[object Object]".
QString thrownText(QJSEngine *engine, const QJSValue &value)
{
    // Functions count as objects too, but JSON has no form for them, so they go straight to the
    // plain conversion.
    if (value.isObject() && !value.isCallable()) {
        const RunOutcome text = jsonText(engine, value);
        // The JSON step can also end without a throw and without a text, since JSON gives
        // undefined for some objects, for example when their toJSON returns undefined. Such values
        // fall through to the last line.
        if (!text.thrown && text.value.isString()) {
            return text.value.toString();
        }
        // A refusal for size or depth gets a message with the limit in it. Any other throw, for
        // example from a toJSON method of the object, is dropped in favour of the plain
        // conversion.
        if (text.thrown && isDepthRefusal(text.value)) {
            return QStringLiteral("Thrown value cannot be converted to JSON: it nests deeper than %1 levels")
                .arg(maxScriptValueDepth);
        }
        if (text.thrown && isValueBoundRefusal(text.value)) {
            return QStringLiteral("Thrown value cannot be converted to JSON: it holds more than %1 values")
                .arg(static_cast<qulonglong>(maxScriptValueNodes));
        }
    }
    return value.toString();
}

// Goes by the wording of the engine's parser message, so it depends on that wording staying the
// same. The message alone does not tell where the parser stopped: "f(1 2)" lacks a token in
// mid-line, and more input would not mend it. errorIsAtEndOfText settles that question.
bool isIncompleteError(const QJSValue &value)
{
    return value.isError() && value.property(QStringLiteral("message")).toString().contains(QLatin1String("Expected token"));
}

// Expects the error that the same script gave when evaluated with its first line as 1, as
// evaluateText does; otherwise the two line numbers cannot be compared. The added line keeps the
// text from parsing, so the second evaluation runs none of the script.
bool errorIsAtEndOfText(QJSEngine *engine, const QJSValue &error, const QString &script, const QString &fileName)
{
    // A line that can never be valid code: if the parser now stops at it, it had read the
    // whole text before; if it stops on the same line as before, the error lies inside.
    const QJSValue probe = engine->evaluate(script + QStringLiteral("\n#"), fileName, 1);
    if (!probe.isError()) {
        return false;
    }
    return probe.property(QStringLiteral("lineNumber")).toInt() > error.property(QStringLiteral("lineNumber")).toInt();
}

// For values that come without a note of how the run ended. With the flag at false, a value that
// is no error object is treated as returned, so a caller that can know of a throw should pass the
// RunOutcome.
zorv::ScriptResult processResult(QJSEngine *engine, const QString &runId, const QJSValue &value,
                                 const QString &documentGraphAddress, bool incompleteAllowed)
{
    return processResult(engine, runId, RunOutcome{value, false}, documentGraphAddress, incompleteAllowed);
}

zorv::ScriptResult processResult(QJSEngine *engine, const QString &runId, const RunOutcome &outcome,
                                 const QString &documentGraphAddress, bool incompleteAllowed)
{
    const QJSValue &value = outcome.value;
    zorv::ScriptResult result;
    // Set before the first return, so every result, failed or not, can be matched to its run.
    result.runId = runId;
    result.documentGraphAddress = documentGraphAddress;
    // This has to come before the success branch: a thrown 5 is no error object and would
    // otherwise be reported as a successful run with the return value 5.
    if (outcome.thrown && !value.isError()) {
        result.type = zorv::ScriptResult::Type::Error;
        result.error = thrownText(engine, value);
        SPDLOG_ERROR("[js]: Uncaught value: {}", result.error);
        return result;
    }
    if (!value.isError()) {
        ResultCopy copy = resultCopy(engine, value);
        // A run that ended well is still reported as an error if its value cannot be copied out.
        // The reason for the refusal goes into the text, and no return value is set.
        if (!copy.refusal) {
            result.type = zorv::ScriptResult::Type::Success;
            result.returnValue = std::move(copy.value);
            return result;
        }
        result.type = zorv::ScriptResult::Type::Error;
        result.error = QStringLiteral("Script result cannot be converted to JSON: ") + *copy.refusal;
        SPDLOG_ERROR("[js]: {}", result.error);
        return result;
    }
    // From here on the value is an error object, whether it was thrown or returned. Incomplete
    // input is sorted out before any text is built or logged: the result carries only its type,
    // and its error text stays empty.
    if (incompleteAllowed && isIncompleteError(value)) {
        result.type = zorv::ScriptResult::Type::Incomplete;
        return result;
    }
    // A property the error lacks reads as 0 here, so a missing line or column shows up as 0 in the
    // message and not as a failure.
    const int line = value.property(QStringLiteral("lineNumber")).toInt();
    const int column = value.property(QStringLiteral("columnNumber")).toInt();
    const QString fileName = value.property(QStringLiteral("fileName")).toString();
    // The property itself is kept beside its text because undefined converts to the text
    // "undefined". A check for an empty name alone would then name a script called "undefined".
    const QJSValue fileProperty = value.property(QStringLiteral("fileName"));
    const QString position = QStringLiteral("%1:%2: ").arg(line).arg(column);
    if (!fileProperty.isUndefined() && !fileName.isEmpty()) {
        result.error = QStringLiteral("In script \"") + fileName + QStringLiteral("\" at line ") + position
                       + value.toString();
    } else {
        result.error = QStringLiteral("Line ") + position + value.toString();
    }
    // The call stack goes to the log only; the result's error text holds the position and the
    // message.
    SPDLOG_ERROR("[js]: {}", value.property(QStringLiteral("stack")).toString());
    result.type = zorv::ScriptResult::Type::Error;
    return result;
}

} // namespace zorv::backend
