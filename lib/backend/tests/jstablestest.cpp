/*
 * Runs small scripts against zorv.tables in a real script engine and compares their results, and
 * the table lists the engine emits, with fixed texts. The fixture makes a fresh engine for each
 * test, its run method returns a script's result as JSON, and the emissions collect beside it.
 * Tests feed an engine from outside through its signals or onDatabaseTablesChanged, then ask the
 * script what it sees. Some make a second engine or a hook engine to show what does not pass
 * between them. The last test compares two ways of building a table's script value in a bare
 * QJSEngine.
 */
#include "hookscriptengine.hpp"
#include "scripting/jstables.hpp"
#include "zorvbackend/scriptengine.hpp"

#include "zorvbase/data/defaulttables.hpp"
#include "zorvbase/data/rowtypes.hpp"
#include "zorvbase/data/tablevalue.hpp"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QTranslator>

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

using zorv::ScriptResult;
using zorv::backend::MainScriptEngine;
using zorv::rowapi::AnyTables;
using zorv::rowapi::Type;

// A QJSEngine needs an existing QCoreApplication, so SetUp and the test without the fixture call
// this before they make an engine.
QCoreApplication &app()
{
    return zorvtest::coreApplication("jstablestest");
}

// Keeps order and duplicates, since the tests check the place of a table in a list as well as its
// presence.
std::vector<Type> typesOf(const AnyTables &tables)
{
    std::vector<Type> types;
    for (const auto &table : tables)
        types.push_back(zorv::rowapi::typeOf(table));
    return types;
}

// One engine; every emission of its table lists is recorded by the types it carries.
class TablesObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)app();
        // The recorders are connected after construction, so whatever the constructor might emit
        // is not in the lists.
        engine = std::make_unique<MainScriptEngine>(false, true, QStringList{}, zorv::programVersion);
        QObject::connect(engine.get(), &MainScriptEngine::scriptResult,
                         [this](const ScriptResult &result) { results.push_back(result); });
        QObject::connect(engine.get(), &MainScriptEngine::internalTablesChanged,
                         [this](const AnyTables &tables) { internalEmissions.push_back(typesOf(tables)); });
        QObject::connect(engine.get(), &MainScriptEngine::externalTablesChanged,
                         [this](const AnyTables &tables) { externalEmissions.push_back(typesOf(tables)); });
    }

    // The script's result as compact JSON text (keys sorted).
    QByteArray run(const QString &script)
    {
        // results holds the last run alone, while the two emission lists grow over all runs of a
        // test.
        results.clear();
        engine->onRunScript(QStringLiteral("1"), script, {});
        // The result must have arrived when onRunScript returns; no event loop runs here.
        EXPECT_EQ(results.size(), 1u);
        // EXPECT_EQ lets the test go on, so this return keeps back() from being called on an empty
        // vector.
        if (results.empty())
            return {};
        EXPECT_EQ(results.back().type, ScriptResult::Type::Success) << results.back().error.toStdString();
        // A JSON document needs a list or an object at the top, so the value is wrapped in a list
        // of one. That is the extra pair of brackets in the expected texts: 1 gives [1] and [true,
        // 0] gives [[true,0]].
        return QJsonDocument::fromVariant(QVariantList{results.back().returnValue}).toJson(QJsonDocument::Compact);
    }

    std::unique_ptr<MainScriptEngine> engine;
    std::vector<ScriptResult> results;
    // One entry per emission: the types of the list it carried, in list order. An emission of an
    // empty list is an empty entry, not a missing one.
    std::vector<std::vector<Type>> internalEmissions;
    std::vector<std::vector<Type>> externalEmissions;
};

// Fetches the object the way a script finds it, through the global zorv. The pointer is not the
// caller's to delete, and toQObject gives null if the property is no QObject.
QObject *tablesObjectOf(MainScriptEngine &engine)
{
    return engine.javaScriptEngine()->globalObject().property("zorv").property("tables").toQObject();
}

