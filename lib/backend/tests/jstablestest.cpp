#include <scriptengine.hpp>
#include <scripting/jstables.hpp>

#include <data/rowtypes.hpp>

#include <QCoreApplication>
#include <QJSEngine>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using zorv::ScriptResult;
using zorv::backend::MainScriptEngine;
using zorv::rowapi::AnyTables;
using zorv::rowapi::Type;

int argc = 1;
char appName[] = "jstablestest";
char *argv[] = {appName, nullptr};

QCoreApplication &app()
{
    static QCoreApplication instance(argc, argv);
    return instance;
}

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
        results.clear();
        engine->onRunScript(QStringLiteral("1"), script, {});
        EXPECT_EQ(results.size(), 1u);
        if (results.empty())
            return {};
        EXPECT_EQ(results.back().type, ScriptResult::Type::Success) << results.back().error.toStdString();
        return QJsonDocument::fromVariant(QVariantList{results.back().returnValue}).toJson(QJsonDocument::Compact);
    }

    std::unique_ptr<MainScriptEngine> engine;
    std::vector<ScriptResult> results;
    std::vector<std::vector<Type>> internalEmissions;
    std::vector<std::vector<Type>> externalEmissions;
};

QObject *tablesObjectOf(MainScriptEngine &engine)
{
    return engine.javaScriptEngine()->globalObject().property("zorv").property("tables").toQObject();
}

TEST_F(TablesObject, MetaObjectOrderIsTheInterface)
{
    const QMetaObject *meta = tablesObjectOf(*engine)->metaObject();
    EXPECT_STREQ(meta->className(), "zorv::backend::JsTables");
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
        {"permissions", QMetaMethod::Method}};
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QMetaMethod method = meta->method(meta->methodOffset() + static_cast<int>(i));
        EXPECT_EQ(method.name(), QByteArray(expected[i].first)) << i;
        EXPECT_EQ(method.methodType(), expected[i].second) << i;
    }
    EXPECT_EQ(meta->method(meta->methodOffset() + 22).parameterCount(), 2);
}

TEST_F(TablesObject, ExternalTablesHideInternalOnesAndBlockSettingThem)
{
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
    EXPECT_EQ(externalEmissions, (std::vector<std::vector<Type>>{{Type::sheetPrice}, {}, {Type::sheetStock}}));
}

TEST_F(TablesObject, ReplacingKeepsThePlaceAndRemovingAlwaysEmits)
{
    run(QStringLiteral(R"(
        var t = zorv.tables;
        t.setInternalTable({type: "sheet", content: []});
        t.setInternalTable({type: "tube", content: []});
        t.setInternalTable({type: "sheet", content: []});
        t.removeInternalTable("process");
        t.removeInternalTable("sheet"); 0)"));
    EXPECT_EQ(internalEmissions, (std::vector<std::vector<Type>>{{Type::sheet},
                                                                 {Type::sheet, Type::tube},
                                                                 {Type::sheet, Type::tube},
                                                                 {Type::sheet, Type::tube},
                                                                 {Type::tube}}));
}

TEST_F(TablesObject, StoredTablesReplaceTheInternalOnesAndPermissionsArrive)
{
    EXPECT_EQ(run(QStringLiteral(R"(zorv.tables.setInternalTable({type: "tube", content: []});
        zorv.tables.setExternalTable({type: "sheet", content: []}); zorv.tables.permissions())")),
              QByteArray(R"([{"read":false,"write":false}])"));
    const AnyTables stored{zorv::rowapi::makeAnyTable<Type::sheetMaterial>({{"M", "Steel", ""}})};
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
    const auto emissions = std::make_pair(internalEmissions.size(), externalEmissions.size());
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
                   {type: "process", content: process(4)}];
        var messages = bad.map(function(value) {
            try { zorv.tables.setInternalTable(value); return "set"; } catch (e) { return e.message; }
        });
        [messages.filter(function(m) {
             return m !== 'Error converting script argument of type zorv::rowapi::AnyTable for function "setInternalTable"';
         }), zorv.tables.get("sheetStock").content, zorv.tables.isInternalTable("process")])"));
    EXPECT_EQ(result, QByteArray(R"([[[],[{"count":1,"sheetId":"a"}],false]])"));
    EXPECT_EQ(std::make_pair(internalEmissions.size(), externalEmissions.size()), emissions);
    // Each refused call still counts in the call profile.
    EXPECT_EQ(engine->functionCallProfile().at("tables.setInternalTable").count, 17 + 1);
}

