#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>

enum class ServerRequestKind : std::uint8_t { None = 0, Get = 1, Post = 2 };

// One request as read by the server.
struct ServerRequest
{
    ServerRequestKind kind = ServerRequestKind::None;
    bool closeConnection = false;
    QString path; // Get: the target without its first character
    QString body; // Post: the body, or the line of standard input
};

// A validated POST body.
struct ServerModuleCall
{
    QVariantList args;
    std::optional<QString> functionName;
    std::optional<QString> modulePath; // resolved against the script locations
};

// The transports of the request server: HTTP/1.1 over TCP, one request per connection,
// or one request per line of standard input. Everything blocks the calling thread.
class RequestServer
{
public:
    RequestServer();
    ~RequestServer();
    RequestServer(const RequestServer &) = delete;
    RequestServer &operator=(const RequestServer &) = delete;

    // Opens the listening socket on 0.0.0.0:port, or selects standard input.
    void prepare(bool ioStream, std::uint16_t port);
    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool usesStandardStreams() const { return ioStream; }
    [[nodiscard]] bool inputEnded() const { return endOfInput; }
    // The port the server listens on (the bound port when 0 was asked for).
    [[nodiscard]] std::uint16_t localPort() const;

    // Waits for the next request. A request that cannot be served has kind None; its
    // connection, if any, stays current so that an error answer reaches the client.
    [[nodiscard]] ServerRequest readRequest();

    void writePostResponse(const QByteArray &json);
    void writeErrorResponse(int status);
    // Sends the file at openPath; its content type follows the ending of requestedPath.
    void writeFileResponse(const QString &openPath, const QString &requestedPath);
    // Ends the current connection after its answer.
    void closeConnectionOnDemand();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    bool ioStream = false;
    bool endOfInput = false;
};

// The content type of a file, by the ending of its path (case-sensitive).
[[nodiscard]] const char *mimeType(const QString &filePath);
