#include "scriptrun.hpp"

#include "scripting/scriptconversion.hpp"

#include "vnqtbase/fmtqt.hpp"

#include <QJSEngine>
#include <QObject>

#include <spdlog/spdlog.h>

#include <wobjectdefs.h>
#include <wobjectimpl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Proxy and JSON.parse as scripts see them. The engine's own ones work by native recursion
// and native stacks that nothing bounds:
//
// - An operation on a proxy without a trap for it is the same operation on the target,
//   called natively, so that Object.keys, JSON.stringify or a property read on a chain of
//   some 350,000 to 700,000 proxies ran off the native stack and ended the program; so did
//   a single proxy on a prototype chain that leads back to it (an object whose prototype
//   is a proxy of the object), where the recursion never ends, and a chain of 800,000
//   proxies, each the handler of the next, whose marking overran the collector's stack.
//   Here every proxy that a script makes gets a handler of its own, which carries out the
//   operations that follow prototypes (reading, writing and looking up a member) in script
//   functions: they hand each to the script's handler (looked up anew each time, as the
//   engine does) or to the Reflect function of the same name, so that each step along a
//   chain of proxies, or of prototypes through proxies, is a script call, which the engine's
//   count of calls bounds with a RangeError; isPrototypeOf, whose loop over prototypes
//   never ends through a prototype that leads back to a proxy, loops in script code, which
//   the run's stop ends. The other operations keep to the target: the engine
//   follows them (and Array.isArray, and the collector's marking) from a proxy to its
//   target natively, and that is bounded by the depth of a proxy: a proxy lies one level
//   above its target and its handler, and one deeper than maxScriptValueDepth is refused
//   with a RangeError when it is made.
//
// - JSON.parse keeps every element of an array on the engine's stack of script values until
//   the array ends, without looking at that stack's end: the text of a flat array of some
//   8.4 million numbers wrote past it and ended the program. A text long enough to hold
//   more values than half that stack (and than maxScriptValueNodes) is measured first
//   (natively, in one pass), and one whose arrays, with the arrays around them, hold more
//   values than that is refused with a RangeError that names their number; every shorter
//   text goes to the engine's parser as it is. Reflect.apply and Reflect.construct, which
//   put a list of arguments on that stack the same way, refuse a list as long with the
//   RangeError that Function.prototype.apply gives for one too long for it.

namespace zorv::backend {

// The measure of JSON texts for the script below.
class JsonTextMeasure : public QObject
{
    W_OBJECT(JsonTextMeasure)

public:
    using QObject::QObject;

    // The most array elements that the engine's parser holds at once in reading the text:
    // the elements read so far of every array still open, summed over the arrays open at
    // that point. Texts inside strings do not count; a text that is no valid JSON is
    // measured as far as brackets and commas tell (the engine's parser holds the elements of
    // an array left open, too, until it finds the error).
    double heldArrayElements(const QString &text) const
    {
        // For each open bracket: whether it is an array, and the elements it has so far.
        struct Open
        {
            bool array;
            std::uint64_t elements;
        };
        std::vector<Open> open;
        std::uint64_t held = 0;
        std::uint64_t most = 0;
        bool awaiting = false; // a value may start here (after "[" or "," in an array)
        const QChar *c = text.constData();
        const QChar *const end = c + text.size();
        while (c != end) {
            const char16_t u = c->unicode();
            ++c;
            if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r') {
                continue;
            }
            if (u == u']' || u == u'}') {
                if (!open.empty()) {
                    held -= open.back().array ? open.back().elements : 0;
                    open.pop_back();
                }
                awaiting = false;
                continue;
            }
            if (u == u',') {
                awaiting = !open.empty() && open.back().array;
                continue;
            }
            if (awaiting) {
                ++open.back().elements;
                most = std::max(most, ++held);
                awaiting = false;
            }
            if (u == u'[' || u == u'{') {
                open.push_back({u == u'[', 0});
                awaiting = u == u'[';
            } else if (u == u'"') {
                while (c != end && c->unicode() != u'"') {
                    c += c->unicode() == u'\\' && c + 1 != end ? 2 : 1;
                }
                if (c != end) {
                    ++c;
                }
            }
        }
        return static_cast<double>(most);
    }
    W_INVOKABLE(heldArrayElements)
};

