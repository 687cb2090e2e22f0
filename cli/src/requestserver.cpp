#include "requestserver.hpp"

#include <fmtqt.hpp>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/file_posix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <spdlog/spdlog.h>

#include <poll.h>

#include <array>
#include <iostream>
#include <string>
#include <string_view>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t headerLimit = 8192;
constexpr std::uint64_t bodyLimit = 268435456;
constexpr int backlog = 4096;
// A client that sends or takes nothing for this long is dropped, so that one stalled
// client cannot hold the server.
constexpr int idleTimeoutMs = 10000;
constexpr std::string_view serverName = "Boost.Beast/300";

// A blocking socket whose reads and writes give up after a time without progress.
class TimedSocket
{
public:
    using executor_type = tcp::socket::executor_type;

    explicit TimedSocket(tcp::socket &socket)
        : socket(socket)
    {
    }

    executor_type get_executor() { return socket.get_executor(); }

    template <typename Buffers>
    std::size_t read_some(const Buffers &buffers, beast::error_code &ec)
    {
        return waitFor(POLLIN, ec) ? socket.read_some(buffers, ec) : 0;
    }

    template <typename Buffers>
    std::size_t read_some(const Buffers &buffers)
    {
        return orThrow([&](beast::error_code &ec) { return read_some(buffers, ec); });
    }

    template <typename Buffers>
    std::size_t write_some(const Buffers &buffers, beast::error_code &ec)
    {
        return waitFor(POLLOUT, ec) ? socket.write_some(buffers, ec) : 0;
    }

    template <typename Buffers>
    std::size_t write_some(const Buffers &buffers)
    {
        return orThrow([&](beast::error_code &ec) { return write_some(buffers, ec); });
    }

private:
    template <typename F>
    static std::size_t orThrow(F &&transfer)
    {
        beast::error_code ec;
        const std::size_t n = transfer(ec);
        if (ec) {
            throw beast::system_error(ec);
        }
        return n;
    }

    bool waitFor(short events, beast::error_code &ec)
    {
        pollfd fd{socket.native_handle(), events, 0};
        for (;;) {
            const int n = ::poll(&fd, 1, idleTimeoutMs);
            if (n > 0) {
                return true;
            }
            if (n == 0) {
                ec = beast::error::timeout;
                return false;
            }
            if (errno != EINTR) {
                ec = beast::error_code(errno, boost::system::system_category());
                return false;
            }
        }
    }

    tcp::socket &socket;
};

template <typename Response>
void setCommonFields(Response &response)
{
    response.set(http::field::server, serverName);
}

} // namespace

struct RequestServer::Impl
{
    asio::io_context context;
    std::optional<tcp::acceptor> acceptor;
    std::optional<tcp::socket> connection;
    beast::flat_buffer readBuffer;
    bool closeConnection = false;

    template <typename Response>
    void write(Response &response, const char *what)
    {
        if (!connection) {
            return;
        }
        // The server answers one request per connection, and says so.
        response.set(http::field::connection, "close");
        response.prepare_payload();
        TimedSocket stream(*connection);
        beast::error_code ec;
        http::write(stream, response, ec);
        if (ec) {
            SPDLOG_ERROR("{}(): {}", what, ec.message());
        }
    }
};

RequestServer::RequestServer()
    : impl(std::make_unique<Impl>())
{
}

RequestServer::~RequestServer() = default;

void RequestServer::prepare(bool useStandardStreams, std::uint16_t port)
{
    ioStream = useStandardStreams;
    if (ioStream) {
        SPDLOG_INFO("Server started.  Listening to std::cin");
        return;
    }
    try {
        const tcp::endpoint endpoint(asio::ip::make_address_v4("0.0.0.0"), port);
        tcp::acceptor acceptor(impl->context);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(backlog);
        impl->acceptor.emplace(std::move(acceptor));
        SPDLOG_INFO("Server started.  Listening on port {}", port);
    } catch (const std::exception &e) {
        SPDLOG_ERROR("Cannot start server using port {}", port);
        SPDLOG_DEBUG("{}", e.what());
    }
}

bool RequestServer::ready() const
{
    return ioStream || impl->acceptor.has_value();
}

