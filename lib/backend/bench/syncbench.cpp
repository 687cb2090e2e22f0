// The start-up synchronisation of the table server client against the local stand-in
// server holding the 57 default tables (bend deductions included): from the start of the
// connection to syncComplete, warm (one state request, the cache checksum and decoding)
// beside cold (57 downloads and the state read twice). And the cache checksum, SHA-256,
// beside sha256sum on the same bytes.

#include "zorvbackend/backendmetatypes.hpp"
#include "database.hpp"
#include "tablecache.hpp"
#include "tablestoragekeys.hpp"

#include "zorvbase/data/defaulttables.hpp"
#include "vnqtbase/pendingwork.hpp"
#include "zorvbase/data/tableblob.hpp"
#include "standinserver.hpp"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

using zorv::backend::Database;

// The surroundings shared by the synchronisation benchmarks: a private home folder and a running
// server that holds the tables. The server is declared after the folder, so it is destroyed before
// its files are removed.
struct Fixture
{
    QTemporaryDir folder;
    std::unique_ptr<standin::Server> server;

    Fixture()
    {
        // The benchmark's own settings, never the user's.
        qputenv("HOME", folder.path().toLocal8Bit());
        // Set besides HOME because QSettings prefers this variable where it exists. Both must be
        // in place before the first QSettings resolves its path.
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/.config")).toLocal8Bit());
        standin::ensureApplication();
        // These two names select the file that a default-constructed QSettings opens, as dropCache
        // does.
        QCoreApplication::setOrganizationName(QStringLiteral("ZorvBench"));
        QCoreApplication::setApplicationName(QStringLiteral("syncbench"));
        zorv::backend::registerMetaTypes();
        server = std::make_unique<standin::Server>(folder.path() + QStringLiteral("/standin"), QStringLiteral(ZORV_PYTHON));
        for (zorv::rowapi::Type type : zorv::rowapi::allTypes)
            server->writeFile(QStringLiteral("stores/%1/%2").arg(server->storeUuid(), zorv::backend::tableStorageKey(type)),
                              zorv::rowapi::tableToTableBlob(zorv::rowapi::defaultTable(type)));
        server->start();
        // Set before any Database is created, since synchronise runs only once the fixture stands.
        qputenv("ZORV_ACCOUNT_FILE", server->path(QStringLiteral("account.json")).toLocal8Bit());
    }

    // One start of the client up to syncComplete; false when it failed.
    static bool synchronise()
    {
        // Every call makes a new client, so nothing held in the memory of an earlier Database
        // object carries over; what makes a start warm is the cache that was left behind.
        Database database(true, QStringLiteral("Zorvcli"), zorv::programVersion);
        bool done = false;
        bool failed = false;
        // Answered from the event loop, as the front end does.
        QObject::connect(&database, &Database::loginRequired, [&database](const zorv::LoginDataRequest &request) {
            // The zero timer runs the answer after the signal handler has returned. The name is
            // copied into the lambda because the request is only a reference, and the database as
            // context cancels the timer if it is destroyed first.
            QTimer::singleShot(0, &database, [&database, name = request.databaseNames.front()] {
                database.onLoginChanged({name});
            });
        });
        QObject::connect(&database, &Database::syncComplete, [&done] { done = true; });
        // An error also sets done, so the wait ends at once instead of running its full 60 s.
        QObject::connect(&database, &Database::fatalError, [&] { failed = done = true; });
        // Comes after the connects, so that no signal is missed.
        database.configureTableServer({});
        standin::waitFor([&done] { return done; }, std::chrono::seconds(60));
        // Three outcomes: completed gives true, while a fatal error (done and failed) and a
        // timeout (done still false) give false.
        return done && !failed;
    }
    // Removes only the settings entry that marks the cache as available; cached data itself is not
    // touched here.
    static void dropCache() { QSettings().remove(QStringLiteral("BoolCache/table_cache_available")); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_syncWarm(benchmark::State &state)
{
    // Has to come before dropCache: the fixture redirects the settings, and without it the entry
    // would be removed from the user's own.
    fixture();
    Fixture::dropCache();
    // An untimed cold start fills the cache. Waiting for the pending work lets it finish before
    // the first timed round. After a failure here the loop below runs no rounds.
    if (!Fixture::synchronise() || !vnqtbase::PendingWork::waitForAll(std::chrono::seconds(60)))
        state.SkipWithError("the first synchronisation failed");
    for (auto _ : state) {
        if (!Fixture::synchronise()) {
            state.SkipWithError("the synchronisation failed");
            break;
        }
    }
}
BENCHMARK(BM_syncWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_syncCold(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        state.PauseTiming();
        // Dropped before every round, as the round before has filled the cache again. The timer is
        // paused, so only the start itself counts.
        Fixture::dropCache();
        state.ResumeTiming();
        if (!Fixture::synchronise()) {
            state.SkipWithError("the synchronisation failed");
            break;
        }
        // Work left over from this round is finished outside the timing, so it cannot overlap the
        // next drop or slow the next start.
        state.PauseTiming();
        (void)vnqtbase::PendingWork::waitForAll(std::chrono::seconds(60));
        state.ResumeTiming();
    }
    state.SetLabel("compare|BM_syncWarm|start of the table client to syncComplete (program: warm start, one state "
                   "request, checksum and decoding of the cache; peer: cold start, 57 downloads)|the 57 default "
                   "tables on the stand-in server over HTTPS on 127.0.0.1");
}
BENCHMARK(BM_syncCold)->Unit(benchmark::kMillisecond)->UseRealTime();

QByteArray pseudoRandomBytes(std::int64_t size)
{
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    // The fixed seed gives the same bytes on every call, so both checksum benchmarks hash
    // identical data.
    QRandomGenerator generator(19);
    // fillRange counts 32-bit words: 64 MiB is 16,777,216 of them. The size has to be a multiple
    // of 4, or the last bytes would stay uninitialised, and it has to fit an int.
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

void BM_sha256Hex(benchmark::State &state)
{
    const QByteArray bytes = pseudoRandomBytes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::backend::sha256Hex(bytes));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_sha256Hex)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_sha256sum(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bytes"));
    const QByteArray bytes = pseudoRandomBytes(state.range(0));
    {
        // The inner scope closes the file, which flushes it before sha256sum reads it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    const QString expected = zorv::backend::sha256Hex(bytes);
    for (auto _ : state) {
        QProcess sum;
        sum.start(QStringLiteral("sha256sum"), {path});
        // sha256sum prints the digest followed by the file name, so only the start of the output
        // is compared. This also checks sha256Hex against an independent implementation.
        if (!sum.waitForFinished(60000) || !sum.readAllStandardOutput().startsWith(expected.toLatin1()))
            state.SkipWithError("sha256sum failed or disagrees");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetLabel("compare|BM_sha256Hex|SHA-256 of 64 MiB (program: sha256Hex in memory; peer: sha256sum on a "
                   "file in the page cache, a process per round)|pseudo-random bytes");
}
// The hashing happens in a child process, so the CPU time of this one would show almost none of
// it; wall-clock time does.
BENCHMARK(BM_sha256sum)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
