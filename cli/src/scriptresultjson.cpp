#include "scriptresultjson.hpp"

#include <QJsonObject>
#include <QVariantMap>

QByteArray scriptResultToJson(const zorv::ScriptResult &result, QJsonDocument::JsonFormat format)
{
    QVariantMap map;
    map.insert(QStringLiteral("type"), zorv::scriptResultTypeName(result.type));
    map.insert(QStringLiteral("runId"), result.runId);
    map.insert(QStringLiteral("error"), result.error);
    map.insert(QStringLiteral("return"), result.returnValue);
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(format);
}
