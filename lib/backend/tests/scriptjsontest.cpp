// JSON.stringify, the copy of a run's result and the console's text of arrays, as the
// program's engines have them, against the engine's own built-ins on the same values (a
// bare engine, whose built-ins are left as they are): the same text, the same thrown
// error, the same result value. Then what the engine's own built-ins cannot take: values
// nested deeper than the limit, and replacers, toJSON functions and getters that hand out
// ever deeper values.

#include "scriptrun.hpp"
#include "scripting/scriptconversion.hpp"
#include "zorvbackend/runwatch.hpp"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJsonValue>
#include <QStringList>
#include <QVariant>

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using zorv::backend::maxScriptValueDepth;

QCoreApplication &app()
{
    return zorvtest::coreApplication("scriptjsontest");
}

// An engine as the program makes it (console, replaced built-ins) and a bare one. Each has
// the global `list`, a native list as a script function gives one (a QStringList).
struct Engines
{
    Engines()
    {
        program.installExtensions(QJSEngine::ConsoleExtension);
        zorv::backend::replaceUnsafeBuiltins(&program);
        bare.installExtensions(QJSEngine::ConsoleExtension);
        for (QJSEngine *engine : {&program, &bare}) {
            engine->globalObject().setProperty(QStringLiteral("list"),
                                               engine->toScriptValue(QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        }
    }
    QCoreApplication &application = app();
    QJSEngine program;
    QJSEngine bare;
};

// The text of JSON.stringify(arguments), or "thrown <name>: <message>".
std::string stringified(QJSEngine &engine, const std::string &arguments)
{
    const QJSValue text = engine.evaluate(QString::fromStdString(
        "(function () { try { const t = JSON.stringify(" + arguments +
        "); return t === undefined ? 'undefined' : 'text ' + t; } catch (e) { return 'thrown ' + e.name + ': ' + "
        "e.message; } })()"));
    return text.toString().toStdString();
}

struct JsonCase
{
    const char *name;
    const char *arguments; // of JSON.stringify
};

class JsonText : public ::testing::TestWithParam<JsonCase>
{
};

TEST_P(JsonText, IsTheEnginesOwn)
{
    Engines engines;
    const std::string arguments = GetParam().arguments;
    EXPECT_EQ(stringified(engines.program, arguments), stringified(engines.bare, arguments)) << arguments;
}

// Every way a member reaches the text: kinds of values, toJSON (own, inherited, of a Date),
// the replacer function and what it is called with, the replacer list that the engine
// ignores, wrapper objects, holes, getters, indentation, errors thrown on the way.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonText,
    ::testing::Values(
        JsonCase{"Primitives", "[1, -0, 1e21, 1e-7, NaN, -Infinity, true, null, 'a\\u2028\"\\\\\\n\\u0007\\ud800']"},
        JsonCase{"PrimitiveRoots", "'text'"}, JsonCase{"UndefinedRoot", "undefined"},
        JsonCase{"FunctionRoot", "function () {}"}, JsonCase{"SymbolRoot", "Symbol('s')"},
        JsonCase{"WhatJsonHasNoTextOf",
                 "{a: undefined, b: function () {}, c: Symbol('s'), d: [undefined, function () {}, Symbol('s'), , 4]}"},
        JsonCase{"Holes", "[, 1, , , 2, , ]"},
        JsonCase{"KeyOrder", "{b: 1, 2: 'two', a: 3, 1: 'one', [Symbol('s')]: 4}"},
        JsonCase{"OwnEnumerableOnly",
                 "Object.defineProperty(Object.create({inherited: 1}, {own: {value: 2, enumerable: true}}), 'hidden', "
                 "{value: 3})"},
        JsonCase{"NoPrototype", "(() => { const o = Object.create(null); o.a = [Object.create(null)]; return o; })()"},
        JsonCase{"Dates", "[new Date(0), new Date(NaN), {when: new Date(86400000)}]"},
        JsonCase{"ToJsonWithItsKey", "{a: {toJSON(key) { return key + '!'; }}, b: [{toJSON(key) { return [key]; }}]}"},
        JsonCase{"ToJsonOfAClass",
                 "(() => { class P { constructor(x) { this.x = x; } toJSON() { return {p: this.x}; } } "
                 "return [new P(1), {q: new P([2])}]; })()"},
        JsonCase{"ToJsonGivingUndefined", "{a: {toJSON() { return undefined; }}, b: [{toJSON() {}}]}"},
        JsonCase{"WrapperObjects",
                 "(() => { class N extends Number {} return [new Number(3), new String('s'), new Boolean(false), "
                 "new N(4), Object.setPrototypeOf(new Number(5), null), {n: new Number(6)}]; })()"},
        JsonCase{"OtherObjects",
                 "[new Int8Array([1, 2]), new Map([[1, 2]]), new Set([1]), /re/g, new Error('e'), new ArrayBuffer(2)]"},
        JsonCase{"ProxyOfAnObject", "new Proxy({a: 1, b: [2]}, {})"},
        JsonCase{"NativeList", "[list, {l: list}], null, 1"},
        JsonCase{"Getters", "{get a() { return [1, {b: 2}]; }, c: 3}"},
        JsonCase{"ReplacerSeesAHolderOfTheValue",
                 "{a: {toJSON() { return 5; }}, b: [7]}, function (k, v) { return k === 'a' || k === 'b' ? "
                 "[k, typeof k, Object.keys(this), this[''] === v, v] : v; }"},
        JsonCase{"ReplacerIsNotAskedForHoles", "[1, , 3], function (k, v) { return v === undefined ? 'u' : v; }"},
        JsonCase{"ReplacerDropsAndAdds",
                 "{a: 1, b: 2, c: {d: 3}}, function (k, v) { return k === 'b' ? undefined : typeof v === 'number' && "
                 "v < 3 ? {n: v + 1} : v; }"},
        JsonCase{"ReplacerOnAPrimitiveRoot", "4, function (k, v) { return k === '' ? [v, k] : v; }"},
        JsonCase{"ReplacerListIsIgnored", "{b: 1, a: 2, c: {d: 3}}, ['c', 'a']"},
        JsonCase{"IndentedByNumbers", "{a: [1, {b: []}, {}], c: 'x'}, null, 3"},
        JsonCase{"IndentedByText", "{a: [1, {b: 2}]}, null, 'abcdefghijkl'"},
        JsonCase{"IndentationOfWrapperObjects", "[[1], {a: 1}], null, new Number(2)"},
        JsonCase{"IndentationOutOfRange", "[[1]], null, -3"},
        JsonCase{"ValueThatHoldsItself", "(() => { const a = [1]; a.push({b: a}); return a; })()"},
        JsonCase{"ToJsonThatThrows", "{a: 1, b: {toJSON() { throw new RangeError('mine'); }}}"},
        JsonCase{"GetterThatThrows", "{get a() { throw new TypeError('got'); }}"},
        JsonCase{"SharedMembers", "(() => { const s = {x: [1]}; return [s, {a: s, b: s}]; })()"},
        JsonCase{"AtTheDepthLimit", "(() => { let d = []; for (let i = 1; i < 1024; ++i) d = [d]; return d; })()"}),
    [](const auto &info) { return info.param.name; });

// Deep values, and values made deeper while they are written: the engine's own stringify
// recursed into them until the program ended; here each ends with the RangeError that
// names the limit, caught by the script like any error.
TEST(JsonTextOfDeepValues, IsRefusedBeyondTheLimit)
{
    Engines engines;
    const std::string refused = "thrown RangeError: " + zorv::backend::jsonDepthMessage().toStdString();
    EXPECT_EQ(refused, "thrown RangeError: JSON.stringify: the value nests deeper than 1024 levels");
    for (const char *arguments : {
             "(() => { let d = []; for (let i = 0; i < 1024; ++i) d = [d]; return d; })()",
             "(() => { let d = {}; for (let i = 0; i < 100000; ++i) d = {a: d}; return d; })()",
             "(() => { let d = []; for (let i = 0; i < 25000; ++i) d = [d]; return d; })(), null, 2",
             // A replacer that wraps every value in a new array: endless.
             "[1], function (k, v) { return [v]; }",
             // A toJSON that hands out an object with the same toJSON.
             "(() => { const deeper = () => ({a: {toJSON: deeper}}); return deeper(); })()",
             // A getter that makes a new object with the same getter at each reading.
             "(() => { const make = () => ({get a() { return make(); }}); return make(); })()",
         }) {
        EXPECT_EQ(stringified(engines.program, arguments), refused) << arguments;
    }
    // The error is placed at the script's call, as an error of the engine's own there.
    const QJSValue places = engines.program.evaluate(
        QStringLiteral("let d = []; for (let i = 0; i < 5000; ++i) d = [d];\n"
                       "const place = e => e.fileName + ':' + e.lineNumber;\n"
                       "[(() => { try { JSON.stringify(d); } catch (e) { return place(e); } })(), "
                       "(() => { try { null.x; } catch (e) { return place(e); } })()]"),
        QStringLiteral("deep.js"));
    EXPECT_EQ(places.property(0).toString().toStdString(), places.property(1).toString().toStdString());
    EXPECT_TRUE(places.property(0).toString().endsWith(QLatin1String("deep.js:3")))
        << places.property(0).toString().toStdString();
}

// What a run's result keeps of a value is what JSON keeps, read back by the engine's own
// parser: compared as JSON values (a whole number may come as an integer or a double).
TEST(ResultCopy, IsWhatJsonKeeps)
{
    Engines engines;
    for (const char *value : {
             "[1, -0, 1e21, NaN, Infinity, true, null, 'a', undefined, function () {}, Symbol('s'), , 4]",
             "({a: undefined, b: function () {}, c: Symbol('s'), d: NaN, e: -0, f: [, 1], g: null, 0: 'zero'})",
             "({when: new Date(0), n: new Number(3), s: new String('x'), t: {toJSON() { return [1, {b: 2}]; }}})",
             "(() => { const s = {x: [1]}; return [s, {a: s, b: s}]; })()",
             "[new Int8Array([1, 2]), new Map([[1, 2]]), list]",
             "'text'", "NaN", "undefined", "(function () {})",
             // Plain values beside what only the script's JSON takes: prototypes of classes,
             // values without prototype, members that are not enumerable, symbol keys, own
             // toJSON, proxies (of objects: the engine's own stringify writes a proxy of an
             // array as an object), arrays with named members and with holes at their end,
             // getters, the arguments of a call.
             "(() => { class P { constructor() { this.p = [1, {q: 2}]; } } return {c: new P(), l: [new P()]}; })()",
             "(() => { const o = Object.create(null); o.b = [Object.create(null)]; return [o, {z: o}]; })()",
             "(() => { const o = {v: 1, [Symbol('s')]: 2}; Object.defineProperty(o, 'h', {value: 3}); return [o]; })()",
             "(() => { const a = [1, 2]; a.toJSON = () => 'own'; const b = [3]; b.name = 'x'; return [a, b, [4, , ,]]; })()",
             "[new Proxy({a: new Proxy({b: [1]}, {})}, {}), {p: new Proxy({}, {})}]",
             "(() => { const o = {get a() { return [1, {b: 2}]; }, c: 3}; return [o, {o}]; })()",
             "(function () { return [arguments, {args: arguments}]; })(1, 'two', [3])",
         }) {
        const QString expression = QString::fromLatin1(value);
        const zorv::ScriptResult result =
            zorv::backend::processResult(&engines.program, QStringLiteral("r"), engines.program.evaluate(expression), {});
        ASSERT_EQ(static_cast<int>(result.type), static_cast<int>(zorv::ScriptResult::Type::Success)) << value;
        const QJSValue read = engines.bare.evaluate(QStringLiteral("(function (v) { const t = JSON.stringify(v); "
                                                                   "return t === undefined ? undefined : JSON.parse(t); })(") +
                                                    expression + QLatin1Char(')'));
        EXPECT_EQ(QJsonValue::fromVariant(result.returnValue), QJsonValue::fromVariant(read.toVariant())) << value;
    }
}

// A toJSON that every value inherits (from Object's prototype) is honoured for plain
// arrays and objects too.
TEST(ResultCopy, HonoursAToJsonOfEveryObject)
{
    Engines engines;
    const QString value = QStringLiteral("[{a: [1]}, [2], 3]");
    for (QJSEngine *engine : {&engines.program, &engines.bare}) {
        engine->evaluate(QStringLiteral("Object.defineProperty(Object.prototype, 'toJSON', {value() { return "
                                        "Array.isArray(this) ? this.length : Object.keys(this); }, configurable: true})"));
    }
    const zorv::ScriptResult result =
        zorv::backend::processResult(&engines.program, QStringLiteral("r"), engines.program.evaluate(value), {});
    const QJSValue read = engines.bare.evaluate(QStringLiteral("JSON.parse(JSON.stringify(") + value + QStringLiteral("))"));
    EXPECT_EQ(QJsonValue::fromVariant(result.returnValue), QJsonValue::fromVariant(read.toVariant()));
    EXPECT_EQ(QJsonValue::fromVariant(result.returnValue).toDouble(), 3.0);
}

// A result's values are counted as its JSON text writes them, each member at each place
// where it stands, the arrays and objects among them and the root: maxScriptValueNodes
// (2^22) of them are taken and one more is refused, whether the copy is made natively
// (plain arrays) or by the script copy (the member of an instance of a class); n arrays,
// each holding the one below twice, on [1], are 3 * 2^n - 1 values: 20 levels are taken,
// 21 refused. In a run that was stopped, no copy goes on.
TEST(ResultCopy, CountsValuesAsWrittenAndEndsInAStoppedRun)
{
    Engines engines;
    const auto resultOf = [&](const std::string &value) {
        return zorv::backend::processResult(&engines.program, QStringLiteral("r"),
                                            engines.program.evaluate(QString::fromStdString(value)), {});
    };
    const std::string refused = "Script result cannot be converted to JSON: it holds more than 4194304 values";
    const auto filled = [](std::size_t length) { return "new Array(" + std::to_string(length) + ").fill(0)"; };
    const auto inClass = [](const std::string &member) {
        return "(() => { class C { constructor() { this.a = " + member + "; } } return new C(); })()";
    };
    const auto shared = [](int levels) {
        return "(() => { let a = [1]; for (let i = 0; i < " + std::to_string(levels) + "; ++i) a = [a, a]; return a; })()";
    };
    struct BoundCase
    {
        std::string value;
        bool taken;
    };
    for (const BoundCase &c : std::vector<BoundCase>{
             {filled(4194303), true}, {filled(4194304), false},
             {inClass(filled(4194302)), true}, {"[" + inClass(filled(4194302)) + "]", false},
             {shared(20), true}, {shared(21), false}}) {
        const zorv::ScriptResult result = resultOf(c.value);
        if (c.taken) {
            EXPECT_EQ(static_cast<int>(result.type), static_cast<int>(zorv::ScriptResult::Type::Success)) << c.value;
        } else {
            EXPECT_EQ(result.error.toStdString(), refused) << c.value;
        }
    }
    const QVariantList twenty = resultOf(shared(20)).returnValue.toList();
    ASSERT_EQ(twenty.size(), 2);
    EXPECT_EQ(twenty[0], twenty[1]);

    const QJSValue small = engines.program.evaluate(QStringLiteral("({a: [1, {b: 2}]})"));
    const int owner = 0;
    const zorv::backend::WatchedRun run(&engines.program, &owner, std::chrono::milliseconds(0));
    while (zorv::backend::currentRunStop() == zorv::backend::RunStop::none) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    engines.program.setInterrupted(false);
    EXPECT_EQ(zorv::backend::processResult(&engines.program, QStringLiteral("r"), small, {}).error.toStdString(),
              "Script result cannot be converted to JSON: the run was stopped");
}

// A script that replaces JSON.stringify changes neither its own errors' texts nor what its
// result keeps.
TEST(ResultCopy, DoesNotUseTheScriptsStringify)
{
    Engines engines;
    engines.program.evaluate(QStringLiteral("JSON.stringify = function () { return '\"replaced\"'; };"));
    const zorv::ScriptResult result = zorv::backend::processResult(
        &engines.program, QStringLiteral("r"), engines.program.evaluate(QStringLiteral("({a: [1]})")), {});
    EXPECT_EQ(result.returnValue, QVariant(QVariantMap{{QStringLiteral("a"), QVariantList{1}}}));
    zorv::backend::RunOutcome thrown;
    thrown.value = engines.program.evaluate(QStringLiteral("({b: 2})"));
    thrown.thrown = true;
    EXPECT_EQ(zorv::backend::processResult(&engines.program, QStringLiteral("t"), thrown, {}).error.toStdString(),
              "{\"b\":2}");
}

// A result or a thrown value nested deeper than the limit is an error that names it; so is
// one that a toJSON makes ever deeper.
TEST(ResultCopy, OfDeepValuesIsAnErrorThatNamesTheLimit)
{
    Engines engines;
    const auto resultOf = [&](const char *value, bool thrown) {
        zorv::backend::RunOutcome outcome;
        outcome.value = engines.program.evaluate(QString::fromLatin1(value));
        outcome.thrown = thrown;
        return zorv::backend::processResult(&engines.program, QStringLiteral("r"), outcome, {});
    };
    const char *const deep = "(() => { let d = []; for (let i = 0; i < 50000; ++i) d = [d]; return d; })()";
    const char *const deeper = "(() => { const deeper = () => ({a: {toJSON: deeper}}); return deeper(); })()";
    for (const char *value : {deep, deeper}) {
        EXPECT_EQ(resultOf(value, false).error.toStdString(),
                  "Script result cannot be converted to JSON: it nests deeper than 1024 levels");
        EXPECT_EQ(resultOf(value, true).error.toStdString(),
                  "Thrown value cannot be converted to JSON: it nests deeper than 1024 levels");
    }
    EXPECT_EQ(resultOf("(() => { let d = []; for (let i = 1; i < 1024; ++i) d = [d]; return d; })()", false)
                  .returnValue.userType(),
              QMetaType::QVariantList);
}

// The lines that the console writes, by category "js".
std::vector<std::string> &consoleLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void collectConsole(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category != nullptr && std::string(context.category) == "js")
        consoleLines().push_back(message.toStdString());
}

