#include "requestserver.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <spdlog/spdlog.h>

#include "vnstd/vnfilehandle.hpp"
#include "vnstd/vnlog.hpp"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t headerLimit = 8192;
// The MIB enum of UTF-8 (IANA).
constexpr int utf8Mib = 106;
constexpr std::uint64_t bodyLimit = 268435456;
constexpr int backlog = 4096;
// The thread that runs the connections. One is enough: every socket is non-blocking and
// files go out with sendfile a socket buffer at a time, so no connection holds it up for
// long. It spares each request the hand-offs between the threads of a shared I/O context,
// each of which waits for a free processor on a busy machine.
constexpr int ioThreadCount = 1;
// Connections open at once. A client beyond them takes the place of the connection that
// has waited longest for the rest of its request: clients that send their requests slowly,
// however many, cannot keep a complete request from being read. Only when no connection
// is reading do further clients wait in the listen queue until one closes.
constexpr std::size_t connectionLimit = 512;
// Connections that have been told to close but are not gone yet count beside the limit up
// to this many; the descriptors they hold are still in use.
constexpr std::size_t closingAllowance = 64;
// A connection must start its request this soon after it was accepted ...
constexpr auto firstByteTimeout = std::chrono::seconds(2);
// ... and then send or take something at least this often, within the request deadline.
constexpr auto idleTimeout = std::chrono::seconds(10);
// After an error answer the rest of what the client sends is read and dropped for at most
// this long, so that closing does not reset the connection before the answer arrives.
constexpr auto lingerTime = std::chrono::seconds(1);
// Pause before accepting again when the system refuses a new connection (no descriptors).
constexpr auto acceptRetryPause = std::chrono::milliseconds(50);
// The most that one read of a connection takes in, and the reads it makes in one turn.
constexpr std::size_t readChunk = 65536;
constexpr int readTurns = 16;
constexpr std::string_view serverName = "Boost.Beast/300";

using ErrorResponse = http::response<http::empty_body>;
using JsonResponse = http::response<http::string_body>;

// An answer with a JSON body; the server answers one request per connection, and says so.
std::shared_ptr<JsonResponse> makeJsonResponse(int status, const QByteArray &json)
{
    auto response = std::make_shared<JsonResponse>(static_cast<http::status>(status), 11);
    response->set(http::field::server, serverName);
    response->set(http::field::content_type, "application/json");
    response->set(http::field::connection, "close");
    response->body().assign(json.constData(), static_cast<std::size_t>(json.size()));
    response->prepare_payload();
    return response;
}

// An error answer that says why; to a HEAD request without its body, which HEAD never gets.
std::shared_ptr<JsonResponse> makeRefusal(int status, const QString &reason, bool withBody = true)
{
    auto response = makeJsonResponse(status, withBody ? serverRefusalJson(reason) : QByteArray());
    if (!withBody) {
        response->erase(http::field::content_type);
    }
    return response;
}

// The text of a request body or line, or nothing when its bytes are not valid UTF-8, which
// JSON and script texts are: replacement characters in their place would name other files
// than the client's bytes do.
std::optional<QString> utf8Text(std::string_view bytes)
{
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForMib(utf8Mib)->toUnicode(bytes.data(), static_cast<int>(bytes.size()), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        return std::nullopt;
    }
    return text;
}

// A request that the server cannot read as text.
ServerRequest undecodableRequest()
{
    ServerRequest request;
    request.refusal = QStringLiteral("Body invalid; it is not UTF-8 text");
    SPDLOG_ERROR("getServerRequestFromPort(): {}", request.refusal.toStdString());
    return request;
}

// An answer that the server gives without reading a request further.
struct Refusal
{
    int status;
    QString reason;
};

// Why the transfer codings of a request cannot be taken; nothing when it names none, or
// only chunked, once and last. A last coding other than chunked leaves the body's length
// unknown, and so does any coding in an HTTP/1.0 request (400: the connection cannot be
// read further); chunked last after another coding names a coding that the server does
// not decode (501). Every field line counts, in order; empty list elements are none.
// readAsChunked: whether the parser reads the body as chunked, which it must then do.
std::optional<Refusal> transferCodingRefusal(const http::request<http::string_body> &request, bool readAsChunked)
{
    std::vector<std::string_view> codings;
    bool named = false;
    const auto [begin, end] = request.equal_range(http::field::transfer_encoding);
    for (auto field = begin; field != end; ++field) {
        named = true;
        std::string_view rest = field->value();
        while (!rest.empty()) {
            const std::size_t comma = std::min(rest.find(','), rest.size());
            std::string_view coding = rest.substr(0, comma);
            rest.remove_prefix(std::min(comma + 1, rest.size()));
            const std::size_t first = coding.find_first_not_of(" \t");
            if (first != std::string_view::npos) {
                coding = coding.substr(first, coding.find_last_not_of(" \t") + 1 - first);
                codings.push_back(coding);
            }
        }
    }
    if (!named) {
        return std::nullopt;
    }
    const auto text = [](std::string_view value) {
        return QString::fromUtf8(value.data(), static_cast<int>(value.size()));
    };
    const auto isChunked = [](std::string_view coding) { return beast::iequals(coding, "chunked"); };
    if (request.version() < 11) {
        return Refusal{400, QStringLiteral("Transfer-Encoding refused: an HTTP/1.0 request has no transfer coding")};
    }
    if (codings.empty() || !isChunked(codings.back())) {
        return Refusal{400, QStringLiteral("Transfer-Encoding refused: its last coding is %1, not chunked, so the "
                                           "body's length is unknown")
                                .arg(codings.empty() ? QStringLiteral("missing") : text(codings.back()))};
    }
    codings.pop_back();
    if (std::any_of(codings.begin(), codings.end(), isChunked)) {
        return Refusal{400, QStringLiteral("Transfer-Encoding refused: chunked is applied more than once")};
    }
    if (!codings.empty()) {
        return Refusal{501, QStringLiteral("Transfer coding %1 not implemented: the server decodes chunked only")
                                .arg(text(codings.front()))};
    }
    if (!readAsChunked) {
        return Refusal{400, QStringLiteral("Transfer-Encoding refused: its codings are not read as chunked")};
    }
    return std::nullopt;
}

