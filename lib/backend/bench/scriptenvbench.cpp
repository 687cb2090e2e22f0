// The I/O of scripts beside their usual peers: a get of a 1 MB body from a local nginx
// (zorv.io.net.http's request, a new network access manager per call as in scripts)
// beside curl's transfer time, and execQuery of 10^5 rows through the ODBC driver manager
// and SQLite's ODBC driver beside python's sqlite3 on the same file (fetch time only).

#include "scripting/jshttp.hpp"
#include "scripting/jssql.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <stdexcept>

namespace {

// Passed to the python script that fills the table and checked against the size of each query
// result, so the table and the check stay in step.
constexpr int rowCount = 100000;
// 1 << 20 is 1,048,576 bytes: the size of the file that nginx serves, the size expected of each
// reply and the base of the throughput.
constexpr int bodySize = 1 << 20;

QCoreApplication &app()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so both are static
    // like the instance itself. The name is a writable array because argv holds plain char
    // pointers.
    static int argc = 1;
    static char name[] = "scriptenvbench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

int freePort()
{
    QTcpServer probe;
    // Port 0 lets the system pick an unused port. The probe closes when the function returns,
    // which frees the number for nginx to bind.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void writeFile(const QString &path, const QByteArray &content)
{
    // The file is flushed and closed when it goes out of scope, so a process started after this
    // call finds the whole content. The parent folder must already exist, as QFile does not create
    // it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// nginx in the foreground as one process, serving a 1 MB file on 127.0.0.1.
struct Nginx
{
    QTemporaryDir folder;
    QProcess process;
    // Stays empty unless nginx accepted a connection; the benchmarks test this to decide whether
    // to skip.
    QString url;

    Nginx()
    {
        // With a list of folders given, findExecutable looks only there and not in PATH.
        const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"});
        if (nginx.isEmpty())
            return;
        const int port = freePort();
        QDir(folder.path()).mkpath(QStringLiteral("www"));
        // nginx does not create the folder of its error log, so it has to exist before the start.
        QDir(folder.path()).mkpath(QStringLiteral("logs"));
        writeFile(folder.filePath(QStringLiteral("www/body")), QByteArray(bodySize, 'x'));
        // The first arg replaces every %1 with the folder, the second then fills %2 with the port.
        // All temporary paths lie in the folder, so nginx needs no write access to system folders.
        // Without a daemon or a master process, the child that QProcess started is the server
        // itself, and terminate reaches it.
        writeFile(folder.filePath(QStringLiteral("nginx.conf")),
                  QStringLiteral("daemon off; master_process off; worker_processes 1; pid %1/nginx.pid;\n"
                                 "error_log %1/logs/error.log; events { worker_connections 64; }\n"
                                 "http { access_log off; client_body_temp_path %1; proxy_temp_path %1;\n"
                                 "  fastcgi_temp_path %1; uwsgi_temp_path %1; scgi_temp_path %1;\n"
                                 "  server { listen 127.0.0.1:%2; root %1/www; } }\n")
                      .arg(folder.path())
                      .arg(port)
                      .toUtf8());
        process.start(nginx, {"-p", folder.path(), "-c", folder.filePath(QStringLiteral("nginx.conf"))});
        url = QStringLiteral("http://127.0.0.1:%1/body").arg(port);
        // nginx needs a moment before it listens. A refused connection fails at once and is tried
        // again after 50 ms, so a server that never comes up costs about 5 s, and at most about 15
        // s if each attempt also uses its 100 ms.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
            if (socket.waitForConnected(100))
                return;
            QThread::msleep(50);
        }
        // No connection succeeded, so the address is withdrawn and the benchmarks skip.
        url.clear();
    }
    ~Nginx()
    {
        // Members are destroyed after this body, the folder last, so the server gets up to 5 s to
        // end before its files are removed. If nginx was never started, the wait returns at once.
        process.terminate();
        process.waitForFinished(5000);
    }
};

Nginx &nginx()
{
    // Built on the first call and shared by both get benchmarks. They call this before their
    // loops, so the start of the server is not timed.
    static Nginx server;
    return server;
}

void BM_httpGet1MB(benchmark::State &state)
{
    (void)app();
    if (nginx().url.isEmpty()) {
        state.SkipWithError("nginx is not installed or did not start");
        return;
    }
    for (auto _ : state) {
        // The size is checked as well as the error code, so a short body cannot pass as a fast
        // get.
        const auto reply = zorv::backend::httpRequest(zorv::backend::HttpMethod::get, nginx().url, {}, {});
        if (reply.errorCode != 0 || reply.data.size() != bodySize)
            state.SkipWithError("the get failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bodySize);
}
// Wall-clock time, because much of a get is spent waiting for the server, which CPU time would not
// show.
BENCHMARK(BM_httpGet1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// curl's own transfer time (time_total), without the start of its process.
void BM_curlGet1MB(benchmark::State &state)
{
    if (nginx().url.isEmpty()) {
        state.SkipWithError("nginx is not installed or did not start");
        return;
    }
    for (auto _ : state) {
        QProcess curl;
        // -f turns an HTTP error into a failing exit code, and -o discards the body, so standard
        // output holds nothing but the time in seconds: 0.0012 is reported as 1.2 ms.
        curl.start(QStringLiteral("curl"), {"-sf", "-o", "/dev/null", "-w", "%{time_total}", nginx().url});
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        state.SetIterationTime(curl.readAllStandardOutput().toDouble());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bodySize);
    state.SetLabel("compare|BM_httpGet1MB|get of a 1 MB body (program: the request of zorv.io.net.http, peer: "
                   "curl's time_total, a process per get)|nginx serving a file on 127.0.0.1");
}
BENCHMARK(BM_curlGet1MB)->Unit(benchmark::kMillisecond)->UseManualTime();

// A SQLite file with 10^5 rows, reached through the SQL Server driver's name. The text
// column has a declared size, as in SQL Server tables: for an unsized TEXT column Qt's
// ODBC driver clears a 64 K buffer per value, which then takes a quarter of the time.
struct Rows
{
    // Declared before sql and so destroyed after it: the database file outlives the object that
    // holds the connection.
    QTemporaryDir folder;
    zorv::backend::JsSql sql{nullptr, nullptr};
    bool ready = false;

    Rows()
    {
        // unixODBC finds a driver by its section name in odbcinst.ini, so this entry makes the
        // name FreeTDS load the SQLite library.
        writeFile(folder.filePath(QStringLiteral("odbcinst.ini")),
                  QByteArray("[FreeTDS]\nDriver=" ODBC_DRIVER_DIR "/libsqlite3odbc.so\n"));
        // Names the folder in which unixODBC looks for odbcinst.ini, so it has to be set before
        // the connection is made below.
        qputenv("ODBCSYSINI", folder.path().toUtf8());
        QProcess python;
        // After -c, sys.argv[1] is the database path and sys.argv[2] the row count. Row 3, for
        // example, becomes (3, 'part 3', 1.5). Without the commit the inserted rows would be lost
        // when the interpreter exits.
        python.start(QStringLiteral(ZORV_PYTHON),
                     {"-c",
                      "import sqlite3, sys\n"
                      "c = sqlite3.connect(sys.argv[1])\n"
                      "c.execute('CREATE TABLE parts (id INTEGER, name VARCHAR(64), volume REAL)')\n"
                      "c.executemany('INSERT INTO parts VALUES (?, ?, ?)',"
                      " ((i, 'part %d' % i, i * 0.5) for i in range(int(sys.argv[2]))))\n"
                      "c.commit()\n",
                      database(), QString::number(rowCount)});
        if (!python.waitForFinished(60000) || python.exitCode() != 0)
            return;
        zorv::backend::ConnectionProperties p;
        // The query benchmark passes this same name to execQueryImpl to choose the connection.
        p.name = QStringLiteral("bench");
        p.databaseName = database();
        ready = sql.connectImpl(p);
    }
    QString database() const { return folder.filePath(QStringLiteral("rows.db")); }
};

Rows &rows()
{
    // The table is filled and the connection opened once, on the first call, which both benchmarks
    // make before their timed loops.
    static Rows r;
    return r;
}

void BM_execQuery100k(benchmark::State &state)
{
    (void)app();
    if (!rows().ready) {
        state.SkipWithError("SQLite's ODBC driver or python's sqlite3 is missing");
        return;
    }
    for (auto _ : state) {
        // Each round runs the whole query again and builds the full result, which must hold all
        // 100,000 rows to count.
        const auto result = rows().sql.execQueryImpl("execQuery", QStringLiteral("bench"),
                                                     QStringLiteral("SELECT id, name, volume FROM parts"));
        if (!result || result->size() != rowCount)
            state.SkipWithError("the query failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rowCount);
}
BENCHMARK(BM_execQuery100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// python's fetchall of the same rows, timed inside the interpreter.
void BM_pythonSqlite100k(benchmark::State &state)
{
    // ready also covers the ODBC connection, so the peer is skipped together with the benchmark it
    // is compared with.
    if (!rows().ready) {
        state.SkipWithError("SQLite's ODBC driver or python's sqlite3 is missing");
        return;
    }
    for (auto _ : state) {
        QProcess python;
        // The clock starts after the import and the connect, and covers the query, fetchall and
        // the building of one dict per row, to match the maps that execQuery returns.
        python.start(QStringLiteral(ZORV_PYTHON),
                     {"-c",
                      "import sqlite3, sys, time\n"
                      "c = sqlite3.connect(sys.argv[1])\n"
                      "t = time.perf_counter()\n"
                      "rows = [dict(zip(('id', 'name', 'volume'), r)) for r in"
                      " c.execute('SELECT id, name, volume FROM parts').fetchall()]\n"
                      "print(time.perf_counter() - t, len(rows))\n",
                      rows().database()});
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            state.SkipWithError("python failed");
            return;
        }
        // The script prints the seconds and the row count with a space between: "0.08 100000"
        // gives 0.08.
        state.SetIterationTime(python.readAllStandardOutput().split(' ').front().toDouble());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rowCount);
    state.SetLabel("compare|BM_execQuery100k|10^5 rows of three columns as one map per row (program: execQuery "
                   "through unixODBC and SQLite's ODBC driver, peer: python sqlite3 fetchall into dicts, "
                   "fetch time only)|one SQLite file");
}
// The reported time is what SetIterationTime received, so starting the interpreter does not count.
BENCHMARK(BM_pythonSqlite100k)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
