#pragma once

// Bounds of one network transfer, and why a transfer failed in words. The network library
// bounds neither a server that trickles bytes (its transfer time-out watches for progress
// only) nor one that sends an endless body (its read buffer grows without end); every
// client of outside servers puts both bounds on its replies here.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

class QNetworkReply;

namespace vnqtbase {

// A body larger than this is refused unless a caller sets another limit.
inline constexpr std::int64_t defaultMaxBodyBytes = std::int64_t{1} << 30;

struct TransferLimits
{
    // The largest body taken; a body announced or received beyond it ends the transfer.
    std::int64_t maxBodyBytes = defaultMaxBodyBytes;
    // The whole answer must have arrived within this time; 0 sets no deadline.
    std::chrono::milliseconds deadline{0};
};

// Asked at the deadline, with the reason the transfer would end with, whether it is to run
// on instead: true when the caller has dealt with the late answer itself and the request
// must stay open (a write that the server may still apply).
using KeepPastDeadline = std::function<bool(const QString &reason)>;

// Watches a reply from now on: it is aborted when its body passes the limit or when it has
// not finished by the deadline, unless keep keeps it then. The reason stays with the reply
// for transferFailure.
void limitTransfer(QNetworkReply &reply, const TransferLimits &limits, KeepPastDeadline keep = {});

// Whether limitTransfer ended the reply.
[[nodiscard]] bool transferCut(const QNetworkReply &reply);

// Why a finished reply failed, in one line for the log and the user: the limit it passed
// ("body exceeds 1073741824 bytes", "no complete answer within 30 s"), the HTTP status, the
// TLS verification errors, a stalled transfer, or the library's error text; every URL in it
// without user name, password, query and fragment. Empty for a reply without error.
[[nodiscard]] QString transferFailure(const QNetworkReply &reply);

// A network error text fit for the log and the user: every URL in it loses its user
// name, password, query and fragment, which may hold credentials.
[[nodiscard]] QString redactUrls(const QString &text);

} // namespace vnqtbase