// The path of a GET request's target, with its query and without the "/" it begins with:
// from the origin form ("/a/b?q") or from the absolute form ("http://host:port/a/b?q",
// which an HTTP/1.1 server must accept; this server answers for whatever host it names).
// Nothing for a target of another form, or an absolute one of another scheme, without a
// host or with user information (which HTTP treats as an error).
std::optional<std::string_view> targetPath(std::string_view target)
{
    if (target.starts_with('/')) {
        return target.substr(1);
    }
    constexpr std::string_view separator = "://";
    const std::size_t schemeEnd = target.find(separator);
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view scheme = target.substr(0, schemeEnd);
    if (!beast::iequals(scheme, "http") && !beast::iequals(scheme, "https")) {
        return std::nullopt;
    }
    const std::string_view rest = target.substr(schemeEnd + separator.size());
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        return std::nullopt;
    }
    // An empty path stands for "/".
    const std::string_view path = rest.substr(authorityEnd);
    return path.starts_with('/') ? path.substr(1) : path;
}

using FileHandle = VNFileHandle;

// What a GET request for path (its target without the first "/") is answered with: the
// file at openPath, whose content type follows the ending of requestedPath, or, with
// another status, an error answer that gives the reason.
struct FileAnswer
{
    int status = 200;
    QString reason;
    QString openPath;
    QString requestedPath;
};

FileAnswer refusedFile(int status, QString reason)
{
    FileAnswer answer;
    answer.status = status;
    answer.reason = std::move(reason);
    return answer;
}

// canonicalRoot: the root's canonical path, found once; empty while the root is missing.
FileAnswer fileAnswer(const std::optional<QString> &root, QString &canonicalRoot, const QString &path)
{
    if (!root) {
        SPDLOG_ERROR("For now server root is mandatory but missing.");
        return refusedFile(404, QStringLiteral("The server serves no files (it was started without --server-root)"));
    }
    QString p = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    if (p == QLatin1String("/")) {
        p += QStringLiteral("index.html");
    }
    if (p.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        return refusedFile(400, QStringLiteral("Path %1 refused: it has a \"..\" step").arg(p));
    }
    // Serve only regular files that really lie below the root, also when a symbolic
    // link on the way points elsewhere.
    const QString filePath = *root + p;
    const QFileInfo file(filePath);
    if (canonicalRoot.isEmpty()) {
        canonicalRoot = QFileInfo(*root).canonicalFilePath();
    }
    const QString canonicalFile = file.canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalFile.isEmpty() || !file.isFile()
        || !canonicalFile.startsWith(canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot
                                                                               : canonicalRoot + QLatin1Char('/'))) {
        return refusedFile(404, QStringLiteral("No file %1 below the server root").arg(p));
    }
    return {200, QString(), canonicalFile, filePath};
}

class Session;

struct QueuedRequest
{
    std::shared_ptr<Session> session;
    ServerRequest request;
};

// The TCP side of the server: the acceptor, the open connections and the queue of
// complete requests. It runs on the I/O threads: the acceptor and the connection count in
// one strand, every connection in a strand of its own; the queue has a lock.
class Listener
{
public:
    Listener() = default;
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    ~Listener() { stop(); }

    void listen(const tcp::endpoint &endpoint)
    {
        tcp::acceptor listening(strand);
        listening.open(endpoint.protocol());
        listening.set_option(asio::socket_base::reuse_address(true));
        // Accepted connections take this over from the listening socket: answers go out
        // without waiting for acknowledgements, and no connection pays a call to set it.
        listening.set_option(tcp::no_delay(true));
        listening.bind(endpoint);
        listening.listen(backlog);
        acceptor.emplace(std::move(listening));
        protocol = endpoint.protocol();
        asio::post(strand, [this] { accept(); });
        for (int i = 0; i < ioThreadCount; ++i) {
            threads.emplace_back([this] { run(); });
        }
    }

    // Ends the I/O threads and every connection; the owner's thread calls it once.
    void stop()
    {
        if (threads.empty()) {
            return;
        }
        context->stop();
        for (std::thread &thread : threads) {
            thread.join();
        }
        threads.clear();
        stopping = true;
        queue.clear();
        retryTimer.reset();
        acceptor.reset();
        // The context goes last, with the listener: destroying it destroys the work it
        // still holds and the sessions that this work kept, which need it until then.
    }

