// Proxy and JSON.parse as the program's engines have them, against the engine's own
// built-ins on the same scripts (a bare engine, whose built-ins are left as they are): the
// same values, the same traps called in the same order, the same errors. Then what the
// engine's own ones could not take without ending the program: chains of proxies, chains
// of prototypes through proxies and prototypes that lead back to a proxy; JSON texts whose
// arrays hold more values than the engine's stack of script values.

#include "scriptrun.hpp"
#include "scripting/scriptconversion.hpp"

#include <QCoreApplication>
#include <QJSEngine>

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The engine's stack of script values as the program sets it (64 MiB), before any engine
// is made.
struct ProgramStack
{
    ProgramStack() { qputenv("QV4_JS_MAX_STACK_SIZE", QByteArray::number(64 << 20)); }
};

struct Engines
{
    Engines()
    {
        program.installExtensions(QJSEngine::ConsoleExtension);
        zorv::backend::replaceUnsafeBuiltins(&program);
        bare.installExtensions(QJSEngine::ConsoleExtension);
    }
    ProgramStack stack;
    QCoreApplication &application = zorvtest::coreApplication("boundedbuiltinstest");
    QJSEngine program;
    QJSEngine bare;
};

// What a script gives, as a text: "value <its text>" or "thrown <name>: <message>".
std::string outcome(QJSEngine &engine, const std::string &script)
{
    const QJSValue text = engine.evaluate(QString::fromStdString(
        "(function () { try { return 'value ' + String((function () { " + script +
        " })()); } catch (e) { return 'thrown ' + e.name + ': ' + e.message; } })()"));
    return text.toString().toStdString();
}

struct BuiltinCase
{
    const char *name;
    const char *script; // a function body whose value is compared
};

class SameAsTheEngines : public ::testing::TestWithParam<BuiltinCase>
{
};

TEST_P(SameAsTheEngines, Outcome)
{
    Engines engines;
    const std::string script = GetParam().script;
    EXPECT_EQ(outcome(engines.program, script), outcome(engines.bare, script)) << script;
}

