#pragma once

// Reading the table server's replies: a finished reply becomes the events of the table
// state machine, in the order of the reply's members, with every fault logged.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

class QIODevice;
class QNetworkReply;

namespace zorv::backend {

// The server's state and version numbers.
struct RootInformation
{
    bool running = false;
    std::int32_t minVersionMajor = 0;
    std::int32_t minVersionMinor = 0;
    std::int32_t minVersionPatch = 0;
    std::int32_t latestVersionMajor = 0;
    std::int32_t latestVersionMinor = 0;
    std::int32_t latestVersionPatch = 0;
    std::int32_t eulaVersion = 0;
    std::int32_t dbRevNumber = 0;
};

// One entry of a legacy database's key-value storage: a table's script name and its blob
// as base64 text.
struct KeyValueStorageEntry
{
    QString key;
    QString value;
    std::int32_t maxVersion = 0;
    friend bool operator==(const KeyValueStorageEntry &, const KeyValueStorageEntry &) = default;
};

// The events a reply gives the table state machine.
struct LegacyTableBlobReply
{
    QByteArray blob;
};
struct LegacyEntriesReply
{
    std::vector<KeyValueStorageEntry> entries;
};
struct RootInformationReply
{
    std::int32_t eulaVersion = 0;
};
struct ServerReplyError
{
};
using ServerReplyEvent = std::variant<LegacyTableBlobReply, LegacyEntriesReply, RootInformationReply, ServerReplyError>;

// Receives each event synchronously, handled to the end before the next member is read.
using ServerReplyDispatch = std::function<void(const ServerReplyEvent &)>;

// Reads a reply body and dispatches its events. A body that yields no event at all (empty,
// "{}", only unknown members) dispatches serverReplyError with an error log line, so that
// a state waiting for the answer never waits for ever.
void processReply(QIODevice &body, const ServerReplyDispatch &dispatch);

// A finished table server reply: a failed one (network, TLS or HTTP status) is
// serverReplyError without reading its body, any other goes to processReply. Replies are
// handed on from their finished signal only, never from sslErrors as well, so that one
// failure counts once.
void handleTableServerReply(QNetworkReply &reply, const ServerReplyDispatch &dispatch);

} // namespace zorv::backend