    [[nodiscard]] bool listening() const { return acceptor.has_value(); }

    // Set before listen(), only read afterwards.
    std::optional<QString> fileRoot;
    // The protocol of the listening socket, and so of every connection.
    tcp protocol = tcp::v4();
    // Its canonical path, found by the I/O thread when it first serves a file.
    QString canonicalFileRoot;

    [[nodiscard]] std::uint16_t port() const
    {
        beast::error_code ec;
        const auto endpoint = acceptor->local_endpoint(ec);
        return ec ? 0 : endpoint.port();
    }

    // No complete request waits for the owner.
    [[nodiscard]] bool idle()
    {
        std::lock_guard lock(mutex);
        return queue.empty();
    }

    std::optional<QueuedRequest> take()
    {
        std::lock_guard lock(mutex);
        if (queue.empty()) {
            return std::nullopt;
        }
        QueuedRequest next = std::move(queue.front());
        queue.pop_front();
        return next;
    }

    // Any I/O thread.
    void enqueue(QueuedRequest request)
    {
        bool wasEmpty = false;
        {
            std::lock_guard lock(mutex);
            wasEmpty = queue.empty();
            queue.push_back(std::move(request));
        }
        // The owner takes requests until the queue is empty and waits for a notice only
        // then: one notice per empty queue is enough, and spares its thread a wake-up per
        // request while it is busy.
        if (wasEmpty && notifier) {
            notifier();
        }
    }

    // A session has ended, in its strand or in the owner's thread that answered it last:
    // counted here under the lock, without a round through the I/O thread.
    void sessionClosed(std::uint64_t id)
    {
        if (stopping) { // once stopped, sessions go with the context and nothing is counted
            return;
        }
        std::lock_guard lock(bookMutex);
        --openConnections;
        const auto it = sessions.find(id);
        if (it != sessions.end()) {
            if (it->second.closing) {
                --closingConnections;
            }
            sessions.erase(it);
        }
        if (acceptPaused) {
            acceptPaused = false;
            asio::post(strand, [this] { accept(); });
        }
    }

    std::function<void()> notifier;

private:
    // An open connection as the acceptor's strand keeps it, by the order of acceptance.
    struct OpenSession
    {
        std::weak_ptr<Session> session;
        bool closing = false; // told to make room
    };

    // Whether another connection may be accepted now, after asking the connection that has
    // waited longest for its request to close where the limit is reached. Under bookMutex;
    // the sessions it looked at are left in held, to be let go of after the lock.
    bool makeRoom(std::vector<std::shared_ptr<Session>> &held);

    void run()
    {
        // Sends to a client that has gone must fail, not end the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        auto work = asio::make_work_guard(*context);
        for (;;) {
            try {
                context->run();
                return;
            } catch (const std::exception &e) {
                SPDLOG_ERROR("getServerRequestFromPort(): {}", e.what());
            }
        }
    }

    void accept();

    std::unique_ptr<asio::io_context> context = std::make_unique<asio::io_context>(ioThreadCount);
    asio::strand<asio::io_context::executor_type> strand = asio::make_strand(*context);
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> retryTimer;
    // The open connections, in the acceptor's strand and in the threads where sessions end.
    std::mutex bookMutex;
    std::size_t openConnections = 0;
    std::size_t closingConnections = 0;
    std::uint64_t acceptedCount = 0;
    std::map<std::uint64_t, OpenSession> sessions;
    bool acceptPaused = false;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::deque<QueuedRequest> queue;
    std::vector<std::thread> threads;
};

