#pragma once

// Log lines of the default logger while a LogCapture is alive, for the tests that check
// what a function logs.

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <vector>

namespace d3test {

// Log lines of the default logger while alive, as "level|file|message" (or in another
// spdlog pattern).
class LogCapture
{
public:
    explicit LogCapture(const std::string &pattern = "%l|%s|%v")
        : sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64))
        , previous(spdlog::default_logger())
    {
        sink->set_pattern(pattern);
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous); }
    std::vector<std::string> lines()
    {
        std::vector<std::string> result = sink->last_formatted();
        for (std::string &line : result) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
        }
        return result;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
    std::shared_ptr<spdlog::logger> previous;
};

} // namespace d3test