std::vector<std::string> written(QJSEngine &engine, const std::string &statements)
{
    consoleLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectConsole);
    engine.evaluate(QString::fromStdString(statements));
    qInstallMessageHandler(previous);
    return consoleLines();
}

TEST(ConsoleText, OfArraysIsTheEnginesOwn)
{
    Engines engines;
    const std::string statements =
        "const c = [1]; c.push([c, 2]);\n"
        "console.log('x', [1, [2, [3]], 'a', {}], [undefined, null, Symbol('s'), , {toString() { throw 'no'; }}]);\n"
        "console.info(c); console.warn([[], [[]]]); console.error([]); console.debug(1, [2]); print([3, [4]]);\n"
        "console.log(list, [list]);";
    const std::vector<std::string> lines = written(engines.program, statements);
    EXPECT_EQ(lines, written(engines.bare, statements));
    EXPECT_EQ(lines.size(), 7u);
}

// An array deeper than the engine's own text could take is written to the limit.
TEST(ConsoleText, OfDeepArraysIsWrittenToTheLimit)
{
    Engines engines;
    const std::vector<std::string> lines =
        written(engines.program, "let d = [7]; for (let i = 0; i < 100000; ++i) d = [d]; console.log('deep', d);");
    ASSERT_EQ(lines.size(), 1u);
    const std::string levels(static_cast<std::size_t>(maxScriptValueDepth), '[');
    EXPECT_EQ(lines.front(), "deep " + levels + "[...]" + std::string(levels.size(), ']'));
}

} // namespace