// Every trap, with what it is given (the receiver, `this` as the handler), traps added to
// and taken from the handler after the proxy was made, a handler that is a proxy itself,
// functions and constructors, revocation, the checks of a trap's answer against the
// target, prototypes that are proxies, and the errors of wrong arguments.
INSTANTIATE_TEST_SUITE_P(
    Proxies, SameAsTheEngines,
    ::testing::Values(
        BuiltinCase{"GetWithItsReceiver",
                    "const log = []; const t = {a: 1}; const p = new Proxy(t, {get(target, key, receiver) { "
                    "log.push(String(key), target === t, receiver === p); return 5; }}); const o = Object.create(p); "
                    "return [p.a, o.b, log].join('|');"},
        BuiltinCase{"ThisIsTheHandler",
                    "const h = {get(t, k) { return this === h; }, ownKeys(t) { return this === h ? ['x'] : []; }}; "
                    "const p = new Proxy({x: 1}, h); return [p.y, Object.keys(p)].join('|');"},
        BuiltinCase{"TrapsChangedAfterwards",
                    "const h = {}; const p = new Proxy({a: 1}, h); const before = p.a; h.get = () => 7; "
                    "h.ownKeys = () => ['a', 'z']; const mid = [p.a, Reflect.ownKeys(p)]; delete h.get; "
                    "delete h.ownKeys; return [before, mid, p.a, Reflect.ownKeys(p)].join('|');"},
        BuiltinCase{"EveryTrapInItsOrder",
                    "const log = []; const h = {}; for (const n of ['get', 'set', 'has', 'ownKeys', "
                    "'getOwnPropertyDescriptor', 'defineProperty', 'deleteProperty', 'getPrototypeOf', "
                    "'setPrototypeOf', 'isExtensible', 'preventExtensions']) h[n] = function (...a) { log.push(n); "
                    "return Reflect[n](...a); }; const p = new Proxy({a: 1}, h); Object.keys(p); 'a' in p; p.b = 2; "
                    "p.a; delete p.b; Object.defineProperty(p, 'c', {value: 3, configurable: true}); "
                    "Object.getPrototypeOf(p); Object.setPrototypeOf(p, null); Object.isExtensible(p); "
                    "Object.preventExtensions(p); JSON.stringify(p); return log.join();"},
        BuiltinCase{"FunctionsAndConstructors",
                    "const f = function (a) { return a + 1; }; const C = function (v) { this.z = v; }; "
                    "return [new Proxy(f, {})(1), new Proxy(f, {apply(t, self, args) { return args.length; }})(1, 2), "
                    "new (new Proxy(C, {construct(t, args) { return {z: -args[0]}; }}))(9).z, "
                    "new (new Proxy(C, {}))(4).z, typeof new Proxy(f, {}), typeof new Proxy({}, {})].join();"},
        BuiltinCase{"Revocation",
                    "const r = Proxy.revocable({a: 1}, {}); const before = r.proxy.a; r.revoke(); "
                    "try { r.proxy.a; return 'read'; } catch (e) { return [before, e.name, typeof r.revoke].join(); }"},
        BuiltinCase{"AnswersCheckedAgainstTheTarget",
                    "const t = {}; Object.defineProperty(t, 'fixed', {value: 1}); const answers = []; "
                    "for (const h of [{get() { return 2; }}, {has() { return false; }}, {ownKeys() { return []; }}, "
                    "{getOwnPropertyDescriptor() { return undefined; }}]) { try { const p = new Proxy(t, h); "
                    "answers.push(String([p.fixed, 'fixed' in p, Object.keys(p), Object.getOwnPropertyDescriptor(p, "
                    "'fixed')])); } catch (e) { answers.push(e.name); } } return answers.join('|');"},
        BuiltinCase{"HandlerThatIsAProxy",
                    "const log = []; const h = new Proxy({}, {get(t, k) { log.push(String(k)); return undefined; }}); "
                    "const p = new Proxy({a: 1}, h); return [p.a, Object.keys(p), 'a' in p, log].join('|');"},
        BuiltinCase{"PrototypesThatAreProxies",
                    "const base = {x: 1}; const o = Object.create(new Proxy(base, {})); o.y = 2; "
                    "return [o.x, 'x' in o, o.y, base.y, Object.keys(o), o instanceof Object].join();"},
        BuiltinCase{"ArraysAndTexts",
                    "const p = new Proxy([1, 2], {}); return [Array.isArray(p), p.length, Array.prototype.slice.call(p), "
                    "Object.prototype.toString.call(p), String(new Proxy({}, {}))].join('|');"},
        BuiltinCase{"WrongArguments",
                    "const errors = []; for (const f of [() => Proxy({}, {}), () => new Proxy(1, {}), "
                    "() => new Proxy({}, null), () => new Proxy({}, {get: 5}).x, () => Proxy.revocable({}, 2)]) { "
                    "try { f(); errors.push('none'); } catch (e) { errors.push(e.name); } } return errors.join();"},
        BuiltinCase{"ItsName", "return [Proxy.name, Proxy.length, typeof Proxy.revocable, typeof Proxy].join();"},
        BuiltinCase{"PrototypeOfAFrozenTarget",
                    "const base = {}; const t = Object.freeze(Object.create(base)); const p = new Proxy(t, {}); "
                    "return [Object.getPrototypeOf(p) === base, base.isPrototypeOf(p), Object.isExtensible(p)].join();"}),
    [](const auto &info) { return info.param.name; });

