// The script environment through the program: settings across two runs and in the INI
// file (read by python's configparser), the command line and the platform locale as
// scripts see them, and the real SQL Server ODBC driver's connect failure.

#include "processrunner.hpp"

#include <testsupport.hpp>

#include <QFile>

#include <gtest/gtest.h>

namespace {

zorvtest::ProcessResult runFunction(const char *function, const QStringList &more = {})
{
    return zorvtest::runZorvcli(QStringList{"-c", "--script-dir", QStringLiteral(ZORV_SOURCE_DIR "/tests/e2e/scriptenv"),
                                            "-m", "environment.js", "--function", QString::fromLatin1(function)} +
                                more);
}

std::string returned(const zorvtest::ProcessResult &result)
{
    const QByteArray line = result.out.split('\n').front();
    const int at = line.indexOf("\"return\":");
    const int end = line.indexOf(",\"runId\"");
    return at < 0 || end < at ? line.toStdString() + result.err.toStdString()
                              : line.mid(at + 9, end - at - 9).toStdString();
}

TEST(ScriptEnvironment, SettingsOutliveTheRunAndAreTextsInTheIniFile)
{
    ZORV_REQUIRE_PYTHON("configparser");
    const auto written = runFunction("writeSettings");
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(returned(runFunction("readSettings")), R"(["/home/user/exports","5",true])");

    const QString file = QString::fromStdString(zorvtest::testHome() + "/.config/Vantrel/Zorvcli.conf");
    ASSERT_TRUE(QFile::exists(file));
    const auto read = zorvtest::runProcess(
        QString::fromStdString(zorvtest::python()),
        {"-c",
         "import configparser, sys; c = configparser.ConfigParser(interpolation=None); c.read(sys.argv[1]); "
         "print(repr([c['scriptenv']['export\\\\last_folder'], c['scriptenv']['count']]))",
         file});
    EXPECT_EQ(read.out.trimmed().toStdString(), "['/home/user/exports', '5']") << read.err.toStdString();
}

TEST(ScriptEnvironment, CommandLineValuesArriveInOrderAndUnparsed)
{
    qputenv("LC_ALL", "C");
    const auto result = runFunction(
        "commandLine", {"first", "--script-arg", R"({"a": 1})", "second", "--script-arg", " plain text "});
    qunsetenv("LC_ALL");
    EXPECT_EQ(returned(result),
              R"({"locale":"C","positional":["first","second"],"scriptArgs":["{\"a\": 1}"," plain text "]})");
    EXPECT_NE(returned(runFunction("commandLine")).find(R"("positional":[],"scriptArgs":[])"), std::string::npos);
}

TEST(ScriptEnvironment, TheSqlServerDriverReportsAClosedPortWithoutThePassword)
{
    ZORV_REQUIRE(QFile::exists(ODBC_DRIVER_DIR "/libtdsodbc.so") ? std::string()
                                                                  : std::string("FreeTDS (tdsodbc) is not installed"));
    // A private driver registry: the system's odbcinst.ini is neither read nor changed.
    const std::string dir = zorvtest::makeTempDir("freetds");
    QFile ini(QString::fromStdString(dir + "/odbcinst.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[FreeTDS]\nDriver=" ODBC_DRIVER_DIR "/libtdsodbc.so\n");
    ini.close();
    qputenv("ODBCSYSINI", QByteArray::fromStdString(dir));
    const auto result = runFunction("closedServer");
    qunsetenv("ODBCSYSINI");
    EXPECT_EQ(returned(result), "false");
    EXPECT_NE(result.err.indexOf("io.sql.connect(): "), -1) << result.err.toStdString();
    EXPECT_EQ(result.err.indexOf("Pa55-not-for-logs"), -1) << result.err.toStdString();
}

} // namespace
