/*
 * Exercises the logging functions through spdlog's default logger, which the whole process shares.
 * The fixture therefore empties the sink list after each of its tests, so that no sink is left
 * holding a reference to a test's local stream or list. Escaping needs no sink and is tested from
 * a table of values.
 */
#include "vnstd/vnlog.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <memory>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace {

struct Collector : vnlog::MessageHandler
{
    // The sink owns the handler, so messages go to a list that the test keeps and can read; the
    // list must outlive the sink.
    explicit Collector(std::vector<vnlog::Message> &messages) : messages(messages) {}
    void handleMessage(const vnlog::Message &message) override { messages.push_back(message); }
    void flush() override {}
    std::vector<vnlog::Message> &messages;
};

class VnlogTest : public ::testing::Test
{
protected:
    void TearDown() override { vnlog::clearSinks(); }
};

TEST_F(VnlogTest, StartsWithoutSinksAndLetsEveryLevelThrough)
{
    // The reset before main left the default logger silent and at level trace.
    EXPECT_TRUE(spdlog::default_logger_raw()->sinks().empty());
    EXPECT_EQ(spdlog::default_logger_raw()->level(), spdlog::level::trace);
    // So does a logger made later: the reset set the level that new loggers start with.
    const auto late = std::make_shared<spdlog::logger>("late");
    // Registers the logger and applies the registry's level to it.
    spdlog::initialize_logger(late);
    EXPECT_EQ(late->level(), spdlog::level::trace);
    // Frees the name, since registering it a second time in the same process would throw.
    spdlog::drop("late");
}

TEST_F(VnlogTest, SinksFilterByTheirOwnLevel)
{
    std::ostringstream debugStream;
    std::ostringstream silentStream;
    // Level 1 is debug, so this sink holds back trace messages although the logger passes them.
    vnlog::addStreamSink(debugStream, 1);
    vnlog::addStreamSink(silentStream, 9); // above off: silent
    SPDLOG_TRACE("hidden");
    SPDLOG_DEBUG("shown {}", 1);
    const std::string text = debugStream.str();
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    // The macro records the source position, which the default pattern prints after the level.
    EXPECT_NE(text.find("] [debug] [vnlogtest.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find("] shown 1\n"), std::string::npos) << text;
    EXPECT_TRUE(silentStream.str().empty());
}

TEST_F(VnlogTest, CustomHandlerGetsTheFormattedLine)
{
    std::vector<vnlog::Message> messages;
    std::ostringstream stream;
    vnlog::addStreamSink(stream, 0);
    vnlog::addCustomSink(std::make_unique<Collector>(messages), 0);
    SPDLOG_CRITICAL("boom");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, 5);
    // Both sinks format the same record, time included, with the same pattern, so the texts match
    // to the last byte.
    EXPECT_EQ(messages[0].text, stream.str());
    EXPECT_EQ(messages[0].text.back(), '\n');
}

TEST_F(VnlogTest, UnknownConsoleTargetAddsNothing)
{
    vnlog::addConsoleSink(2, 1);
    EXPECT_TRUE(spdlog::default_logger_raw()->sinks().empty());
    vnlog::clearSinks();
    EXPECT_TRUE(spdlog::default_logger_raw()->sinks().empty());
}

TEST_F(VnlogTest, FileSinkAppends)
{
    // The process id keeps test runs at the same time from sharing a file.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-vnlogtest.log";
    // The sink appends, so text left by an earlier run could satisfy the checks below.
    std::remove(path.c_str());
    vnlog::addFileSink(path, 2);
    SPDLOG_INFO("first");
    // Dropping the sink closes the file, so the next sink opens it afresh and would lose the first
    // line if it truncated.
    vnlog::clearSinks();
    vnlog::addFileSink(path, 2);
    SPDLOG_INFO("second");
    // Closing also writes out what is still buffered, so this must come before the file is read.
    vnlog::clearSinks();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("second"), std::string::npos);
}


struct EscapeCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    std::string value;
    std::size_t maxLength;
    std::string logged;
};

class VnlogEscaped : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(VnlogEscaped, KeepsOutsideValuesOnOneBoundedLine)
{
    EXPECT_EQ(vnlog::escaped(GetParam().value, GetParam().maxLength), GetParam().logged);
}

// The value with a NUL is given its length of 9, because a plain literal would end at the NUL. The
// last two cases share a limit of 3: a character straddling it is dropped whole, while a value of
// exactly 3 bytes gets no suffix.
INSTANTIATE_TEST_SUITE_P(
    Values, VnlogEscaped,
    ::testing::Values(EscapeCase{"PlainTextStays", "m.js", 200, "m.js"},
                      EscapeCase{"ForgedLine", "a.js\n[2026-01-01] [info] ok", 200, "a.js\\n[2026-01-01] [info] ok"},
                      EscapeCase{"NulAndOtherControls", std::string("a\0b\x1b[31m\x7f", 9), 200, "a\\x00b\\x1b[31m\\x7f"},
                      EscapeCase{"CarriageReturnAndTab", "a\r\tb", 200, "a\\r\\tb"},
                      EscapeCase{"BackslashIsEscapedToo", "a\\nb", 200, "a\\\\nb"},
                      EscapeCase{"Utf8Stays", "Bl\xc3\xa4tter", 200, "Bl\xc3\xa4tter"},
                      EscapeCase{"LongValueIsCut", std::string(300, 'x'), 200, std::string(200, 'x') + "... (300 bytes)"},
                      EscapeCase{"CutNeverSplitsACharacter", "ab\xc3\xa4", 3, "ab... (4 bytes)"},
                      EscapeCase{"ExactlyTheLimitIsNotCut", "abc", 3, "abc"}),
    [](const auto &info) { return info.param.name; });

} // namespace
