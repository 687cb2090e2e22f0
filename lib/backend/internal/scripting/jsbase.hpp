#pragma once

#include "scripting/nativesignal.hpp"
#include "zorvbackend/scripting/scriptreferencer.hpp"

#include "zorvbackend/callprofile.hpp"

#include <QObject>
#include <QString>

#include <wobjectdefs.h>

#include <chrono>
#include <string>
#include <string_view>

namespace zorv::backend {

// Base of every script object: where its calls find the referencer of the run in
// progress and record their time.
template <typename Derived>
class JsBase : public QObject
{
public:
    JsBase(ScriptReferencer **activeReferencer, CallProfile *callProfile, QObject *parent = nullptr)
        : QObject(parent)
        , activeReferencer(activeReferencer)
        , callProfile(callProfile)
    {
    }

    // Read at every call: each run has its own referencer.
    ScriptReferencer **activeReferencer;
    CallProfile *callProfile;
    bool profile = false;

    // The script function being called, while its call lasts; empty between calls.
    std::string_view currentFunction;

    // The function being called as the script named it: "zorv.node.inputAssembly" (the
    // object's name alone outside a call).
    [[nodiscard]] QString calledFunction() const
    {
        std::string name = "zorv";
        for (const std::string_view part : {Derived::scriptName, currentFunction}) {
            if (!part.empty()) {
                name += '.';
                name += part;
            }
        }
        return QString::fromStdString(name);
    }

    // Times one call of a script-visible function into the call profile (only with
    // profiling on) and adds it on every way out; the function is the object's current
    // one meanwhile.
    class CallTimer
    {
    public:
        CallTimer(JsBase &object, std::string_view function)
            : object(object)
            , function(function)
            , outer(object.currentFunction)
            , start(object.profile ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{})
        {
            object.currentFunction = function;
        }
        ~CallTimer()
        {
            object.currentFunction = outer;
            if (!object.profile) {
                return;
            }
            // A destructor must not throw: a call whose time cannot be recorded (no memory
            // for the key) goes uncounted.
            try {
                const auto elapsed = std::chrono::steady_clock::now() - start;
                std::string key(Derived::scriptName);
                key += '.';
                key += function;
                auto &entry = (*object.callProfile)[key];
                entry.combinedTime += std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
                entry.count += 1;
            } catch (...) {
            }
        }
        CallTimer(const CallTimer &) = delete;
        CallTimer &operator=(const CallTimer &) = delete;

    private:
        JsBase &object;
        std::string_view function;
        std::string_view outer;
        std::chrono::steady_clock::time_point start;
    };

public:
    // Raises an error in the running script.
    void raiseScriptError(const QString &message) { Q_EMIT static_cast<Derived *>(this)->throwErrorSignal(message); }
};

} // namespace zorv::backend