TEST_F(TablesObject, ArgumentsConvertLastToFirstAndNameTheirType)
{
    EXPECT_EQ(run(QStringLiteral(R"(
        function message(f) { try { return f(); } catch (e) { return e.message; } }
        [message(function() { return zorv.tables.get("Sheet"); }),
         message(function() { return zorv.tables.parseJson("nothing", {}); }),
         message(function() { return zorv.tables.parseJson("nothing", "[]"); }),
         zorv.tables.parseJson("sheet", "{}") === undefined,
         zorv.tables.parseJson("sheet", "[]").content.length,
         message(function() { return zorv.tables.getDefault("sheet"); }),
         message(function() { return zorv.tables.commit(); })])")),
              QByteArray(R"([["Error converting script argument of type zorv::rowapi::Type for function \"get\"",)"
                         R"("Error converting script argument of type QString for function \"parseJson\"",)"
                         R"("Error converting script argument of type zorv::rowapi::Type for function \"parseJson\"",)"
                         R"(true,0,"tables.getDefault(): not available yet","tables.commit(): not available yet"]])"));
    EXPECT_EQ(engine->functionCallProfile().at("tables.get").count, 1);
    EXPECT_EQ(engine->functionCallProfile().at("tables.parseJson").count, 4);
}

TEST_F(TablesObject, NamesAreTheTranslatedDisplayNames)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ENGLISH_CATALOGUE))) << ENGLISH_CATALOGUE;
    QCoreApplication::installTranslator(&english);
    const QByteArray names = run(QStringLiteral(R"([zorv.tables.name("sheetMaterial"), zorv.tables.name("setting")])"));
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(names, QByteArray(R"([["Sheets - Material",""]])"));
}

// A second engine (as a document graph handler makes one) knows only the lists that its
// signals bring: no stored tables, no permissions.
TEST_F(TablesObject, ASecondEngineHoldsOnlyTheListsItIsGiven)
{
    engine->onDatabaseTablesChanged({zorv::rowapi::makeAnyTable<Type::sheetMaterial>({{"M", "Steel", ""}})}, {});
    Q_EMIT engine->databasePermissionsChanged(zorv::DatabasePermissions{true, true});
    MainScriptEngine second(false, false, QStringList{}, zorv::programVersion);
    Q_EMIT second.internalTablesChanged({zorv::rowapi::makeAnyTable<Type::tube>({})});
    Q_EMIT second.externalTablesChanged({zorv::rowapi::makeAnyTable<Type::sheet>({})});
    std::vector<ScriptResult> secondResults;
    QObject::connect(&second, &MainScriptEngine::scriptResult,
                     [&](const ScriptResult &result) { secondResults.push_back(result); });
    second.onRunScript(QStringLiteral("2"),
                       QStringLiteral(R"([zorv.tables.isInternalTable("tube"), zorv.tables.isExternalTable("sheet"),
                           zorv.tables.isInternalTable("sheetMaterial"), zorv.tables.permissions()])"),
                       {});
    ASSERT_EQ(secondResults.size(), 1u);
    EXPECT_EQ(QJsonDocument::fromVariant(secondResults[0].returnValue.toList()).toJson(QJsonDocument::Compact),
              QByteArray(R"([true,true,false,{"read":false,"write":false}])"));
}

} // namespace
