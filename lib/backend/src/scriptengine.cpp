#include "scriptengineimpl.hpp"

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
                       engine->newQObject(object));
}

} // namespace zorv::backend
