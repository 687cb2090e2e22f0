// The script environment through the program: settings across two runs and in the INI
// file (read by python's configparser), the command line and the platform locale as
// scripts see them, and the real SQL Server ODBC driver's connect failure.

#include "processrunner.hpp"

#include "testsupport.hpp"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs the program on functions of environment.js and compares what it prints with exact texts.
// The return value is cut out of the output line as raw JSON, so a test sees its escapes and key
// order. Settings are written in one run and read in another, because a new process can get them
// from the store alone. Environment variables are set in the test process around a run, as the
// child inherits them, and unset after it.
zorvtest::ProcessResult runFunction(const char *function, const QStringList &more = {})
{
    return zorvtest::runZorvcli(QStringList{"-c", "--script-dir", QStringLiteral(ZORV_SOURCE_DIR "/tests/e2e/scriptenv"),
                                            "-m", "environment.js", "--function", QString::fromLatin1(function)} +
                                more);
}

// Takes the text between "return": (9 characters) and ,"runId" without parsing it. In
// {"error":"","return":false,"runId":... the first is at 12 and the second at 26, so mid(21, 5)
// gives false. The first ,"runId" ends the value, so a returned object must not have such a member
// itself.
std::string returned(const zorvtest::ProcessResult &result)
{
    // Splitting empty output still gives one empty element, so front() is valid when the program
    // printed nothing.
    const QByteArray line = result.out.split('\n').front();
    const int at = line.indexOf("\"return\":");
    const int end = line.indexOf(",\"runId\"");
    // Without both markers the whole line and standard error come back, so the failed comparison
    // shows what went wrong.
    return at < 0 || end < at ? line.toStdString() + result.err.toStdString()
                              : line.mid(at + 9, end - at - 9).toStdString();
}

TEST(ScriptEnvironment, SettingsOutliveTheRunAndAreTextsInTheIniFile)
{
    ZORV_REQUIRE_PYTHON("configparser");
    const auto written = runFunction("writeSettings");
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(returned(runFunction("readSettings")), R"(["/home/user/exports","5",true])");

    // The path is built on testHome(), so the file is found only if the program ran with that
    // home.
    const QString file = QString::fromStdString(zorvtest::testHome() + "/.config/Vantrel/Zorvcli.conf");
    ASSERT_TRUE(QFile::exists(file));
    // Four backslashes here are two in the Python source and one in the key, export\last_folder.
    // Interpolation is off because configparser would otherwise treat a percent sign in a value as
    // its own syntax.
    const auto read = zorvtest::runProcess(
        QString::fromStdString(zorvtest::python()),
        {"-c",
         "import configparser, sys; c = configparser.ConfigParser(interpolation=None); c.read(sys.argv[1]); "
         "print(repr([c['scriptenv']['export\\\\last_folder'], c['scriptenv']['count']]))",
         file});
    // repr keeps the quotes round each value, so a stray blank or a quote taken over from the file
    // would show.
    EXPECT_EQ(read.out.trimmed().toStdString(), "['/home/user/exports', '5']") << read.err.toStdString();
}

TEST(ScriptEnvironment, ASettingBeyondOneMebibyteIsRefusedAndTheStoreKeepsItsValue)
{
    // Key and value together, in bytes of UTF-8: "é" takes two.
    constexpr int limit = 1024 * 1024;
    // Gives key, unit and repeat count as a small JSON array. A value of a megabyte could not be
    // passed itself: Linux limits a single argument to 128 KiB.
    const auto sized = [](const char *key, const char *unit, int count) {
        return QStringLiteral("[\"%1\", \"%2\", %3]").arg(QString::fromUtf8(key), QString::fromUtf8(unit)).arg(count);
    };
    // The short "kept" goes first, so that the refused write of the same key at the end has a
    // stored value to spoil.
    QStringList writes{"--script-arg", sized("kept", "a", 3)};
    // With a limit of 1048576, "at" is 2 + 1048574 bytes and just fits, and "over" is 4 + 1048573,
    // one too many. "wide" has only 524288 characters but 4 + 1048576 bytes, so counting
    // characters would let it through.
    for (const QString &arg : {sized("at", "x", limit - 2), sized("over", "x", limit - 4 + 1),
                               sized("wide", "é", limit / 2), sized("kept", "b", limit)}) {
        writes << "--script-arg" << arg;
    }
    const auto written = runFunction("writeSizedSettings", writes);
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const std::string errors = returned(written);
    // rfind with position 0 tests the beginning: the first two writes, "kept" and "at", gave empty
    // errors and the third did not.
    EXPECT_EQ(errors.rfind(R"(["","",")", 0), 0u) << errors;
    for (const char *refused :
         {R"(io.settings.write(): the setting \"over\" holds 1048577 bytes)",
          R"(io.settings.write(): the setting \"wide\" holds 1048580 bytes)",
          R"(io.settings.write(): the setting \"kept\" holds 1048580 bytes)"}) {
        EXPECT_NE(errors.find(refused), std::string::npos) << refused << " in " << errors;
    }

    // The next start reads the store: what was taken is there, what was refused is not.
    const auto read = runFunction("readSettingShapes", {"--script-arg", "at", "--script-arg", "over", "--script-arg",
                                                        "wide", "--script-arg", "kept"});
    // 1048574 is the limit less the two bytes of the key "at"; "kept" still has its three letters.
    EXPECT_EQ(returned(read), R"([[1048574,"x"],null,null,[3,"a"]])");
    const QFileInfo file(QString::fromStdString(zorvtest::testHome() + "/.config/Vantrel/Zorvcli.conf"));
    // The one large value takes about half of this; a second one left in the file would go past
    // it.
    EXPECT_LT(file.size(), 2 * limit);
}

TEST(ScriptEnvironment, CommandLineValuesArriveInOrderAndUnparsed)
{
    // LC_ALL overrides LANG and the other LC_ variables, so the expected locale does not depend on
    // the machine.
    qputenv("LC_ALL", "C");
    const auto result = runFunction(
        "commandLine", {"first", "--script-arg", R"({"a": 1})", "second", "--script-arg", " plain text "});
    qunsetenv("LC_ALL");
    EXPECT_EQ(returned(result),
              R"({"locale":"C","positional":["first","second"],"scriptArgs":["{\"a\": 1}"," plain text "]})");
    // Without arguments both lists are there and empty. The locale is the machine's own again, so
    // only this part is compared.
    EXPECT_NE(returned(runFunction("commandLine")).find(R"("positional":[],"scriptArgs":[])"), std::string::npos);
}

