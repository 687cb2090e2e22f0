// The GUI data record read from its script form, and zorv.internal.emitGuiData.

#include "scriptenvharness.hpp"

#include "scripting/jsinternal.hpp"

#include "vngeo/d2/scene.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vnqtbase/future.hpp"

#include <QJsonDocument>

#include <functional>

namespace {

using zorv::api::internal::GuiData;
using zorv::api::internal::GuiDataContent;
using zorv::api::internal::GuiDataType;
using Content = GuiDataContent<GuiDataType::graphRep>;

// Reads GUI data records from the variant form that script values take, first directly through the
// conversion and then through the script function that emits them. The reading tests start from
// JSON text, one minimal record and one with an entry in every list, and change single members to
// see whether the record as a whole still reads. Handles in the full record refer to objects
// registered with the fixture's referencer, so the record and its reading must share that fixture.
// The last test runs the call in a script engine and watches its signal.
const char *const variantName =
    "std::variant<zorv::api::internal::GuiDataContent<(zorv::api::internal::GuiDataType)0> >";

// Malformed text fails the calling test but does not stop it; the parse message is followed by the
// text itself.
QVariant json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.toVariant();
}

// A fragment without enclosing braces, to be spliced into an object. The lists are all spelled out
// although empty, because a record that lacks one of them, such as nodeTexts, does not read.
const char *const emptyResources =
    R"("resources": {"pngs": [], "inputAssemblies": [], "outputAssemblies": [], "defaultScenes": [],
       "bendZoneScenes": [], "lowerDieAffectZoneScenes": [], "technicalDrawingScenes": [], "tubeOutlineScenes": [],
       "manufacturingStates": [], "nodeTexts": [], "articleTexts": [], "articleCalcData": [],
       "articleSignatureNodeData": [], "nodeCalcData": [], "nodeProblematicGeometryData": [],
       "nodeForceSheetMetalPartData": []})";

// Returned as text and not as a variant, because it is used in two ways: parsed by json(), and
// pasted into a script as an object literal.
QByteArray emptyGraph()
{
    return QByteArray(R"({"type": "graphRep", "content": {"nodes": [], "articles": [], "sourceMults": [], )") +
           emptyResources + R"(, "data": {"projectName": "empty"}}})";
}

// The value with the member at `path` (map keys, or list indices) replaced, or removed
// when no value is given.
QVariant changed(const QVariant &root, QStringList path, const std::optional<QVariant> &value)
{
    // The path is a copy, so taking its first step shortens it for the recursion. For content,
    // nodes, 0, nodeId the calls handle a map, a map, a list and a map in turn, and each returns a
    // rebuilt container while the given root stays as it was.
    const QString step = path.takeFirst();
    if (root.userType() == QMetaType::QVariantList) {
        QVariantList list = root.toList();
        const int i = step.toInt();
        // A list element can be replaced but not removed: a path that ends at an index needs a
        // value, since it is dereferenced here without a check. The index must exist in the list.
        list[i] = path.isEmpty() ? *value : changed(list[i], path, value);
        return list;
    }
    QVariantMap map = root.toMap();
    if (path.isEmpty()) {
        if (value)
            map.insert(step, *value);
        else
            map.remove(step);
    } else {
        // A step that the map lacks gives an invalid variant, which the recursion treats as an
        // empty map, so a misspelt path adds a member instead of failing.
        map.insert(step, changed(map.value(step), path, value));
    }
    return map;
}

