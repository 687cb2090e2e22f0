#pragma once

#include "scripting/jsbase.hpp"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>

namespace zorv::backend {

// The result of one request: the network library's error code of the finished reply
// (QNetworkReply::NetworkError, 0 for success; an HTTP error status maps to one of its
// codes), the whole body, also of an error page, and the HTTP status of the answer (0
// when no answer came), which tells a redirect (errorCode 0) from a 200.
struct HttpReply
{
    std::int32_t errorCode = 0;
    QByteArray data;
    std::int32_t status = 0;
};

enum class HttpMethod { get, post, put, del };

// How long a transfer may stay without progress before it is cancelled (the library's
// code 5): a server that accepts and never answers must not hold the script thread.
inline constexpr std::chrono::milliseconds defaultHttpTransferTimeout = std::chrono::seconds(90);
// The time in which the whole answer must have arrived, and the largest body taken,
// unless a script sets others: a server that trickles bytes or sends an endless body
// fails the request with a script error.
inline constexpr std::chrono::milliseconds defaultHttpDeadline = std::chrono::seconds(300);

// The limits of one request.
struct HttpLimits
{
    std::chrono::milliseconds transferTimeout = defaultHttpTransferTimeout;
    std::chrono::milliseconds deadline = defaultHttpDeadline;
    std::int64_t maxBodyBytes = std::int64_t{1} << 30;
};

// One request and the wait for its end in a local event loop, which serves every queued
// event of the calling thread meanwhile. Redirects are returned as they are; TLS runs with
// the library's default configuration and certificate verification. `mimeType` and `body`
// are sent only with post and put. A body beyond the limit or an answer past the deadline
// throws VNexception with the reason.
[[nodiscard]] HttpReply httpRequest(HttpMethod method, const QString &url, const QString &mimeType,
                                    const QByteArray &body, const HttpLimits &limits = {});

// The script object zorv.io.net.http: one request at a time, the script waits for the reply.
class JsHttp : public JsBase<JsHttp>
{
    W_OBJECT(JsHttp)

public:
    static constexpr std::string_view scriptName = "io.net.http";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    QVariant get(QVariant url);
    W_INVOKABLE(get)
    // (url, mimeType, data): data is an ArrayBuffer or a text (sent as UTF-8).
    QVariant post(QVariant url, QVariant mimeType, QVariant data);
    W_INVOKABLE(post)
    QVariant put(QVariant url, QVariant mimeType, QVariant data);
    W_INVOKABLE(put)
    QVariant del(QVariant url);
    W_INVOKABLE(del)
    // The largest body that later requests of this engine take, in bytes (above 0).
    QVariant setMaxBodySize(QVariant bytes);
    W_INVOKABLE(setMaxBodySize)
    // The time in seconds (above 0) in which the whole answer of later requests of this
    // engine must have arrived.
    QVariant setTimeout(QVariant seconds);
    W_INVOKABLE(setTimeout)

    HttpLimits limits;

private:
    QVariant withBody(HttpMethod method, std::string_view function, const QVariant &url, const QVariant &mimeType,
                      const QVariant &data);
    QVariant withoutBody(HttpMethod method, std::string_view function, const QVariant &url);
};

} // namespace zorv::backend
