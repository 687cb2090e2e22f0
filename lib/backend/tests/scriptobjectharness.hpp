#pragma once

// One script object on its own, with a run's referencer and call profile, the errors it
// raises in the script collected, and script values written as JSON text.

#include <scripting/scriptreferencer.hpp>

#include <callprofile.hpp>

#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QVariant>

#include <string>
#include <vector>

namespace scripttest {

// A script value from JSON text (any JSON value, not only objects and arrays).
inline QVariant js(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]")).toVariant().toList().value(0);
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
    // The errors raised since the last call, joined by "|".
    std::string takeErrors()
    {
        std::string result;
        for (const auto &e : errors) {
            if (!result.empty()) {
                result += '|';
            }
            result += e;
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
