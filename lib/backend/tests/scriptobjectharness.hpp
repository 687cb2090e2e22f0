#pragma once

// One script object on its own, with a run's referencer and call profile, the errors it
// raises in the script collected, and script values written as JSON text.

#include "scripterrortext.hpp"

#include "scripting/scriptconversion.hpp"
#include "zorvbackend/scripting/scriptreferencer.hpp"

#include "zorvbackend/callprofile.hpp"

#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>
#include <vector>

namespace scripttest {

// A script value from JSON text (any JSON value, not only objects and arrays).
inline QVariant js(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]")).toVariant().toList().value(0);
}

// The script error of an argument that does not convert.
inline std::string conversionError(const std::string &type, const std::string &function)
{
    return "Error converting script argument of type " + type + " for function \"" + function + '"';
}

template <typename Object>
class ScriptObjectHarness
{
public:
    ScriptObjectHarness()
        : object(&activeReferencer, &profile)
    {
        QObject::connect(&object, &Object::throwErrorSignal,
                         [this](const QString &message) { errors.push_back(message.toStdString()); });
    }
    // The errors raised since the last call, joined by "|", each without its advice
    // (withoutAdvice); takeFullErrors keeps it.
    std::string takeErrors() { return joinedErrors(true); }
    std::string takeFullErrors() { return joinedErrors(false); }

    // A shared native value as the script's handle, and a handle's value (the test's TU
    // brings in scriptconversionimpl.hpp).
    template <typename T>
    QVariant handle(const std::shared_ptr<T> &value)
    {
        return zorv::backend::toQVariant(referencer, std::shared_ptr<const T>(value));
    }
    template <typename T>
    std::shared_ptr<const T> resolved(const QVariant &value)
    {
        return zorv::backend::fromQVariant<std::shared_ptr<const T>>(referencer, value);
    }

    std::string joinedErrors(bool fixedTextOnly)
    {
        std::string result;
        for (const auto &e : errors) {
            if (!result.empty()) {
                result += '|';
            }
            result += fixedTextOnly ? withoutAdvice(e) : e;
        }
        errors.clear();
        return result;
    }

    zorv::backend::ScriptReferencer referencer;
    zorv::backend::ScriptReferencer *activeReferencer = &referencer;
    zorv::backend::CallProfile profile;
    Object object;
    std::vector<std::string> errors;
};

} // namespace scripttest