// One accepted connection, from its first byte to its close. Its methods run in its own
// strand; the owner's thread reaches it only through work posted there.
class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(tcp::socket socket, Listener &listener, std::uint64_t id)
        : socket(std::move(socket))
        , timer(this->socket.get_executor())
        , listener(listener)
        , accepted(Clock::now())
        , id(id)
    {
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session() { listener.sessionClosed(id); }

    // Whether the request is still being read; any thread may ask.
    [[nodiscard]] bool reading() const { return phase.load(std::memory_order_acquire) == Phase::Reading; }

    // Closes the connection if its request is still being read, to make room for another.
    void makeRoom()
    {
        if (reading()) {
            SPDLOG_WARN("getServerRequestFromPort(): {}",
                        "request not complete while others wait: its connection makes room for another");
            closeNow();
        }
    }

    [[nodiscard]] tcp::socket::executor_type executor() { return socket.get_executor(); }

    void start()
    {
        parser.emplace();
        parser->header_limit(headerLimit);
        parser->body_limit(bodyLimit);
        read();
    }

    // Writes the answer, then closes; with drain, reads what the client still sends first.
    template <typename Response>
    void send(std::shared_ptr<Response> response, bool drain, const char *what)
    {
        if (phase == Phase::Closed) {
            return;
        }
        setPhase(Phase::Writing);
        using Serializer = http::response_serializer<typename Response::body_type>;
        writeSome(response, std::make_shared<Serializer>(*response), drain, what);
    }

    // The owner's thread answers a queued request. While a request waits in the queue or in
    // the owner's hands, nothing of its connection is under way in the strand (its read is
    // complete, its timer cancelled), so the owner's thread may write to the socket itself.
    // With inPlace, an answer that the socket takes at once goes out and the connection
    // closes without a hand-off to the I/O thread, which would wait for a free processor on
    // a busy machine. Otherwise (the owner has further requests to run: the I/O thread then
    // writes beside it), and for what the socket does not take at once or an error answer
    // (after which the rest of what the client sends is read first), the strand goes on.
    void answerFromOwner(const std::shared_ptr<JsonResponse> &response, bool drain, bool inPlace, const char *what)
    {
        if (!claim(Phase::Writing)) {
            return;
        }
        using Serializer = http::response_serializer<http::string_body>;
        auto serializer = std::make_shared<Serializer>(*response);
        if (inPlace && !drain) {
            // The connection leaves the I/O thread's watch before the answer goes out: the
            // client closes its end as soon as it has the answer, which would otherwise
            // wake that thread for a connection that is already gone.
            beast::error_code ec;
            const int fd = socket.release(ec);
            if (!ec) {
                sendWhatFits(fd, *serializer, ec);
                if (ec || serializer->is_done()) {
                    if (ec) {
                        SPDLOG_ERROR("{}(): {}", what, ec.message());
                    } else {
                        ::shutdown(fd, SHUT_WR);
                    }
                    setPhase(Phase::Closed);
                    ::close(fd);
                    return;
                }
                // The rest waits for room in the socket: the I/O thread watches it again.
                socket.assign(listener.protocol, fd, ec);
                if (ec) {
                    SPDLOG_ERROR("{}(): {}", what, ec.message());
                    setPhase(Phase::Closed);
                    ::close(fd);
                    return;
                }
            }
        }
        asio::post(socket.get_executor(), [self = shared_from_this(), response, serializer, drain, what] {
            if (self->phase == Phase::Writing) {
                self->writeSome(response, serializer, drain, what);
            }
        });
    }

    // The owner's thread let go of a queued request without an answer.
    void finishFromOwner()
    {
        if (claim(Phase::Closed)) {
            closeFromOwner();
        }
    }

private:
    enum class Phase : std::uint8_t { Reading, Queued, Writing, Draining, Closed };

    // The owner's thread takes the connection out of the queue phase; false when it has
    // left that phase already.
    bool claim(Phase next)
    {
        Phase queued = Phase::Queued;
        return phase.compare_exchange_strong(queued, next, std::memory_order_acq_rel);
    }

    // Closes in the owner's thread, where nothing of the connection is under way.
    void closeFromOwner()
    {
        setPhase(Phase::Closed);
        beast::error_code ignored;
        socket.close(ignored);
    }

    // Writes as much of the serializer's bytes as the socket takes now, in one call and
    // without waiting.
    template <typename Serializer>
    void sendWhatFits(int fd, Serializer &serializer, beast::error_code &ec, int flags = 0)
    {
        std::array<iovec, 32> pieces{};
        std::size_t count = 0;
        serializer.next(ec, [&](beast::error_code &, const auto &buffers) {
            for (const auto buffer : beast::buffers_range_ref(buffers)) {
                if (count == pieces.size()) {
                    break; // the rest goes with the next write
                }
                pieces[count++] = iovec{const_cast<void *>(buffer.data()), buffer.size()};
            }
        });
        if (ec || count == 0) {
            return;
        }
        msghdr message{};
        message.msg_iov = pieces.data();
        message.msg_iovlen = count;
        ssize_t sent = 0;
        do {
            sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT | flags);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                ec = beast::error_code(errno, boost::system::system_category());
            }
            return;
        }
        serializer.consume(static_cast<std::size_t>(sent));
    }

    struct FileBody
    {
        FileHandle file;
        off_t offset;
        std::uint64_t size;
    };

    // Every arrival of bytes pushes the time-out back (never past the request deadline),
    // so the socket is read here and the bytes are fed to the parser by hand.
    // Takes in what has arrived without waiting, and waits under the time-out only when
    // nothing more is there: a request that has arrived whole with its connection is read
    // without arming the timer.
    void read()
    {
        // A few reads at a time: a client that sends a large body fast takes turns with
        // the other connections.
        for (int turn = 0; turn < readTurns; ++turn) {
            const ssize_t received =
                ::recv(socket.native_handle(), buffer.prepare(readChunk).data(), readChunk, MSG_DONTWAIT);
            if (received < 0 && errno == EINTR) {
                continue;
            }
            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            }
            beast::error_code ec;
            if (received > 0) {
                buffer.commit(static_cast<std::size_t>(received));
                receivedSome = true;
            } else {
                ec = received == 0 ? beast::error_code(asio::error::eof)
                                   : beast::error_code(errno, boost::system::system_category());
            }
            if (!takeIn(ec)) {
                return;
            }
        }
        const auto idle = receivedSome ? idleTimeout : firstByteTimeout;
        armTimer(std::min(accepted + requestDeadline, Clock::now() + idle));
        socket.async_read_some(buffer.prepare(readChunk),
                               [self = shared_from_this()](beast::error_code ec, std::size_t received) {
                                   self->buffer.commit(received);
                                   self->receivedSome = self->receivedSome || received > 0;
                                   if (self->takeIn(ec)) {
                                       self->read();
                                   }
                               });
    }

    // What a read brought: true when the request needs more bytes.
    bool takeIn(beast::error_code ec)
    {
        if (phase != Phase::Reading) {
            return false;
        }
        if (timedOut) {
            SPDLOG_WARN("getServerRequestFromPort(): {}", receivedSome ? "request not complete in time"
                                                                       : "no request in time");
            answerAndClose(408, receivedSome ? QStringLiteral("The request did not arrive in time")
                                             : QStringLiteral("No request arrived in time"));
            return false;
        }
        if (ec == asio::error::eof) {
            if (receivedSome) {
                rejectRequest(http::error::partial_message);
            } else {
                closeNow(); // a client that connects and leaves is no error
            }
            return false;
        }
        if (ec) {
            SPDLOG_ERROR("getServerRequestFromPort(): {}", ec.message());
            closeNow(); // the connection itself failed: nobody to answer
            return false;
        }
        while (buffer.size() > 0 && !parser->is_done()) {
            beast::error_code parseError;
            const std::size_t used = parser->put(buffer.data(), parseError);
            buffer.consume(used);
            if (parseError == http::error::need_more) {
                break;
            }
            if (parseError) {
                rejectRequest(parseError);
                return false;
            }
            if (!framingChecked && parser->is_header_done()) {
                framingChecked = true;
                if (const std::optional<Refusal> refusal = transferCodingRefusal(parser->get(), parser->chunked())) {
                    // The reason may name what the client sent: logged escaped.
                    SPDLOG_ERROR("getServerRequestFromPort(): {}", vnlog::escaped(refusal->reason.toStdString()));
                    answerAndClose(refusal->status, refusal->reason);
                    return false;
                }
            }
        }
        if (!parser->is_done()) {
            return true;
        }
        timer.cancel();
        takeUp(parser->get());
        parser.reset();
        buffer = beast::flat_buffer();
        return false;
    }

    void rejectRequest(const beast::error_code &ec)
    {
        SPDLOG_ERROR("getServerRequestFromPort(): {}", ec.message());
        if (ec == http::error::header_limit) {
            answerAndClose(431, QStringLiteral("The request header is longer than %1 bytes").arg(headerLimit));
        } else if (ec == http::error::body_limit) {
            answerAndClose(413, QStringLiteral("The request body is longer than %1 bytes").arg(bodyLimit));
        } else {
            answerAndClose(400, QStringLiteral("Malformed request: %1").arg(QString::fromStdString(ec.message())));
        }
    }

    // A complete request: queued for the owner, or refused here when its method is neither
    // GET nor POST.
    void takeUp(http::request<http::string_body> &message)
    {
        const http::verb method = message.method();
        if (method != http::verb::get && method != http::verb::post) {
            SPDLOG_ERROR("Invalid request.  Accepting GET and POST requests only.");
            send(makeRefusal(400,
                             QStringLiteral("Method %1 not accepted: the server accepts GET and POST requests only")
                                 .arg(QString::fromUtf8(message.method_string().data(),
                                                        static_cast<int>(message.method_string().size()))),
                             method != http::verb::head),
                 true, "writeServerErrorResponse");
            return;
        }
        if (method == http::verb::get) {
            const std::string_view target = message.target();
            const std::optional<std::string_view> path = targetPath(target);
            if (!path) {
                SPDLOG_ERROR("Invalid request.  The target of a GET request is a path or an http URI.");
                send(makeRefusal(400, QStringLiteral("Target %1 refused: a GET request names a path (/...) or an "
                                                     "http or https URI with a host")
                                          .arg(QString::fromUtf8(target.data(), static_cast<int>(target.size())))),
                     true, "writeServerErrorResponse");
                return;
            }
            answerFile(QString::fromUtf8(path->data(), static_cast<int>(path->size())));
            return;
        }
        const std::string &body = message.body();
        const std::optional<QString> text = utf8Text(body);
        ServerRequest request = text ? ServerRequest{} : undecodableRequest();
        request.kind = text ? ServerRequestKind::Post : ServerRequestKind::None;
        request.closeConnection = !message.keep_alive();
        request.body = text.value_or(QString());
        setPhase(Phase::Queued);
        listener.enqueue(QueuedRequest{shared_from_this(), std::move(request)});
    }

    void sendFile(std::shared_ptr<ErrorResponse> header, FileHandle file, std::uint64_t size)
    {
        if (phase == Phase::Closed) {
            return;
        }
        setPhase(Phase::Writing);
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*header);
        auto body = std::make_shared<FileBody>(FileBody{std::move(file), 0, size});
        beast::error_code ec;
        // An empty socket buffer takes a header whole. Announced as followed by more, it
        // waits for the file's first bytes: the two go out in full segments, not the header
        // in a small one of its own.
        sendWhatFits(socket.native_handle(), *serializer, ec, size > 0 ? MSG_MORE : 0);
        if (ec) {
            afterWrite(ec, false, "writeGetRequestResponse");
            return;
        }
        if (serializer->is_done()) {
            sendFileBody(body);
            return;
        }
        armTimer(Clock::now() + idleTimeout);
        http::async_write_header(socket, *serializer,
                                 [self = shared_from_this(), header, serializer, body](beast::error_code ec,
                                                                                       std::size_t) {
                                     if (ec) {
                                         self->afterWrite(ec, false, "writeGetRequestResponse");
                                         return;
                                     }
                                     self->sendFileBody(body);
                                 });
    }

    // The regular file that path names below the root, opened, when no step below the root
    // is a symbolic link (the last step is opened without following one): it then lies
    // below the root. Anything else is looked at the long way, which also gives the reason
    // of a refusal.
    std::optional<std::pair<FileHandle, std::uint64_t>> openPlainFile(const QString &relative)
    {
        const std::optional<QString> &root = listener.fileRoot;
        if (!root) {
            return std::nullopt;
        }
        if (listener.canonicalFileRoot.isEmpty()) {
            listener.canonicalFileRoot = QFileInfo(*root).canonicalFilePath();
        }
        if (listener.canonicalFileRoot.isEmpty() || !reachedWithoutLinks(*root, relative, false)) {
            return std::nullopt;
        }
        const QString filePath = *root + QLatin1Char('/') + relative;
        FileHandle file(::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        struct stat status{};
        if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            return std::nullopt;
        }
        return std::make_pair(std::move(file), static_cast<std::uint64_t>(status.st_size));
    }

    void sendFileAnswer(const QString &typedPath, FileHandle file, std::uint64_t size)
    {
        auto header = std::make_shared<ErrorResponse>(http::status::ok, 11);
        header->set(http::field::server, serverName);
        header->set(http::field::content_type, mimeType(typedPath));
        header->set(http::field::connection, "close");
        header->content_length(size);
        sendFile(header, std::move(file), size);
    }

    // A GET request: answered here, in the I/O thread, whatever the owner's thread does.
    void answerFile(const QString &path)
    {
        const QString relative = path.isEmpty() ? QStringLiteral("index.html") : path;
        if (auto plain = openPlainFile(relative)) {
            sendFileAnswer(relative, std::move(plain->first), plain->second);
            return;
        }
        FileAnswer answer = fileAnswer(listener.fileRoot, listener.canonicalFileRoot, path);
        if (answer.status == 200) {
            FileHandle file(::open(answer.openPath.toUtf8().constData(), O_RDONLY | O_CLOEXEC));
            struct stat status{};
            if (file.get() >= 0 && ::fstat(file.get(), &status) == 0) {
                sendFileAnswer(answer.requestedPath, std::move(file), static_cast<std::uint64_t>(status.st_size));
                return;
            }
            const int error = errno;
            // The reasons leave out the path: it names the server's folders.
            answer = error == ENOENT ? refusedFile(404, QStringLiteral("No such file"))
                                     : refusedFile(500, QStringLiteral("The file cannot be read: %1")
                                                            .arg(QString::fromLocal8Bit(std::strerror(error))));
        }
        answerAndClose(answer.status, answer.reason);
    }

    // Writes in steps, so that the idle time-out counts from the last progress: a large
    // answer to a slow but steady client is not cut off.
    template <typename Response, typename Serializer>
    void writeSome(std::shared_ptr<Response> response, std::shared_ptr<Serializer> serializer, bool drain,
                   const char *what)
    {
        armTimer(Clock::now() + idleTimeout);
        http::async_write_some(socket, *serializer,
                               [self = shared_from_this(), response, serializer, drain, what](beast::error_code ec,
                                                                                             std::size_t) {
                                   if (!ec && !serializer->is_done() && self->phase == Phase::Writing) {
                                       self->writeSome(response, serializer, drain, what);
                                       return;
                                   }
                                   self->afterWrite(ec, drain, what);
                               });
    }

    void answerAndClose(int status, const QString &reason)
    {
        send(makeRefusal(status, reason), true, "writeServerErrorResponse");
    }

    void sendFileBody(const std::shared_ptr<FileBody> &body)
    {
        if (phase != Phase::Writing) {
            return;
        }
        socket.native_non_blocking(true);
        while (static_cast<std::uint64_t>(body->offset) < body->size) {
            const auto left = body->size - static_cast<std::uint64_t>(body->offset);
            const ssize_t sent = ::sendfile(socket.native_handle(), body->file.get(), &body->offset,
                                            static_cast<std::size_t>(std::min<std::uint64_t>(left, 1U << 30)));
            if (sent > 0) {
                continue;
            }
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                armTimer(Clock::now() + idleTimeout);
                socket.async_wait(tcp::socket::wait_write, [self = shared_from_this(), body](beast::error_code ec) {
                    if (ec) {
                        self->afterWrite(ec, false, "writeGetRequestResponse");
                        return;
                    }
                    self->sendFileBody(body);
                });
                return;
            }
            // The file shrank under us, or the connection failed.
            const beast::error_code ec = sent < 0 ? beast::error_code(errno, boost::system::system_category())
                                                  : beast::error_code(asio::error::eof);
            afterWrite(ec, false, "writeGetRequestResponse");
            return;
        }
        afterWrite({}, false, "writeGetRequestResponse");
    }

    void afterWrite(beast::error_code ec, bool drain, const char *what)
    {
        if (phase != Phase::Writing) {
            return;
        }
        if (ec) {
            SPDLOG_ERROR("{}(): {}", what, ec.message());
            closeNow();
            return;
        }
        beast::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        if (!drain) {
            closeNow();
            return;
        }
        setPhase(Phase::Draining);
        armTimer(Clock::now() + lingerTime);
        drainSome();
    }

    void drainSome()
    {
        socket.async_read_some(asio::buffer(scratch), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (self->phase != Phase::Draining) {
                return;
            }
            if (ec) {
                self->closeNow();
                return;
            }
            self->drainSome();
        });
    }

    void armTimer(Clock::time_point expiry)
    {
        timer.expires_at(expiry);
        timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec == asio::error::operation_aborted || self->timer.expiry() > Clock::now()) {
                return; // cancelled or pushed back meanwhile
            }
            self->onTimeout();
        });
    }

    void onTimeout()
    {
        beast::error_code ignored;
        switch (phase.load()) {
        case Phase::Reading:
            // The read completes with an error and answers 408.
            timedOut = true;
            socket.cancel(ignored);
            return;
        case Phase::Writing:
            SPDLOG_ERROR("writeServerResponse(): {}", "the client takes nothing");
            closeNow();
            return;
        case Phase::Draining:
            closeNow();
            return;
        case Phase::Queued:
        case Phase::Closed:
            return;
        }
    }

    void setPhase(Phase next) { phase.store(next, std::memory_order_release); }

    void closeNow()
    {
        setPhase(Phase::Closed);
        timer.cancel();
        beast::error_code ignored;
        socket.close(ignored);
    }

    tcp::socket socket;
    asio::steady_timer timer;
    Listener &listener;
    const Clock::time_point accepted;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::array<char, 4096> scratch{};
    // Changed in the strand, and by the owner's thread while the request is queued.
    std::atomic<Phase> phase{Phase::Reading};
    const std::uint64_t id;
    bool timedOut = false;
    bool receivedSome = false;
    bool framingChecked = false; // the header's transfer codings were looked at
};

