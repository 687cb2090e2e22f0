// zorv.io.sql over the real ODBC path: Qt's ODBC driver and unixODBC, with SQLite's ODBC
// driver registered under the name of the SQL Server driver in a private odbcinst.ini.

#include "scriptenvharness.hpp"

#include "scripting/jssql.hpp"

#include "testsupport.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace {

using scriptenvtest::conversionError;
using zorv::backend::ConnectionProperties;

// unixODBC reads the folder of odbcinst.ini once per process: set before the first connect.
void useSqliteAsFreeTds()
{
    // A static local is initialised once, on the first call, so later tests of the process leave
    // the variable alone. The bool exists just to carry that initialisation.
    static const bool done = [] {
        qputenv("ODBCSYSINI", QByteArray::fromStdString(zorvtest::privateOdbcRegistry(ODBC_DRIVER_DIR "/libsqlite3odbc.so")));
        return true;
    }();
    (void)done;
}

// Fixture for the tests that run scripts against a database. It registers the driver and gives the
// test a folder for its database files; connectCall and query build the script text.
class Sql : public scriptenvtest::ScriptEnvTest
{
protected:
    void SetUp() override
    {
        ScriptEnvTest::SetUp();
        // An empty text means the requirement is met, any other names what is missing. The check
        // comes before the registration because that registers this very file.
        ZORV_REQUIRE(QFile::exists(ODBC_DRIVER_DIR "/libsqlite3odbc.so")
                         ? std::string()
                         : std::string("SQLite's ODBC driver (libsqliteodbc) is not installed"));
        useSqliteAsFreeTds();
        dir = QString::fromStdString(zorvtest::makeTempDir("sql"));
    }
    // The script call that connects `name` to the SQLite file `file` below the test folder.
    QString connectCall(const QString &name, const QString &file) const
    {
        // Name and path go between single quotes without escaping, so neither may hold a quote or
        // a backslash. Tests whose text may hold them use quoted instead.
        return QStringLiteral("zorv.io.sql.connect({databaseType: 'mssql', name: '%1', hostName: 'localhost', "
                              "port: 1433, databaseName: '%2', userName: 'user', password: 'pw'})")
            .arg(name, dir + QLatin1Char('/') + file);
    }
    // The rows of a query as JSON text, "undefined" for no result.
    std::string query(const QString &name, const QString &sql)
    {
        // JSON.stringify(undefined) would give no text, so a missing result is turned into the
        // word 'undefined' and stays apart from the "[]" of an empty one. Both texts go into one
        // arg call, which replaces in a single pass: a %1 or %2 inside the SQL is left as it is.
        return run(QStringLiteral("(function () { const r = zorv.io.sql.execQuery(%1, %2); "
                                  "return r === undefined ? 'undefined' : JSON.stringify(r); })()")
                       .arg(quoted(name), quoted(sql)));
    }
    static QString quoted(const QString &text)
    {
        // Lets Qt do the escaping: the text becomes a JSON array of one element and the outer
        // brackets are cut off. For say "hi" the array is ["say \"hi\""] and the result "say
        // \"hi\"", which is a valid JavaScript literal with its quotes.
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }

    QString dir;
};