TEST_F(TablesObject, MetaObjectOrderIsTheInterface)
{
    const QMetaObject *meta = tablesObjectOf(*engine)->metaObject();
    EXPECT_STREQ(meta->className(), "zorv::backend::JsTables");
    // The position in this list is the method's index in the class: four signals, four slots, then
    // the invokable methods. A method added in the middle shifts all that follow, so the list has
    // to change with the class.
    const std::vector<std::pair<const char *, QMetaMethod::MethodType>> expected = {
        {"throwErrorSignal", QMetaMethod::Signal},
        {"setDatabaseTables", QMetaMethod::Signal},
        {"internalTablesChanged", QMetaMethod::Signal},
        {"externalTablesChanged", QMetaMethod::Signal},
        {"onDatabaseTablesChanged", QMetaMethod::Slot},
        {"onInternalTablesChanged", QMetaMethod::Slot},
        {"onExternalTablesChanged", QMetaMethod::Slot},
        {"onDatabasePermissionsChanged", QMetaMethod::Slot},
        {"get", QMetaMethod::Method},
        {"getDefault", QMetaMethod::Method},
        {"setInternalTable", QMetaMethod::Method},
        {"setExternalTable", QMetaMethod::Method},
        {"removeInternalTable", QMetaMethod::Method},
        {"removeExternalTable", QMetaMethod::Method},
        {"isInternalTable", QMetaMethod::Method},
        {"isExternalTable", QMetaMethod::Method},
        {"serialize", QMetaMethod::Method},
        {"deserialize", QMetaMethod::Method},
        {"findErrors", QMetaMethod::Method},
        {"commit", QMetaMethod::Method},
        {"name", QMetaMethod::Method},
        {"toJson", QMetaMethod::Method},
        {"parseJson", QMetaMethod::Method},
        {"permissions", QMetaMethod::Method},
        {"isStale", QMetaMethod::Method}};
    // methodOffset skips what is inherited from QObject. The count must match exactly: an added
    // method, or the extra entry that moc makes for a default argument, fails here before the loop
    // compares names.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QMetaMethod method = meta->method(meta->methodOffset() + static_cast<int>(i));
        EXPECT_EQ(method.name(), QByteArray(expected[i].first)) << i;
        EXPECT_EQ(method.methodType(), expected[i].second) << i;
    }
    // Index 22 is parseJson, which takes a type name and a text.
    EXPECT_EQ(meta->method(meta->methodOffset() + 22).parameterCount(), 2);
}

TEST_F(TablesObject, ExternalTablesHideInternalOnesAndBlockSettingThem)
{
    // A type that was never set reads as a table with empty content, not as undefined. With both
    // tables set, get and toJson show the external row "e" while isInternalTable stays true, so
    // removing the external table brings "i" back. For sheetStock the external table comes first
    // and setting the internal one throws.
    EXPECT_EQ(run(QStringLiteral(R"(
        var t = zorv.tables;
        var out = {none: t.get("sheetPrice")};
        t.setInternalTable({type: "sheetPrice", content: [{sheetId: "i", pricePerSheet: 1}]});
        t.setExternalTable({type: "sheetPrice", content: [{sheetId: "e", pricePerSheet: 2}]});
        out.both = [t.get("sheetPrice").content[0].sheetId, t.isInternalTable("sheetPrice"),
                    t.isExternalTable("sheetPrice"), JSON.parse(t.toJson("sheetPrice"))[0].sheetId];
        t.removeExternalTable("sheetPrice");
        out.afterRemove = [t.get("sheetPrice").content[0].sheetId, t.isExternalTable("sheetPrice")];
        t.setExternalTable({type: "sheetStock", content: []});
        try { t.setInternalTable({type: "sheetStock", content: []}); } catch (e) { out.refused = e.message; }
        out.refusedIsInternal = t.isInternalTable("sheetStock");
        out; )")),
              QByteArray(R"([{"afterRemove":["i",false],"both":["e",true,true,"e"],"none":{"content":[],)"
                         R"("type":"sheetPrice"},"refused":"Cannot set internal table \"sheetStock\" as it is )"
                         R"(already set as external table.","refusedIsInternal":false}])"));
    // The refusal emits nothing; each change emits the whole new list once.
    EXPECT_EQ(internalEmissions, (std::vector<std::vector<Type>>{{Type::sheetPrice}}));
    // The empty entry in the middle is the list after removeExternalTable.
    EXPECT_EQ(externalEmissions, (std::vector<std::vector<Type>>{{Type::sheetPrice}, {}, {Type::sheetStock}}));
}

