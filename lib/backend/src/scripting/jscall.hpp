#pragma once

// The frame of every script-visible function: the call is timed into the call profile,
// its arguments are converted to native values, and whatever fails inside becomes an
// error of the calling script, named after the object and the function.

#include "scriptconversion.hpp"

#include <fmtqt.hpp>
#include <vnexception.hpp>

#include <QVariant>

#include <spdlog/spdlog.h>

#include <exception>
#include <optional>
#include <string_view>

namespace zorv::backend {

// The spelling of type names in the object's conversion errors: mangled where the object
// says so with `static constexpr TypeSpelling typeSpelling`.
template <typename Object>
constexpr TypeSpelling typeSpellingOf()
{
    if constexpr (requires { Object::typeSpelling; }) {
        return Object::typeSpelling;
    } else {
        return TypeSpelling::readable;
    }
}

// One argument; a value that does not convert raises the conversion error in the script.
template <typename T, typename Object>
[[nodiscard]] std::optional<T> convertArgument(Object &object, const QVariant &value, std::string_view function)
{
    try {
        return fromQVariant<T>(**object.activeReferencer, value);
    } catch (const detail::ConversionException &error) {
        object.raiseScriptError(conversionErrorMessage(error, function, typeSpellingOf<Object>()));
        return std::nullopt;
    }
}

// Runs the body of a script function of the object. Failures are raised in the script as
// "<object>.<function>(): <message>"; the function then returns `failure` (undefined unless
// given). Nothing thrown inside may reach the meta-call that invoked the function, whatever
// its type.
template <typename Object, typename Body>
[[nodiscard]] QVariant scriptCall(Object &object, std::string_view function, Body &&body, QVariant failure = {})
{
    const typename Object::CallTimer timer(object, function);
    QString message;
    try {
        return body();
    } catch (const detail::ConversionException &error) {
        object.raiseScriptError(conversionErrorMessage(error, function, typeSpellingOf<Object>()));
        return {};
    } catch (const VNexception &error) {
        message = QString::fromStdString(error.what());
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        // Nothing may leave a script function: Qt's meta-call would end the program.
        message = QStringLiteral("unknown exception");
    }
    const QString text = QString::fromUtf8(Object::scriptName.data(), static_cast<int>(Object::scriptName.size()))
                         + QLatin1Char('.') + QString::fromUtf8(function.data(), static_cast<int>(function.size()))
                         + QStringLiteral("(): ") + message;
    object.raiseScriptError(text);
    return failure;
}

} // namespace zorv::backend
