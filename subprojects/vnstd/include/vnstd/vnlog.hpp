#pragma once

// The program's logging facade: it decides where log lines go. Log calls themselves
// go straight to spdlog's default logger through the SPDLOG_* macros, which carry the
// source location.

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace vnlog {

// One formatted log line handed to a custom handler.
struct Message
{
    std::int32_t level = 0; // 0 trace ... 5 critical
    std::string text;       // the whole line, trailing line feed included
};

class MessageHandler
{
public:
    virtual ~MessageHandler() = default;
    virtual void handleMessage(const Message &message) = 0;
    virtual void flush() = 0;
};

// Releases every sink of the default logger.
void clearSinks();

// Targets: 0 standard output, 1 standard error; anything else adds nothing.
// Levels above 6 (off) are clamped to off.
void addConsoleSink(int target, unsigned level);
// The stream is referenced, not owned: it must outlive the sink.
void addStreamSink(std::ostream &stream, unsigned level);
// Appends to the file; throws spdlog's exception when it cannot be opened.
void addFileSink(std::string_view fileName, unsigned level);
void addCustomSink(std::unique_ptr<MessageHandler> handler, unsigned level);

// The longest part of an outside value that a log line shows.
inline constexpr std::size_t outsideValueLogLength = 200;

// An outside value (request bodies, paths, names) made safe for one log line: control
// bytes and the backslash are escaped ("\n", "\t", "\x00", "\\"), and a value longer
// than maxLength bytes is cut at a character boundary and marked with its full length.
[[nodiscard]] std::string escaped(std::string_view value, std::size_t maxLength = outsideValueLogLength);

} // namespace vnlog
