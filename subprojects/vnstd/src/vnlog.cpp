/*
 * Sends what spdlog's default logger receives to sinks that the program picks. The functions that
 * add a sink build it and hand it to appendSink, which sets its pattern and level before attaching
 * it, and clearSinks detaches them all. The logger lets every level through, so filtering is left
 * to the sinks. Apart from that, escaped turns outside text into a single line for logging.
 */
#include "vnstd/vnlog.hpp"

#include <spdlog/details/registry.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <mutex>

namespace vnlog {

namespace {

// spdlog numbers its levels from trace, 0, to critical, 5, and off, 6.
constexpr unsigned offLevel = 6;
constexpr unsigned criticalLevel = 5;

class CustomSinkWrapper final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    explicit CustomSinkWrapper(std::unique_ptr<MessageHandler> handler)
        : handler(std::move(handler))
    {
    }

protected:
    // base_sink holds its mutex during this call, so a handler must not log through the default
    // logger from here: that would lock the same mutex again.
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        Message message;
        message.level = static_cast<std::int32_t>(
            std::min(static_cast<unsigned>(msg.level), criticalLevel));
        message.text.assign(formatted.data(), formatted.size());
        handler->handleMessage(message);
    }

    void flush_() override { handler->flush(); }

private:
    std::unique_ptr<MessageHandler> handler;
};

void appendSink(spdlog::sink_ptr sink, unsigned level)
{
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>());
    // Levels beyond off are clamped, so 9 becomes 6 and the sink stays silent.
    sink->set_level(static_cast<spdlog::level::level_enum>(std::min(level, offLevel)));
    // The sink list has no lock, so change it only while no other thread logs.
    spdlog::default_logger_raw()->sinks().push_back(std::move(sink));
}

// Before main: every logger lets every level through, and the default logger writes
// nowhere until the program adds its own sink.
const bool loggingReset = [] {
    spdlog::set_level(spdlog::level::trace);
    clearSinks();
    return true;
}();

} // namespace

void clearSinks()
{
    spdlog::default_logger_raw()->sinks().clear();
}

void addConsoleSink(int target, unsigned level)
{
    switch (target) {
    case 0:
        appendSink(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(), level);
        break;
    case 1:
        appendSink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>(), level);
        break;
    default:
        break;
    }
}

void addStreamSink(std::ostream &stream, unsigned level)
{
    // The sink keeps a reference, so the stream must outlive it.
    appendSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream, false), level);
}

void addFileSink(std::string_view fileName, unsigned level)
{
    // With false the file is appended to, not truncated.
    appendSink(std::make_shared<spdlog::sinks::basic_file_sink_mt>(std::string(fileName), false),
               level);
}

void addCustomSink(std::unique_ptr<MessageHandler> handler, unsigned level)
{
    appendSink(std::make_shared<CustomSinkWrapper>(std::move(handler)), level);
}

std::string escaped(std::string_view value, std::size_t maxLength)
{
    std::size_t cut = std::min(value.size(), maxLength);
    // Never split a UTF-8 sequence: step back over continuation bytes.
    while (cut < value.size() && cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(cut + 16);
    for (const char c : value.substr(0, cut)) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\\':
            // Doubling the backslash keeps a literal backslash and n apart from an escaped
            // newline.
            text += "\\\\";
            break;
        default:
            // Bytes from 0x80 up pass unchanged, which keeps UTF-8 readable; 0x1B becomes \x1b.
            if (byte < 0x20 || byte == 0x7F) {
                text += "\\x";
                text += hex[byte >> 4];
                text += hex[byte & 0x0F];
            } else {
                text += c;
            }
        }
    }
    // The limit counts input bytes, so escapes and this suffix can make the result longer than
    // maxLength.
    if (cut < value.size()) {
        text += fmt::format("... ({} bytes)", value.size());
    }
    return text;
}

} // namespace vnlog
