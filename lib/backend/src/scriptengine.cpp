#include "scriptengineimpl.hpp"

#include "scripting/scriptconversion.hpp"

#include <QQmlEngine>

namespace zorv::backend {

template class ScriptEngine<JsAssembly, JsBend, JsBrep, JsCamLaser, JsCamUtil, JsClassifier, JsDocumentCreator,
                            JsDocumentGraph, JsDocumentGraphManipulator, JsFileSystem, JsGeometryUtil, JsGraphNode,
                            JsHttp, JsInternal, JsLocale, JsNest2, JsNest3, JsSettings, JsSharedData, JsSql, JsTables,
                            JsUi, JsUtil>;

void registerObject(QJSValue &parent, std::string_view dottedName, QJSEngine *engine, QObject *object)
{
    const auto point = dottedName.find('.');
    if (point != std::string_view::npos) {
        const QString head = QString::fromUtf8(dottedName.data(), static_cast<int>(point));
        QJSValue child = parent.hasOwnProperty(head) ? parent.property(head) : engine->newObject();
        parent.setProperty(head, child);
        registerObject(child, dottedName.substr(point + 1), engine, object);
        return;
    }
    parent.setProperty(QString::fromUtf8(dottedName.data(), static_cast<int>(dottedName.size())),
                       scriptObjectValue(engine, object));
}

QJSValue scriptObjectValue(QJSEngine *engine, QObject *object)
{
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    const QJSValue value = engine->newQObject(object);
    // The engine's own text of a native object (its class and address) comes before any
    // member named toString; the conversion to a primitive asks Symbol.toPrimitive first.
    engineScript(engine, "zorvNameScriptObject", R"((function (object, name) {
        Object.defineProperty(object, Symbol.toPrimitive, {value: function () { return name; }});
    }))")
        .call({value, QJSValue(object->objectName())});
    return value;
}

} // namespace zorv::backend
