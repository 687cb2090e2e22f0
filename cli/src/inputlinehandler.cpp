#include "inputlinehandler.hpp"

#include "clifsm.hpp"
#include "lineeditor.hpp"

#include "zorvbackend/scripting/apihelp.hpp"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <wobjectimpl.h>

W_OBJECT_IMPL(InputLineHandler)

namespace {

const QString historyKey = QStringLiteral("StringListCommandLineHistory/lines");
constexpr int maxHistoryLines = 256;

std::unique_ptr<QSettings> historySettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

} // namespace

InputLineHandler::InputLineHandler(QObject *parent)
    : QObject(parent)
{
    // Every module and function entry is a topic; the overview lists the modules.
    std::vector<HelpTopic> topics;
    for (auto &entry : zorv::backend::apiReference()) {
        topics.push_back({std::move(entry.name), std::move(entry.description), std::move(entry.text), entry.isModule});
    }
    editor = std::make_unique<LineEditor>(":help", ":quit", std::move(topics));
    editor->setMaxHistorySize(maxHistoryLines);
    const QVariant stored = historySettings()->value(historyKey, QStringList());
    const QStringList lines = stored.canConvert<QStringList>() ? stored.toStringList() : QStringList();
    for (const QString &line : lines) {
        editor->addHistory(line.toStdString());
    }
    setPrompt(shellPrompt);
}

InputLineHandler::~InputLineHandler()
{
    saveHistory();
}

void InputLineHandler::onGetInputLine()
{
    if (auto line = editor->readLine()) {
        Q_EMIT inputLine(*line);
        editor->addHistory(*line);
    } else {
        Q_EMIT quit(VNflagSet<ReturnCode>{});
    }
}

void InputLineHandler::setPrompt(const QString &prompt, bool continuing)
{
    editor->setPrompt(prompt.toStdString());
    editor->setContinuing(continuing);
}

void InputLineHandler::setNameSource(std::function<QStringList()> source)
{
    editor->setNameSource([source = std::move(source)] {
        std::vector<std::string> names;
        for (const QString &name : source()) {
            names.push_back(name.toStdString());
        }
        return names;
    });
}

void InputLineHandler::saveHistory()
{
    QStringList lines;
    for (int i = 0; i < editor->historySize(); ++i) {
        lines.append(QString::fromStdString(editor->historyLine(i)));
    }
    auto settings = historySettings();
    settings->setValue(historyKey, lines);
    // The process ends without destructors: write to storage now.
    settings->sync();
}