// Holds one assembly, one scene and one future with the ids under which the referencer knows them.
// Tests build records from the ids and compare what was read with the pointers.
class GuiDataReading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        assembly = vngeo::d3::Assembly::create();
        scene = std::make_shared<vngeo::d2::Scene>();
        future = vnqtbase::Future<bool>::ready(true);
        // The ids go into the handles that full() writes, so the three objects have to be
        // registered before a record is built.
        assemblyId = referencer.add(assembly);
        sceneId = referencer.add(scene);
        futureId = referencer.add(future);
    }

    // One record with an entry in every list, handles of this test's referencer.
    QVariant full() const
    {
        // A handle is an object of a type name and a reference id. Both count when it is read: a
        // scene handle where an assembly belongs is refused even though its id is known.
        const QString handle = QStringLiteral(R"({"_type": "%1", "_referenceId": %2})");
        const QString assemblyHandle = handle.arg("St10shared_ptrIKN5vngeo2d38AssemblyEE").arg(assemblyId);
        const QString sceneHandle = handle.arg("St10shared_ptrIKN5vngeo2d25SceneEE").arg(sceneId);
        const QString futureHandle = handle.arg("St10shared_ptrIKN8vnqtbase6FutureIbEEE").arg(futureId);
        const QString id = R"({"graphNodeId": 7})";
        QString text = QStringLiteral(R"({"type": "graphRep", "extra": 1, "content": {
          "nodes": [{"nodeId": {"graphNodeId": 7}, "rootId": {"graphNodeRootId": 3},
                     "sourceNodeIds": [{"graphNodeId": 5}, {"graphNodeId": 6}], "targetNodeIds": [],
                     "workStepType": "sheetBending", "processType": "undefined", "processId": "p",
                     "processName": "Bend"}],
          "articles": [{"name": "bracket", "externalPartNumber": "e1", "externalDrawingNumber": "e2",
                        "externalRevisionNumber": "e3", "comment": "c", "multiplicity": 4,
                        "nodeId": {"graphNodeId": 7}, "rootId": {"graphNodeRootId": 3},
                        "nodeIds": [{"graphNodeId": 7}]}],
          "sourceMults": [{"sourceArticleNodeId": {"graphNodeId": 5}, "targetArticleNodeId": {"graphNodeId": 7},
                           "multiplicity": 2}],
          "resources": {
            "pngs": [{"nodeId": ID, "data": "png bytes"}],
            "inputAssemblies": [{"nodeId": ID, "assembly": ASSEMBLY}],
            "outputAssemblies": [{"nodeId": ID, "assembly": ASSEMBLY}],
            "defaultScenes": [{"nodeId": ID, "data": SCENE}],
            "bendZoneScenes": [{"nodeId": ID, "data": SCENE}],
            "lowerDieAffectZoneScenes": [{"nodeId": ID, "data": SCENE}],
            "technicalDrawingScenes": [{"nodeId": ID, "data": [SCENE, SCENE]}],
            "tubeOutlineScenes": [{"nodeId": ID, "data": SCENE}],
            "manufacturingStates": [{"nodeId": ID, "actualState": [{"level": "warning", "message": "m"}],
                                     "virtualState": []}],
            "nodeTexts": [{"nodeId": ID, "brief": "<b>b</b>", "details": "d", "toolTip": "t"}],
            "articleTexts": [{"nodeId": ID, "details": "<p>a</p>"}],
            "articleCalcData": [{"nodeId": ID, "approxSemimanufacturedShare": 0, "sellingPrice": 12.5,
                                 "recursiveSellingPrice": null}],
            "articleSignatureNodeData": [{"nodeId": ID, "material": "1.4301", "mass": 2.5}],
            "nodeCalcData": [{"nodeId": ID, "setupTime": 60}],
            "nodeProblematicGeometryData": [{"nodeId": ID, "hasProblematicGeometries": true}],
            "nodeForceSheetMetalPartData": [{"nodeId": ID, "canForceFuture": FUTURE}]},
          "data": {"projectName": "Project"}}})");
        // The placeholders are replaced after the text is complete. The replacement is
        // case-sensitive, so ID does not touch nodeId or _referenceId; a new member name
        // containing one of the four words in capitals would be damaged.
        text.replace("ASSEMBLY", assemblyHandle).replace("SCENE", sceneHandle).replace("FUTURE", futureHandle);
        text.replace("ID", id);
        return json(text.toUtf8().constData());
    }

    // The content read, or nothing when the reading failed with the record's type name.
    std::optional<Content> read(const QVariant &value)
    {
        // The conversion throws on the first thing it cannot read, and this turns the exception
        // into an empty optional so that callers can test for success.
        try {
            return std::get<Content>(zorv::backend::fromQVariant<GuiData>(referencer, value));
        } catch (const zorv::backend::detail::ConversionException &error) {
            // The message names the type of the whole record and not the member at fault. Since
            // the check sits here, every refused record in these tests is also checked for its
            // message.
            EXPECT_EQ(zorv::backend::conversionErrorMessage(error, "f").toStdString(),
                      std::string("Error converting script argument of type ") + variantName +
                          " for function \"f\"");
            return std::nullopt;
        }
    }

    // Ids have a meaning in this referencer alone, so read() must use the same one that SetUp()
    // filled.
    zorv::backend::ScriptReferencer referencer;
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    std::shared_ptr<const vngeo::d2::Scene> scene;
    std::shared_ptr<const vnqtbase::Future<bool>> future;
    std::int64_t assemblyId = 0;
    std::int64_t sceneId = 0;
    std::int64_t futureId = 0;
};

