#include <vnlog.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

struct Collector : vnlog::MessageHandler
{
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
}

TEST_F(VnlogTest, SinksFilterByTheirOwnLevel)
{
    std::ostringstream debugStream;
    std::ostringstream silentStream;
    vnlog::addStreamSink(debugStream, 1);
    vnlog::addStreamSink(silentStream, 9); // above off: silent
    SPDLOG_TRACE("hidden");
    SPDLOG_DEBUG("shown {}", 1);
    const std::string text = debugStream.str();
    EXPECT_EQ(text.find("hidden"), std::string::npos);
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
    const std::string path = ::testing::TempDir() + "vnlogtest.log";
    std::remove(path.c_str());
    vnlog::addFileSink(path, 2);
    SPDLOG_INFO("first");
    vnlog::clearSinks();
    vnlog::addFileSink(path, 2);
    SPDLOG_INFO("second");
    vnlog::clearSinks();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("second"), std::string::npos);
}

} // namespace