std::uint16_t RequestServer::localPort() const
{
    if (!impl->acceptor) {
        return 0;
    }
    beast::error_code ec;
    const auto endpoint = impl->acceptor->local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

ServerRequest RequestServer::readRequest()
{
    ServerRequest request;
    if (impl->connection) {
        beast::error_code ignored;
        impl->connection->close(ignored);
        impl->connection.reset();
    }
    impl->closeConnection = false;

    if (ioStream) {
        std::string line;
        if (!std::getline(std::cin, line)) {
            endOfInput = true;
            return request;
        }
        request.kind = ServerRequestKind::Post;
        request.body = QString::fromStdString(line);
        return request;
    }

    try {
        tcp::socket socket = impl->acceptor->accept();
        impl->readBuffer.clear();
        TimedSocket stream(socket);
        http::request_parser<http::string_body> parser;
        parser.header_limit(headerLimit);
        parser.body_limit(bodyLimit);
        beast::error_code ec;
        http::read(stream, impl->readBuffer, parser, ec);
        if (ec == http::error::end_of_stream && !parser.got_some()) {
            socket.close(ec);
            return request;
        }
        if (ec) {
            SPDLOG_ERROR("getServerRequestFromPort(): {}", ec.message());
            socket.close(ec);
            return request;
        }
        const auto &message = parser.get();
        request.closeConnection = !message.keep_alive();
        impl->closeConnection = request.closeConnection;
        impl->connection.emplace(std::move(socket));
        switch (message.method()) {
        case http::verb::get: {
            const auto target = message.target();
            request.kind = ServerRequestKind::Get;
            if (!target.empty()) {
                request.path = QString::fromUtf8(target.data() + 1, static_cast<int>(target.size() - 1));
            }
            break;
        }
        case http::verb::post:
            request.kind = ServerRequestKind::Post;
            request.body = QString::fromStdString(message.body());
            break;
        default:
            SPDLOG_ERROR("Invalid request.  Accepting GET and POST requests only.");
            break;
        }
    } catch (const std::exception &e) {
        SPDLOG_ERROR("getServerRequestFromPort(): {}", e.what());
    } catch (...) {
        SPDLOG_ERROR("getServerRequestFromPort(): Unknown exception");
    }
    return request;
}

void RequestServer::writePostResponse(const QByteArray &json)
{
    if (ioStream) {
        std::cout.write(json.constData(), json.size());
        std::cout << '\n' << std::flush;
        return;
    }
    http::response<http::string_body> response{http::status::ok, 11};
    setCommonFields(response);
    response.set(http::field::content_type, "application/json");
    response.body().assign(json.constData(), static_cast<std::size_t>(json.size()));
    impl->write(response, "writePostRequestResponse");
}

void RequestServer::writeErrorResponse(int status)
{
    if (ioStream) {
        std::cout << R"({"error" : "Bad request"})" << '\n' << std::flush;
        return;
    }
    http::response<http::empty_body> response{static_cast<http::status>(status), 11};
    setCommonFields(response);
    impl->write(response, "writeServerErrorResponse");
}

void RequestServer::writeFileResponse(const QString &openPath, const QString &requestedPath)
{
    http::file_body::value_type body;
    beast::error_code ec;
    body.open(openPath.toUtf8().constData(), beast::file_mode::scan, ec);
    if (ec == beast::errc::no_such_file_or_directory) {
        writeErrorResponse(404);
        return;
    }
    if (ec) {
        writeErrorResponse(500);
        return;
    }
    http::response<http::file_body> response{std::piecewise_construct, std::make_tuple(std::move(body)),
                                             std::make_tuple(http::status::ok, 11)};
    setCommonFields(response);
    response.set(http::field::content_type, mimeType(requestedPath));
    impl->write(response, "writeGetRequestResponse");
}

void RequestServer::closeConnectionOnDemand()
{
    if (ioStream || !impl->connection) {
        return;
    }
    beast::error_code ec;
    if (impl->closeConnection) {
        impl->connection->shutdown(tcp::socket::shutdown_send, ec);
        if (ec) {
            SPDLOG_ERROR("closeConnectionOnDemand(): {}", ec.message());
        }
    }
    impl->connection->close(ec);
    impl->connection.reset();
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