namespace {

// The proxy's handler of script functions, the bound on proxies and the measured
// JSON.parse; the value of the source is the function that tells whether a value is a
// proxy that a script made (the copy of a run's result takes those as the engine's
// stringify does, never as plain objects).
const char *const boundedBuiltinsSource = R"((function (placed, measure) {
return (function (apply, define, create, toObject, reflect, levelLimit, parseLimit) {
    "use strict";
    const global = this;
    const NativeProxy = global.Proxy;
    const nativeRevocable = NativeProxy.revocable;
    // The operations that follow an object's prototypes (reading, writing and looking up
    // a member): through a prototype that is a proxy, the engine carries them on natively,
    // through the proxy's target and its prototypes, for ever where the prototypes lead back
    // to the proxy. Handlers made here carry them out in script functions, each step one
    // call that the engine counts.
    const walking = ["get", "set", "has"];
    // The other operations keep to the target, as deep as the proxy lies: a handler made
    // here hands the engine the script handler's trap for them, if it has one, and none
    // otherwise, so that the engine does what it does without a trap. (A trap of the
    // handler's own for these would make the engine check every answer against the target,
    // which asks the target's handler again: twice at each level of a chain, 2^n asks for a
    // chain of n proxies.)
    const keeping = ["deleteProperty", "ownKeys", "getOwnPropertyDescriptor", "defineProperty", "getPrototypeOf",
                     "setPrototypeOf", "isExtensible", "preventExtensions", "apply", "construct"];
    // The script's handler of a handler made here, and the proxy's level, under keys that no
    // script sees. A proxy made here answers a read of `level` itself with its level, so that
    // the level of any value is a read of it: that of a proxy, that of the nearest proxy
    // among the prototypes of an object (which the engine goes through natively, too), or
    // none.
    const scriptHandler = Symbol("handler");
    const level = Symbol("level");
    // The handlers' members, shared: each finds the script's handler under its own `this`.
    const traps = create(null);
    for (let index = 0; index < walking.length; ++index) {
        const name = walking[index];
        const otherwise = reflect[name];
        traps[name] = function (target, key) {
            if (name === "get" && key === level)
                return this[level];
            try {
                const handler = this[scriptHandler];
                const trap = handler[name];
                if (trap === undefined || trap === null)
                    return apply(otherwise, undefined, arguments);
                return apply(trap, handler, arguments);
            } catch (error) {
                throw placed(error);
            }
        };
    }
    for (let index = 0; index < keeping.length; ++index) {
        const name = keeping[index];
        define(traps, name, {get: function () {
            const handler = this[scriptHandler];
            const trap = handler[name];
            if (trap === undefined || trap === null)
                return undefined;
            return function () {
                return apply(trap, handler, arguments);
            };
        }});
    }
    const handlerOf = function (handler, levels) {
        if (handler === null || (typeof handler !== "object" && typeof handler !== "function"))
            return handler; // the engine's own TypeError follows
        const made = create(traps);
        made[scriptHandler] = handler;
        made[level] = levels;
        return made;
    };
    // A value's level: 0 for no proxy (and for a revoked one, which leads nowhere).
    const levelOf = function (value) {
        if (value === null || (typeof value !== "object" && typeof value !== "function"))
            return 0;
        try {
            const found = value[level];
            return typeof found === "number" ? found : 0;
        } catch (error) {
            return 0;
        }
    };
    // The level of a proxy of the target and handler: one above the higher of theirs.
    const levelAbove = function (target, handler) {
        const below = levelOf(target);
        const levels = 1 + (below > levelOf(handler) ? below : levelOf(handler));
        if (levels > levelLimit)
            throw placed(new RangeError(`Proxy: the proxies nest deeper than ${levelLimit} levels`));
        return levels;
    };
    const Proxy = function (target, handler) {
        if (new.target === undefined)
            return NativeProxy(target, handler); // the engine's TypeError of a call without new
        return new NativeProxy(target, handlerOf(handler, levelAbove(target, handler)));
    }.bind(undefined);
    define(Proxy, "name", {value: "Proxy"});
    define(Proxy, "length", {value: 2});
    define(Proxy, "revocable", {value: function revocable(target, handler) {
        return apply(nativeRevocable, NativeProxy, [target, handlerOf(handler, levelAbove(target, handler))]);
    }, writable: true, enumerable: false, configurable: true});
    define(global, "Proxy", {value: Proxy, writable: true, enumerable: false, configurable: true});

    const json = JSON;
    const nativeParse = json.parse;
    const parse = function parse(text, reviver) {
        if (typeof text === "symbol")
            return apply(nativeParse, json, arguments); // the engine's own TypeError
        const source = `${text}`;
        if (source.length > parseLimit) {
            const held = measure.heldArrayElements(source);
            if (held > parseLimit)
                throw placed(new RangeError(
                    `JSON.parse: the text's arrays hold ${held} values at once, more than ${parseLimit}`));
        }
        try {
            return apply(nativeParse, json, [source, reviver]);
        } catch (error) {
            throw placed(error);
        }
    };
    define(parse, "length", {value: 2});
    define(json, "parse", {value: parse, writable: true, enumerable: false, configurable: true});

    // Reflect.apply and Reflect.construct put every element of their list of arguments on the
    // engine's stack of script values without looking at its end (Function.prototype.apply
    // refuses a list too long for it): a list longer than the JSON texts' bound is refused
    // with the RangeError of apply.
    const bounded = function (name, native, listAt) {
        const replacement = function () {
            const list = arguments[listAt];
            if (list !== null && typeof list === "object" && list.length > parseLimit)
                throw placed(new RangeError("Array too large for apply()."));
            try {
                return apply(native, reflect, arguments);
            } catch (error) {
                throw placed(error);
            }
        };
        define(replacement, "name", {value: name});
        define(replacement, "length", {value: native.length});
        define(global.Reflect, name, {value: replacement, writable: true, enumerable: false, configurable: true});
    };
    bounded("apply", reflect.apply, 2);
    bounded("construct", reflect.construct, 1);

    // isPrototypeOf follows the prototypes of its value in a native loop that never meets
    // the run's stop, for ever through a prototype that leads back to a proxy (whose own
    // prototype is its target's): here the loop is a script's, which the stop (the run's
    // deadline) ends. Without a receiver, the engine's own TypeError.
    const nativeIsPrototypeOf = Object.prototype.isPrototypeOf;
    const isPrototypeOf = function isPrototypeOf(value) {
        if (value === null || (typeof value !== "object" && typeof value !== "function"))
            return false;
        if (this === null || this === undefined)
            return apply(nativeIsPrototypeOf, this, arguments);
        const object = toObject(this);
        for (let prototype = reflect.getPrototypeOf(value); prototype !== null;
             prototype = reflect.getPrototypeOf(prototype)) {
            if (prototype === object)
                return true;
        }
        return false;
    };
    define(Object.prototype, "isPrototypeOf", {value: isPrototypeOf, writable: true, enumerable: false,
                                               configurable: true});

    return function (value) {
        return levelOf(value) > 0;
    };
}).call(this, Reflect.apply, Object.defineProperty, Object.create, Object,
        {get: Reflect.get, set: Reflect.set, has: Reflect.has, getPrototypeOf: Reflect.getPrototypeOf,
         apply: Reflect.apply, construct: Reflect.construct},
        %1, %2);
}))";

