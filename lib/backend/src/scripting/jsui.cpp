#include "scripting/jsui.hpp"

#include "scripting/jscall.hpp"

#include <QDesktopServices>
#include <QMutex>
#include <QUrl>
#include <QWaitCondition>

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsUi)

namespace zorv::backend {

QVariant JsUi::openUrl(QVariant url)
{
    return scriptCall(*this, "openUrl", [&] {
        // Whether anything opened is not the script's concern.
        QDesktopServices::openUrl(QUrl(fromQVariant<QString>(**activeReferencer, url), QUrl::TolerantMode));
        return QVariant();
    });
}

QVariant JsUi::show(QVariant config)
{
    return scriptCall(*this, "show", [&] {
        ScriptReferencer &handles = **activeReferencer;
        const api::ui::WidgetConfig widget = loadWidgetConfig(handles, config);
        std::optional<api::ui::WidgetResult> result;
        QMutex mutex;
        QWaitCondition answered;
        if (useThreads) {
            // Held from before the emission until the wait releases it: the receiver, in
            // another thread, can only wake this thread once it waits.
            mutex.lock();
            Q_EMIT userInputRequest(widget, &result, &mutex, &answered);
            answered.wait(&mutex);
            mutex.unlock();
        } else {
            // The receiver runs inside the emission and locks the mutex itself.
            Q_EMIT userInputRequest(widget, &result, &mutex, &answered);
        }
        return widgetResultValue(handles, result);
    });
}

} // namespace zorv::backend
