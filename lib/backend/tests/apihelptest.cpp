// The script API reference of the shell's help against the script objects it describes.

#include "zorvbackend/scripting/apihelp.hpp"
#include "scripting/jsassembly.hpp"
#include "scripting/jsbend.hpp"
#include "scripting/jsbrep.hpp"
#include "scripting/jscamlaser.hpp"
#include "scripting/jscamutil.hpp"
#include "scripting/jsclassifier.hpp"
#include "scripting/jsdocumentcreator.hpp"
#include "scripting/jsdocumentgraph.hpp"
#include "scripting/jsdocumentgraphmanipulator.hpp"
#include "scripting/jsfilesystem.hpp"
#include "scripting/jsgeometryutil.hpp"
#include "scripting/jsgraphnode.hpp"
#include "scripting/jshttp.hpp"
#include "scripting/jsinternal.hpp"
#include "scripting/jslocale.hpp"
#include "scripting/jsnest2.hpp"
#include "scripting/jsnest3.hpp"
#include "scripting/jssettings.hpp"
#include "scripting/jsshareddata.hpp"
#include "scripting/jssql.hpp"
#include "scripting/jstables.hpp"
#include "scripting/jsui.hpp"
#include "scripting/jsutil.hpp"

#include <QMetaMethod>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zorv::backend;

using Signature = std::pair<std::string, int>; // name and parameter count

// Lists the functions in the order of the meta object, which is the order the help records are
// held to below.
std::vector<Signature> scriptFunctions(const QMetaObject &meta)
{
    std::vector<Signature> functions;
    // Starting at methodOffset leaves out what the class inherits, such as the deleteLater slot of
    // QObject.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Signals, slots and constructors have other method types and are left out, so they need
        // no help record.
        if (method.methodType() == QMetaMethod::Method) {
            functions.emplace_back(method.name().toStdString(), method.parameterCount());
        }
    }
    return functions;
}

// Brings the help records into the same form as scriptFunctions, so that the two lists can be
// compared directly. The length of the parameter list stands for the parameter count.
std::vector<Signature> documented(const ModuleDoc &module)
{
    std::vector<Signature> functions;
    for (const FunctionDoc &function : module.functions) {
        functions.emplace_back(std::string(function.name), static_cast<int>(function.parameters.size()));
    }
    return functions;
}

// One row of the test table. The module and the meta object are held by reference, so they have to
// live as long as the tests run.
struct ObjectCase
{
    // Becomes the suffix of the test's name, where googletest allows no dots; the name that
    // scripts use is in scriptName.
    const char *name;
    const ModuleDoc &module;
    const QMetaObject &meta;
    std::string_view scriptName;
};

// The 23 script objects in the order in which the script engine creates them.
const ObjectCase objects[] = {
    {"GeoAssembly", geoAssemblyDoc, JsAssembly::staticMetaObject, JsAssembly::scriptName},
    {"CamBend", camBendDoc, JsBend::staticMetaObject, JsBend::scriptName},
    {"GeoBrep", geoBrepDoc, JsBrep::staticMetaObject, JsBrep::scriptName},
    {"CamLaser", camLaserDoc, JsCamLaser::staticMetaObject, JsCamLaser::scriptName},
    {"CamUtil", camUtilDoc, JsCamUtil::staticMetaObject, JsCamUtil::scriptName},
    {"Classifier", classifierDoc, JsClassifier::staticMetaObject, JsClassifier::scriptName},
    {"DocumentCreator", documentCreatorDoc, JsDocumentCreator::staticMetaObject, JsDocumentCreator::scriptName},
    {"Graph", graphDoc, JsDocumentGraph::staticMetaObject, JsDocumentGraph::scriptName},
    {"GraphManipulator", graphManipulatorDoc, JsDocumentGraphManipulator::staticMetaObject,
     JsDocumentGraphManipulator::scriptName},
    {"IoFs", ioFsDoc, JsFileSystem::staticMetaObject, JsFileSystem::scriptName},
    {"GeoUtil", geoUtilDoc, JsGeometryUtil::staticMetaObject, JsGeometryUtil::scriptName},
    {"Node", nodeDoc, JsGraphNode::staticMetaObject, JsGraphNode::scriptName},
    {"IoNetHttp", ioNetHttpDoc, JsHttp::staticMetaObject, JsHttp::scriptName},
    {"Internal", internalDoc, JsInternal::staticMetaObject, JsInternal::scriptName},
    {"Locale", localeDoc, JsLocale::staticMetaObject, JsLocale::scriptName},
    {"CamNest2", camNest2Doc, JsNest2::staticMetaObject, JsNest2::scriptName},
    {"CamNest3", camNest3Doc, JsNest3::staticMetaObject, JsNest3::scriptName},
    {"IoSettings", ioSettingsDoc, JsSettings::staticMetaObject, JsSettings::scriptName},
    {"SharedData", sharedDataDoc, JsSharedData::staticMetaObject, JsSharedData::scriptName},
    {"IoSql", ioSqlDoc, JsSql::staticMetaObject, JsSql::scriptName},
    {"Tables", tablesDoc, JsTables::staticMetaObject, JsTables::scriptName},
    {"Ui", uiDoc, JsUi::staticMetaObject, JsUi::scriptName},
    {"Util", utilDoc, JsUtil::staticMetaObject, JsUtil::scriptName},
};

