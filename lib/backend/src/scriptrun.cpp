#include "scriptrun.hpp"

#include "scripting/scriptconversion.hpp"

#include <fmtqt.hpp>

#include <QJSEngine>
#include <QVariantMap>

#include <spdlog/spdlog.h>

#include <limits>

namespace zorv::backend {

QList<QJSValue> processArgumentList(QJSEngine *engine, const QVariantList &args)
{
    QList<QJSValue> values;
    values.reserve(args.size());
    for (const QVariant &arg : args) {
        values.append(toQJSValue(engine, arg));
    }
    return values;
}

QJSValue toQJSValue(QJSEngine *engine, const QVariant &value)
{
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::UnknownType:
        return QJSValue(QJSValue::UndefinedValue);
    case QMetaType::Bool:
        return QJSValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            return QJSValue(static_cast<int>(number));
        }
        return QJSValue(static_cast<double>(number));
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number <= std::numeric_limits<uint>::max()) {
            return QJSValue(static_cast<uint>(number));
        }
        return QJSValue(static_cast<double>(number));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QJSValue(value.toDouble());
    case QMetaType::QString:
        return QJSValue(value.toString());
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QJSValue object = engine->newObject();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            object.setProperty(it.key(), toQJSValue(engine, it.value()));
        }
        return object;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        QJSValue array = engine->newArray(static_cast<uint>(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            array.setProperty(static_cast<quint32>(i), toQJSValue(engine, list.at(i)));
        }
        return array;
    }
    default:
        SPDLOG_ERROR("ScriptEngine::processArgumentList(): Argument of invalid type {} ({}) submitted.",
                     value.typeName() != nullptr ? value.typeName() : "", value.userType());
        return QJSValue(QJSValue::UndefinedValue);
    }
}

QJSValue deepCopy(QJSEngine *engine, const QJSValue &value)
{
    // The engine's own JSON conversion decides what a result keeps, so that a caller sees
    // exactly what JSON.stringify would give: toJSON is honoured (a Date becomes its ISO
    // text), undefined and function members go, holes and such elements become null. A
    // cyclic value makes stringify throw; that error is returned as the copy.
    QJSValue json = engine->globalObject().property(QStringLiteral("JSON"));
    const QJSValue text = json.property(QStringLiteral("stringify")).callWithInstance(json, {value});
    if (text.isError() || !text.isString()) {
        return text; // an error, or undefined: nothing that JSON keeps
    }
    return json.property(QStringLiteral("parse")).callWithInstance(json, {text});
}

namespace {

// Set to false before a text runs, to true by the text's last statement; a global that
// no enumeration of the global object shows.
const char *const textEndMarker = "__zorvTextRunEnded";

// The script helpers of the runs, made once per engine from the engine's own built-ins as
// they were at the first run, so that scripts that replace Reflect, Function or Object
// later do not change how runs end: a call that reports a throw as [false, value], a parse
// check of a text as a function body (the Function constructor parses but runs nothing),
// and the reset of the end marker.
const char *const runHelpersSource = R"((function (apply, Fn, define, marker) {
    return {
        call: function (f, args) { try { return [true, apply(f, this, args)]; } catch (e) { return [false, e]; } },
        parses: function (text) { try { new Fn(text); return true; } catch (e) { return false; } },
        mark: function () { define(this, marker, {value: false, writable: true, configurable: true, enumerable: false}); }
    };
})(Reflect.apply, Function, Object.defineProperty, "%1"))";

const char *const runHelpersProperty = "zorvRunHelpers";

QJSValue runHelpers(QJSEngine *engine)
{
    static const QByteArray source = QString::fromLatin1(runHelpersSource).arg(QLatin1String(textEndMarker)).toLatin1();
    return engineScript(engine, runHelpersProperty, source.constData());
}

} // namespace

RunOutcome callFunction(QJSEngine *engine, const QJSValue &function, const QList<QJSValue> &args)
{
    QJSValue list = engine->newArray(static_cast<uint>(args.size()));
    for (int i = 0; i < args.size(); ++i) {
        list.setProperty(static_cast<quint32>(i), args.at(i));
    }
    QJSValue call = runHelpers(engine).property(QStringLiteral("call"));
    const QJSValue ended = call.call({function, list});
    if (!ended.isArray()) {
        return {ended, true}; // the run was interrupted
    }
    return {ended.property(1), !ended.property(0).toBool()};
}