TEST_F(TablesObject, ReplacingKeepsThePlaceAndRemovingAlwaysEmits)
{
    // The trailing 0 makes the script end in a plain value, as nothing is checked but the
    // emissions.
    run(QStringLiteral(R"(
        var t = zorv.tables;
        t.setInternalTable({type: "sheet", content: []});
        t.setInternalTable({type: "tube", content: []});
        t.setInternalTable({type: "sheet", content: []});
        t.removeInternalTable("process");
        t.removeInternalTable("sheet"); 0)"));
    // Five calls, five emissions. Setting "sheet" again keeps it ahead of "tube", and removing
    // "process", which is not in the list, still emits the unchanged list.
    EXPECT_EQ(internalEmissions, (std::vector<std::vector<Type>>{{Type::sheet},
                                                                 {Type::sheet, Type::tube},
                                                                 {Type::sheet, Type::tube},
                                                                 {Type::sheet, Type::tube},
                                                                 {Type::tube}}));
}

TEST_F(TablesObject, StoredTablesReplaceTheInternalOnesAndPermissionsArrive)
{
    // Before any permissions arrive both flags are false.
    EXPECT_EQ(run(QStringLiteral(R"(zorv.tables.setInternalTable({type: "tube", content: []});
        zorv.tables.setExternalTable({type: "sheet", content: []}); zorv.tables.permissions())")),
              QByteArray(R"([{"read":false,"write":false}])"));
    const AnyTables stored{zorv::rowapi::makeAnyTable<Type::sheetMaterial>({{"M", "Steel", ""}})};
    // The stored list takes the place of the whole internal list, so "tube" is gone below, while
    // the external "sheet" is untouched.
    engine->onDatabaseTablesChanged(stored, {});
    Q_EMIT engine->databasePermissionsChanged(zorv::DatabasePermissions{true, false});
    EXPECT_EQ(run(QStringLiteral(R"([zorv.tables.isInternalTable("tube"), zorv.tables.isExternalTable("sheet"),
        zorv.tables.get("sheetMaterial").content[0].name, zorv.tables.permissions()])")),
              QByteArray(R"([[false,true,"Steel",{"read":true,"write":false}]])"));
}

// What the argument conversion refuses changes neither list.
TEST_F(TablesObject, TableValuesThatDoNotConvertAreRefusedWithTheConversionMessage)
{
    run(QStringLiteral(R"(zorv.tables.setInternalTable({type: "sheetStock", content: [{sheetId: "a", count: 1}]});
        zorv.tables.setExternalTable({type: "sheet", content: []}); 0)"));
    // Taken after the two valid calls, so that a single emission from any refused value shows as a
    // difference.
    const auto emissions = std::make_pair(internalEmissions.size(), externalEmissions.size());
    // The script collects the messages that do not start with the conversion text, so a wrong
    // message, or "set" for an accepted value, would appear in the first list. One case has two
    // good rows before an incomplete third: the table is taken whole or not at all. The helper
    // process fills in the other fields, so its two cases are refused for the type alone. Type
    // names are case-sensitive: "Sheet" is refused.
    const QByteArray result = run(QStringLiteral(R"(
        var row = {identifier: "", parentIdentifier: "", name: "", costCenter: "", active: true,
                   childrenActive: true, description: ""};
        function process(type) { var r = Object.assign({}, row); r.type = type; return [r]; }
        var bad = [5, "sheet", [], undefined, null, {content: []}, {type: "Sheet", content: []},
                   {type: 0, content: []}, {type: "sheetStock"}, {type: "sheetStock", content: [1]},
                   {type: "sheetStock", content: [{sheetId: "a", count: 2}, {sheetId: "b", count: 3}, {sheetId: "c"}]},
                   {type: "sheetStock", content: [{serialization_version: {}, sheetId: "a", count: 1}]},
                   {type: "sheetStock", content: [{sheetId: "a", count: {}}]},
                   {type: "sheetPrice", content: [{sheetId: "a", pricePerSheet: [1]}]},
                   {type: "sheetStock", content: [{sheetId: {}, count: 1}]},
                   {type: "process", content: process("LaserSheetCutting")},
                   {type: "process", content: process(4)},
                   // A content of the wrong kind or a word for a number: refused, the table
                   // kept (they emptied it and made a price 0).
                   {type: "sheetStock", content: "x"}, {type: "sheetStock", content: 5},
                   {type: "sheetStock", content: {}},
                   {type: "sheetStock", content: [{sheetId: "a", count: "many"}]},
                   {type: "sheetPrice", content: [{sheetId: "a", pricePerSheet: "cheap"}]}];
        var messages = bad.map(function(value) {
            try { zorv.tables.setInternalTable(value); return "set"; } catch (e) { return e.message; }
        });
        [messages.filter(function(m) {
             return !m.startsWith('Error converting script argument of type zorv::rowapi::AnyTable for function ' +
                                  '"setInternalTable": zorv.tables.setInternalTable(AnyTable anyTable) takes an ' +
                                  'AnyTable for anyTable and got ');
         }), zorv.tables.get("sheetStock").content, zorv.tables.isInternalTable("process")])"));
    // No unexpected message, the row from the first script still with count 1 rather than 2, and
    // no process table registered.
    EXPECT_EQ(result, QByteArray(R"([[[],[{"count":1,"sheetId":"a"}],false]])"));
    EXPECT_EQ(std::make_pair(internalEmissions.size(), externalEmissions.size()), emissions);
    // Each refused call still counts in the call profile.
    EXPECT_EQ(engine->functionCallProfile().at("tables.setInternalTable").count, 22 + 1);
}

TEST_F(TablesObject, ArgumentsConvertLastToFirstAndNameTheirType)
{
    // The errors up to what they go on with (the function as called and the value).
    EXPECT_EQ(run(QStringLiteral(R"(
        function message(f) { try { return f(); } catch (e) { return e.message.split(": zorv.")[0]; } }
        [message(function() { return zorv.tables.get("Sheet"); }),
         message(function() { return zorv.tables.parseJson("nothing", {}); }),
         message(function() { return zorv.tables.parseJson("nothing", "[]"); }),
         zorv.tables.parseJson("sheet", "{}") === undefined,
         zorv.tables.parseJson("sheet", "[]").content.length,
         message(function() { return zorv.tables.getDefault("Sheet"); }),
         zorv.tables.commit() === undefined,
         message(function() { return zorv.tables.serialize(["sheet", "Sheet"]); })])")),
              QByteArray(R"([["Error converting script argument of type zorv::rowapi::Type for function \"get\"",)"
                         R"("Error converting script argument of type QString for function \"parseJson\"",)"
                         R"("Error converting script argument of type zorv::rowapi::Type for function \"parseJson\"",)"
                         R"(true,0,"Error converting script argument of type zorv::rowapi::Type for function \"getDefault\"",)"
                         R"(true,"Error converting script argument of type )"
                         R"(zorv::backend::ApiReadonlyVector<zorv::rowapi::Type> for function \"serialize\""]])"));
    // The one call of get was refused and is counted all the same.
    EXPECT_EQ(engine->functionCallProfile().at("tables.get").count, 1);
    // Two refused calls and two that went through.
    EXPECT_EQ(engine->functionCallProfile().at("tables.parseJson").count, 4);
}