// isPrototypeOf of every kind of value and receiver, through proxies among the prototypes.
INSTANTIATE_TEST_SUITE_P(
    PrototypeOf, SameAsTheEngines,
    ::testing::Values(BuiltinCase{
        "IsPrototypeOf",
        "const o = {}; const p = new Proxy(Object.create(o), {}); const answers = [Object.prototype.isPrototypeOf({}), "
        "Array.prototype.isPrototypeOf([]), Object.prototype.isPrototypeOf.call(null, 1), o.isPrototypeOf(p), "
        "o.isPrototypeOf(Object.create(p)), Function.prototype.isPrototypeOf(class {}), String.prototype.isPrototypeOf('s'), "
        "Object.prototype.isPrototypeOf(Object.create(null)), Object.prototype.isPrototypeOf.call('x', {}), "
        "Object.prototype.isPrototypeOf.name, Object.prototype.isPrototypeOf.length, "
        "Object.getOwnPropertyDescriptor(Object.prototype, 'isPrototypeOf').enumerable]; "
        "try { Object.prototype.isPrototypeOf.call(null, {}); } catch (e) { answers.push(e.name); } return answers.join();"}),
    [](const auto &info) { return info.param.name; });

// Reflect.apply and Reflect.construct with lists of arguments of every kind, and wrong ones.
INSTANTIATE_TEST_SUITE_P(
    ReflectCalls, SameAsTheEngines,
    ::testing::Values(
        BuiltinCase{"Apply",
                    "const f = function (...a) { return [this === o, a.length, a[1]].join(); }; const o = {}; "
                    "return [Reflect.apply(f, o, [1, 2]), Reflect.apply(f, o, {length: 2, 1: 'b'}), "
                    "Reflect.apply(Math.max, null, new Array(100000).fill(3)), Reflect.apply.name, "
                    "Reflect.apply.length].join('|');"},
        BuiltinCase{"Construct",
                    "class A { constructor(...a) { this.n = a.length; this.t = new.target === B; } } class B extends A {} "
                    "const made = Reflect.construct(A, [1, 2, 3], B); return [made.n, made.t, made instanceof B, "
                    "Reflect.construct.length].join();"},
        BuiltinCase{"WrongArguments",
                    "const errors = []; for (const f of [() => Reflect.apply(1, null, []), () => Reflect.apply(Math.max, "
                    "null, 5), () => Reflect.construct(Math.max, []), () => Reflect.construct(function () {}, null)]) { "
                    "try { f(); errors.push('none'); } catch (e) { errors.push(e.name); } } return errors.join();"}),
    [](const auto &info) { return info.param.name; });

// JSON.parse of texts of every kind, with revivers that change, drop and add members, of
// values that are no text, and of texts that are no JSON.
INSTANTIATE_TEST_SUITE_P(
    JsonParse, SameAsTheEngines,
    ::testing::Values(
        BuiltinCase{"Values", "return JSON.stringify(JSON.parse(' [1, -0.5e3, \"a\\\\u00e9\\\\n\", true, null, "
                              "{\"b\": [{}], \"a\": {\"c\": []}}, 12345678901234567890] '));"},
        BuiltinCase{"Reviver",
                    "const seen = []; const v = JSON.parse('{\"a\": [1, 2], \"b\": {\"c\": 3}, \"d\": 4}', "
                    "function (k, v) { seen.push(k); return k === 'd' ? undefined : typeof v === 'number' ? v * 10 : v; "
                    "}); return [JSON.stringify(v), seen].join('|');"},
        BuiltinCase{"ValuesThatAreNoText",
                    "return [JSON.parse(12), JSON.parse(true), JSON.parse(null), JSON.parse({toString() { "
                    "return '[7]'; }})[0], JSON.parse(new String('\"s\"'))].join();"},
        BuiltinCase{"TextsThatAreNoJson",
                    "const errors = []; for (const t of ['', '[1,]', '{a: 1}', '[1] x', undefined, '\"\\\\x\"', "
                    "'[' .repeat(2000)]) { try { JSON.parse(t); errors.push('parsed'); } catch (e) { "
                    "errors.push(e.name + ': ' + e.message); } } return errors.join('|');"},
        BuiltinCase{"ASymbolIsNoText", "return JSON.parse(Symbol('s'));"},
        BuiltinCase{"ItsName", "return [JSON.parse.name, JSON.parse.length].join();"}),
    [](const auto &info) { return info.param.name; });