class ApiReferenceOfObject : public ::testing::TestWithParam<ObjectCase>
{
};

// What differs between an object's functions and its records, one line each, named so that
// the one who added or moved a function sees which record to write or fix.
std::string referenceDifferences(std::string_view module, const std::vector<Signature> &records,
                                 const std::vector<Signature> &functions)
{
    // Compares names only. A record with the right name but a wrong parameter count is therefore
    // not reported as missing, but by the comparison of positions further down.
    const auto has = [](const std::vector<Signature> &list, const std::string &name) {
        return std::ranges::any_of(list, [&](const Signature &item) { return item.first == name; });
    };
    std::string text;
    for (const auto &[name, count] : functions) {
        if (!has(records, name)) {
            text += "zorv." + std::string(module) + "." + name + " (" + std::to_string(count) +
                    " parameters) has no help record\n";
        }
    }
    for (const auto &[name, count] : records) {
        if (!has(functions, name)) {
            text += "the help record of zorv." + std::string(module) + "." + name + " has no script function\n";
        }
    }
    // Positions are compared only when no name is missing on either side. A single missing record
    // would shift the ones after it and bury the real cause under lines about moved functions.
    if (text.empty()) {
        // The lists can still differ in length here, for instance when one name occurs twice in
        // only one of them, so the loop stops at the shorter one.
        for (std::size_t i = 0; i < std::min(records.size(), functions.size()); ++i) {
            if (records[i] != functions[i]) {
                text += "record " + std::to_string(i + 1) + " is " + records[i].first + " with " +
                        std::to_string(records[i].second) + " parameters, the function there is " +
                        functions[i].first + " with " + std::to_string(functions[i].second) + "\n";
            }
        }
    }
    return text;
}

// Every script function has one record, in the object's order, with one parameter record
// per parameter; an object without functions has none. A function added to an object
// without its record (or a record left behind) fails here, by name.
TEST_P(ApiReferenceOfObject, DocumentsExactlyTheObjectsFunctions)
{
    const ObjectCase &object = GetParam();
    EXPECT_EQ(object.module.name, object.scriptName);
    const auto records = documented(object.module);
    const auto functions = scriptFunctions(object.meta);
    // Comes before the plain comparison so that a failure names the functions concerned.
    EXPECT_EQ(referenceDifferences(object.scriptName, records, functions), "");
    // Catches what the text above can miss: with records {open 1} and functions {open 1, open 1}
    // no name is missing and the first position agrees, yet the lists differ.
    EXPECT_EQ(records, functions);
}