// The most array elements that JSON.parse may hold on the engine's stack of script values:
// half of that stack (the rest is the script's own calls'), and at most maxScriptValueNodes.
// The stack's size is the engine's default of 4 MiB, or the size that the environment
// variable QV4_JS_MAX_STACK_SIZE gives (the program sets 64 MiB).
std::size_t parseLimit()
{
    bool given = false;
    const int bytes = qEnvironmentVariableIntValue("QV4_JS_MAX_STACK_SIZE", &given);
    const std::size_t stack = given && bytes > 0 ? static_cast<std::size_t>(bytes) : std::size_t{4} << 20;
    return std::min(maxScriptValueNodes, stack / sizeof(quint64) / 2);
}

} // namespace

QJSValue replaceRecursiveBuiltins(QJSEngine *engine, const QJSValue &placed)
{
    const QString source = QString::fromLatin1(boundedBuiltinsSource)
                               .arg(maxScriptValueDepth)
                               .arg(static_cast<qulonglong>(parseLimit()));
    auto *measure = new JsonTextMeasure(engine); // the engine's child: it lives as long as the engine
    QJSValue install = engine->evaluate(source, builtinsFileName());
    const QJSValue isProxy =
        install.isCallable() ? install.callWithInstance(engine->globalObject(), {placed, engine->newQObject(measure)})
                             : install;
    if (!isProxy.isCallable()) {
        SPDLOG_ERROR("The script engine's Proxy and JSON.parse stay as they are: {}", isProxy.toString());
    }
    return isProxy;
}

} // namespace zorv::backend

W_OBJECT_IMPL(zorv::backend::JsonTextMeasure)
