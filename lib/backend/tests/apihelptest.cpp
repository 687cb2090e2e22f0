// The script API reference of the shell's help against the script objects it describes.

#include <scripting/apihelp.hpp>
#include <scripting/jsassembly.hpp>
#include <scripting/jsbend.hpp>
#include <scripting/jsbrep.hpp>
#include <scripting/jscamlaser.hpp>
#include <scripting/jscamutil.hpp>
#include <scripting/jsclassifier.hpp>
#include <scripting/jsdocumentcreator.hpp>
#include <scripting/jsgeometryutil.hpp>
#include <scripting/jsnest2.hpp>
#include <scripting/jsnest3.hpp>

#include <QMetaMethod>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zorv::backend;

using Signature = std::pair<std::string, int>; // name and parameter count

std::vector<Signature> scriptFunctions(const QMetaObject &meta)
{
    std::vector<Signature> functions;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Method) {
            functions.emplace_back(method.name().toStdString(), method.parameterCount());
        }
    }
    return functions;
}

std::vector<Signature> documented(const ModuleDoc &module)
{
    std::vector<Signature> functions;
    for (const FunctionDoc &function : module.functions) {
        functions.emplace_back(std::string(function.name), static_cast<int>(function.parameters.size()));
    }
    return functions;
}

struct ObjectCase
{
    const char *name;
    const ModuleDoc &module;
    const QMetaObject &meta;
    std::string_view scriptName;
};

class ApiReferenceOfObject : public ::testing::TestWithParam<ObjectCase>
{
};

// Every script function has one record, in the object's order, with one parameter record
// per parameter; an object without functions has none. A function added to an object
// without its record (or a record left behind) fails here.
TEST_P(ApiReferenceOfObject, DocumentsExactlyTheObjectsFunctions)
{
    const ObjectCase &object = GetParam();
    EXPECT_EQ(object.module.name, object.scriptName);
    EXPECT_EQ(documented(object.module), scriptFunctions(object.meta));
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ApiReferenceOfObject,
    ::testing::Values(ObjectCase{"GeoAssembly", geoAssemblyDoc, JsAssembly::staticMetaObject, JsAssembly::scriptName},
                      ObjectCase{"CamBend", camBendDoc, JsBend::staticMetaObject, JsBend::scriptName},
                      ObjectCase{"GeoBrep", geoBrepDoc, JsBrep::staticMetaObject, JsBrep::scriptName},
                      ObjectCase{"CamLaser", camLaserDoc, JsCamLaser::staticMetaObject, JsCamLaser::scriptName},
                      ObjectCase{"CamUtil", camUtilDoc, JsCamUtil::staticMetaObject, JsCamUtil::scriptName},
                      ObjectCase{"Classifier", classifierDoc, JsClassifier::staticMetaObject,
                                 JsClassifier::scriptName},
                      ObjectCase{"DocumentCreator", documentCreatorDoc, JsDocumentCreator::staticMetaObject,
                                 JsDocumentCreator::scriptName},
                      ObjectCase{"GeoUtil", geoUtilDoc, JsGeometryUtil::staticMetaObject, JsGeometryUtil::scriptName},
                      ObjectCase{"CamNest2", camNest2Doc, JsNest2::staticMetaObject, JsNest2::scriptName},
                      ObjectCase{"CamNest3", camNest3Doc, JsNest3::staticMetaObject, JsNest3::scriptName}),
    [](const auto &info) { return info.param.name; });

std::string topicKey(const ApiHelpEntry &entry)
{
    return entry.name.substr(0, entry.name.find('('));
}

TEST(ApiReference, IsTheSameOnEveryCallWithUniqueTopicsAndEachModuleFollowedByItsFunctions)
{
    const auto reference = apiReference();
    EXPECT_EQ(reference, apiReference());

    std::set<std::string> keys;
    std::string module;
    int modules = 0;
    for (const ApiHelpEntry &entry : reference) {
        EXPECT_TRUE(keys.insert(topicKey(entry)).second) << entry.name;
        if (entry.isModule) {
            ++modules;
            module = entry.name;
            EXPECT_EQ(entry.name.find('('), std::string::npos) << entry.name;
            EXPECT_TRUE(entry.text.starts_with("\nAvailable functions:\n\n")) << entry.name;
        } else {
            // A function entry is named by its own module, and its name ends its signature.
            EXPECT_TRUE(entry.name.starts_with(module + ".")) << entry.name << " after " << module;
            EXPECT_TRUE(entry.name.ends_with(")")) << entry.name;
        }
    }
    EXPECT_EQ(modules, 23);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(reference.front().name, "zorv.geo.assembly");
}

} // namespace
