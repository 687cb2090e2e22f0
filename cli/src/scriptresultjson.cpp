#include "scriptresultjson.hpp"

#include "vnqtbase/fmtqt.hpp"

#include <QJsonObject>
#include <QVariantMap>

#include <spdlog/spdlog.h>

#include <new>

QByteArray scriptResultToJson(const zorv::ScriptResult &result, QJsonDocument::JsonFormat format)
{
    QVariantMap map;
    map.insert(QStringLiteral("type"), zorv::scriptResultTypeName(result.type));
    map.insert(QStringLiteral("runId"), result.runId);
    map.insert(QStringLiteral("error"), result.error);
    map.insert(QStringLiteral("return"), result.returnValue);
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(format);
}

QByteArray writtenScriptResult(zorv::ScriptResult &result, QJsonDocument::JsonFormat format)
{
    try {
        return scriptResultToJson(result, format);
    } catch (const std::bad_alloc &) {
        // What the text had taken so far is free again.
        result.type = zorv::ScriptResult::Type::Error;
        result.error = QStringLiteral("out of memory: the result's JSON text could not be written");
        result.returnValue = QVariant();
        SPDLOG_ERROR("[js]: {}", result.error);
        return scriptResultToJson(result, format);
    }
}
