#pragma once

#include "zorvbackend/scriptresult.hpp"

#include <QByteArray>
#include <QJsonDocument>

// The JSON object {"error", "return", "runId", "type"} of a result (keys sorted). Throws
// std::bad_alloc where the text takes more memory than there is.
[[nodiscard]] QByteArray scriptResultToJson(const zorv::ScriptResult &result, QJsonDocument::JsonFormat format);

// The JSON object of a result, as scriptResultToJson writes it; a result whose value takes
// more memory to write than there is becomes an Error of the same run that says so
// ("out of memory: the result's JSON text could not be written"), and its text is that of
// the error.
[[nodiscard]] QByteArray writtenScriptResult(zorv::ScriptResult &result, QJsonDocument::JsonFormat format);