TEST_F(TablesObject, NamesAreTheTranslatedDisplayNames)
{
    QTranslator english;
    // A catalogue that did not load would leave the names untranslated, so the test stops here
    // with the path in its message.
    ASSERT_TRUE(english.load(QStringLiteral(ENGLISH_CATALOGUE))) << ENGLISH_CATALOGUE;
    QCoreApplication::installTranslator(&english);
    const QByteArray names = run(QStringLiteral(R"([zorv.tables.name("sheetMaterial"), zorv.tables.name("setting")])"));
    // The translator is installed for the whole application, which the tests share, so it is taken
    // out as soon as the names are read.
    QCoreApplication::removeTranslator(&english);
    // "setting" has no display name and gives an empty text, not its type name.
    EXPECT_EQ(names, QByteArray(R"([["Sheets - Material",""]])"));
}

// A second engine (as a document graph handler makes one) knows only the lists that its
// signals bring: no stored tables, no permissions.
TEST_F(TablesObject, ASecondEngineHoldsOnlyTheListsItIsGiven)
{
    // The first engine gets a table and full permissions so that anything leaking into the second
    // one would show below.
    engine->onDatabaseTablesChanged({zorv::rowapi::makeAnyTable<Type::sheetMaterial>({{"M", "Steel", ""}})}, {});
    Q_EMIT engine->databasePermissionsChanged(zorv::DatabasePermissions{true, true});
    MainScriptEngine second(false, false, QStringList{}, zorv::programVersion);
    // The second engine's own signals carry the lists to its tables object, so emitting them from
    // here is enough to set them.
    Q_EMIT second.internalTablesChanged({zorv::rowapi::makeAnyTable<Type::tube>({})});
    Q_EMIT second.externalTablesChanged({zorv::rowapi::makeAnyTable<Type::sheet>({})});
    std::vector<ScriptResult> secondResults;
    QObject::connect(&second, &MainScriptEngine::scriptResult,
                     [&](const ScriptResult &result) { secondResults.push_back(result); });
    // Called directly because run works on the fixture's engine.
    second.onRunScript(QStringLiteral("2"),
                       QStringLiteral(R"([zorv.tables.isInternalTable("tube"), zorv.tables.isExternalTable("sheet"),
                           zorv.tables.isInternalTable("sheetMaterial"), zorv.tables.permissions()])"),
                       {});
    ASSERT_EQ(secondResults.size(), 1u);
    // The returned list is already a valid top level for JSON, so there is no extra pair of
    // brackets as with run.
    EXPECT_EQ(QJsonDocument::fromVariant(secondResults[0].returnValue.toList()).toJson(QJsonDocument::Compact),
              QByteArray(R"([true,true,false,{"read":false,"write":false}])"));
}