TEST_F(GuiDataReading, TheRecordOfAnEmptyGraphReads)
{
    const auto content = read(json(emptyGraph().constData()));
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->nodes.empty());
    EXPECT_TRUE(content->resources.pngs.empty());
    EXPECT_EQ(content->data.projectName, "empty");
}

// Neighbouring members get different values, such as node id 7 against root id 3 and source ids 5
// and 6, so that a mix-up of two members would show. The record also carries an unknown member
// named extra, which does not hinder the reading.
TEST_F(GuiDataReading, EveryMemberIsReadAsGiven)
{
    const auto c = read(full());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->nodes.size(), 1u);
    const auto &node = c->nodes[0];
    EXPECT_EQ(node.nodeId.value(), 7u);
    EXPECT_EQ(node.rootId.value(), 3u);
    ASSERT_EQ(node.sourceNodeIds.size(), 2u);
    EXPECT_EQ(node.sourceNodeIds[1].value(), 6u);
    EXPECT_EQ(node.workStepType, zorv::cam::WorkStepType::sheetBending);
    EXPECT_EQ(node.processName, "Bend");
    ASSERT_EQ(c->articles.size(), 1u);
    EXPECT_EQ(c->articles[0].multiplicity, 4);
    EXPECT_EQ(c->articles[0].externalRevisionNumber, "e3");
    EXPECT_EQ(c->sourceMults.at(0).sourceArticleNodeId.value(), 5u);
    EXPECT_EQ(c->sourceMults.at(0).multiplicity, 2);
    const auto &r = c->resources;
    EXPECT_EQ(r.pngs.at(0).data, "png bytes");
    // Shared pointers compare by address, so this asks for the registered object itself and not
    // for an equal one.
    EXPECT_EQ(r.inputAssemblies.at(0).assembly, assembly);
    EXPECT_EQ(r.outputAssemblies.at(0).assembly, assembly);
    // The record gives the same scene handle twice, and both entries lead to the one registered
    // scene.
    EXPECT_EQ(r.technicalDrawingScenes.at(0).data, (std::vector{scene, scene}));
    EXPECT_EQ(r.tubeOutlineScenes.at(0).data, scene);
    EXPECT_EQ(r.manufacturingStates.at(0).actualState.at(0).level, "warning");
    EXPECT_EQ(r.nodeTexts.at(0).toolTip, "t");
    // Optional numbers: 0 is a figure, absent and null are none.
    const auto &calc = r.articleCalcData.at(0);
    EXPECT_EQ(calc.approxSemimanufacturedShare, 0.0);
    EXPECT_EQ(calc.sellingPrice, 12.5);
    EXPECT_EQ(calc.recursiveSellingPrice, std::nullopt);
    EXPECT_EQ(calc.manufacturingPriceExclSurcharges, std::nullopt);
    EXPECT_EQ(r.articleSignatureNodeData.at(0).sheetThickness, std::nullopt);
    EXPECT_EQ(r.nodeCalcData.at(0).setupTime, 60.0);
    EXPECT_TRUE(r.nodeProblematicGeometryData.at(0).hasProblematicGeometries);
    EXPECT_EQ(r.nodeForceSheetMetalPartData.at(0).canForceFuture, future);
    EXPECT_EQ(r.defaultScenes.at(0).nodeId.value(), 7u);
    EXPECT_EQ(c->data.projectName, "Project");
}

