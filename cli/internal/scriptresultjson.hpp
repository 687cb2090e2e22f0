#pragma once

#include <zorvbackend/scriptresult.hpp>

#include <QByteArray>
#include <QJsonDocument>

// The JSON object {"error", "return", "runId", "type"} of a result (keys sorted).
[[nodiscard]] QByteArray scriptResultToJson(const zorv::ScriptResult &result, QJsonDocument::JsonFormat format);
