#include "vnqtbase/transferlimits.hpp"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslError>
#include <QStringList>
#include <QTimer>
#include <QVariant>

namespace vnqtbase {

namespace {

// Properties of the reply: why limitTransfer ended it, and the TLS errors it reported.
constexpr const char *cutProperty = "vnqtbaseTransferCut";
constexpr const char *tlsProperty = "vnqtbaseTlsErrors";

void cut(QNetworkReply &reply, const QString &reason)
{
    if (reply.isFinished() || reply.property(cutProperty).isValid())
        return;
    reply.setProperty(cutProperty, reason);
    reply.abort();
}

} // namespace

void limitTransfer(QNetworkReply &reply, const TransferLimits &limits, KeepPastDeadline keep)
{
    const QString tooLarge = QStringLiteral("body exceeds %1 bytes").arg(limits.maxBodyBytes);
    const auto checkSize = [&reply, limits, tooLarge](qint64 received, qint64 announced) {
        if (received > limits.maxBodyBytes || announced > limits.maxBodyBytes)
            cut(reply, tooLarge);
    };
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &reply, [&reply, checkSize] {
        bool known = false;
        const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        checkSize(0, known ? length : -1);
    });
    QObject::connect(&reply, &QNetworkReply::downloadProgress, &reply, checkSize);
    QObject::connect(&reply, &QNetworkReply::sslErrors, &reply, [&reply](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts.append(error.errorString());
        reply.setProperty(tlsProperty, texts.join(QStringLiteral("; ")));
    });
    if (limits.deadline.count() > 0) {
        auto *timer = new QTimer(&reply);
        timer->setSingleShot(true);
        const QString late = QStringLiteral("no complete answer within %1 s")
                                 .arg(static_cast<double>(limits.deadline.count()) / 1000.0);
        QObject::connect(timer, &QTimer::timeout, &reply, [&reply, late, keep = std::move(keep)] {
            if (!keep || !keep(late))
                cut(reply, late);
        });
        QObject::connect(&reply, &QNetworkReply::finished, timer, &QTimer::stop);
        timer->start(static_cast<int>(limits.deadline.count()));
    }
}

bool transferCut(const QNetworkReply &reply)
{
    return reply.property(cutProperty).isValid();
}

QString transferFailure(const QNetworkReply &reply)
{
    if (reply.error() == QNetworkReply::NoError && !transferCut(reply))
        return {};
    if (transferCut(reply))
        return reply.property(cutProperty).toString();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) {
        const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return QStringLiteral("HTTP status %1%2")
            .arg(status.toInt())
            .arg(phrase.isEmpty() ? QString() : QStringLiteral(" (") + phrase + QLatin1Char(')'));
    }
    const QString tls = reply.property(tlsProperty).toString();
    if (!tls.isEmpty())
        return QStringLiteral("TLS verification failed: ") + tls;
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("the transfer made no progress within its time-out");
    return QStringLiteral("%1 (network error %2)").arg(redactUrls(reply.errorString())).arg(static_cast<int>(reply.error()));
}

QString redactUrls(const QString &text)
{
    // scheme://[userinfo@]host[:port][/path][?query][#fragment]
    static const QRegularExpression url(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://)(?:[^\s/@?#]*@)?([^\s?#]*)(?:\?[^\s#]*)?(?:#\S*)?)"));
    QString result = text;
    result.replace(url, QStringLiteral("\\1\\2"));
    return result;
}

} // namespace vnqtbase