// A chain of proxies, of any length, is made up to 1024 levels and refused beyond, whether
// the proxies are each other's targets, each other's handlers, or sit in each other's
// prototypes; what the engine follows from a proxy to its target natively works on the
// deepest chain made. A prototype that leads back to a proxy ends the operation with the
// engine's RangeError, and the engine goes on.
TEST(ProxyChains, AreBoundedAndEndWithAnError)
{
    Engines engines;
    const std::string refused = "thrown RangeError: Proxy: the proxies nest deeper than 1024 levels";
    const auto chain = [](int levels, const std::string &made) {
        return "let p = {x: 1}; for (let i = 0; i < " + std::to_string(levels) + "; ++i) p = " + made + "; ";
    };
    for (const char *made : {"new Proxy(p, {})", "new Proxy({}, p)", "Proxy.revocable(p, {}).proxy",
                             "Object.create(new Proxy(p, {}))"}) {
        EXPECT_EQ(outcome(engines.program, chain(1024, made) + "return 'made';"), "value made") << made;
        EXPECT_EQ(outcome(engines.program, chain(400000, made) + "return 'made';"), refused) << made;
    }
    EXPECT_EQ(outcome(engines.program, chain(1024, "new Proxy(p, {})") +
                                           "return [Array.isArray(p), Object.keys(p), Object.getPrototypeOf(p) === "
                                           "Object.prototype, Object.isExtensible(p), typeof p].join();"),
              "value false,x,true,true,object");
    const std::string cycle = "const t = {}; const p = new Proxy(t, {}); Object.setPrototypeOf(t, p); ";
    for (const char *operation : {"t.x", "'x' in t", "t.y = 1", "p.x", "Object.create(t).z"}) {
        EXPECT_EQ(outcome(engines.program, cycle + "return " + operation + ";"),
                  "thrown RangeError: Maximum call stack size exceeded.")
            << operation;
    }
    EXPECT_EQ(outcome(engines.program, "return 1 + 1;"), "value 2");
}

// A text whose arrays hold more values at once than maxScriptValueNodes (the elements of
// every array still open, summed) is refused with a RangeError that names their number;
// one that holds as many is read. Brackets and commas inside strings, and members of
// objects, are no elements. Reflect.apply and Reflect.construct refuse lists of arguments
// that their engine's stack cannot hold, as Function.prototype.apply does.
TEST(JsonParse, RefusesTextsWhoseArraysHoldTooManyValues)
{
    Engines engines;
    const auto flat = [](std::size_t elements) {
        return "'[' + '1,'.repeat(" + std::to_string(elements - 1) + ") + '1]'";
    };
    EXPECT_EQ(outcome(engines.program, "return JSON.parse(" + flat(4194304) + ").length;"), "value 4194304");
    EXPECT_EQ(outcome(engines.program, "return JSON.parse(" + flat(10000001) + ").length;"),
              "thrown RangeError: JSON.parse: the text's arrays hold 10000001 values at once, more than 4194304");
    EXPECT_EQ(outcome(engines.program, "return JSON.parse('{\"a\": ' + " + flat(4194305) + " + '}').a.length;"),
              "thrown RangeError: JSON.parse: the text's arrays hold 4194305 values at once, more than 4194304");
    // Lists of arguments as long go no further than Function.prototype.apply's own.
    for (const char *call : {"Reflect.apply(Math.max, null, a)", "Reflect.construct(Array, a).length",
                             "Math.max.apply(null, a)"}) {
        EXPECT_EQ(outcome(engines.program, "const a = new Array(9000000).fill(1); return " + std::string(call) + ";"),
                  "thrown RangeError: Array too large for apply().")
            << call;
    }
    // Two arrays of 2^21 + 1 elements, one after the other in an array: 2^21 + 3 at once.
    EXPECT_EQ(outcome(engines.program,
                      "const half = " + flat(2097153) + "; return JSON.parse('[' + half + ',' + half + ']')[1].length;"),
              "value 2097153");
    EXPECT_EQ(outcome(engines.program, "return JSON.parse('[\"' + '[1,\\\\\"'.repeat(2000000) + '\"]')[0].length;"),
              "value 8000000");
}

} // namespace
