#include "clifsmowner.hpp"
#include "clioptions.hpp"
#include "vnstd/vnlog.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects the message part of every log line.
class LogCapture
{
public:
    LogCapture()
    {
        struct Handler : vnlog::MessageHandler
        {
            explicit Handler(std::vector<std::string> &lines) : lines(lines) {}
            void handleMessage(const vnlog::Message &m) override
            {
                // "[time] [level] [file:line] message\n": keep what follows the third "] ".
                std::size_t pos = 0;
                for (int i = 0; i < 3; ++i) {
                    pos = m.text.find("] ", pos) + 2;
                }
                lines.push_back(m.text.substr(pos, m.text.size() - pos - 1));
            }
            void flush() override {}
            std::vector<std::string> &lines;
        };
        vnlog::addCustomSink(std::make_unique<Handler>(lines), 0);
    }
    ~LogCapture() { vnlog::clearSinks(); }
    std::vector<std::string> lines;
};

std::unique_ptr<QCommandLineParser> parsed(const QStringList &arguments)
{
    auto parser = createCommandLineParser();
    EXPECT_TRUE(parser->parse(QStringList{QStringLiteral("zorvcli")} + arguments)) << parser->errorText().toStdString();
    return parser;
}

struct OptionValueCase
{
    const char *name;
    QStringList arguments;
    bool port; // read the port option as a number, else the database name as text
    std::optional<QString> value;
    std::string message;
};

class GetClOptionValue : public ::testing::TestWithParam<OptionValueCase>
{
};

TEST_P(GetClOptionValue, ValidatesAndLogsRejectedValues)
{
    const auto &c = GetParam();
    LogCapture log;
    const auto parser = parsed(c.arguments);
    std::optional<QString> value;
    if (c.port) {
        if (const auto port = getClOptionValue<quint16>(*parser, portOption())) {
            value = QString::number(*port);
        }
    } else {
        value = getClOptionValue<QString>(*parser, dbNameOption());
    }
    EXPECT_EQ(value, c.value);
    if (c.message.empty()) {
        EXPECT_TRUE(log.lines.empty());
    } else {
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines.front(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, GetClOptionValue,
    ::testing::Values(
        OptionValueCase{"Absent", {}, false, std::nullopt, ""},
        OptionValueCase{"Text", {QStringLiteral("-n"), QStringLiteral(" db ")}, false, QStringLiteral(" db "), ""},
        OptionValueCase{"EmptyText", {QStringLiteral("--db-name=")}, false, std::nullopt,
                        "Invalid usage of option \"n / db-name\". Expecting string value. Got empty string."},
        OptionValueCase{"TwoValues", {QStringLiteral("-n"), QStringLiteral("a"), QStringLiteral("-n"), QStringLiteral("b")},
                        false, std::nullopt,
                        "Invalid usage of option \"n / db-name\". Only one value can be passed for this option. Got 2 "
                        "values."},
        OptionValueCase{"Port", {QStringLiteral("--port"), QStringLiteral("9000")}, true, QStringLiteral("9000"), ""},
        OptionValueCase{"HighestPort", {QStringLiteral("--port"), QStringLiteral("65535")}, true,
                        QStringLiteral("65535"), ""},
        OptionValueCase{"PortNotANumber", {QStringLiteral("--port"), QStringLiteral("abc")}, true, std::nullopt,
                        "Invalid usage of option \"port\". Expecting integer value. Got \"abc\""},
        OptionValueCase{"PortAboveRangeIsRefusedNotWrapped", {QStringLiteral("--port"), QStringLiteral("65536")}, true,
                        std::nullopt, "Invalid usage of option \"port\". Expecting integer value. Got \"65536\""},
        OptionValueCase{"PortZero", {QStringLiteral("--port"), QStringLiteral("0")}, true, std::nullopt,
                        "Invalid usage of option \"port\". Expecting integer value. Got \"0\""},
        OptionValueCase{"NegativePort", {QStringLiteral("--port=-1")}, true, std::nullopt,
                        "Invalid usage of option \"port\". Expecting integer value. Got \"-1\""},
        OptionValueCase{"PortTwice", {QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--port"),
                                      QStringLiteral("2")},
                        true, std::nullopt,
                        "Invalid usage of option \"port\". Only one value can be passed for this option. Got 2 "
                        "values."}),
    [](const auto &info) { return info.param.name; });

TEST(CliOptions, NamesText)
{
    EXPECT_EQ(optionNamesText(dbNameOption()), QStringLiteral("n / db-name"));
    EXPECT_EQ(optionNamesText(portOption()), QStringLiteral("port"));
    EXPECT_EQ(optionNamesText(QCommandLineOption(QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                             QStringLiteral("c")})),
              QString());
}

TEST(CliOptions, RepeatedValuesKeepTheirOrder)
{
    const auto parser = parsed({QStringLiteral("--script-arg"), QStringLiteral("{\"a\":1}"), QStringLiteral("x"),
                                QStringLiteral("--script-arg"), QStringLiteral("[2]"), QStringLiteral("y")});
    EXPECT_EQ(parser->values(scriptArgOption()), (QStringList{QStringLiteral("{\"a\":1}"), QStringLiteral("[2]")}));
    EXPECT_EQ(parser->positionalArguments(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

} // namespace
