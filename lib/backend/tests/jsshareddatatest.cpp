// zorv.sharedData: the shared object, its hand-over through the engine's signal, and the
// command-line arguments.

#include "scriptenvharness.hpp"

#include "hookscriptengine.hpp"

#include <QSignalSpy>

namespace {

using scriptenvtest::conversionError;
using zorv::backend::MainScriptEngine;

class SharedData : public scriptenvtest::ScriptEnvTest
{
};

TEST_F(SharedData, WriteReplacesTheWholeObjectAndReachesTheEngine)
{
    // The spy is in place before the first write, so a signal from the reads or from either write
    // would be counted.
    QSignalSpy changed(engine.get(), &MainScriptEngine::sharedDataChanged);
    // run gives the result as JSON text, so a script that itself returns JSON text is encoded
    // twice: {} arrives as "{}" with its quotes.
    EXPECT_EQ(run("JSON.stringify(zorv.sharedData.read())"), R"("{}")");
    EXPECT_EQ(run("zorv.sharedData.write({a: 1}) === undefined"), "true");
    EXPECT_EQ(run("zorv.sharedData.read().a"), "1");
    (void)run("zorv.sharedData.write({b: 'x'})");
    EXPECT_EQ(run("JSON.stringify(zorv.sharedData.read())"), R"("{\"b\":\"x\"}")");
    // Two writes give two signals; the three reads in between add none.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.back().at(0).value<zorv::UserData>(), (zorv::UserData{{"b", "x"}}));

    (void)run("zorv.sharedData.write({n: {list: [1.5, 'two', true], o: {}}})");
    EXPECT_EQ(run("JSON.stringify(zorv.sharedData.read())"), R"("{\"n\":{\"list\":[1.5,\"two\",true],\"o\":{}}}")");
}

TEST_F(SharedData, OnlyAnObjectIsWritten)
{
    (void)run("zorv.sharedData.write({kept: true})");
    // Created after the first write, whose signal must not count here.
    QSignalSpy changed(engine.get(), &MainScriptEngine::sharedDataChanged);
    // The array is refused although typeof calls it an object in JavaScript.
    for (const char *value : {"5", "'text'", "[1, 2]", "null", "undefined"}) {
        EXPECT_EQ(thrown(QStringLiteral("zorv.sharedData.write(%1)").arg(value)),
                  conversionError("zorv::ScriptObject<void>", "write"))
            << value;
    }
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(run("zorv.sharedData.read().kept"), "true");
}

TEST_F(SharedData, CommandLineArgumentsArriveAsTheyWereTyped)
{
    EXPECT_EQ(run("JSON.stringify([zorv.sharedData.positionalArguments(), zorv.sharedData.scriptArgs()])"),
              R"("[[],[]]")");
    // The script arguments stay raw text: {"a": 1} is not parsed and the blanks around "raw text"
    // survive, hence the doubled escapes below.
    Q_EMIT engine->setCommandLineArguments({"first", "second"}, {R"({"a": 1})", " raw text "});
    EXPECT_EQ(run("JSON.stringify([zorv.sharedData.positionalArguments(), zorv.sharedData.scriptArgs()])"),
              R"("[[\"first\",\"second\"],[\"{\\\"a\\\": 1}\",\" raw text \"]]")");
}

TEST_F(SharedData, AHookEngineTakesTheDataItIsGivenAndKeepsItsWritesToItself)
{
    std::unique_ptr<zorv::backend::HookScriptEngine> hooks(zorv::backend::createHookScriptEngine(false, false, nullptr));
    std::vector<zorv::ScriptResult> hookResults;
    QObject::connect(hooks.get(), &zorv::backend::HookScriptEngine::scriptResult,
                     [&](const zorv::ScriptResult &r) { hookResults.push_back(r); });
    // Emitting the engine's own signal is how data gets in from outside.
    Q_EMIT hooks->sharedDataChanged(zorv::UserData{{"limit", 30}});
    // The script reads 30, writes 30 + 1 and reads 31 back in the same run. The typeof entries pin
    // which parts of zorv a hook engine has: settings and http, but no internal, locale or sql.
    hooks->onRunScript("h", "zorv.sharedData.write({limit: zorv.sharedData.read().limit + 1}); "
                            "[zorv.sharedData.read().limit, typeof zorv.internal, typeof zorv.locale, "
                            "typeof zorv.io.sql, typeof zorv.io.settings, typeof zorv.io.net.http]",
                       {});
    ASSERT_EQ(hookResults.size(), 1u);
    EXPECT_EQ(hookResults[0].returnValue.toList(),
              (QVariantList{31, "undefined", "undefined", "undefined", "object", "object"}));
    // The fixture's engine still holds its empty object: neither the emitted 30 nor the written 31
    // reached it.
    EXPECT_EQ(run("JSON.stringify(zorv.sharedData.read())"), R"("{}")");
}

} // namespace
