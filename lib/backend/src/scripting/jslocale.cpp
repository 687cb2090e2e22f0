/*
 * Gives scripts the system locale's name, numbers as text and the decimal point of a named locale;
 * each method converts its arguments inside scriptCall and leaves the formatting to QLocale.
 */
#include "scripting/jslocale.hpp"

#include "scripting/argumentranges.hpp"
#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include <QLocale>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsLocale)

namespace zorv::backend {

QString formatFixed(double value, const QString &localeName, int precision)
{
    QLocale locale(localeName);
    // Without this option 1234.5 with two decimals in de_DE would read 1.234,50; with it the text
    // is 1234,50.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', precision);
}

QString decimalPointOf(const QString &localeName)
{
    return QString(QLocale(localeName).decimalPoint());
}

QVariant JsLocale::system()
{
    return scriptCall(*this, "system", [] { return QVariant(QLocale::system().name()); });
}

QVariant JsLocale::floatToString(QVariant value, QVariant localeName, QVariant precision)
{
    return scriptCall(*this, "floatToString", [&] {
        const auto [v, name, digits] =
            fromQVariants<double, QString, int>(**activeReferencer, {value, localeName, precision});
        // Runs after the conversion of all three arguments, so a wrong type is reported before a
        // precision out of range.
        checkDecimals(**activeReferencer, precision, "precision");
        return QVariant(formatFixed(v, name, digits));
    });
}

QVariant JsLocale::decimalPoint(QVariant localeName)
{
    return scriptCall(*this, "decimalPoint",
                      [&] { return QVariant(decimalPointOf(fromQVariant<QString>(**activeReferencer, localeName))); });
}

} // namespace zorv::backend
