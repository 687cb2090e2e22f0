// Signals are connected and functions called by their index in the meta-object: the
// order, the kinds and the parameter types of every environment object are interface.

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
#include "scripting/jszorvenvironment.hpp"

#include "scriptenvharness.hpp"

#include "hookscriptengine.hpp"

#include <QJSEngine>
#include <QJSValue>
#include <QMetaMethod>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

// Every native object that a script reaches from `zorv`: the objects under it at any depth,
// what the members of a reached value hold (data members first, then those behind getters,
// which may replace the data), and, in the main engine, the objects that the calls below
// hand back. The functions of a reached value are not followed.
class ReachableObjects
{
public:
    explicit ReachableObjects(QJSEngine &engine)
        : names(engine.evaluate(QStringLiteral(R"((function (o) {
              const data = [], getters = [];
              for (const name of Object.getOwnPropertyNames(o)) {
                  const d = Object.getOwnPropertyDescriptor(o, name);
                  (d !== undefined && d.get !== undefined ? getters : data).push(name);
              }
              return data.concat(getters);
          }))")))
    {
    }

    void visit(const QJSValue &value, const std::string &path)
    {
        if (!value.isObject() || value.isCallable()) {
            return;
        }
        for (const QJSValue &known : seen) {
            if (known.strictlyEquals(value)) {
                return;
            }
        }
        seen.push_back(value);
        if (value.isQObject()) {
            objects.emplace(value.toQObject(), path);
        }
        const QJSValue list = names.call({value});
        const int count = list.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < count; ++i) {
            const QString name = list.property(static_cast<quint32>(i)).toString();
            visit(value.property(name), path + "." + name.toStdString());
        }
    }

    // Each object with the path by which it was first reached.
    std::map<const QObject *, std::string> objects;

private:
    QJSValue names;
    std::vector<QJSValue> seen;
};

// Calls whose results hold native objects of their own, kept in a global variable for the walk.
constexpr const char *handedBack = R"(
    const dxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n";
    var handedBack = {
        layered: zorv.geo.util.createLayered(new Uint8Array(Array.from(dxf, c => c.charCodeAt(0))).buffer),
    };
    Object.keys(handedBack).filter(k => typeof handedBack[k] !== "object");
)";

// The objects that the walk reaches in the engine, each checked: the script engine offers
// a script every method of an object's meta-object that is not private, and converts the
// arguments by its own rules. The signals and slots, which native code connects, must be
// private there (a script calling them would emit null pointers and values converted
// without a bound on their depth), whatever their place in the class and in the classes
// between it and QObject; and every object offers the script something. Every script object
// that the engine made (its children named "zorv" and "zorv.*") is among those reached.
// Gives the class names reached.
std::set<std::string> checkReachable(QObject &scriptEngine, QJSEngine &engine, const QJSValue &extra = {})
{
    ReachableObjects reach(engine);
    reach.visit(engine.globalObject().property(QStringLiteral("zorv")), "zorv");
    reach.visit(extra, "handedBack");
    std::set<std::string> classes;
    for (const auto &[object, path] : reach.objects) {
        SCOPED_TRACE(path);
        int invokables = 0;
        for (const QMetaObject *meta = object->metaObject(); meta != nullptr && meta != &QObject::staticMetaObject;
             meta = meta->superClass()) {
            classes.insert(meta->className());
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod m = meta->method(i);
                if (m.methodType() == QMetaMethod::Method) {
                    ++invokables;
                    EXPECT_EQ(m.access(), QMetaMethod::Public) << meta->className() << " " << m.methodSignature().data();
                } else {
                    EXPECT_EQ(m.access(), QMetaMethod::Private) << meta->className() << " " << m.methodSignature().data();
                }
            }
        }
        EXPECT_GT(invokables, 0) << object->metaObject()->className();
    }
    for (const QObject *child : scriptEngine.children()) {
        const QString name = child->objectName();
        if (name == QLatin1String("zorv") || name.startsWith(QLatin1String("zorv."))) {
            EXPECT_TRUE(reach.objects.count(child)) << name.toStdString() << " is not reached from zorv";
        }
    }
    return classes;
}

class ScriptReach : public scriptenvtest::ScriptEnvTest
{
};

TEST_F(ScriptReach, SignalsAndSlotsAreHiddenFromScripts)
{
    {
        SCOPED_TRACE("main engine");
        EXPECT_EQ(run(QString::fromLatin1(handedBack)), "[]") << "every call hands back an object";
        QJSEngine &js = *engine->javaScriptEngine();
        const std::set<std::string> classes =
            checkReachable(*engine, js, js.globalObject().property(QStringLiteral("handedBack")));
        EXPECT_TRUE(classes.count("zorv::backend::LayeredHolder")) << "the drawing's holder is reached";
        EXPECT_TRUE(classes.count("zorv::backend::JsFileSystem"));
        EXPECT_TRUE(classes.count("zorv::backend::JsZorvEnvironment"));
    }
    {
        SCOPED_TRACE("hook engine");
        const std::unique_ptr<zorv::backend::HookScriptEngine> hooks(
            zorv::backend::createHookScriptEngine(false, false, nullptr));
        const std::set<std::string> classes = checkReachable(*hooks, *hooks->javaScriptEngine());
        EXPECT_TRUE(classes.count("zorv::backend::JsGraphNode"));
        EXPECT_FALSE(classes.count("zorv::backend::JsFileSystem")) << "hooks have no file system";
    }
}

} // namespace