TEST(ApiReferenceDifferences, NameWhatIsMissingOrMoved)
{
    const std::vector<Signature> functions = {{"open", 1}, {"close", 0}, {"read", 2}};
    // "close" has no record and "gone" has no function, so the two name checks report and the
    // positions are not looked at, although "read" stands at a different place in each list.
    EXPECT_EQ(referenceDifferences("io.x", {{"open", 1}, {"read", 2}, {"gone", 0}}, functions),
              "zorv.io.x.close (0 parameters) has no help record\n"
              "the help record of zorv.io.x.gone has no script function\n");
    // The same three names are on both sides, so the positions are compared. The first two are
    // swapped, and "read" is in its place with 1 parameter instead of 2.
    EXPECT_EQ(referenceDifferences("io.x", {{"close", 0}, {"open", 1}, {"read", 1}}, functions),
              "record 1 is close with 0 parameters, the function there is open with 1\n"
              "record 2 is open with 1 parameters, the function there is close with 0\n"
              "record 3 is read with 1 parameters, the function there is read with 2\n");
    EXPECT_EQ(referenceDifferences("io.x", functions, functions), "");
}

// The generated names have to be unique within the suite, so each row of the table needs its own
// name.
INSTANTIATE_TEST_SUITE_P(Objects, ApiReferenceOfObject, ::testing::ValuesIn(objects),
                         [](const auto &info) { return info.param.name; });

// The topic is the name up to its first parenthesis. A module entry has none; find then gives npos
// and substr returns the whole name.
std::string topicKey(const ApiHelpEntry &entry)
{
    return entry.name.substr(0, entry.name.find('('));
}

TEST(ApiReference, IsTheSameOnEveryCallWithUniqueTopics)
{
    const auto reference = apiReference();
    // A second call has to give an equal list, in content and in order.
    EXPECT_EQ(reference, apiReference());

    std::set<std::string> keys;
    for (const ApiHelpEntry &entry : reference) {
        // The insertion fails for a topic already seen. Two entries that differ only in their
        // parameter lists share a topic, so they fail here as well.
        EXPECT_TRUE(keys.insert(topicKey(entry)).second) << entry.name;
        if (entry.isModule) {
            EXPECT_EQ(entry.name.find('('), std::string::npos) << entry.name;
            EXPECT_TRUE(entry.text.starts_with("\nAvailable functions:\n\n")) << entry.name;
        }
    }
}

// The objects in the engine's order, each module entry followed directly by one entry per
// script function of its object, named by the module and the function.
TEST(ApiReference, FollowsTheScriptObjects)
{
    const auto reference = apiReference();
    // Index of the next entry expected. It moves forward by one for each module and each function,
    // so an entry too many or too few shows up at the first place where the names disagree.
    std::size_t next = 0;
    for (const ObjectCase &object : objects) {
        const std::string module = "zorv." + std::string(object.scriptName);
        // An assertion rather than an expectation, because the next line would otherwise read past
        // the end of a reference that is too short.
        ASSERT_LT(next, reference.size()) << module;
        EXPECT_EQ(reference[next].name, module);
        EXPECT_TRUE(reference[next].isModule) << module;
        ++next;
        for (const auto &[function, parameterCount] : scriptFunctions(object.meta)) {
            ASSERT_LT(next, reference.size()) << module << "." << function;
            const ApiHelpEntry &entry = reference[next++];
            // The parenthesis belongs to the prefix: without it, an entry for "openFile" would
            // pass as the one for "open".
            EXPECT_TRUE(entry.name.starts_with(module + "." + function + "(")) << entry.name;
            EXPECT_TRUE(entry.name.ends_with(")")) << entry.name;
            EXPECT_FALSE(entry.isModule) << entry.name;
        }
    }
    // The loops only prove that the expected entries exist; this proves that none follow them.
    EXPECT_EQ(next, reference.size()) << "entries after the last object's functions";
    // Calling back on an empty list is undefined, so the test stops here in that case.
    ASSERT_FALSE(reference.empty());
    // Fixes the end of the list by a literal name, independent of the table of objects that drives
    // the loops above.
    EXPECT_TRUE(reference.back().name.starts_with("zorv.util.getFutureResult(")) << reference.back().name;
    // A function added to an object with its record raises this count in the same change.
    EXPECT_EQ(reference.size(), 292u) << "23 modules and 269 functions";
}

} // namespace
