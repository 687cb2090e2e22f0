#include "connectionfsm.hpp"

#include "zorvbase/databaseutilities.hpp"
#include "vnqtbase/fmtqt.hpp"
#include "vnqtbase/transferlimits.hpp"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkReply>

#include <spdlog/spdlog.h>

#include <cmath>
#include <limits>
#include <optional>

namespace zorv::backend {

namespace {

// A whole number within the 32-bit signed range (3.0 counts as 3), or no value.
std::optional<std::int32_t> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number ||
        number < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        number > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

std::int32_t intOrZero(const QJsonValue &value)
{
    return wholeNumber(value).value_or(0);
}

enum class Next { goOn, end };

class ReplyReader
{
public:
    explicit ReplyReader(const ServerReplyDispatch &dispatch) : dispatch(dispatch) {}

    void read(const QByteArray &body)
    {
        if (body.isEmpty()) {
            noEvent();
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject()) {
            emitEvent(ServerReplyError{});
            return;
        }
        const QJsonObject reply = document.object();
        for (auto it = reply.constBegin(); it != reply.constEnd(); ++it) {
            if (member(it.key(), it.value()) == Next::end)
                break;
        }
        if (events == 0)
            noEvent();
    }

private:
    void emitEvent(const ServerReplyEvent &event)
    {
        ++events;
        dispatch(event);
    }

    // A reply that says nothing would leave a waiting state waiting for ever.
    void noEvent()
    {
        SPDLOG_ERROR("Database (ConnectionFsm):  reply holds nothing to act on.");
        emitEvent(ServerReplyError{});
    }

    Next member(const QString &name, const QJsonValue &value)
    {
        if (name == QLatin1String("error")) {
            emitEvent(ServerReplyError{});
            return Next::end;
        }
        if (name == QLatin1String("getReply"))
            return getReply(value);
        if (name == QLatin1String("logo") || name == QLatin1String("setReply")) {
            emitEvent(ServerReplyError{});
            return Next::goOn;
        }
        if (name == QLatin1String("rootInformation"))
            return rootInformation(value.toObject());
        return Next::goOn;
    }

    Next getReply(const QJsonValue &value)
    {
        if (!value.isObject()) {
            SPDLOG_ERROR("Database (ConnectionFsm):  GET reply data invalid.  Expecting JSON object.");
            emitEvent(ServerReplyError{});
            return Next::end;
        }
        const QJsonObject object = value.toObject();
        if (!object.value(QLatin1String("type")).isString() || !object.value(QLatin1String("dbRevNumber")).isDouble()) {
            SPDLOG_ERROR("Database (ConnectionFsm):  GET reply data invalid.  Expecting property data object to "
                         "contain dbRevNumber.");
            emitEvent(ServerReplyError{});
            return Next::goOn;
        }
        if (object.value(QLatin1String("type")).toString() != QLatin1String("keyValueStorageEntries")) {
            emitEvent(LegacyTableBlobReply{zorv::extractTableBlobFromGetReplyData(object)});
            return Next::goOn;
        }
        if (!object.contains(QLatin1String("data"))) {
            SPDLOG_ERROR("Database (ConnectionFsm):  GET reply invalid.  Expecting object to contain the property "
                         "'data'.");
            emitEvent(ServerReplyError{});
            return Next::end;
        }
        const QJsonArray data = object.value(QLatin1String("data")).toArray();
        LegacyEntriesReply reply;
        reply.entries.reserve(static_cast<std::size_t>(data.size()));
        for (const QJsonValue &element : data) {
            const QJsonObject entry = element.toObject();
            const char *missing = !entry.contains(QLatin1String("key"))          ? "key"
                                  : !entry.contains(QLatin1String("value"))      ? "value"
                                  : !entry.contains(QLatin1String("maxVersion")) ? "maxVersion"
                                                                                 : nullptr;
            if (missing) {
                SPDLOG_ERROR("Database (ConnectionFsm):  GET reply obj invalid.  Expecting object to contain property "
                             "'{}'.",
                             missing);
                emitEvent(ServerReplyError{});
                return Next::end;
            }
            const std::optional<std::int32_t> maxVersion = wholeNumber(entry.value(QLatin1String("maxVersion")));
            if (!maxVersion || *maxVersion < 0) {
                SPDLOG_ERROR("Database (ConnectionFsm):  GET reply obj invalid.  Expecting 'maxVersion' to be a valid "
                             "integral value.");
                emitEvent(ServerReplyError{});
                return Next::end;
            }
            reply.entries.push_back({entry.value(QLatin1String("key")).toString(),
                                     entry.value(QLatin1String("value")).toString(), *maxVersion});
        }
        emitEvent(reply);
        return Next::goOn;
    }

    Next rootInformation(const QJsonObject &object)
    {
        for (const char *required : {"running", "minVersionMajor", "minVersionMinor", "minVersionPatch", "dbRevNumber",
                                     "latestVersionMajor", "latestVersionMinor", "latestVersionPatch"}) {
            if (!object.contains(QLatin1String(required))) {
                emitEvent(ServerReplyError{});
                return Next::end;
            }
        }
        const auto number = [&object](const char *name) { return intOrZero(object.value(QLatin1String(name))); };
        const QJsonValue running = object.value(QLatin1String("running"));
        const RootInformation info{running.isBool() && running.toBool(),
                                   number("minVersionMajor"),
                                   number("minVersionMinor"),
                                   number("minVersionPatch"),
                                   number("latestVersionMajor"),
                                   number("latestVersionMinor"),
                                   number("latestVersionPatch"),
                                   number("eulaVersion"),
                                   number("dbRevNumber")};
        emitEvent(RootInformationReply{info.eulaVersion});
        return Next::goOn;
    }

    const ServerReplyDispatch &dispatch;
    int events = 0;
};

} // namespace

void processReply(QIODevice &body, const ServerReplyDispatch &dispatch)
{
    ReplyReader(dispatch).read(body.readAll());
}

void handleTableServerReply(QNetworkReply &reply, const ServerReplyDispatch &dispatch)
{
    if (reply.error() != QNetworkReply::NoError || vnqtbase::transferCut(reply)) {
        SPDLOG_ERROR("Database (ConnectionFsm):  table server request failed: {}", vnqtbase::transferFailure(reply));
        dispatch(ServerReplyError{});
        return;
    }
    processReply(reply, dispatch);
}

} // namespace zorv::backend
