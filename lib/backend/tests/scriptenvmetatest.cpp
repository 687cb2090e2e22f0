// Signals are connected and functions called by their index in the meta-object: the
// order, the kinds and the parameter types of every environment object are interface.

#include <scripting/jsassembly.hpp>
#include <scripting/jsbend.hpp>
#include <scripting/jsbrep.hpp>
#include <scripting/jscamlaser.hpp>
#include <scripting/jscamutil.hpp>
#include <scripting/jsclassifier.hpp>
#include <scripting/jsdocumentcreator.hpp>
#include <scripting/jsdocumentgraph.hpp>
#include <scripting/jsdocumentgraphmanipulator.hpp>
#include <scripting/jsfilesystem.hpp>
#include <scripting/jsgeometryutil.hpp>
#include <scripting/jsgraphnode.hpp>
#include <scripting/jshttp.hpp>
#include <scripting/jsinternal.hpp>
#include <scripting/jslocale.hpp>
#include <scripting/jsnest2.hpp>
#include <scripting/jsnest3.hpp>
#include <scripting/jssettings.hpp>
#include <scripting/jsshareddata.hpp>
#include <scripting/jssql.hpp>
#include <scripting/jstables.hpp>
#include <scripting/jsui.hpp>
#include <scripting/jsutil.hpp>
#include <scripting/jszorvenvironment.hpp>

#include <QMetaMethod>

#include <gtest/gtest.h>

#include <string>

namespace {

// "kind:signature" per method from the class's own first one; private ones marked.
std::string methods(const QMetaObject &meta)
{
    std::string text;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        const char *kind = m.methodType() == QMetaMethod::Signal ? "signal"
                           : m.methodType() == QMetaMethod::Slot ? "slot"
                                                                 : "invokable";
        text += std::string(text.empty() ? "" : " ") + kind + (m.access() == QMetaMethod::Private ? "(private)" : "") +
                ":" + m.methodSignature().toStdString();
    }
    return text;
}

TEST(EnvironmentObjects, MetaObjectOrder)
{
    struct Case
    {
        const QMetaObject &meta;
        const char *className;
        const char *methods;
    };
    for (const Case &c : {
             Case{zorv::backend::JsSettings::staticMetaObject, "zorv::backend::JsSettings",
                  "signal(private):throwErrorSignal(QString) invokable:read(QVariant) invokable:write(QVariant,QVariant)"},
             Case{zorv::backend::JsHttp::staticMetaObject, "zorv::backend::JsHttp",
                  "signal(private):throwErrorSignal(QString) invokable:get(QVariant) invokable:post(QVariant,QVariant,QVariant) "
                  "invokable:put(QVariant,QVariant,QVariant) invokable:del(QVariant) invokable:setMaxBodySize(QVariant) "
                  "invokable:setTimeout(QVariant)"},
             Case{zorv::backend::JsSharedData::staticMetaObject, "zorv::backend::JsSharedData",
                  // zorv::UserData is QVariantMap, which the meta-object records as the built-in type.
                  "signal(private):writeSignal(QVariantMap) signal(private):throwErrorSignal(QString) "
                  "slot(private):onSetCommandLineArguments(QStringList,QStringList) invokable:read() "
                  "invokable:positionalArguments() invokable:write(QVariant) invokable:scriptArgs()"},
             Case{zorv::backend::JsInternal::staticMetaObject, "zorv::backend::JsInternal",
                  "signal(private):throwErrorSignal(QString) signal(private):guiData(zorv::api::internal::GuiData) "
                  "invokable:emitGuiData(QVariant)"},
             Case{zorv::backend::JsSql::staticMetaObject, "zorv::backend::JsSql",
                  "signal(private):throwErrorSignal(QString) invokable:connect(QVariant) "
                  "invokable:execQuery(QVariant,QVariant) invokable:listDrivers() "
                  "invokable:execBoundQuery(QVariant,QVariant,QVariant)"},
             Case{zorv::backend::JsLocale::staticMetaObject, "zorv::backend::JsLocale",
                  "signal(private):throwErrorSignal(QString) invokable:system() "
                  "invokable:floatToString(QVariant,QVariant,QVariant) invokable:decimalPoint(QVariant)"},
         }) {
        EXPECT_STREQ(c.meta.className(), c.className);
        EXPECT_EQ(c.meta.superClass(), &QObject::staticMetaObject) << c.className;
        EXPECT_EQ(methods(c.meta), c.methods) << c.className;
    }
}

// The script engine offers a script every method of an object's meta-object that is not
// private, and converts the arguments by its own rules: the signals and slots, which native
// code connects, must be private there (a script calling them would emit null pointers
// and values converted without a bound on their depth), whatever their place in the class.
TEST(EnvironmentObjects, SignalsAndSlotsAreHiddenFromScripts)
{
    for (const QMetaObject *meta :
         {&zorv::backend::JsAssembly::staticMetaObject, &zorv::backend::JsBend::staticMetaObject,
          &zorv::backend::JsBrep::staticMetaObject, &zorv::backend::JsCamLaser::staticMetaObject,
          &zorv::backend::JsCamUtil::staticMetaObject, &zorv::backend::JsClassifier::staticMetaObject,
          &zorv::backend::JsDocumentCreator::staticMetaObject, &zorv::backend::JsDocumentGraph::staticMetaObject,
          &zorv::backend::JsDocumentGraphManipulator::staticMetaObject, &zorv::backend::JsFileSystem::staticMetaObject,
          &zorv::backend::JsGeometryUtil::staticMetaObject, &zorv::backend::JsGraphNode::staticMetaObject,
          &zorv::backend::JsHttp::staticMetaObject, &zorv::backend::JsInternal::staticMetaObject,
          &zorv::backend::JsLocale::staticMetaObject, &zorv::backend::JsNest2::staticMetaObject,
          &zorv::backend::JsNest3::staticMetaObject, &zorv::backend::JsSettings::staticMetaObject,
          &zorv::backend::JsSharedData::staticMetaObject, &zorv::backend::JsSql::staticMetaObject,
          &zorv::backend::JsTables::staticMetaObject, &zorv::backend::JsUi::staticMetaObject,
          &zorv::backend::JsUtil::staticMetaObject, &zorv::backend::JsZorvEnvironment::staticMetaObject}) {
        int invokables = 0;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() == QMetaMethod::Method) {
                ++invokables;
                EXPECT_EQ(m.access(), QMetaMethod::Public) << meta->className() << " " << m.methodSignature().data();
            } else {
                EXPECT_EQ(m.access(), QMetaMethod::Private) << meta->className() << " " << m.methodSignature().data();
            }
        }
        EXPECT_GT(invokables, 0) << meta->className();
    }
}

} // namespace
