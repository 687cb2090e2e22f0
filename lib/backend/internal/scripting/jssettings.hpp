#pragma once

#include "scripting/jsbase.hpp"

#include <QVariant>

#include <optional>

namespace zorv::backend {

// The script object zorv.io.settings: text values that survive the process, kept in the
// program's default settings store below the group "scriptenv". Keys are case-folded.
class JsSettings : public JsBase<JsSettings>
{
    W_OBJECT(JsSettings)

public:
    static constexpr std::string_view scriptName = "io.settings";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // The text stored under the key, undefined when there is none.
    QVariant read(QVariant key);
    W_INVOKABLE(read)
    // Stores the text under the key, replacing an earlier one.
    QVariant write(QVariant key, QVariant value);
    W_INVOKABLE(write)
};

// The key in the settings store of a script's key: "scriptenv/" + key, lower-cased.
[[nodiscard]] QString scriptSettingsKey(const QString &key);

// The most that one setting may hold: its key and its value together, in bytes of UTF-8.
// The whole store is read at every start of the program.
inline constexpr qsizetype settingSizeLimit = 1024 * 1024;

[[nodiscard]] std::optional<QString> readScriptSetting(const QString &key);
// Writes the value through to the store; a store that cannot be written is logged. A
// setting beyond settingSizeLimit is refused with a VNexception, and the store keeps what
// it held.
void writeScriptSetting(const QString &key, const QString &value);

} // namespace zorv::backend
