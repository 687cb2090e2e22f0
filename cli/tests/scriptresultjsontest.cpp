/*
 * Pins the exact text of a script result as JSON, compact and indented. Each case builds a result
 * with the helper, and the one parameterized test turns it into both forms and compares them
 * whole, so key order, spacing and the final newline of the indented form count.
 */
#include "scriptresultjson.hpp"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

using zorv::ScriptResult;

ScriptResult result(ScriptResult::Type type, const char *runId, const char *error, QVariant value)
{
    ScriptResult r;
    r.type = type;
    r.runId = QString::fromUtf8(runId);
    r.error = QString::fromUtf8(error);
    r.returnValue = std::move(value);
    // Set on every result although no expected text holds it: a serializer that began to write the
    // address would fail all cases.
    r.documentGraphAddress = QStringLiteral("0x1234");
    return r;
}

struct JsonCase
{
    const char *name;
    ScriptResult result;
    const char *compact;
    const char *indented;
};

class ScriptResultJson : public ::testing::TestWithParam<JsonCase>
{
};

TEST_P(ScriptResultJson, CompactAndIndentedForms)
{
    const auto &c = GetParam();
    EXPECT_EQ(scriptResultToJson(c.result, QJsonDocument::Compact).toStdString(), c.compact);
    EXPECT_EQ(scriptResultToJson(c.result, QJsonDocument::Indented).toStdString(), c.indented);
}

// The empty second map covers a form of its own: {} when compact, but braces on two lines when
// indented.
const QVariantList listOfMaps{QVariantMap{{QStringLiteral("a"), 1}}, QVariantMap{}};

// Keys are expected in alphabetical order, and an invalid variant as null, so that "return" is
// present even without a value. In the Error case the quotes inside the message must come out
// escaped.
INSTANTIATE_TEST_SUITE_P(
    Types, ScriptResultJson,
    ::testing::Values(
        JsonCase{"Success", result(ScriptResult::Type::Success, "3", "", 42),
                 R"({"error":"","return":42,"runId":"3","type":"Success"})",
                 "{\n    \"error\": \"\",\n    \"return\": 42,\n    \"runId\": \"3\",\n    \"type\": \"Success\"\n}\n"},
        JsonCase{"Error", result(ScriptResult::Type::Error, "", "In script \"m.js\" at line 1:2: x", QVariant()),
                 R"({"error":"In script \"m.js\" at line 1:2: x","return":null,"runId":"","type":"Error"})",
                 "{\n    \"error\": \"In script \\\"m.js\\\" at line 1:2: x\",\n    \"return\": null,\n"
                 "    \"runId\": \"\",\n    \"type\": \"Error\"\n}\n"},
        JsonCase{"Incomplete", result(ScriptResult::Type::Incomplete, "7", "", QVariant()),
                 R"({"error":"","return":null,"runId":"7","type":"Incomplete"})",
                 "{\n    \"error\": \"\",\n    \"return\": null,\n    \"runId\": \"7\",\n    \"type\": \"Incomplete\"\n}\n"},
        JsonCase{"ScriptInvalid", result(ScriptResult::Type::ScriptInvalid, "serverRequest", "", QVariant()),
                 R"({"error":"","return":null,"runId":"serverRequest","type":"ScriptInvalid"})",
                 "{\n    \"error\": \"\",\n    \"return\": null,\n    \"runId\": \"serverRequest\",\n"
                 "    \"type\": \"ScriptInvalid\"\n}\n"},
        JsonCase{"ModuleInvalid", result(ScriptResult::Type::ModuleInvalid, "1", "", QVariant()),
                 R"({"error":"","return":null,"runId":"1","type":"ModuleInvalid"})",
                 "{\n    \"error\": \"\",\n    \"return\": null,\n    \"runId\": \"1\",\n    \"type\": \"ModuleInvalid\"\n}\n"},
        JsonCase{"UnknownTypeAndListOfMaps",
                 result(static_cast<ScriptResult::Type>(9), "2", "", listOfMaps),
                 R"({"error":"","return":[{"a":1},{}],"runId":"2","type":""})",
                 "{\n    \"error\": \"\",\n    \"return\": [\n        {\n            \"a\": 1\n        },\n        {\n"
                 "        }\n    ],\n    \"runId\": \"2\",\n    \"type\": \"\"\n}\n"}),
    [](const auto &info) { return info.param.name; });

} // namespace