TEST_F(Sql, RowsBecomeObjectsWithOnePropertyPerColumnKey)
{
    ASSERT_EQ(run(connectCall("c", "rows.db")), "true") << allLog();
    EXPECT_EQ(run("zorv.io.sql.listDrivers().indexOf('QODBC3') >= 0"), "true");
    struct Case
    {
        const char *sql;
        const char *expected;
        const char *logged; // nullptr: nothing logged
    };
    // The cases share connection "c" and build on each other: the table is created, then filled
    // with two rows, then read. Their order matters. Statements that return no rows give an empty
    // list, like a SELECT that finds nothing.
    for (const Case &c : {
             Case{"CREATE TABLE t (x TEXT, n INTEGER)", R"("[]")", nullptr},
             Case{"INSERT INTO t VALUES ('first', 1), ('second', 2)", R"("[]")", nullptr},
             Case{"SELECT x FROM t WHERE n > 5", R"("[]")", nullptr},
             Case{"SELECT x, n FROM t ORDER BY n", R"("[{\"n\":1,\"x\":\"first\"},{\"n\":2,\"x\":\"second\"}]")",
                  nullptr},
             // Properties in the order of their names, a later column of the same name wins.
             Case{"SELECT 'b' AS b, 'a' AS a", R"("[{\"a\":\"a\",\"b\":\"b\"}]")", nullptr},
             Case{"SELECT 'first' AS same, 'later' AS same", R"("[{\"same\":\"later\"}]")", nullptr},
             // A failed query is no empty result.
             Case{"SELEC nonsense", R"("undefined")", "io.sql.execQuery(): "},
             Case{"SELECT * FROM missing_table", R"("undefined")", "no such table"},
         }) {
        // Cleared for each case, so that the checks below see the messages of this query alone.
        log.clear();
        EXPECT_EQ(query("c", c.sql), c.expected) << c.sql;
        if (c.logged) {
            EXPECT_TRUE(logged(c.logged)) << c.sql << allLog();
        } else {
            EXPECT_TRUE(log.empty()) << c.sql << allLog();
        }
    }
}

TEST_F(Sql, NamesThatAreNotConnectedGiveUndefined)
{
    EXPECT_EQ(query("never connected", "SELECT 1"), R"("undefined")");
    EXPECT_TRUE(logged("io.sql.execQuery(): Connection not available: never connected")) << allLog();
    // "c" is not connected in this test either, yet the call throws instead of logging: arguments
    // are converted before the name is looked up.
    EXPECT_EQ(thrown("zorv.io.sql.execQuery('c', {})"), conversionError("QString", "execQuery"));
    EXPECT_EQ(thrown("zorv.io.sql.execQuery([], 'SELECT 1')"), conversionError("QString", "execQuery"));
}

TEST_F(Sql, ASecondConnectOfTheSameNameReplacesTheFirst)
{
    ASSERT_EQ(run(connectCall("same", "one.db")), "true");
    EXPECT_EQ(query("same", "CREATE TABLE only_in_one (x)"), R"("[]")");
    ASSERT_EQ(run(connectCall("same", "two.db")), "true");
    // sqlite_master lists the tables of the opened file. An empty list means that the name now
    // leads to two.db, while one.db stays on disk with its table.
    EXPECT_EQ(query("same", "SELECT name FROM sqlite_master"), R"("[]")");
    EXPECT_TRUE(QFile::exists(dir + "/one.db"));
}

TEST_F(Sql, PropertiesThatDoNotReadRegisterNothing)
{
    const std::string expected = conversionError("zorv::backend::ConnectionProperties", "connect");
    // Complete except for the port, so the first case fails for that alone and the next two add a
    // port of the wrong kind or a valid one.
    const QString valid = "databaseType: 'mssql', name: 'bad', hostName: 'h', databaseName: 'd', userName: "
                          "'u', password: 'p'";
    // In the third case databaseType appears twice; JavaScript keeps the later value, so 'mysql'
    // is what gets refused. The last three pass something other than an object with properties.
    for (const QString &argument : {
             QStringLiteral("{%1}").arg(valid), // no port
             QStringLiteral("{%1, port: {}}").arg(valid),
             QStringLiteral("{%1, port: 1, databaseType: 'mysql'}").arg(valid),
             QStringLiteral("{databaseType: 'mssql', port: 1}"),
             QStringLiteral("'mssql'"),
             QStringLiteral("[]"),
             QStringLiteral("undefined"),
         }) {
        EXPECT_EQ(thrown("zorv.io.sql.connect(" + argument + ")"), expected) << argument.toStdString();
    }
    EXPECT_EQ(query("bad", "SELECT 1"), R"("undefined")");
}

TEST_F(Sql, AConnectionThatDoesNotOpenIsFalseAndStaysRegistered)
{
    // SQLite creates a missing file but no missing folders, so this path cannot be opened.
    EXPECT_EQ(run(connectCall("closed", "no/such/folder/x.db")), "false");
    EXPECT_TRUE(logged("io.sql.connect(): ")) << allLog();
    // "pw" is the password that connectCall writes into the script.
    EXPECT_FALSE(logged("pw")) << allLog();
    // Without this the message of the failed connect would still be in the log when the query's
    // own message is looked for.
    log.clear();
    // The query tries to open the connection again, fails and says so.
    EXPECT_EQ(query("closed", "SELECT 1"), R"("undefined")");
    EXPECT_TRUE(logged("io.sql.execQuery(): ")) << allLog();
}

TEST_F(Sql, BoundValuesAreStoredAsTextWhateverTheyHold)
{
    ZORV_REQUIRE_PYTHON("sqlite3");
    ASSERT_EQ(run(connectCall("c", "bound.db")), "true");
    EXPECT_EQ(query("c", "CREATE TABLE parts (name TEXT, volume REAL)"), R"("[]")");
    // Holds both kinds of quotes and a statement that would run if the text were pasted into the
    // SQL instead of bound.
    const QString hostile = QStringLiteral(R"(O'Brien "bracket"'); DROP TABLE parts; --)");
    EXPECT_EQ(run(QStringLiteral("JSON.stringify(zorv.io.sql.execBoundQuery('c', 'INSERT INTO parts VALUES (?, ?)', "
                                 "[%1, 1234.5]))")
                      .arg(quoted(hostile))),
              R"("[]")");
    // The comparison is made in the script, so the name found must equal the bound text character
    // by character, with no escaping in between.
    EXPECT_EQ(run(QStringLiteral("zorv.io.sql.execBoundQuery('c', 'SELECT name FROM parts WHERE name = ?', [%1])[0].name "
                                 "=== %1")
                      .arg(quoted(hostile))),
              "true");
    // Read back by python's own sqlite3, outside the ODBC path.
    QProcess python;
    // The arguments go to the process as a list, with no shell that would need quoting.
    // sys.argv[1] is the path of the database file.
    python.start(QString::fromStdString(zorvtest::python()),
                 {"-c", "import sqlite3, sys; print(repr(sqlite3.connect(sys.argv[1]).execute("
                        "'SELECT name, volume FROM parts').fetchall()))",
                  dir + "/bound.db"});
    ASSERT_TRUE(python.waitForFinished(30000));
    // Python's repr puts the text in single quotes and escapes the inner one because it holds both
    // kinds. The number has no quotes: a REAL column turns numeric text into a number when it is
    // stored, so 1234.5 reads back as a float.
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(),
              R"([('O\'Brien "bracket"\'); DROP TABLE parts; --', 1234.5)])");
    EXPECT_EQ(thrown("zorv.io.sql.execBoundQuery('c', 'SELECT ?', 'not a list')"),
              conversionError("QList<QVariant>", "execBoundQuery"));
}

// SQLite's ODBC driver takes no braced values, so the braces are checked on the text that
// the SQL Server driver receives.
TEST(SqlConnectionString, ValuesAreBracedWhereTheyWouldEndOrOpenAPair)
{
    struct Case
    {
        QString value;
        QString written;
    };
    // Braces are added for a semicolon, a brace, or white space at either end; inside them a
    // closing brace is doubled. So x}y becomes {x}}y}, and {v} becomes {{v}}}: the added opening
    // brace, {v, the doubled brace and the added closing one. Inner blanks, an equals sign and an
    // empty value stay as they are.
    for (const Case &c : {Case{"plain", "plain"}, Case{"", ""}, Case{"a;b", "{a;b}"}, Case{"x}y", "{x}}y}"},
                          Case{"{v}", "{{v}}}"}, Case{" lead", "{ lead}"}, Case{"trail\t", "{trail\t}"},
                          Case{"in side", "in side"}, Case{"p=w", "p=w"}}) {
        EXPECT_EQ(zorv::backend::odbcConnectionValue(c.value), c.written) << c.value.toStdString();
    }
    ConnectionProperties p;
    p.name = "n";
    p.hostName = "db.example";
    p.port = 1433;
    p.databaseName = "shop";
    p.userName = "sa";
    p.password = "p;w";
    // The connection's name is not part of the text. Of the values set here the password alone
    // needs braces, because of its semicolon.
    EXPECT_EQ(zorv::backend::odbcConnectionString(p),
              QString("DRIVER={FreeTDS};SERVER=db.example;DATABASE=shop;PORT=1433;UID=sa;PWD={p;w}"));
    // Built from three pieces because a QString made from a plain literal would end at the NUL.
    // Such a value gives no connection text at all.
    p.password = QString("a") + QChar(u'\0') + "b";
    EXPECT_EQ(zorv::backend::odbcConnectionString(p), std::nullopt);
}

TEST_F(Sql, APasswordWithANulIsRefusedWithoutBeingLogged)
{
    // In the raw string the escape reaches JavaScript unchanged, and the engine makes the NUL. The
    // argument does convert, so the answer is false and a log message, not an exception.
    EXPECT_EQ(run(R"(zorv.io.sql.connect({databaseType: 'mssql', name: 'nul', hostName: 'h', port: 1,
                     databaseName: 'd', userName: 'u', password: 'secret\u0000tail'}))"),
              "false");
    EXPECT_TRUE(logged("io.sql.connect(): A connection value holds a NUL character")) << allLog();
    EXPECT_FALSE(logged("secret")) << allLog();
    EXPECT_EQ(query("nul", "SELECT 1"), R"("undefined")");
}

TEST(SqlRows, ColumnsWithoutANameAreKeyedByTheirIndex)
{
    QSqlRecord record;
    // Columns 0 and 2 have no name and take their index as key. The last column is really named
    // "2" and so collides with column 2.
    const std::pair<const char *, int> columns[] = {{"", 10}, {"x", 11}, {"", 12}, {"2", 13}};
    for (const auto &[name, value] : columns) {
        QSqlField field(QString::fromLatin1(name), QVariant::Int);
        field.setValue(value);
        record.append(field);
    }
    EXPECT_EQ(zorv::backend::columnKeys(record), (QStringList{"0", "x", "2", "2"}));
    // Four columns leave three entries: under "2" the later value 13 replaces 12.
    EXPECT_EQ(zorv::backend::rowMap(record), (QVariantMap{{"0", 10}, {"2", 13}, {"x", 11}}));
}

TEST_F(Sql, OnlyErrorsWithTextAreLogged)
{
    zorv::backend::reportErrorOnDemand("execQuery", QSqlError());
    // Blanks and tabs count as no text.
    zorv::backend::reportErrorOnDemand("execQuery", QSqlError(" \t", " "));
    EXPECT_TRUE(log.empty()) << allLog();
    zorv::backend::reportErrorOnDemand("connect", QSqlError(" driver says ", "database says"));
    // QSqlError takes the driver's text first, but the message shows the database's text first.
    // The blanks around the driver's text are kept, hence the two spaces in the middle.
    EXPECT_TRUE(logged("io.sql.connect(): database says  driver says ")) << allLog();
}

} // namespace
