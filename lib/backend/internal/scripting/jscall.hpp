#pragma once

// The frame of every script-visible function: the call is timed into the call profile,
// its arguments are converted to native values, and whatever fails inside becomes an
// error of the calling script, named after the object and the function.

#include "scripting/scriptconversion.hpp"

#include "vnqtbase/fmtqt.hpp"
#include "vnstd/vnexception.hpp"

#include <QVariant>

#include <spdlog/spdlog.h>

#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>

namespace zorv::backend {

// One argument; a value that does not convert raises the conversion error in the script.
template <typename T, typename Object>
[[nodiscard]] std::optional<T> convertArgument(Object &object, const QVariant &value, std::string_view function)
{
    try {
        return fromQVariant<T>(**object.activeReferencer, value);
    } catch (const detail::ConversionException &error) {
        object.raiseScriptError(conversionErrorMessage(error, function) +
                                conversionErrorDetails(error, Object::scriptName, function, describedScriptValue(value)));
        return std::nullopt;
    } catch (const detail::ValueBoundException &) {
        object.raiseScriptError(valueBoundMessage(function));
        return std::nullopt;
    }
}

// The value a failed script function hands back: `failure` itself, or what it makes when it
// is a function. Made only after the failure and under the same guard as the body, since
// writing a value can throw as well; whatever fails here gives undefined.
template <typename Failure>
[[nodiscard]] QVariant failureValue(Failure &failure) noexcept
{
    try {
        if constexpr (std::is_invocable_r_v<QVariant, Failure &>) {
            return failure();
        } else {
            return QVariant(failure);
        }
    } catch (...) {
        return {};
    }
}

// Runs the body of a script function of the object. Failures are raised in the script as
// "<object>.<function>(): <message>"; the function then returns `failure` (undefined unless
// given; a function that makes the value is called only then). Nothing thrown inside may
// reach the meta-call that invoked the function, whatever its type: the script engine
// cannot pass a native exception, and the program would end.
template <typename Object, typename Body, typename Failure = QVariant>
[[nodiscard]] QVariant scriptCall(Object &object, std::string_view function, Body &&body, Failure failure = {}) noexcept
{
    try {
        const typename Object::CallTimer timer(object, function);
        QString text;
        try {
            return body();
        } catch (const detail::ConversionException &error) {
            object.raiseScriptError(conversionErrorMessage(error, function) +
                                    conversionErrorDetails(error, Object::scriptName, function));
            return {};
        } catch (const detail::ValueBoundException &) {
            object.raiseScriptError(valueBoundMessage(function));
            return {};
        } catch (...) {
            text = QString::fromUtf8(Object::scriptName.data(), static_cast<int>(Object::scriptName.size())) +
                   QLatin1Char('.') + QString::fromUtf8(function.data(), static_cast<int>(function.size())) +
                   QStringLiteral("(): ") + currentExceptionMessage();
        }
        object.raiseScriptError(text);
        return failureValue(failure);
    } catch (...) {
        // Only the report itself failed here (no memory for its text): the call still
        // gives undefined rather than ending the program.
        return {};
    }
}

} // namespace zorv::backend
