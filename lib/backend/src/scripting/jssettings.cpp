#include "scripting/jssettings.hpp"

#include "scripting/jscall.hpp"

#include "vnstd/vnexception.hpp"
#include "vnstd/vnlog.hpp"

#include <QSettings>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsSettings)

namespace zorv::backend {

QString scriptSettingsKey(const QString &key)
{
    return (QStringLiteral("scriptenv/") + key).toLower();
}

std::optional<QString> readScriptSetting(const QString &key)
{
    const QVariant value = QSettings().value(scriptSettingsKey(key), QVariant());
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

void writeScriptSetting(const QString &key, const QString &value)
{
    const QByteArray keyBytes = key.toUtf8();
    const qsizetype size = keyBytes.size() + value.toUtf8().size();
    if (size > settingSizeLimit) {
        throw VNexception(fmt::format("the setting \"{}\" holds {} bytes (key and value as UTF-8), more than the "
                                      "limit of {} bytes; nothing stored",
                                      vnlog::escaped(std::string_view(keyBytes.constData(),
                                                                      static_cast<std::size_t>(keyBytes.size()))),
                                      size, settingSizeLimit));
    }
    QSettings settings;
    settings.setValue(scriptSettingsKey(key), QVariant(value));
    // Written now, so that a store that cannot be written is noticed by the call that
    // wrote to it; the script still gets no error, as for every other settings failure.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        SPDLOG_ERROR("io.settings.write(): Cannot store \"{}\" in {}: {}", vnlog::escaped(key.toStdString()),
                     vnlog::escaped(settings.fileName().toStdString()),
                     settings.status() == QSettings::AccessError ? "access error" : "format error");
    }
}

QVariant JsSettings::read(QVariant key)
{
    return scriptCall(*this, "read", [&] {
        const auto value = readScriptSetting(fromQVariant<QString>(**activeReferencer, key));
        return value ? QVariant(*value) : QVariant();
    });
}

QVariant JsSettings::write(QVariant key, QVariant value)
{
    return scriptCall(*this, "write", [&] {
        const auto [k, v] = fromQVariants<QString, QString>(**activeReferencer, {key, value});
        writeScriptSetting(k, v);
        return QVariant();
    });
}

} // namespace zorv::backend
