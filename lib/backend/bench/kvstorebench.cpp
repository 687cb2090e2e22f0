// The key-value store client against the local stand-in server: 57 entry reads (the
// default tables under their storage keys) beside curl --parallel fetching the same 57
// entries, and one bulk write of the 57 default tables beside curl sending the same body.

#include "tablestoragekeys.hpp"

#include "zorvbase/data/defaulttables.hpp"
#include "vnqtbase/kvstoreclient.hpp"
#include "zorvbase/data/tableblob.hpp"
#include "standinserver.hpp"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace {

using Client = vnqtbase::KvStoreClient;

// One set of data for the four benchmarks below. The members die in reverse order: the client goes
// before the server it talks to, and the folder, which holds the server's directory and the body
// file, goes last.
struct Fixture
{
    QTemporaryDir folder;
    std::unique_ptr<standin::Server> server;
    std::unique_ptr<Client> client;
    vnstd::vector<Client::KvStoreBulkEntry> tables;
    QString bodyFile;

    Fixture()
    {
        server = std::make_unique<standin::Server>(folder.path() + QStringLiteral("/standin"), QStringLiteral(ZORV_PYTHON));
        server->start();
        client = std::make_unique<Client>(QStringLiteral("Zorvcli/1.16.3"),
                                          Client::Settings{server->baseUrl(), {}, QStringLiteral("credential"), 30});
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The server's own certificate replaces the default CA list, so the client accepts it over
        // HTTPS. curl gets its certificate through --cacert in curlArguments().
        ssl.setCaCertificates(QSslCertificate::fromData(server->certificate()));
        client->setSslConfiguration(ssl);
        for (zorv::rowapi::Type type : zorv::rowapi::allTypes)
            tables.push_back({zorv::backend::tableStorageKey(type),
                              zorv::rowapi::tableToTableBlob(zorv::rowapi::defaultTable(type))});
        bodyFile = folder.filePath(QStringLiteral("body.json"));
        QFile body(bodyFile);
        body.open(QIODevice::WriteOnly);
        // These bytes are what curl sends later. The file is closed when the constructor ends,
        // before a curl can be started on it.
        body.write(vnqtbase::kvStoreBulkBody(tables));
        // This first write also fills the store: the entry reads need these keys to be there.
        if (!bulkWrite())
            throw std::runtime_error("bulk write to the stand-in failed");
    }
    Client::KvStoreArgs store() const { return {server->credential(), server->storeUuid()}; }

    bool bulkWrite()
    {
        // Both flags are captured by reference, so the connections must be cut before the return.
        // An error sets done as well, which ends the wait at once; a timeout leaves done false and
        // counts as a failure.
        bool done = false, failed = false;
        auto ok = QObject::connect(client.get(), &Client::kvStoreEntriesPutSuccessful, [&](auto) { done = true; });
        auto bad = QObject::connect(client.get(), &Client::error, [&](auto, auto, auto) { failed = done = true; });
        client->onPutKvStoreEntries(store(), tables);
        standin::waitFor([&] { return done; }, std::chrono::seconds(60));
        QObject::disconnect(ok);
        QObject::disconnect(bad);
        return done && !failed;
    }
    // Reads every table entry at once; the number of entries answered.
    std::size_t readAll()
    {
        std::size_t answered = 0, failed = 0;
        auto ok = QObject::connect(client.get(), &Client::kvStoreEntry, [&](auto, auto) { ++answered; });
        auto bad = QObject::connect(client.get(), &Client::error, [&](auto, auto, auto) { ++failed; });
        // The requests are all sent before the wait starts, so they overlap as curl's parallel
        // transfers do.
        for (const Client::KvStoreBulkEntry &entry : tables)
            client->onGetKvStoreEntry({server->credential(), server->storeUuid(), entry.key});
        standin::waitFor([&] { return answered + failed == tables.size(); }, std::chrono::seconds(60));
        QObject::disconnect(ok);
        QObject::disconnect(bad);
        // With 56 answers and 1 error the sum reaches 57, the wait ends and the result is 0. After
        // a timeout with 50 answers and no error it is 50, which the caller sees as too few.
        return failed == 0 ? answered : 0;
    }
    QStringList curlArguments() const
    {
        // Without -f curl would exit with 0 on an HTTP error, and runCurl, which goes by the exit
        // code, would miss it.
        return {QStringLiteral("-sf"), QStringLiteral("--cacert"), server->path(QStringLiteral("cert.pem"))};
    }
};

