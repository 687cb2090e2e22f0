#pragma once

// A main script engine for the tests of the environment objects: runs script texts and
// gives their results as compact JSON, and keeps the log lines and script errors of the
// runs.

#include "zorvbackend/scriptengine.hpp"

#include "vnstd/vnlog.hpp"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantList>

#include "scripterrortext.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace scriptenvtest {

inline QCoreApplication &app()
{
    QCoreApplication &instance = zorvtest::coreApplication("scriptenvtest");
    // Without an organisation name the default settings store cannot be written.
    QCoreApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationName(QStringLiteral("scriptenvtest"));
    return instance;
}

class ScriptEnvTest : public ::testing::Test
{
protected:
    struct LogLines : vnlog::MessageHandler
    {
        explicit LogLines(std::vector<std::string> &lines) : lines(lines) {}
        void handleMessage(const vnlog::Message &m) override { lines.push_back(m.text); }
        void flush() override {}
        std::vector<std::string> &lines;
    };

    void SetUp() override
    {
        (void)app();
        vnlog::addCustomSink(std::make_unique<LogLines>(log), 0);
        engine = std::make_unique<zorv::backend::MainScriptEngine>(false, true, QStringList{}, std::nullopt);
        QObject::connect(engine.get(), &zorv::backend::MainScriptEngine::scriptResult,
                         [this](const zorv::ScriptResult &r) { results.push_back(r); });
    }
    void TearDown() override { vnlog::clearSinks(); }

    // The value of the script's last expression as compact JSON; an error of the run fails
    // the test and gives its text.
    std::string run(const QString &script)
    {
        results.clear();
        engine->onRunScript(QStringLiteral("1"), script, {});
        if (results.size() != 1u) {
            ADD_FAILURE() << "one result per run";
            return {};
        }
        const zorv::ScriptResult &r = results.back();
        if (r.type != zorv::ScriptResult::Type::Success) {
            ADD_FAILURE() << r.error.toStdString();
            return r.error.toStdString();
        }
        const QByteArray json = QJsonDocument::fromVariant(QVariantList{r.returnValue}).toJson(QJsonDocument::Compact);
        return json.mid(1, json.size() - 2).toStdString();
    }

    // The message of the error that the script statement throws, or "no error": without
    // its advice (scripttest::withoutAdvice), or whole.
    std::string thrown(const QString &statement) { return scripttest::withoutAdvice(thrownWhole(statement)); }
    std::string thrownWhole(const QString &statement)
    {
        const std::string r = run(QStringLiteral("(function () { try { ") + statement +
                                  QStringLiteral("; return 'no error'; } catch (e) { return e.message; } })()"));
        return r.size() >= 2 ? r.substr(1, r.size() - 2) : r;
    }

    template <typename T>
    T *object(const char *first, const char *second = nullptr, const char *third = nullptr)
    {
        QJSValue v = engine->javaScriptEngine()->globalObject().property("zorv").property(first);
        if (second)
            v = v.property(second);
        if (third)
            v = v.property(third);
        return qobject_cast<T *>(v.toQObject());
    }

    [[nodiscard]] bool logged(const std::string &text) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string &l) { return l.find(text) != l.npos; });
    }
    [[nodiscard]] std::string allLog() const
    {
        std::string all;
        for (const auto &l : log)
            all += l;
        return all;
    }

    std::vector<std::string> log;
    std::unique_ptr<zorv::backend::MainScriptEngine> engine;
    std::vector<zorv::ScriptResult> results;
};

inline std::string conversionError(const char *type, const char *function)
{
    return std::string("Error converting script argument of type ") + type + " for function \\\"" + function +
           "\\\"";
}

} // namespace scriptenvtest