// The reduced engine of a document graph handler has no stored states: a commit sends
// every internal table, to no receiver, and the script goes on.
TEST_F(TablesObject, AHandlerEngineCommitsEveryInternalTable)
{
    // The caller owns the engine that the factory returns; the unique_ptr deletes it at the end of
    // the test.
    std::unique_ptr<zorv::backend::HookScriptEngine> hooks(zorv::backend::createHookScriptEngine(false, false, nullptr));
    std::vector<std::vector<Type>> sent;
    // Records what each commit would send to the storage. The lambda stands in for a receiver.
    QObject::connect(hooks.get(), &zorv::backend::HookScriptEngine::setDatabaseTables,
                     [&sent](const AnyTables &tables) { sent.push_back(typesOf(tables)); });
    std::vector<ScriptResult> hookResults;
    QObject::connect(hooks.get(), &zorv::backend::HookScriptEngine::scriptResult,
                     [&](const ScriptResult &result) { hookResults.push_back(result); });
    // One empty table and one with a row, to show that being empty keeps no table back.
    Q_EMIT hooks->internalTablesChanged({zorv::rowapi::makeAnyTable<Type::tube>({}),
                                         zorv::rowapi::makeAnyTable<Type::setting>({{"k", "v"}})});
    // The closing 1 is reached only if neither commit throws.
    hooks->onRunScript(QStringLiteral("h"), QStringLiteral("zorv.tables.commit(); zorv.tables.commit(); 1"), {});
    ASSERT_EQ(hookResults.size(), 1u);
    EXPECT_EQ(hookResults[0].type, ScriptResult::Type::Success) << hookResults[0].error.toStdString();
    // Both commits send the same two tables in list order: with no stored states there is nothing
    // that the second could find unchanged.
    EXPECT_EQ(sent, (std::vector<std::vector<Type>>{{Type::tube, Type::setting}, {Type::tube, Type::setting}}));
}

