#pragma once

#include "scripting/jsbase.hpp"

#include <QVariant>

namespace zorv::backend {

// The script object zorv.locale: the platform's locale name and number formatting in a
// locale that the script names (not the program's own locale setting).
class JsLocale : public JsBase<JsLocale>
{
    W_OBJECT(JsLocale)

public:
    static constexpr std::string_view scriptName = "locale";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // The platform's locale name, language_COUNTRY or "C".
    QVariant system();
    W_INVOKABLE(system)
    // (value, locale name, precision): fixed-point text without group separators.
    QVariant floatToString(QVariant value, QVariant localeName, QVariant precision);
    W_INVOKABLE(floatToString)
    // (locale name): the locale's decimal point as a text of one character.
    QVariant decimalPoint(QVariant localeName);
    W_INVOKABLE(decimalPoint)
};

// Names Qt does not know, and the empty name, give the C locale.
[[nodiscard]] QString formatFixed(double value, const QString &localeName, int precision);
[[nodiscard]] QString decimalPointOf(const QString &localeName);

} // namespace zorv::backend
