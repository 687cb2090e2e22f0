#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

enum class ServerRequestKind : std::uint8_t { None = 0, Post = 2 };

// One request as read by the server and handed to the owner: GET requests never are.
struct ServerRequest
{
    ServerRequestKind kind = ServerRequestKind::None;
    bool closeConnection = false;
    QString body; // Post: the body, or the line of standard input
    QString refusal; // None: why the request cannot be served, where the server tells
};

// A validated POST body.
struct ServerModuleCall
{
    QVariantList args;
    std::optional<QString> functionName;
    std::optional<QString> modulePath; // resolved against the script locations
    bool argsNotList = false;          // the request's "args" is there but no list
    std::optional<QString> runId;      // the request's own "runId", given back in its answer
    QString refusal;                   // why the body cannot be served; empty when it can
    bool moduleMissing = false;        // the refusal is that no such module is found
};

// A request (header and body) must have arrived completely this long after its connection
// was accepted, however steadily its bytes trickle in.
inline constexpr std::chrono::seconds requestDeadline{30};

// The transports of the request server: HTTP/1.1 over TCP, one request per connection,
// or one request per line of standard input.
//
// Over TCP an I/O thread of its own accepts connections and reads their requests
// concurrently. It answers GET requests itself with files below the file root, so that
// files arrive while a script runs in the owner's thread; complete POST requests wait in
// arrival order until the owner takes them, one at a time, in its own thread. When no
// other request waits, the owner writes an answer that the socket takes at once itself and
// closes the connection; otherwise the answer is handed to the I/O thread, which writes it
// and closes the connection while the owner goes on. Standard input is read by the owner's
// thread itself, a line at a time.
class RequestServer
{
public:
    RequestServer();
    ~RequestServer();
    RequestServer(const RequestServer &) = delete;
    RequestServer &operator=(const RequestServer &) = delete;

    // Opens the listening socket on address:port, or selects standard input. Failures are
    // logged and leave the server not ready.
    void prepare(bool ioStream, const QString &address, std::uint16_t port);
    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool usesStandardStreams() const { return ioStream; }
    [[nodiscard]] bool inputEnded() const { return endOfInput; }
    // The port the server listens on (the bound port when 0 was asked for).
    [[nodiscard]] std::uint16_t localPort() const;

    // Called in the I/O thread when a complete request joins an empty queue. Set it
    // before prepare().
    void setRequestNotifier(std::function<void()> notifier);

    // The folder whose files GET requests are answered with; without one every GET is
    // answered 404. Set it before prepare().
    void setFileRoot(std::optional<QString> root);

    // A descriptor that becomes readable when the program is told to stop: the wait for a
    // line of standard input then ends without one.
    void setStopDescriptor(int fd);

    // The next request. Standard input: waits for the next line (kind None at its end;
    // nothing when told to stop).
    // TCP: the oldest request that has arrived, or nothing when none waits. A request
    // that cannot be served has kind None; its connection stays current so that an error
    // answer reaches the client.
    [[nodiscard]] std::optional<ServerRequest> takeRequest();

    void writePostResponse(const QByteArray &json, int status = 200);
    // An error answer whose JSON body gives the reason; on standard output the line is
    // that JSON.
    void writeErrorResponse(int status, const QString &reason);
    // Ends the current connection after its answer.
    void closeConnectionOnDemand();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    bool ioStream = false;
    bool endOfInput = false;
};

// The JSON body of an error answer: {"error": reason}.
[[nodiscard]] QByteArray serverRefusalJson(const QString &reason);

// Whether folder/relativePath reaches what it names without a symbolic link on the steps
// below folder (with lastStep, the last step too), each step there: the canonical path is
// then the folder's own followed by relativePath. False also for steps that a canonical
// path drops ("", ".", ".."). One lstat per step looked at.
[[nodiscard]] bool reachedWithoutLinks(const QString &folder, const QString &relativePath, bool lastStep);

// The content type of a file, by the ending of its path (case-sensitive).
[[nodiscard]] const char *mimeType(const QString &filePath);