// Every default table leaves getDefault as the native default, whatever the lists hold,
// and goes through setInternalTable and get unchanged. (This binary has no resources, so
// the bend deductions are empty here; the program's run covers them.)
TEST_F(TablesObject, DefaultsAreTheNativeDefaultsAndSurviveTheLists)
{
    // Makes the items of a JavaScript array, such as "sheet","tube", from the names of the types.
    // Nothing is escaped, which is enough for names that are plain identifiers.
    QStringList names;
    for (const Type type : zorv::rowapi::allTypes)
        names.append(QLatin1Char('"') + QString::fromUtf8(vnenum::toString(type).data()) + QLatin1Char('"'));
    // "sheet" is set as external first, so setInternalTable would throw for it; the filter lets it
    // pass without trying. For the other types the default is set and must read back with the same
    // JSON text. The defaults are fetched before that loop, while the lists hold just the empty
    // "sheet" and "tube".
    run(QStringLiteral(R"(
        var t = zorv.tables;
        t.setExternalTable({type: "sheet", content: []});
        t.setInternalTable({type: "tube", content: []});
        var names = [%1];
        var defaults = names.map(function(n) { return t.getDefault(n); });
        var unchanged = names.filter(function(n, i) {
            if (n === "sheet") return true;
            t.setInternalTable(defaults[i]);
            return JSON.stringify(t.get(n)) === JSON.stringify(defaults[i]);
        });
        [defaults, unchanged.length, t.get("sheet").content.length])")
            .arg(names.join(QLatin1Char(','))));
    // The JSON text from run is dropped here. The raw variants are needed to turn the defaults
    // back into native tables.
    ASSERT_EQ(results.size(), 1u);
    const QVariantList out = results.back().returnValue.toList();
    ASSERT_EQ(out.size(), 3);
    const QVariantList defaults = out[0].toList();
    ASSERT_EQ(defaults.size(), static_cast<int>(zorv::rowapi::typeCount));
    // A type's number serves as its index in the list, which works because the names were
    // collected in the order of allTypes.
    for (const Type type : zorv::rowapi::allTypes)
        EXPECT_TRUE(zorv::rowapi::tableFromValue(defaults[static_cast<int>(type)]) == zorv::rowapi::defaultTable(type))
            << vnenum::toString(type);
    // The default for "sheet" has rows although the external "sheet" is empty, so getDefault does
    // not look at the lists.
    EXPECT_FALSE(defaults[static_cast<int>(Type::sheet)].toMap().value("content").toList().isEmpty());
    // This number counts all types, "sheet" included because the filter passes it, and has to
    // change when a type is added.
    EXPECT_EQ(out[1].toInt(), 57);
    // get, unlike getDefault, shows the empty external table.
    EXPECT_EQ(out[2].toInt(), 0);
}