void Listener::accept()
{
    if (stopping) {
        return;
    }
    {
        std::vector<std::shared_ptr<Session>> held; // let go of after the lock
        std::lock_guard lock(bookMutex);
        if (!makeRoom(held)) {
            acceptPaused = true;
            return;
        }
    }
    acceptor->async_accept(asio::make_strand(*context), [this](beast::error_code ec, tcp::socket socket) {
        if (stopping || ec == asio::error::operation_aborted) {
            return;
        }
        if (ec) {
            SPDLOG_ERROR("getServerRequestFromPort(): {}", ec.message());
            retryTimer.emplace(strand, acceptRetryPause);
            retryTimer->async_wait([this](beast::error_code) { accept(); });
            return;
        }
        std::shared_ptr<Session> session;
        {
            std::lock_guard lock(bookMutex);
            ++openConnections;
            const std::uint64_t id = ++acceptedCount;
            session = std::make_shared<Session>(std::move(socket), *this, id);
            sessions.emplace(id, OpenSession{session});
        }
        asio::post(session->executor(), [session] { session->start(); });
        accept();
    });
}

bool Listener::makeRoom(std::vector<std::shared_ptr<Session>> &held)
{
    if (openConnections < connectionLimit + closingConnections) {
        return true;
    }
    if (closingConnections >= closingAllowance) {
        return false;
    }
    for (auto &[id, open] : sessions) {
        if (open.closing) {
            continue;
        }
        const std::shared_ptr<Session> &session = held.emplace_back(open.session.lock());
        if (session && session->reading()) {
            open.closing = true;
            ++closingConnections;
            asio::post(session->executor(), [session] { session->makeRoom(); });
            return true;
        }
    }
    return false;
}

} // namespace

