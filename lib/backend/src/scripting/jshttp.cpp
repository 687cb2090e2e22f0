/*
 * Runs HTTP requests for scripts and holds the script until the reply has ended. The script
 * methods hand their arguments to withBody or withoutBody, which convert them inside scriptCall,
 * call httpRequest and turn its HttpReply into a script value. httpRequest makes the asynchronous
 * network manager synchronous with a local event loop. The object's limits are shared state:
 * setMaxBodySize and setTimeout change them, and later requests read them.
 */
#include "scripting/jshttp.hpp"

#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include <cereal/cereal.hpp>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "vnqtbase/transferlimits.hpp"
#include "vnstd/vnexception.hpp"

#include <wobjectimpl.h>

#include <memory>

W_OBJECT_IMPL(zorv::backend::JsHttp)

namespace zorv::backend {

// The names given here are the property names of the script's result, so renaming one changes what
// scripts read.
template <typename Archive>
void save(Archive &ar, const HttpReply &reply)
{
    ar(cereal::make_nvp("errorCode", reply.errorCode), cereal::make_nvp("data", reply.data),
       cereal::make_nvp("status", reply.status));
}

namespace {

// The body of a request: the bytes of an ArrayBuffer or the UTF-8 bytes of a text (a
// number or a boolean gives its text); undefined sends nothing, an array or an object is
// no body.
QByteArray bodyArgument(const QVariant &argument)
{
    const QVariant value = plainScriptValue(argument, typeid(QByteArray));
    if (!value.isValid()) {
        return {};
    }
    const int type = value.userType();
    // Containers are refused by their type first, because canConvert judges types and not whether
    // the content makes a sensible body.
    if (type == QMetaType::QVariantList || type == QMetaType::QVariantMap || type == QMetaType::QStringList
        || !value.canConvert(QMetaType::QByteArray)) {
        throw detail::ConversionException(typeid(QByteArray), describedScriptValue(value));
    }
    return value.toByteArray();
}

QVariant replyValue(const HttpReply &reply)
{
    detail::ConstReferencer none;
    return toQVariant(none, reply);
}

} // namespace

// Network errors come back in errorCode; a transfer that transferCut recognises throws instead. A
// missing page, for example, gives status 404, errorCode 203 and the error page in data. Without
// any HTTP answer, status is 0.
HttpReply httpRequest(HttpMethod method, const QString &url, const QString &mimeType, const QByteArray &body,
                      const HttpLimits &limits)
{
    HttpReply result;
    QString cut;
    QEventLoop loop;
    // Declared after the loop, so destroyed first, together with its reply.
    QNetworkAccessManager manager;
    bool finished = false;
    QObject::connect(
        &manager, &QNetworkAccessManager::finished, &manager,
        [&](QNetworkReply *reply) {
            // Deferred, because the reply is still in use by the code that emits this signal.
            reply->deleteLater();
            if (!reply->isFinished()) {
                return;
            }
            if (vnqtbase::transferCut(*reply)) {
                // Kept as text and thrown after the loop has ended: an exception must not pass
                // through Qt's event handling.
                cut = vnqtbase::transferFailure(*reply);
            } else {
                result.errorCode = static_cast<std::int32_t>(reply->error());
                result.data = reply->readAll();
                result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            }
            finished = true;
            loop.exit(0);
        },
        Qt::DirectConnection);

    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    // Bounds the time without progress, while the deadline given to limitTransfer below bounds the
    // transfer as a whole.
    request.setTransferTimeout(static_cast<int>(limits.transferTimeout.count()));
    QNetworkReply *reply = nullptr;
    switch (method) {
    case HttpMethod::get:
        reply = manager.get(request);
        break;
    case HttpMethod::post:
        request.setHeader(QNetworkRequest::ContentTypeHeader, mimeType);
        reply = manager.post(request, body);
        break;
    case HttpMethod::put:
        request.setHeader(QNetworkRequest::ContentTypeHeader, mimeType);
        reply = manager.put(request, body);
        break;
    case HttpMethod::del:
        reply = manager.deleteResource(request);
        break;
    }
    if (reply != nullptr && !reply->isFinished()) {
        vnqtbase::limitTransfer(*reply, {limits.maxBodyBytes, limits.deadline});
    }
    // A loop forgets an exit() that came before exec(), so waiting for a reply that has already
    // finished would never end.
    if (!finished) {
        loop.exec(QEventLoop::AllEvents);
    }
    if (!cut.isEmpty()) {
        throw VNexception(cut.toStdString());
    }
    return result;
}

QVariant JsHttp::withBody(HttpMethod method, std::string_view function, const QVariant &url,
                          const QVariant &mimeType, const QVariant &data)
{
    return scriptCall(*this, function, [&] {
        // The last argument first, as for every script function.
        const QByteArray body = bodyArgument(data);
        const auto [u, type] = fromQVariants<QString, QString>(**activeReferencer, {url, mimeType});
        return replyValue(httpRequest(method, u, type, body, limits));
    });
}

QVariant JsHttp::withoutBody(HttpMethod method, std::string_view function, const QVariant &url)
{
    return scriptCall(*this, function, [&] {
        const auto u = fromQVariant<QString>(**activeReferencer, url);
        // The empty type and body are placeholders: the get and del branches of httpRequest do not
        // use them.
        return replyValue(httpRequest(method, u, QString(), QByteArray(), limits));
    });
}

QVariant JsHttp::get(QVariant url)
{
    return withoutBody(HttpMethod::get, "get", url);
}

QVariant JsHttp::post(QVariant url, QVariant mimeType, QVariant data)
{
    return withBody(HttpMethod::post, "post", url, mimeType, data);
}

QVariant JsHttp::put(QVariant url, QVariant mimeType, QVariant data)
{
    return withBody(HttpMethod::put, "put", url, mimeType, data);
}

QVariant JsHttp::del(QVariant url)
{
    return withoutBody(HttpMethod::del, "del", url);
}

QVariant JsHttp::setMaxBodySize(QVariant bytes)
{
    return scriptCall(*this, "setMaxBodySize", [&] {
        const double value = fromQVariant<double>(**activeReferencer, bytes);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // The lower bound of 1 keeps the truncation below from giving 0, and the upper one fits
        // the 64-bit integer.
        if (!(value >= 1 && value <= 9007199254740992.0)) {
            throw VNexception("the size must be a number of bytes above 0");
        }
        limits.maxBodyBytes = static_cast<std::int64_t>(value);
        return QVariant();
    });
}

QVariant JsHttp::setTimeout(QVariant seconds)
{
    return scriptCall(*this, "setTimeout", [&] {
        const double value = fromQVariant<double>(**activeReferencer, seconds);
        // A millisecond at least, and what a timer holds at most (24 days).
        if (!(value >= 0.001 && value <= 2000000.0)) {
            throw VNexception("the time-out must be a number of seconds above 0 (at most 2000000)");
        }
        // Fractions of a millisecond are dropped: 1.5 s gives 1500 ms, 0.0015 s gives 1 ms. The
        // largest value, 2000000 s, gives 2000000000 ms, which still fits a 32-bit int. The time
        // without progress, transferTimeout, stays as it is.
        limits.deadline = std::chrono::milliseconds(static_cast<std::int64_t>(value * 1000));
        return QVariant();
    });
}

} // namespace zorv::backend
