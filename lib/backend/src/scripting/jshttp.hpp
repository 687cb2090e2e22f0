#pragma once

#include "jsbase.hpp"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>

namespace zorv::backend {

// The result of one request: the network library's error code of the finished reply
// (QNetworkReply::NetworkError, 0 for success; an HTTP error status maps to one of its
// codes) and the whole body, also of an error page.
struct HttpReply
{
    std::int32_t errorCode = 0;
    QByteArray data;
};

enum class HttpMethod { get, post, put, del };

// How long a transfer may stay without progress before it is cancelled (the library's
// code 5): a server that accepts and never answers must not hold the script thread.
inline constexpr std::chrono::milliseconds defaultHttpTransferTimeout = std::chrono::seconds(90);

// One request and the wait for its end in a local event loop, which serves every queued
// event of the calling thread meanwhile. Redirects are returned as they are; TLS runs with
// the library's default configuration and certificate verification. `mimeType` and `body`
// are sent only with post and put.
[[nodiscard]] HttpReply httpRequest(HttpMethod method, const QString &url, const QString &mimeType,
                                    const QByteArray &body,
                                    std::chrono::milliseconds transferTimeout = defaultHttpTransferTimeout);

// The script object zorv.io.net.http: one request at a time, the script waits for the reply.
class JsHttp : public JsBase<JsHttp>
{
    W_OBJECT(JsHttp)

public:
    static constexpr std::string_view scriptName = "io.net.http";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    QVariant get(QVariant url);
    W_INVOKABLE(get)
    // (url, mimeType, data): data is an ArrayBuffer or a text (sent as UTF-8).
    QVariant post(QVariant url, QVariant mimeType, QVariant data);
    W_INVOKABLE(post)
    QVariant put(QVariant url, QVariant mimeType, QVariant data);
    W_INVOKABLE(put)
    QVariant del(QVariant url);
    W_INVOKABLE(del)

    std::chrono::milliseconds transferTimeout = defaultHttpTransferTimeout;

private:
    QVariant withBody(HttpMethod method, std::string_view function, const QVariant &url, const QVariant &mimeType,
                      const QVariant &data);
    QVariant withoutBody(HttpMethod method, std::string_view function, const QVariant &url);
};

} // namespace zorv::backend