// Standard input a line at a time, read so that a stop request ends the wait for a line.
class LineInput
{
public:
    // The next line without its newline (a carriage return before it stays); an empty
    // inner value at the end of input; nothing when the stop descriptor became readable.
    std::optional<std::optional<std::string>> next()
    {
        for (;;) {
            // Each byte is looked at once, also in a line that arrives in many reads.
            const std::size_t end = pending.find('\n', scanned);
            if (end != std::string::npos) {
                std::string line = pending.substr(start, end - start);
                start = end + 1;
                scanned = start;
                return std::optional<std::string>(std::move(line));
            }
            scanned = pending.size();
            pending.erase(0, start);
            scanned -= start;
            start = 0;
            if (closed) {
                if (pending.empty()) {
                    return std::optional<std::string>();
                }
                scanned = 0;
                return std::optional<std::string>(std::exchange(pending, std::string()));
            }
            std::array<pollfd, 2> watched{{{STDIN_FILENO, POLLIN, 0}, {stopFd, POLLIN, 0}}};
            const int ready = ::poll(watched.data(), stopFd >= 0 ? 2 : 1, -1);
            if (ready < 0) {
                if (errno != EINTR) {
                    SPDLOG_ERROR("getServerRequestFromPort(): {}", std::strerror(errno));
                    closed = true;
                }
                continue;
            }
            if (stopFd >= 0 && (watched[1].revents & POLLIN) != 0) {
                return std::nullopt;
            }
            std::array<char, 65536> chunk{};
            const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
            if (n > 0) {
                pending.append(chunk.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                if (n < 0) {
                    SPDLOG_ERROR("getServerRequestFromPort(): {}", std::strerror(errno));
                }
                closed = true;
            }
        }
    }

    int stopFd = -1;

private:
    std::string pending;
    std::size_t start = 0;   // where the next line begins in pending
    std::size_t scanned = 0; // pending holds no newline between start and this
    bool closed = false;
};

struct RequestServer::Impl
{
    LineInput input;
    Listener listener;
    std::shared_ptr<Session> current; // the connection whose request is being answered
};

RequestServer::RequestServer()
    : impl(std::make_unique<Impl>())
{
}

RequestServer::~RequestServer()
{
    impl->current.reset();
    impl->listener.stop();
}

void RequestServer::setStopDescriptor(int fd)
{
    impl->input.stopFd = fd;
}

void RequestServer::setRequestNotifier(std::function<void()> notifier)
{
    impl->listener.notifier = std::move(notifier);
}

void RequestServer::setFileRoot(std::optional<QString> root)
{
    impl->listener.fileRoot = std::move(root);
}

void RequestServer::prepare(bool useStandardStreams, const QString &address, std::uint16_t port)
{
    ioStream = useStandardStreams;
    if (ioStream) {
        SPDLOG_INFO("Server started.  Listening to std::cin");
        return;
    }
    try {
        beast::error_code ec;
        const auto ip = asio::ip::make_address(address.toStdString(), ec);
        if (ec) {
            SPDLOG_ERROR("Cannot start server: \"{}\" is no IP address", address.toStdString());
            return;
        }
        impl->listener.listen(tcp::endpoint(ip, port));
        SPDLOG_INFO("Server started.  Listening on port {}", port);
        if (!ip.is_loopback()) {
            SPDLOG_WARN("The server listens on {}, not on a loopback address: every client that reaches this "
                        "address can send requests",
                        ip.to_string());
        }
    } catch (const std::exception &e) {
        SPDLOG_ERROR("Cannot start server using port {}", port);
        SPDLOG_DEBUG("{}", e.what());
    }
}

bool RequestServer::ready() const
{
    return ioStream || impl->listener.listening();
}

std::uint16_t RequestServer::localPort() const
{
    return impl->listener.listening() ? impl->listener.port() : 0;
}

std::optional<ServerRequest> RequestServer::takeRequest()
{
    if (impl->current) {
        closeConnectionOnDemand();
    }
    if (ioStream) {
        ServerRequest request;
        const auto line = impl->input.next();
        if (!line) {
            return std::nullopt; // told to stop
        }
        if (!line->has_value()) {
            endOfInput = true;
            return request;
        }
        const std::optional<QString> text = utf8Text(**line);
        if (!text) {
            return undecodableRequest();
        }
        request.kind = ServerRequestKind::Post;
        request.body = *text;
        return request;
    }
    auto next = impl->listener.take();
    if (!next) {
        return std::nullopt;
    }
    impl->current = std::move(next->session);
    return std::move(next->request);
}

void RequestServer::writePostResponse(const QByteArray &json, int status)
{
    if (ioStream) {
        std::cout.write(json.constData(), json.size());
        std::cout << '\n' << std::flush;
        return;
    }
    if (!impl->current) {
        return;
    }
    // After an error answer the rest of what the client sends is read first, so that the
    // answer is not lost to a reset.
    const bool drain = status >= 400;
    impl->current->answerFromOwner(makeJsonResponse(status, json), drain, impl->listener.idle(),
                                   drain ? "writeServerErrorResponse" : "writePostRequestResponse");
}

void RequestServer::writeErrorResponse(int status, const QString &reason)
{
    writePostResponse(serverRefusalJson(reason), status);
}

void RequestServer::closeConnectionOnDemand()
{
    if (ioStream || !impl->current) {
        return;
    }
    // The session closes itself once its answer is out; without an answer it closes now.
    impl->current->finishFromOwner();
    impl->current.reset();
}

QByteArray serverRefusalJson(const QString &reason)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), reason}}).toJson(QJsonDocument::Compact);
}