// Each case changes one member of a fresh full record, so a refusal can be traced to that member,
// and cases do not affect each other.
TEST_F(GuiDataReading, ChangedRecordsReadOrFailAsAWhole)
{
    const QString sceneHandle =
        QStringLiteral(R"({"_type": "St10shared_ptrIKN5vngeo2d25SceneEE", "_referenceId": %1})").arg(sceneId);
    struct Case
    {
        const char *what;
        QStringList path;
        std::optional<QVariant> value; // none: the member is removed
        bool reads;
    };
    // Some rows are pairs that mark a border. An object is accepted for the bytes of a png but not
    // for a text. An optional number may be missing but not be of a wrong type, while a flag may
    // not be missing. Enumeration names are case-sensitive: undefined reads as a process type in
    // the full record, Undefined does not. An id must stay wrapped in its own key, so 7 and a
    // graphNodeId in place of a graphNodeRootId both fail.
    const std::vector<Case> cases = {
        {"type with another case", {"type"}, QVariant("GraphRep"), false},
        {"another type", {"type"}, QVariant("sceneRep"), false},
        {"no type", {"type"}, std::nullopt, false},
        {"no content", {"content"}, std::nullopt, false},
        {"content not an object", {"content"}, QVariant(3), false},
        {"a resource list missing", {"content", "resources", "nodeTexts"}, std::nullopt, false},
        {"a resource list as a number", {"content", "resources", "nodeTexts"}, QVariant(5), false},
        {"nodes not a list", {"content", "nodes"}, QVariant("none"), false},
        {"no project data", {"content", "data"}, std::nullopt, false},
        {"extra member in an entry", {"content", "nodes", "0", "colour"}, QVariant("red"), true},
        {"bytes given as an object", {"content", "resources", "pngs", "0", "data"}, json(R"({"a": 1})"), true},
        {"a text given as an object", {"content", "resources", "nodeTexts", "0", "brief"}, json(R"({"a": 1})"), false},
        {"an item that is no object", {"content", "articles", "0"}, QVariant("bracket"), false},
        {"an integer as text", {"content", "articles", "0", "multiplicity"}, QVariant(QVariantList{}), false},
        {"a bare node id", {"content", "nodes", "0", "nodeId"}, QVariant(7), false},
        {"a bare node id in a list", {"content", "articles", "0", "nodeIds", "0"}, QVariant(7), false},
        {"a root id under the node id key", {"content", "nodes", "0", "rootId"}, json(R"({"graphNodeId": 3})"), false},
        {"a work-step type outside the enumeration", {"content", "nodes", "0", "workStepType"}, QVariant("laser"),
         false},
        {"undefined as work-step type", {"content", "nodes", "0", "workStepType"}, QVariant("undefined"), true},
        {"a process type outside the enumeration", {"content", "nodes", "0", "processType"}, QVariant("Undefined"),
         false},
        {"the null handle", {"content", "resources", "defaultScenes", "0", "data", "_referenceId"}, QVariant(-1),
         false},
        {"an unknown handle", {"content", "resources", "defaultScenes", "0", "data", "_referenceId"}, QVariant(99),
         false},
        {"a scene handle for an assembly", {"content", "resources", "inputAssemblies", "0", "assembly"},
         json(sceneHandle.toUtf8().constData()), false},
        {"a scene handle in a list of scenes", {"content", "resources", "technicalDrawingScenes", "0", "data", "1"},
         json(sceneHandle.toUtf8().constData()), true},
        {"a missing optional number", {"content", "resources", "articleCalcData", "0", "sellingPrice"}, std::nullopt,
         true},
        {"an optional number as text", {"content", "resources", "articleCalcData", "0", "sellingPrice"},
         QVariant(QVariantMap{}), false},
        {"a missing flag", {"content", "resources", "nodeProblematicGeometryData", "0", "hasProblematicGeometries"},
         std::nullopt, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(read(changed(full(), c.path, c.value)).has_value(), c.reads) << c.what;
    }
    // The root itself can be wrong as well: a list, and an invalid variant such as a missing
    // argument would give.
    EXPECT_FALSE(read(json("[1]")));
    EXPECT_FALSE(read(QVariant()));
}

class EmitGuiData : public scriptenvtest::ScriptEnvTest
{
};

// Runs a good call and then a bad one on the same engine, so the counts after the second call show
// what the bad one added.
TEST_F(EmitGuiData, AReadRecordIsEmittedOnceAndABadOneNever)
{
    std::vector<GuiData> emitted;
    // The lambda holds the local vector by reference, so all calls that emit have to happen within
    // this test body.
    QObject::connect(engine.get(), &zorv::backend::MainScriptEngine::guiData,
                     [&](const GuiData &record) { emitted.push_back(record); });
    // JSON text is also a valid script expression, so the record can stand directly as the
    // argument. The comparison turns the missing return value into the text true.
    EXPECT_EQ(run(QStringLiteral("zorv.internal.emitGuiData(%1) === undefined").arg(QString::fromUtf8(emptyGraph()))),
              "true");
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(std::get<Content>(emitted[0]).data.projectName, "empty");

    // The record has a valid type but no content, which fails in the conversion, before anything
    // is emitted. The error names the bare function, while the profile below lists it with its
    // namespace.
    EXPECT_EQ(thrown(QStringLiteral("zorv.internal.emitGuiData({type: 'graphRep'})")),
              scriptenvtest::conversionError(variantName, "emitGuiData"));
    // Still the one record from the first call.
    EXPECT_EQ(emitted.size(), 1u);
    // Failed calls are counted like the others.
    EXPECT_EQ(engine->functionCallProfile().at("internal.emitGuiData").count, 2u);
}

} // namespace
