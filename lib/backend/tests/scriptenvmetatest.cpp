// Signals are connected and functions called by their index in the meta-object: the
// order, the kinds and the parameter types of every environment object are interface.

#include <scripting/jshttp.hpp>
#include <scripting/jsinternal.hpp>
#include <scripting/jslocale.hpp>
#include <scripting/jssettings.hpp>
#include <scripting/jsshareddata.hpp>
#include <scripting/jssql.hpp>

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
                  "signal:throwErrorSignal(QString) invokable:read(QVariant) invokable:write(QVariant,QVariant)"},
             Case{zorv::backend::JsHttp::staticMetaObject, "zorv::backend::JsHttp",
                  "signal:throwErrorSignal(QString) invokable:get(QVariant) invokable:post(QVariant,QVariant,QVariant) "
                  "invokable:put(QVariant,QVariant,QVariant) invokable:del(QVariant) invokable:setMaxBodySize(QVariant) "
                  "invokable:setTimeout(QVariant)"},
             Case{zorv::backend::JsSharedData::staticMetaObject, "zorv::backend::JsSharedData",
                  // zorv::UserData is QVariantMap, which the meta-object records as the built-in type.
                  "signal:writeSignal(QVariantMap) signal:throwErrorSignal(QString) "
                  "slot(private):onSetCommandLineArguments(QStringList,QStringList) invokable:read() "
                  "invokable:positionalArguments() invokable:write(QVariant) invokable:scriptArgs()"},
             Case{zorv::backend::JsInternal::staticMetaObject, "zorv::backend::JsInternal",
                  "signal:throwErrorSignal(QString) signal:guiData(zorv::api::internal::GuiData) "
                  "invokable:emitGuiData(QVariant)"},
             Case{zorv::backend::JsSql::staticMetaObject, "zorv::backend::JsSql",
                  "signal:throwErrorSignal(QString) invokable:connect(QVariant) "
                  "invokable:execQuery(QVariant,QVariant) invokable:listDrivers() "
                  "invokable:execBoundQuery(QVariant,QVariant,QVariant)"},
             Case{zorv::backend::JsLocale::staticMetaObject, "zorv::backend::JsLocale",
                  "signal:throwErrorSignal(QString) invokable:system() "
                  "invokable:floatToString(QVariant,QVariant,QVariant) invokable:decimalPoint(QVariant)"},
         }) {
        EXPECT_STREQ(c.meta.className(), c.className);
        EXPECT_EQ(c.meta.superClass(), &QObject::staticMetaObject) << c.className;
        EXPECT_EQ(methods(c.meta), c.methods) << c.className;
    }
}

} // namespace