bool reachedWithoutLinks(const QString &folder, const QString &relativePath, bool lastStep)
{
    if (folder.isEmpty() || relativePath.isEmpty()) {
        return false;
    }
    const QStringList steps = relativePath.split(QLatin1Char('/'));
    QString path = folder;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString &step = steps[i];
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String("..")) {
            return false;
        }
        path += QLatin1Char('/') + step;
        if (i + 1 == steps.size() && !lastStep) {
            break;
        }
        struct stat status{};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISLNK(status.st_mode)) {
            return false;
        }
    }
    return true;
}

const char *mimeType(const QString &filePath)
{
    static constexpr std::array<std::pair<const char *, const char *>, 21> types{{
        {".htm", "text/html"},
        {".html", "text/html"},
        {".php", "text/html"},
        {".css", "text/css"},
        {".txt", "text/plain"},
        {".js", "application/javascript"},
        {".json", "application/json"},
        {".xml", "application/xml"},
        {".swf", "application/x-shockwave-flash"},
        {".flv", "video/x-flv"},
        {".png", "image/png"},
        {".jpe", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".gif", "image/gif"},
        {".bmp", "image/bmp"},
        {".ico", "image/vnd.microsoft.icon"},
        {".tiff", "image/tiff"},
        {".tif", "image/tiff"},
        {".svg", "image/svg+xml"},
        {".svgz", "image/svg+xml"},
    }};
    for (const auto &[ending, type] : types) {
        if (filePath.endsWith(QLatin1String(ending), Qt::CaseSensitive)) {
            return type;
        }
    }
    return "application/text";
}
