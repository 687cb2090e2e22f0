#include "shortcalls.hpp"

#include "zorvbackend/scripting/apihelp.hpp"

#include <QFile>
#include <QJSEngine>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace zorv::backend {

namespace {

const QString shortCallMessage = QStringLiteral("Insufficient arguments");

// The index after a quoted text that starts at `start` (its quote), or the text's size.
int afterQuoted(const QString &text, int start)
{
    const QChar quote = text.at(start);
    for (int i = start + 1; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\')) {
            ++i;
        } else if (text.at(i) == quote) {
            return i + 1;
        }
    }
    return static_cast<int>(text.size());
}

struct Arguments
{
    int count = 0;
    int end = 0; // the index of the closing parenthesis
};

// The arguments of the call whose opening parenthesis is at `open`; none when the call
// does not close.
std::optional<Arguments> argumentsOf(const QString &text, int open)
{
    int depth = 0;
    int commas = 0;
    bool any = false;
    for (int i = open + 1; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            any = true;
            i = afterQuoted(text, i);
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
            any = true;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (depth == 0) {
                return Arguments{any ? commas + 1 : 0, i};
            }
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            ++commas;
        } else if (!c.isSpace()) {
            any = true;
        }
        ++i;
    }
    return std::nullopt;
}

// The help's record of a dotted function name below zorv; null for another name.
const FunctionDoc *docOf(const QString &function)
{
    if (!function.startsWith(QStringLiteral("zorv."))) {
        return nullptr;
    }
    const int dot = static_cast<int>(function.lastIndexOf(QLatin1Char('.')));
    if (dot <= 4) {
        return nullptr;
    }
    const QByteArray module = function.mid(5, dot - 5).toUtf8();
    const QByteArray name = function.mid(dot + 1).toUtf8();
    return findFunctionDoc(std::string_view(module.constData(), static_cast<std::size_t>(module.size())),
                           std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
}

QString signatureOf(const QString &function, const FunctionDoc &doc)
{
    return function.left(function.lastIndexOf(QLatin1Char('.')) + 1) + QString::fromStdString(functionSignatureText(doc));
}

// The text of the file that an error names: a local file or one of the compiled-in
// script library; empty when it cannot be read.
QString sourceOfFile(const QString &fileName)
{
    const QUrl url(fileName);
    QString path;
    if (url.isLocalFile()) {
        path = url.toLocalFile();
    } else if (url.scheme() == QLatin1String("qrc")) {
        path = QLatin1Char(':') + url.path();
    } else {
        return {};
    }
    QFile file(path);
    constexpr qint64 largestSource = 16 * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestSource) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The message of the error of a short call on line `line` of `source`: the function of the
// script objects on that line that got fewer arguments than it takes and is called first,
// which is the one whose call closes first (arguments are evaluated before the call); the
// general advice when there is none.
QString lineMessage(const QString &source, int line)
{
    std::optional<QString> found;
    int firstEnd = 0;
    for (const ScriptCall &call : scriptObjectCalls(source, line)) {
        if (auto text = shortCallText(call.function, call.arguments); text && (!found || call.end < firstEnd)) {
            found = std::move(text);
            firstEnd = call.end;
        }
    }
    if (found) {
        return shortCallMessage + *found;
    }
    return shortCallMessage + QStringLiteral(": a function of the script objects on line %1 got fewer arguments than "
                                             "it takes (:help NAME shows the arguments of each)")
                                  .arg(line);
}

} // namespace