TEST_F(TablesObject, SerializeGivesAnArrayBufferThatDeserializeReadsBack)
{
    // The 87 bytes are a header of 13 (byte order 1, content version 4, table count 8), then 33
    // for the first sheetPrice (type 4, row count 8, class version 4, text length 8, "a" 1, number
    // 8), 12 for the empty setting (type and row count) and 29 for the second sheetPrice, which
    // does not repeat the class version. An empty buffer and one cut by a byte give no tables,
    // shown as null. Serializing no types leaves the bare header.
    EXPECT_EQ(run(QStringLiteral(R"(
        var t = zorv.tables;
        t.setInternalTable({type: "sheetPrice", content: [{sheetId: "a", pricePerSheet: 1.5}]});
        var bytes = t.serialize(["sheetPrice", "setting", "sheetPrice"]);
        function message(f) { try { return f(); } catch (e) { return e.message; } }
        [bytes instanceof ArrayBuffer, bytes.byteLength, t.deserialize(bytes), t.deserialize(new ArrayBuffer(0)),
         t.deserialize(bytes.slice(0, bytes.byteLength - 1)), Array.from(new Uint8Array(t.serialize([])))])")),
              QByteArray(R"([[true,87,[{"content":[{"pricePerSheet":1.5,"sheetId":"a"}],"type":"sheetPrice"},)"
                         R"({"content":[],"type":"setting"},)"
                         R"({"content":[{"pricePerSheet":1.5,"sheetId":"a"}],"type":"sheetPrice"}],)"
                         R"(null,null,[1,0,0,0,0,0,0,0,0,0,0,0,0]]])"));
}

TEST_F(TablesObject, FindErrorsGivesTheRecordsWithTheMembersOfTheirKind)
{
    // With no tables set there is nothing to check, and the result is an empty list rather than
    // undefined.
    EXPECT_EQ(run(QStringLiteral("zorv.tables.findErrors()")), QByteArray("[[]]"));
    // Material "c" is named by no density; densities 1 and 4 name the missing "x"; 4 also
    // has no density above 0. The densities are external: they are checked as well.
    run(QStringLiteral(R"(
        var t = zorv.tables;
        t.setInternalTable({type: "sheetMaterial", content: ["a", "b", "c"].map(function(id) {
            return {identifier: id, name: id, description: ""}; })});
        t.setExternalTable({type: "sheetMaterialDensity", content: [["a", 1], ["x", 2], ["b", 3], ["a", 4], ["x", 0]]
            .map(function(r) { return {sheetMaterialId: r[0], density: r[1]}; })});
        t.findErrors())"));
    ASSERT_EQ(results.size(), 1u);
    // Read as variants rather than from the JSON text of run, so that the records can be checked
    // one by one.
    const QVariantList errors = results.back().returnValue.toList();
    // The members that each kind of record must have, no more and no fewer. The names are in
    // alphabetical order because QVariantMap::keys returns them sorted.
    const std::map<QString, QStringList> members = {
        {"referringEntryMissing",
         {"affectedColumnIndex", "affectedRowType", "relatedColumnIndex", "relatedRowIndex", "relatedRowType"}},
        {"referredEntryMissing",
         {"affectedColumnIndex", "affectedRowIndex", "affectedRowType", "referredId", "relatedColumnIndex",
          "relatedRowType"}},
        {"valueInvalid", {"affectedColumnIndex", "affectedRowIndex", "affectedRowType"}},
        {"uniqueMemberCollision", {"affectedColumnIndex", "affectedRowIndex", "affectedRowType", "relatedRowIndex"}}};
    QStringList records;
    for (const QVariant &error : errors) {
        const QVariantMap record = error.toMap();
        EXPECT_EQ(record.keys(), (QStringList{"content", "type"}));
        const QVariantMap content = record.value("content").toMap();
        // An assertion, because at() below would throw for a kind that is not in the map.
        ASSERT_EQ(members.count(record.value("type").toString()), 1u) << record.value("type").toString().toStdString();
        EXPECT_EQ(content.keys(), members.at(record.value("type").toString()));
        // Compact JSON with sorted keys gives each record a single spelling, so the search below
        // can compare plain texts.
        records.append(QString::fromUtf8(QJsonDocument::fromVariant(record).toJson(QJsonDocument::Compact)));
    }
    // One record of each kind. Material row 2 is "c", which no density names. Density row 4 is
    // ["x", 0]: its material does not exist, its density is not above 0, and it repeats the "x" of
    // row 1.
    const QStringList expected = {
        R"({"content":{"affectedColumnIndex":0,"affectedRowType":"sheetMaterialDensity","relatedColumnIndex":0,)"
        R"("relatedRowIndex":2,"relatedRowType":"sheetMaterial"},"type":"referringEntryMissing"})",
        R"({"content":{"affectedColumnIndex":0,"affectedRowIndex":4,"affectedRowType":"sheetMaterialDensity",)"
        R"("referredId":"x","relatedColumnIndex":0,"relatedRowType":"sheetMaterial"},"type":"referredEntryMissing"})",
        R"({"content":{"affectedColumnIndex":1,"affectedRowIndex":4,"affectedRowType":"sheetMaterialDensity"},)"
        R"("type":"valueInvalid"})",
        R"({"content":{"affectedColumnIndex":0,"affectedRowIndex":4,"affectedRowType":"sheetMaterialDensity",)"
        R"("relatedRowIndex":1},"type":"uniqueMemberCollision"})",
    };
    // Looks for the expected records in any place and allows others beside them: density row 1
    // also names the missing "x", and rows 0 and 3 share "a".
    for (const QString &record : expected)
        EXPECT_TRUE(records.contains(record)) << record.toStdString() << "\nin\n" << records.join('\n').toStdString();
}

} // namespace

namespace {

// The script value that zorv.tables makes in the engine is the converted tree of variants:
// the same keys in the same order and the same values, down to NaN, infinities and -0.
TEST(TableScriptValues, EqualTheConvertedTreeOfVariants)
{
    (void)app();
    QJSEngine engine;
    // Object.is is used because === would call NaN unequal to itself and 0 equal to -0. The null
    // test is needed since typeof null is "object". Keys are joined in their own order, so two
    // objects with the same members in another order count as different.
    QJSValue same = engine.evaluate(QStringLiteral(R"((function same(a, b) {
        if (typeof a !== typeof b) return false;
        if (typeof a !== "object" || a === null || b === null) return Object.is(a, b);
        if (Array.isArray(a) !== Array.isArray(b)) return false;
        const ka = Object.keys(a), kb = Object.keys(b);
        return ka.join("\u0000") === kb.join("\u0000") && ka.every(k => same(a[k], b[k]));
    }))"));
    // A script that does not compile gives an error value, not a function; its text then names the
    // reason.
    ASSERT_TRUE(same.isCallable()) << same.toString().toStdString();
    std::vector<zorv::rowapi::AnyTable> tables;
    for (const Type type : zorv::rowapi::allTypes)
        tables.push_back(zorv::rowapi::defaultTable(type));
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Texts with a non-ASCII letter, a quote, a line break and a character outside the 16-bit
    // range, an empty text, and the numbers that JSON could not carry.
    tables.push_back(zorv::rowapi::makeAnyTable<Type::bendDeduction>(
        {{QStringLiteral("m\u00e4\"\n"), QString(), QStringLiteral("\U0001F600"), nan, inf, -inf, -0.0}}));
    // The smallest 32-bit int. It is written as a difference because 2147483648 does not fit an
    // int, so its negation would have a wider type and be refused inside the braces.
    tables.push_back(zorv::rowapi::makeAnyTable<Type::sheetPriority>({{QStringLiteral("s"), -2147483647 - 1}}));
    for (const auto &table : tables) {
        SCOPED_TRACE(std::string(vnenum::toString(zorv::rowapi::typeOf(table))));
        const QJSValue direct = zorv::backend::tableScriptValue(engine, table);
        // The reference: the table as a tree of variants, converted by Qt. The direct form has to
        // match it.
        const QJSValue tree = engine.toScriptValue(zorv::rowapi::tableToValue(table));
        EXPECT_TRUE(same.call({direct, tree}).toBool());
        // Object.keys of an array lists its indexes but not its length, so the lengths are
        // compared on their own.
        EXPECT_EQ(direct.property("content").property("length").toUInt(), tree.property("content").property("length").toUInt());
    }
}

} // namespace