RunOutcome evaluateText(QJSEngine *engine, const QString &script, const QString &fileName)
{
    const QJSValue helpers = runHelpers(engine);
    if (!helpers.property(QStringLiteral("parses")).call({QJSValue(script)}).toBool()) {
        return {engine->evaluate(script, fileName, 1), false};
    }
    // A variable statement leaves the completion value of the text as it was, so the
    // value is the text's own; the marker tells whether the text ran to its end.
    const QString marker = QLatin1String(textEndMarker);
    helpers.property(QStringLiteral("mark")).call();
    const QJSValue value = engine->evaluate(script + QStringLiteral("\n;var ") + marker + QStringLiteral(" = true;"), fileName, 1);
    QJSValue global = engine->globalObject();
    const bool ended = global.property(marker).toBool();
    global.deleteProperty(marker);
    return {value, !ended};
}

QString thrownText(QJSEngine *engine, const QJSValue &value)
{
    if (value.isObject() && !value.isCallable()) {
        QJSValue json = engine->globalObject().property(QStringLiteral("JSON"));
        const QJSValue text = json.property(QStringLiteral("stringify")).callWithInstance(json, {value});
        if (text.isString()) {
            return text.toString();
        }
    }
    return value.toString();
}

bool isIncompleteError(const QJSValue &value)
{
    return value.isError() && value.property(QStringLiteral("message")).toString().contains(QLatin1String("Expected token"));
}

bool errorIsAtEndOfText(QJSEngine *engine, const QJSValue &error, const QString &script, const QString &fileName)
{
    // A line that can never be valid code: if the parser now stops at it, it had read the
    // whole text before; if it stops on the same line as before, the error lies inside.
    const QJSValue probe = engine->evaluate(script + QStringLiteral("\n#"), fileName, 1);
    if (!probe.isError()) {
        return false;
    }
    return probe.property(QStringLiteral("lineNumber")).toInt() > error.property(QStringLiteral("lineNumber")).toInt();
}

zorv::ScriptResult processResult(QJSEngine *engine, const QString &runId, const QJSValue &value,
                                 const QString &documentGraphAddress, bool incompleteAllowed)
{
    return processResult(engine, runId, RunOutcome{value, false}, documentGraphAddress, incompleteAllowed);
}

zorv::ScriptResult processResult(QJSEngine *engine, const QString &runId, const RunOutcome &outcome,
                                 const QString &documentGraphAddress, bool incompleteAllowed)
{
    const QJSValue &value = outcome.value;
    zorv::ScriptResult result;
    result.runId = runId;
    result.documentGraphAddress = documentGraphAddress;
    if (outcome.thrown && !value.isError()) {
        result.type = zorv::ScriptResult::Type::Error;
        result.error = thrownText(engine, value);
        SPDLOG_ERROR("[js]: Uncaught value: {}", result.error);
        return result;
    }
    if (!value.isError() && !nestsWithin(value)) {
        // The engine's JSON writer would recurse past the end of the stack.
        result.type = zorv::ScriptResult::Type::Error;
        result.error = QStringLiteral("Script result cannot be converted to JSON: it nests deeper than %1 levels")
                           .arg(maxScriptValueDepth);
        SPDLOG_ERROR("[js]: {}", result.error);
        return result;
    }
    if (!value.isError()) {
        const QJSValue copy = deepCopy(engine, value);
        if (!copy.isError()) {
            result.type = zorv::ScriptResult::Type::Success;
            result.returnValue = copy.toVariant();
            return result;
        }
        result.type = zorv::ScriptResult::Type::Error;
        result.error = QStringLiteral("Script result cannot be converted to JSON: ") + copy.toString();
        SPDLOG_ERROR("[js]: {}", result.error);
        return result;
    }
    if (incompleteAllowed && isIncompleteError(value)) {
        result.type = zorv::ScriptResult::Type::Incomplete;
        return result;
    }
    const int line = value.property(QStringLiteral("lineNumber")).toInt();
    const int column = value.property(QStringLiteral("columnNumber")).toInt();
    const QString fileName = value.property(QStringLiteral("fileName")).toString();
    const QJSValue fileProperty = value.property(QStringLiteral("fileName"));
    const QString position = QStringLiteral("%1:%2: ").arg(line).arg(column);
    if (!fileProperty.isUndefined() && !fileName.isEmpty()) {
        result.error = QStringLiteral("In script \"") + fileName + QStringLiteral("\" at line ") + position
                       + value.toString();
    } else {
        result.error = QStringLiteral("Line ") + position + value.toString();
    }
    SPDLOG_ERROR("[js]: {}", value.property(QStringLiteral("stack")).toString());
    result.type = zorv::ScriptResult::Type::Error;
    return result;
}

} // namespace zorv::backend