std::vector<ScriptCall> scriptObjectCalls(const QString &text, int line)
{
    static const QRegularExpression call(QStringLiteral(R"(\bzorv(?:\s*\.\s*[A-Za-z_$][\w$]*)+\s*\()"));
    int start = 0;
    for (int l = 1; l < line && start >= 0; ++l) {
        start = static_cast<int>(text.indexOf(QLatin1Char('\n'), start));
        start = start < 0 ? -1 : start + 1;
    }
    std::vector<ScriptCall> calls;
    if (start < 0) {
        return calls;
    }
    // The line, and the rest of the calls that begin on it: the engine names the line where
    // a statement begins, and the call that failed may be an argument on a later line.
    const int end = static_cast<int>(text.indexOf(QLatin1Char('\n'), start));
    int reach = end < 0 ? static_cast<int>(text.size()) : end;
    for (auto it = call.globalMatch(text, start); it.hasNext();) {
        const auto match = it.next();
        if (match.capturedStart() >= reach) {
            break;
        }
        const int open = static_cast<int>(match.capturedEnd()) - 1;
        if (const auto arguments = argumentsOf(text, open)) {
            QString name = match.captured().chopped(1);
            name.remove(QRegularExpression(QStringLiteral(R"(\s)")));
            calls.push_back({name, arguments->count, arguments->end});
            reach = std::max(reach, arguments->end);
        }
    }
    return calls;
}

std::optional<QString> shortCallText(const QString &function, int given)
{
    const FunctionDoc *doc = docOf(function);
    if (doc == nullptr || static_cast<std::size_t>(given) >= doc->parameters.size()) {
        return std::nullopt;
    }
    const std::size_t taken = doc->parameters.size();
    return QStringLiteral(": %1 takes %2 and got %3 (:help %4 describes its arguments)")
        .arg(signatureOf(function, *doc),
             taken == 1 ? QStringLiteral("1 argument") : QStringLiteral("%1 arguments").arg(taken),
             given == 0 ? QStringLiteral("none") : QString::number(given), function);
}

RunOutcome namedShortCall(QJSEngine *engine, const RunOutcome &outcome, const QString &callee, const QString &text,
                          const QString &fileName)
{
    const QJSValue &error = outcome.value;
    if (!outcome.thrown || !error.isError() ||
        error.property(QStringLiteral("message")).toString() != shortCallMessage) {
        return outcome;
    }
    static const QRegularExpression dotted(QStringLiteral(R"(^\s*(zorv(?:\s*\.\s*[A-Za-z_$][\w$]*)+)\s*;?\s*$)"));
    if (const auto match = dotted.match(callee); !callee.isEmpty() && match.hasMatch()) {
        // The text is the function itself: its run called it without arguments.
        QString function = match.captured(1);
        function.remove(QRegularExpression(QStringLiteral(R"(\s)")));
        QString message = shortCallMessage + QStringLiteral(": the text is the function %1 itself, which a run calls "
                                                            "with the run's arguments, here none")
                                                 .arg(function);
        if (const FunctionDoc *doc = docOf(function); doc != nullptr && doc->parameters.size() > 0) {
            QStringList names;
            for (const ParameterDoc &parameter : doc->parameters) {
                names.push_back(QString::fromUtf8(parameter.name.data(), static_cast<int>(parameter.name.size())));
            }
            message += QStringLiteral("; %1 takes %2: call it as %3(%4) (:help %3 describes its arguments)")
                           .arg(signatureOf(function, *doc), QString::number(doc->parameters.size()), function,
                                names.join(QStringLiteral(", ")));
        }
        // An error made in the text's file on line 1, as the text's own errors are.
        QJSValue make = engine->evaluate(QStringLiteral("(function (m) { return new Error(m); })"), fileName, 1);
        const QJSValue made = make.call({QJSValue(message)});
        return {made.isError() ? made : error, true};
    }
    const QString errorFile = error.property(QStringLiteral("fileName")).toString();
    const int line = error.property(QStringLiteral("lineNumber")).toInt();
    if (errorFile.isEmpty() || line < 1) {
        return outcome;
    }
    QString source;
    if (!text.isEmpty() && errorFile == engine->evaluate(QStringLiteral("new Error().fileName"), fileName, 1).toString()) {
        source = text;
    } else {
        source = sourceOfFile(errorFile);
    }
    QJSValue named = error;
    named.setProperty(QStringLiteral("message"), lineMessage(source, line));
    return {named, true};
}

} // namespace zorv::backend