Fixture &fixture()
{
    // Built on the first call, which each benchmark makes ahead of its timed loop, so the setup is
    // not measured.
    static Fixture f;
    return f;
}

void runCurl(benchmark::State &state, const QStringList &arguments)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    // waitForFinished is false both when curl cannot be started and when it runs longer than 60 s.
    if (!curl.waitForFinished(60000) || curl.exitCode() != 0)
        state.SkipWithError("curl failed");
}

void BM_kvStoreEntryReads(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (f.readAll() != f.tables.size())
            state.SkipWithError("a read failed");
    }
    // The 57 is written out here and in BM_curlEntryReads, not read from tables, so it must follow
    // the number of types in allTypes.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 57);
}
// Wall time, because much of the work is waiting for another process, which this thread's CPU time
// leaves out.
BENCHMARK(BM_kvStoreEntryReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_curlEntryReads(benchmark::State &state)
{
    Fixture &f = fixture();
    QStringList arguments = f.curlArguments();
    arguments << QStringLiteral("--parallel") << QStringLiteral("--parallel-immediate");
    // curl pairs each -o with one URL, so the option is repeated for every entry. The
    // three-argument arg() fills the markers in one pass, so a percent sign in a key is not taken
    // for a marker.
    for (const Client::KvStoreBulkEntry &entry : f.tables)
        arguments << QStringLiteral("-o") << QStringLiteral("/dev/null")
                  << f.server->baseUrl() + QStringLiteral("/kv_store/entry?credential=%1&kv_store_user_uuid=%2&kv_store_key=%3")
                                               .arg(f.server->credential(), f.server->storeUuid(), entry.key);
    for (auto _ : state)
        runCurl(state, arguments);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 57);
    state.SetLabel("compare|BM_kvStoreEntryReads|57 entry reads (program: KvStoreClient, peer: curl --parallel, "
                   "a process per round)|the default tables on the stand-in server over HTTPS on 127.0.0.1");
}
BENCHMARK(BM_curlEntryReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_kvStoreBulkWrite(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!f.bulkWrite())
            state.SkipWithError("the bulk write failed");
    }
}
BENCHMARK(BM_kvStoreBulkWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_curlBulkWrite(benchmark::State &state)
{
    Fixture &f = fixture();
    QStringList arguments = f.curlArguments();
    // --data-binary sends the file unchanged, and the @ makes curl read the body from that path.
    // The option alone would make a POST, hence -X PUT.
    arguments << QStringLiteral("-X") << QStringLiteral("PUT") << QStringLiteral("-H")
              << QStringLiteral("Content-Type: application/json") << QStringLiteral("--data-binary")
              << QLatin1Char('@') + f.bodyFile << QStringLiteral("-o") << QStringLiteral("/dev/null")
              << f.server->baseUrl() + QStringLiteral("/kv_store/entries?credential=%1&kv_store_user_uuid=%2")
                                           .arg(f.server->credential(), f.server->storeUuid());
    for (auto _ : state)
        runCurl(state, arguments);
    state.SetLabel("compare|BM_kvStoreBulkWrite|one bulk write of the 57 default tables (program: KvStoreClient, "
                   "peer: curl with the same body)|the stand-in server over HTTPS on 127.0.0.1");
}
BENCHMARK(BM_curlBulkWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