TEST(ScriptEnvironment, TheSqlServerDriverReportsAClosedPortWithoutThePassword)
{
    ZORV_REQUIRE(QFile::exists(ODBC_DRIVER_DIR "/libtdsodbc.so") ? std::string()
                                                                  : std::string("FreeTDS (tdsodbc) is not installed"));
    // A private driver registry: the system's odbcinst.ini is neither read nor changed.
    qputenv("ODBCSYSINI", QByteArray::fromStdString(zorvtest::privateOdbcRegistry(ODBC_DRIVER_DIR "/libtdsodbc.so")));
    const auto result = runFunction("closedServer");
    qunsetenv("ODBCSYSINI");
    EXPECT_EQ(returned(result), "false");
    EXPECT_NE(result.err.indexOf("io.sql.connect(): "), -1) << result.err.toStdString();
    // The check means something only while this literal is the password that closedServer uses.
    EXPECT_EQ(result.err.indexOf("Pa55-not-for-logs"), -1) << result.err.toStdString();
}

TEST(ScriptEnvironment, AResultSentAsJsonAndStoredThroughOdbcReadsBackByteForByte)
{
    ZORV_REQUIRE_PYTHON("json", "sqlite3");
    ZORV_REQUIRE(QFile::exists(ODBC_DRIVER_DIR "/libsqlite3odbc.so")
                     ? std::string()
                     : std::string("SQLite's ODBC driver (libsqliteodbc) is not installed"));
    const QString dir = QString::fromStdString(zorvtest::makeTempDir("sendandstore"));
    QProcess server;
    server.start(QString::fromStdString(zorvtest::python()),
                 {QStringLiteral(HTTP_PEER_SCRIPT), "--record", dir + "/received.json"});
    ASSERT_TRUE(server.waitForReadyRead(zorvtest::scaledWait(10000))) << server.readAllStandardError().toStdString();
    // The peer prints its port as its first line, so that line must be read before the URL can be
    // built.
    const int port = server.readLine().trimmed().toInt();

    // Quotes, an SQL statement end and a non-ASCII letter: a name pasted into JSON or SQL text
    // without escaping or binding would not come back the same.
    const QString name = QString::fromUtf8("Bracket \"B-7\" O'Neil'); DROP TABLE parts; -- \u00e4");
    QJsonObject arguments;
    arguments.insert("url", QStringLiteral("http://127.0.0.1:%1/record").arg(port));
    arguments.insert("database", QString(dir + "/results.db"));
    arguments.insert("name", name);
    arguments.insert("step", QString::fromStdString(zorvtest::samplePath("step/openamr_MMP.03.00.00.003_Motor_bracket.STEP")));
    qputenv("ODBCSYSINI",
            QByteArray::fromStdString(zorvtest::privateOdbcRegistry(ODBC_DRIVER_DIR "/libsqlite3odbc.so")));
    const auto result =
        runFunction("sendAndStore", {"--script-arg", QJsonDocument(arguments).toJson(QJsonDocument::Compact)});
    qunsetenv("ODBCSYSINI");
    server.kill();
    server.waitForFinished(zorvtest::scaledWait(5000));
    // Output that is no JSON object gives an empty object here, and the expectations below then
    // fail.
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(returned(result))).object();
    EXPECT_EQ(answer.value("connected"), QJsonValue(true)) << result.err.toStdString();
    EXPECT_EQ(answer.value("errorCode"), QJsonValue(0));
    EXPECT_EQ(answer.value("stored"), QJsonValue(true));
    EXPECT_EQ(answer.value("imported"), QJsonValue("success"));
    // A missing volume reads as 0 and fails the next check. It goes to python with 17 significant
    // digits, which are enough to restore a double exactly.
    const double volume = answer.value("volume").toDouble();
    EXPECT_GT(volume, 0);

    // python: the JSON body as the script wrote it, and the row as SQLite holds it.
    const auto check = zorvtest::runProcess(
        QString::fromStdString(zorvtest::python()),
        {"-c",
         "import json, sqlite3, sys\n"
         "name, folder, volume = sys.argv[1], sys.argv[2], float(sys.argv[3])\n"
         "body = open(folder + '/received.json', 'rb').read()\n"
         "rows = sqlite3.connect(folder + '/results.db').execute('SELECT name, volume FROM parts').fetchall()\n"
         "assert len(rows) == 1 and rows[0][0] == name, rows\n"
         "assert abs(rows[0][1] - volume) <= 1e-9 * volume, (rows, volume)\n"
         "expected = json.dumps({'name': name, 'volume': rows[0][1]}, ensure_ascii=False, separators=(',', ':'))\n"
         "assert body == expected.encode(), (body, expected)\n"
         "print('same')\n",
         name, dir, QString::number(volume, 'g', 17)});
    // A failed assert ends python before the print, with the differing values on standard error.
    EXPECT_EQ(check.out.trimmed().toStdString(), "same") << check.err.toStdString();
}

} // namespace
