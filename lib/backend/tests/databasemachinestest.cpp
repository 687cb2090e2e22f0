// The connection and table machines of the table server client, driven event by event
// with a recording owner in place of the Database and its store client: each case is a
// sequence of events and the signals and requests it must give, in order.

#include "database.hpp"
#include "databasemachines.hpp"

#include "zorvbase/data/defaulttables.hpp"
#include "zorvbase/databaseutilities.hpp"
#include "logcapture.hpp"

#include <QBuffer>
#include <QMetaMethod>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zorv::backend;
using zorv::rowapi::AnyTable;
using zorv::rowapi::AnyTables;
using zorv::rowapi::Type;
using Error = vnqtbase::KvStoreClient::Error;

// Recorded lines are std::string, so that a failed comparison prints readable text; the conversion
// gives UTF-8.
std::string text(const QString &s)
{
    return s.toStdString();
}

// Stands in for the Database: records every output as one line.
struct Recorder
{
    // Tests compare this list as a whole, so an output too many, one too few or two in the wrong
    // order all fail. Outputs whose content matters further are also kept in the fields below, the
    // latest call replacing the one before.
    std::vector<std::string> calls;
    // Number of Proceed events asked for and not yet delivered. It leaves no line in calls, so the
    // expected lists do not show it.
    int proceeds = 0;
    AnyTables tables;
    zorv::DbStateMap states;
    vnstd::vector<Type> toMigrate;
    zorv::DatabasePermissions permissions;
    StoreState cachedState;
    TableCacheIdentity identity;

    void add(std::string line) { calls.push_back(std::move(line)); }

    // The line gives the number of tables, then how many types have a versioned state and how many
    // a legacy one. "initialTables 2 v0 l2" therefore means two tables, both from the legacy
    // database. A type whose state is neither is counted in neither number.
    void initialTables(AnyTables t, zorv::DbStateMap s)
    {
        int versioned = 0;
        int legacy = 0;
        for (const auto &state : s) {
            versioned += std::holds_alternative<zorv::DbTableVersioned>(state) ? 1 : 0;
            legacy += std::holds_alternative<zorv::DbTableLegacy>(state) ? 1 : 0;
        }
        add("initialTables " + std::to_string(t.size()) + " v" + std::to_string(versioned) + " l" +
            std::to_string(legacy));
        // Moved only after the size has gone into the line, since a moved-from container no longer
        // has a dependable size.
        tables = std::move(t);
        states = s;
    }
    void logo(const QImage &image) { add(image.isNull() ? "logo null" : "logo"); }
    void accessDenied() { add("accessDenied"); }
    void fatalError(const QString &msg) { add("fatalError " + text(msg)); }
    void recoverableError(const QString &msg) { add("recoverableError " + text(msg)); }
    // The three numbers are those of the violated bound, not of the program: a maximum of 1.16.2
    // is recorded as "1.16.2 tooNew".
    void clientVersionError(zorv::ClientVersionError e)
    {
        add("clientVersionError " + std::to_string(e.major) + "." + std::to_string(e.minor) + "." +
            std::to_string(e.patch) + (e.tooNew ? " tooNew" : " tooOld"));
    }
    void proxyAuthRequired() { add("proxyAuthRequired"); }
    // The names are joined in the order received, duplicates included, and the selected name
    // follows the bar. "A,B,A|" thus means three databases and no preselected name.
    void loginRequired(const zorv::LoginDataRequest &request)
    {
        QStringList names(request.databaseNames.begin(), request.databaseNames.end());
        add("loginRequired " + text(names.join(QLatin1Char(','))) + "|" + text(request.selectedName));
    }
    void eulaVersionInfo(int version) { add("eulaVersionInfo " + std::to_string(version)); }
    void working(bool w) { add(w ? "working" : "idle"); }
    // Records only how many types are to be migrated. The count is taken before the list is moved
    // into the field.
    void syncComplete(vnstd::vector<Type> migrate, bool readOnly)
    {
        add("syncComplete " + std::to_string(migrate.size()) + (readOnly ? " readOnly" : ""));
        toMigrate = std::move(migrate);
    }
    void permissionsChanged(zorv::DatabasePermissions p)
    {
        add(std::string("permissionsChanged") + (p.read ? " read" : "") + (p.write ? " write" : ""));
        permissions = p;
    }
    // Only counts. The machine calls this while it is still handling an event, and posting Proceed
    // from here would enter it a second time; Client::run delivers the events once the current one
    // is finished.
    void asyncProceedDbFsm() { ++proceeds; }
    void getKvStoreState(const KvStoreArgs &args) { add("getKvStoreState " + text(args.kvStoreUserUuid)); }
    void getKvStoreEntry(const KvStoreEntryArgs &args) { add("getKvStoreEntry " + text(args.kvStoreKey)); }
    void putKvStoreEntry(const KvStoreEntryArgs &args, const QByteArray &value)
    {
        add("putKvStoreEntry " + text(args.kvStoreKey) + "=" + value.toStdString());
    }
    // Writes down the keys in the order of the entries, but not their values. The brackets make an
    // empty bulk write visible as "[]", which tells it apart from no write at all.
    void putKvStoreEntries(const KvStoreArgs &, const vnstd::vector<KvStoreBulkEntry> &entries)
    {
        QStringList keys;
        for (const auto &entry : entries)
            keys.append(entry.key);
        add("putKvStoreEntries [" + text(keys.join(QLatin1Char(','))) + "]");
    }
    void requestRootInformation() { add("requestRootInformation"); }
    void requestLegacyEntries() { add("requestLegacyEntries"); }
    void requestLegacyTableBlob() { add("requestLegacyTableBlob"); }
    // Does not answer. The machine stays waiting until a test posts the result through
    // Client::cache, which lets tests place other answers before or after it.
    void asyncReadTableCache(const StoreState &state, const TableCacheIdentity &id)
    {
        add("readCache");
        cachedState = state;
        identity = id;
    }
    // The state is kept beside the line because its stamps decide what the next start downloads;
    // the test for unreadable entries looks at them one by one.
    void asyncWriteTableCache(const AnyTables &t, const StoreState &s, const TableCacheIdentity &)
    {
        add("writeCache " + std::to_string(t.size()));
        writtenState = s;
    }
    // Serves the copies a test placed in cacheCopies, whatever identity is asked for. The first
    // entry of the type wins, and nullopt stands for a cache that never held the table.
    std::optional<TableCacheEntry> earlierCachedTable(Type type, const TableCacheIdentity &) const
    {
        const auto copy = std::find_if(cacheCopies.begin(), cacheCopies.end(),
                                       [type](const TableCacheEntry &e) { return zorv::rowapi::typeOf(e.table) == type; });
        return copy == cacheCopies.end() ? std::nullopt : std::optional(*copy);
    }
    // An empty failure text means that the commit has ended without one, and the recorded line is
    // then "commitFinished " with its trailing blank. Expected lists have to keep that blank.
    void commitFinished(const QString &failure, bool mayBeStored = false)
    {
        add((mayBeStored ? "commitFinished (may be stored) " : "commitFinished ") + text(failure));
    }

    // What the table cache held before this start, whatever the store holds now.
    std::vector<TableCacheEntry> cacheCopies;
    StoreState writtenState;
};

using Machines = DatabaseMachines<Recorder>;

// The account configuration a test client receives. By default it has one writable database named
// "local", no legacy access and settings that allow reading and writing.
struct Account
{
    std::vector<KvStoreAccess> databases{{QStringLiteral("u1"), QStringLiteral("local"), false}};
    std::optional<std::vector<LegacyAccess>> legacy{};
    // No settings at all is a case of its own and differs from default settings: a writable
    // database then gets the write flag but not the read flag.
    std::optional<AccountSettings> settings = AccountSettings{};
};

// One client: the recorder, the machines, and the steps that tests repeat.
struct Client
{
    // Must stay declared before the machines, which are given a reference to it: members are
    // constructed in the order of their declaration. For the same reason tests pass a Client by
    // reference and do not copy it.
    Recorder out;
    Machines m{out, zorv::programVersion};

    // Leaves the client where the user would be asked for a database: started, account received,
    // nothing chosen. The two request flags are set before the first event, so they are in place
    // whenever the machines look at them. An account that fails the version or database check
    // stops earlier.
    explicit Client(const Account &account = {}, bool logo = false, bool eula = false)
    {
        m.aux.requestLogo = logo;
        m.aux.requestEulaVersion = eula;
        m.connection.post(connectionevents::Start{});
        m.connection.post(connectionevents::AccountConfigurationReceived{QStringLiteral("secret"), account.databases,
                                                                         account.legacy, account.settings});
    }

    // Delivers the queued proceed events, as the event loop would.
    void run()
    {
        // The counter is read anew in each pass, so a Proceed that the machine asks for while
        // handling another one is delivered as well. The loop ends when the machine waits for an
        // answer from outside.
        while (out.proceeds > 0) {
            --out.proceeds;
            m.tables.post(tableevents::Proceed{});
        }
    }
    void choose(const char *name = "local") { m.connection.post(connectionevents::DatabaseNameGiven{QString::fromLatin1(name)}); }
    // Unlike cache, entry and error, this does not deliver queued Proceed events afterwards.
    void state(const StoreState &s) { m.tables.post(tableevents::KvStoreState{s}); }
    void cache(AnyTables tables = {})
    {
        m.tables.post(tableevents::CacheReadResult{std::move(tables)});
        run();
    }
    // Arguments for an answer, with the key and user of the request it belongs to. Before a
    // database is chosen there is no selected access, and the user is left empty; the test that
    // sends an error before the choice depends on this.
    [[nodiscard]] KvStoreEntryArgs args(const QString &key) const
    {
        return {QStringLiteral("secret"), m.aux.selectedAccess ? m.aux.selectedAccess->kvStoreUserUuid : QString(), key};
    }
    void entry(const QString &key, const QByteArray &value)
    {
        m.tables.post(tableevents::KvStoreEntry{args(key), value});
        run();
    }
    // Errors enter through the connection machine, which passes them on to the tables only once a
    // database is chosen, while the successful answers above go straight to the table machine.
    void error(const QString &key, Error e)
    {
        m.connection.post(connectionevents::ClientError{args(key), e, {}});
        run();
    }
    // The bulk write's answer: stored, or the error with its cause.
    void stored() { m.tables.post(tableevents::KvStoreEntriesPutSuccessful{}); }
    // A bulk write has no single key, so the error carries plain KvStoreArgs. The selected access
    // is used without a check: call this only after choose.
    void bulkError(Error e, const QString &cause)
    {
        m.connection.post(connectionevents::ClientError{
            KvStoreArgs{QStringLiteral("secret"), m.aux.selectedAccess->kvStoreUserUuid}, e, cause});
    }
    // Chosen, the state given, the cache answered: the start-up up to the first decision.
    void start(const StoreState &s, AnyTables cached = {})
    {
        // The order is that of the requests: the choice asks for the store state, the state leads
        // to the cache being read, and the cached tables decide which entries are downloaded. On
        // return the machine waits for those downloads or has already finished.
        choose();
        state(s);
        cache(std::move(cached));
    }
    // Drops the recorded lines only; tables, states and the machines stay as they are.
    void clear() { out.calls.clear(); }
};

// The bytes a store entry would hold for the default table of this type, so that a download
// decodes successfully.
QByteArray blobOf(Type type)
{
    return zorv::rowapi::tableToTableBlob(zorv::rowapi::defaultTable(type));
}

// A store holding each table type under its current key, all with the same stamp: 57 entries, the
// number on which the expected counts below rest.
StoreState fullStore(const QString &stamp)
{
    StoreState state;
    for (Type type : zorv::rowapi::allTypes)
        state.emplace_back(tableStorageKey(type), stamp);
    return state;
}

std::vector<std::string> lines(std::initializer_list<const char *> l)
{
    return {l.begin(), l.end()};
}

// --- connection ------------------------------------------------------------------------

TEST(ConnectionFsm, AccountConfigurationAndDatabaseChoice)
{
    // The names are given one after another as choices, and expected starts with the client's
    // construction, so a login request is included.
    struct Case
    {
        const char *name;
        Account account;
        std::vector<const char *> names;
        std::vector<std::string> expected;
    };
    const auto settings = [](std::optional<zorv::ProgramVersion> min, std::optional<zorv::ProgramVersion> max) {
        AccountSettings s;
        s.minVersion = min;
        s.maxVersion = max;
        return std::optional(s);
    };
    const auto dbs = [](std::vector<std::pair<const char *, const char *>> list, bool readOnly = false) {
        std::vector<KvStoreAccess> result;
        // Only the braces decide what an account holds in the cases below: an inner empty pair
        // means a list without databases and leads to accessDenied, whereas leaving the account
        // out altogether would give the default database.
        for (const auto &[uuid, name] : list)
            result.push_back({QString::fromLatin1(uuid), QString::fromLatin1(name), readOnly});
        return result;
    };
    // The two failing bounds need a program version above 1.16.2 and below 1.16.4; when the
    // program's version moves out of that range, these cases have to move with it. In the minimum
    // case both bounds fail, and only the minimum is reported. The last case gives the name twice
    // and still expects one state request: a choice after the first valid one changes nothing.
    const std::vector<Case> cases = {
        {"names A, B, A: the first A wins",
         {dbs({{"u1", "A"}, {"u2", "B"}, {"u3", "A"}})},
         {"A"},
         lines({"loginRequired A,B,A|", "permissionsChanged read write", "getKvStoreState u1"})},
        {"the name a matches nothing: asked again",
         {dbs({{"u1", "A"}, {"u2", "B"}, {"u3", "A"}})},
         {"a", ""},
         lines({"loginRequired A,B,A|", "loginRequired A,B,A|", "loginRequired A,B,A|"})},
        {"bounds equal to the program's version pass",
         {dbs({{"u1", "A"}}), {}, settings(zorv::programVersion, zorv::programVersion)},
         {"A"},
         lines({"loginRequired A|", "permissionsChanged read write", "getKvStoreState u1"})},
        {"maximum exceeded",
         {dbs({{"u1", "A"}}), {}, settings(zorv::ProgramVersion{1, 0, 0}, zorv::ProgramVersion{1, 16, 2})},
         {"A"},
         lines({"clientVersionError 1.16.2 tooNew"})},
        {"minimum above the program, tested first",
         {dbs({{"u1", "A"}}), {}, settings(zorv::ProgramVersion{1, 16, 4}, zorv::ProgramVersion{1, 0, 0})},
         {"A"},
         lines({"clientVersionError 1.16.4 tooOld"})},
        {"no database", {{}}, {"A"}, lines({"accessDenied"})},
        {"no account settings, writable: write only",
         {dbs({{"u1", "A"}}), {}, std::nullopt},
         {"A"},
         lines({"loginRequired A|", "permissionsChanged write", "getKvStoreState u1"})},
        {"no account settings, read-only: no flags",
         {dbs({{"u1", "A"}}, true), {}, std::nullopt},
         {"A"},
         lines({"loginRequired A|", "permissionsChanged", "getKvStoreState u1"})},
        {"read-only database keeps the account's flags",
         {dbs({{"u1", "A"}}, true), {}, AccountSettings{{}, {}, {true, false}}},
         {"A", "A"},
         lines({"loginRequired A|", "permissionsChanged read", "getKvStoreState u1"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per case, made before the client, so that the log holds the lines of this
        // case alone.
        d3test::LogCapture log;
        Client client(c.account);
        for (const char *name : c.names)
            client.choose(name);
        EXPECT_EQ(client.out.calls, c.expected);
        // Only the first case looks at the log: with two databases named A, the warning must name
        // the user id that was taken, u1, which is also the one in the recorded state request.
        if (std::string(c.name).rfind("names A, B, A", 0) == 0) {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find("Database name ambiguous: A; using UUID u1"), std::string::npos);
        }
    }
}

TEST(ConnectionFsm, RoutesOnlyWhenConnectedAndAbortsOnProxyAuthentication)
{
    Client client;
    client.error(QStringLiteral("x"), Error::networkError); // not connected yet: dropped
    EXPECT_EQ(client.out.calls, lines({"loginRequired local|"}));

    // Built by hand because a Client has already received its account when its constructor
    // returns. Here the proxy request comes between start and account, and any reaction to the
    // later account would add a second line.
    Recorder out;
    Machines m{out, zorv::programVersion};
    m.connection.post(connectionevents::Start{});
    m.connection.post(connectionevents::ProxyAuthenticationRequired{});
    m.connection.post(connectionevents::AccountConfigurationReceived{});
    EXPECT_EQ(out.calls, lines({"proxyAuthRequired"}));
}

// --- tables ----------------------------------------------------------------------------

struct TableCase
{
    // One sequence of events with the outputs it must give. The two flags stand last and default
    // to false, so that cases without logo and licence version can leave them out.
    const char *name;
    Account account;
    std::function<void(Client &)> run;
    std::vector<std::string> expected;
    bool requestLogo = false;
    bool requestEulaVersion = false;
};

// Gives each case a client of its own. The clear removes the login request made during
// construction, so expected lists begin with what the case itself triggers, usually
// permissionsChanged after the choice.
void runCases(const std::vector<TableCase> &cases)
{
    for (const TableCase &c : cases) {
        SCOPED_TRACE(c.name);
        Client client(c.account, c.requestLogo, c.requestEulaVersion);
        client.clear();
        c.run(client);
        EXPECT_EQ(client.out.calls, c.expected);
    }
}

// Two stamps that differ. The cases need no more than that: equal means unchanged since the last
// look, different means the entry has to be read again.
const QString t1 = QStringLiteral("1");
const QString t2 = QStringLiteral("2");

// An account whose legacy access has the same user id, u1, as its only database. With it an empty
// store leads to the two legacy requests instead of ending at once.
Account legacyAccount(bool readOnly = false)
{
    Account account;
    account.databases[0].isReadOnly = readOnly;
    account.legacy = std::vector<LegacyAccess>{{QStringLiteral("u1"), QStringLiteral("user"), QStringLiteral("pw")}};
    return account;
}

TEST(DatabaseFsm, SynchronisationPaths)
{
    // The last number of a key is the row version, 3 for sheet and 0 for setting. The keys are
    // typed out, so raising a row version means changing them here and in the expected lines.
    const QString sheet = QStringLiteral("table_sheet_0_3");
    const QString setting = QStringLiteral("table_setting_0_0");
    // A store of two tables, both downloaded; the state is asked for again.
    const auto downloadTwo = [&](Client &c) {
        // With an empty cache both entries are requested. The first answer triggers nothing; the
        // second, with nothing left outstanding, makes the machine ask for the state again, and it
        // then waits for that state.
        c.start({{sheet, t1}, {setting, t1}});
        c.entry(sheet, blobOf(Type::sheet));
        c.entry(setting, blobOf(Type::setting));
    };
    // The number after syncComplete counts the types the store lacks, out of 57: two tables
    // present give 55, one gives 56. A store without usable tables gives 0 if no legacy tables
    // were loaded either, and 57 if they were.
    runCases({
        {"empty store, no legacy database: no tables, nothing to migrate",
         {},
         [](Client &c) { c.start({}); },
         lines({"permissionsChanged read write", "getKvStoreState u1", "readCache", "initialTables 0 v0 l0",
                "syncComplete 0", "working"})},
        {"two pending entries give one state request; the confirmed download of a store short of 57 tables is cached",
         {},
         [&](Client &c) {
             downloadTwo(c);
             // The second state confirms the download. Its stamps equal those of the first, so the
             // tables are final and go to the cache; a different stamp would lead to another
             // round.
             c.state({{sheet, t1}, {setting, t1}});
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "readCache", "getKvStoreEntry table_sheet_0_3",
                "getKvStoreEntry table_setting_0_0", "getKvStoreState u1", "initialTables 2 v2 l0", "writeCache 2",
                "syncComplete 55", "working"})},
        {"cold start of a full store: 57 downloads, the state again, the cache written",
         {},
         [](Client &c) {
             c.start(fullStore(t1));
             for (Type type : zorv::rowapi::allTypes)
                 c.entry(tableStorageKey(type), blobOf(type));
             // Removes the lines of the start and the 57 downloads, so that the expected list
             // shows only what the confirming state sets off.
             c.clear();
             c.state(fullStore(t1));
         },
         lines({"initialTables 57 v57 l0", "writeCache 57", "syncComplete 0", "working"})},
        {"a full cache: no download, no cache write",
         {},
         [](Client &c) {
             // When the cache supplies all 57 tables, nothing is downloaded, and the machine
             // finishes without asking for the state a second time. A store with one table, also
             // cached, does ask again, as a later case shows.
             AnyTables all;
             for (Type type : zorv::rowapi::allTypes)
                 all.push_back(zorv::rowapi::defaultTable(type));
             c.start(fullStore(t1), all);
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "readCache", "initialTables 57 v57 l0",
                "syncComplete 0", "working"})},
        {"updatedAt changed during the download: intermediate tables and a new download",
         {},
         [&](Client &c) {
             downloadTwo(c);
             c.clear();
             // The sheet stamp went from 1 to 2 during the download. The tables held so far are
             // handed out, only sheet is requested again, and the state is asked for once more.
             // The last state matches, so the tables are handed out a second time and only now
             // cached.
             c.state({{sheet, t2}, {setting, t1}});
             c.entry(sheet, blobOf(Type::sheet));
             c.state({{sheet, t2}, {setting, t1}});
         },
         lines({"initialTables 2 v2 l0", "getKvStoreEntry table_sheet_0_3", "getKvStoreState u1",
                "initialTables 2 v2 l0", "writeCache 2", "syncComplete 55", "working"})},
        {"table_sheet_0_4 is not read and sheet is listed to migrate",
         {},
         [&](Client &c) {
             // The store's sheet entry has row version 4 while the program reads 3, so the entry
             // is passed over without a download. Sheet counts as missing, and with only setting
             // present 56 types remain.
             c.start({{QStringLiteral("table_sheet_0_4"), t1}, {setting, t1}});
             c.entry(setting, blobOf(Type::setting));
             c.state({{QStringLiteral("table_sheet_0_4"), t1}, {setting, t1}});
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "readCache",
                "getKvStoreEntry table_setting_0_0", "getKvStoreState u1", "initialTables 1 v1 l0", "writeCache 1",
                "syncComplete 56", "working"})},
        {"keys that are no usable table keys are ignored",
         {},
         [](Client &c) {
             // Each key breaks the form in one way: a different first number, a capital letter, a
             // missing number, an additional part, a negative number, an unknown type and a key
             // that is no table's. The store then counts as empty, hence 0 types to migrate and
             // not 57.
             StoreState s;
             for (const char *key : {"table_sheet_1_3", "Table_sheet_0_3", "table_sheet_0", "table_sheet_0_3_x",
                                     "table_sheet_-1_3", "table_noSuchTable_0_0", "accepted_eula_version"})
                 s.emplace_back(QString::fromLatin1(key), t1);
             c.start(s);
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "readCache", "initialTables 0 v0 l0",
                "syncComplete 0", "working"})},
        {"nothing left to ask for goes straight on to the verification",
         {},
         [&](Client &c) { c.start({{sheet, t1}}, {zorv::rowapi::defaultTable(Type::sheet)}); c.state({{sheet, t1}}); },
         lines({"permissionsChanged read write", "getKvStoreState u1", "readCache", "getKvStoreState u1",
                "initialTables 1 v1 l0", "syncComplete 56", "working"})},
        {"a failing download is fatal and ends nothing",
         {},
         [&](Client &c) {
             c.start({{sheet, t1}});
             c.error(sheet, Error::accessDenied);
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "readCache", "getKvStoreEntry table_sheet_0_3",
                "fatalError access_denied"})},
        {"a refused store state is fatal",
         {},
         [](Client &c) {
             c.choose();
             // The arguments have no key, so the error belongs to the state request and not to an
             // entry. The state that follows must have no effect.
             c.m.connection.post(connectionevents::ClientError{KvStoreArgs{QStringLiteral("secret"), QStringLiteral("u1")},
                                                               Error::accessDenied, {}});
             c.state({});
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "fatalError access_denied"})},
        {"a legacy-only database loads through both legacy requests; all 57 to migrate",
         legacyAccount(),
         [](Client &c) {
             c.start({});
             // Sheet comes in both legacy replies but is counted once in the result, and the
             // unknown type name is skipped without an error. The count reads v0 l2: both tables
             // are marked as legacy.
             c.m.tables.post(LegacyEntriesReply{{{QStringLiteral("sheet"),
                                                  QString::fromLatin1(blobOf(Type::sheet).toBase64()), 4},
                                                 {QStringLiteral("noSuchTable"), QString(), 1}}});
             // The reply was posted directly and not through a helper of Client, so the queued
             // Proceed events have to be delivered here.
             c.run();
             c.m.tables.post(LegacyTableBlobReply{
                 zorv::userTablesToBlob({zorv::rowapi::defaultTable(Type::sheet), zorv::rowapi::defaultTable(Type::setting)})});
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "readCache", "requestLegacyEntries",
                "requestLegacyTableBlob", "initialTables 2 v0 l2", "syncComplete 57", "working"})},
        {"failed legacy requests finish with what is held",
         legacyAccount(),
         [](Client &c) {
             c.start({});
             // The first error answers the request for the entries, the second the one for the
             // blob. A failed first request does not keep the second from being made, and the
             // start-up still ends.
             c.m.tables.post(ServerReplyError{});
             c.m.tables.post(ServerReplyError{});
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "readCache", "requestLegacyEntries",
                "requestLegacyTableBlob", "initialTables 0 v0 l0", "syncComplete 0", "working"})},
        {"abort stops the machine: later answers do nothing, a commit is refused",
         {},
         [](Client &c) {
             c.start({});
             c.m.tables.post(tableevents::Abort{});
             c.clear();
             // A commit gets an answer even from a stopped machine, because its sender waits for
             // one. The version request after it is dropped without a line.
             c.m.tables.post(tableevents::SetTables{});
             c.m.tables.post(tableevents::EulaVersionRequested{});
         },
         lines({"commitFinished Tables not stored: the tables are not synchronised with the table server"})},
    });
}

TEST(DatabaseFsm, CommittedTables)
{
    // Shortest way to a machine that accepts commits: an empty store without legacy access
    // finishes at once.
    const auto synchronised = [](Client &c) {
        c.start({});
        c.clear();
    };
    const AnyTables sheetAndSetting = {zorv::rowapi::defaultTable(Type::sheet), zorv::rowapi::defaultTable(Type::setting)};
    Account readOnly;
    readOnly.databases[0].isReadOnly = true;
    runCases({
        {"two tables: one bulk write in the order of the commit",
         {},
         [&](Client &c) {
             synchronised(c);
             // Given as setting, then sheet, the reverse of the constant, so that the expected
             // keys can only come from the order of the commit.
             c.m.tables.post(tableevents::SetTables{{sheetAndSetting[1], sheetAndSetting[0]}});
         },
         lines({"putKvStoreEntries [table_setting_0_0,table_sheet_0_3]"})},
        {"an empty commit is an empty bulk write",
         {},
         [&](Client &c) {
             synchronised(c);
             // Even without tables the write is sent, so that the answer reaches the commit by the
             // usual path.
             c.m.tables.post(tableevents::SetTables{});
         },
         lines({"putKvStoreEntries []"})},
        {"read-only: nothing written, the commit answered",
         readOnly,
         [&](Client &c) {
             synchronised(c);
             c.m.tables.post(tableevents::SetTables{sheetAndSetting});
         },
         lines({"commitFinished "})},
        {"without a table server: nothing written, the commit answered",
         {},
         [&](Client &c) { c.m.tables.post(tableevents::SetTables{sheetAndSetting}); },
         lines({"commitFinished "})},
        {"while loading: refused",
         {},
         [&](Client &c) {
             // The database is chosen but its state has not arrived. This differs from the case
             // above, where no database is chosen and the commit is answered without a failure:
             // here the tables would be lost, so the commit is refused.
             c.choose();
             c.clear();
             c.m.tables.post(tableevents::SetTables{sheetAndSetting});
         },
         lines({"commitFinished Tables not stored: the tables are not synchronised with the table server"})},
        {"a stored entry that did not decode is not overwritten, and the commit says so",
         {},
         [&](Client &c) {
             c.start({{QStringLiteral("table_sheet_0_3"), t1}});
             // The entry arrives but does not decode. A later commit of sheet and setting writes
             // setting only, and although the store confirms that write, the commit ends with the
             // message that sheet was kept.
             c.entry(QStringLiteral("table_sheet_0_3"), "not a table");
             c.state({{QStringLiteral("table_sheet_0_3"), t1}});
             c.clear();
             c.m.tables.post(tableevents::SetTables{sheetAndSetting});
             c.stored();
         },
         lines({"putKvStoreEntries [table_setting_0_0]",
                "commitFinished Tables not stored: the stored entry table_sheet_0_3 could not be read and is kept "
                "as it is"})},
        // The store's answer reaches the commit, in order; a failure is no longer reported
        // as an error that ends the program.
        {"stored: answered without a failure",
         {},
         [&](Client &c) {
             synchronised(c);
             c.m.tables.post(tableevents::SetTables{sheetAndSetting});
             c.stored();
             c.stored(); // nothing pending: ignored
         },
         lines({"putKvStoreEntries [table_sheet_0_3,table_setting_0_0]", "commitFinished "})},
        {"refused by the store: the cause reaches the commit",
         {},
         [&](Client &c) {
             synchronised(c);
             c.m.tables.post(tableevents::SetTables{sheetAndSetting});
             // Two commits are waiting when the first answer comes. Answers carry nothing that
             // names their commit, so they are matched in the order of sending: status 500 goes to
             // the first, 403 to the second.
             c.m.tables.post(tableevents::SetTables{});
             c.bulkError(Error::networkError, QStringLiteral("HTTP status 500 (Internal Server Error)"));
             c.bulkError(Error::accessDenied, QStringLiteral("HTTP status 403 (Forbidden)"));
         },
         lines({"putKvStoreEntries [table_sheet_0_3,table_setting_0_0]", "putKvStoreEntries []",
                "commitFinished Tables not stored: HTTP status 500 (Internal Server Error)",
                "commitFinished Tables not stored: HTTP status 403 (Forbidden)"})},
        {"no answer from the store: the outcome is unknown, and the tables may be stored",
         {},
         [&](Client &c) {
             synchronised(c);
             c.m.tables.post(tableevents::SetTables{sheetAndSetting});
             c.m.tables.post(tableevents::SetTables{sheetAndSetting});
             // Only the unknown outcome sets the flag that the tables may be stored. The second
             // commit, which was not sent, is answered as a plain failure, so the flag does not
             // carry over.
             c.bulkError(Error::outcomeUnknown, QStringLiteral("no complete answer within 5 s"));
             c.bulkError(Error::networkError, QStringLiteral("not sent"));
         },
         lines({"putKvStoreEntries [table_sheet_0_3,table_setting_0_0]",
                "putKvStoreEntries [table_sheet_0_3,table_setting_0_0]",
                "commitFinished (may be stored) Outcome unknown: the tables may or may not be stored (no complete "
                "answer within 5 s). The store may still apply them; a later commit that changes them is sent only "
                "once the store shows them, so commit again to be sure that they are stored",
                "commitFinished Tables not stored: not sent"})},
        {"an error without a commit waiting stays recoverable",
         {},
         [&](Client &c) {
             synchronised(c);
             c.bulkError(Error::networkError, QStringLiteral("x"));
         },
         lines({"recoverableError network_error"})},
    });

    // Repeats the undecodable entry outside the table of cases to look at the log. The text "not a
    // table" has 11 characters, the byte count named in the first message.
    d3test::LogCapture log;
    Client client;
    client.start({{QStringLiteral("table_sheet_0_3"), t1}});
    client.entry(QStringLiteral("table_sheet_0_3"), "not a table");
    client.state({{QStringLiteral("table_sheet_0_3"), t1}});
    client.m.tables.post(tableevents::SetTables{sheetAndSetting});
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.lines()[0].find("failed to de-serialize table for key table_sheet_0_3: its 11 bytes are no table"),
              std::string::npos)
        << log.lines()[0];
    EXPECT_NE(log.lines()[1].find("table_sheet_0_3 has no earlier copy in the table cache"), std::string::npos)
        << log.lines()[1];
    EXPECT_NE(log.lines()[2].find("error|"), std::string::npos) << log.lines()[2];
    EXPECT_NE(log.lines()[2].find("stored entry table_sheet_0_3 could not be read"), std::string::npos);
    // The table without a usable entry is still handed out, so the count is 1 and not 0, and this
    // happens once.
    EXPECT_EQ(std::count(client.out.calls.begin(), client.out.calls.end(), "initialTables 1 v1 l0"), 1);

    Client early;
    // Created after the client, so that messages from its construction are not counted. The commit
    // comes before any database is chosen: it is answered without a failure, but the log warns
    // with the number of tables, here 2.
    d3test::LogCapture warned;
    early.m.tables.post(tableevents::SetTables{sheetAndSetting});
    ASSERT_EQ(warned.lines().size(), 1u);
    EXPECT_NE(warned.lines()[0].find("warning|"), std::string::npos);
    EXPECT_NE(warned.lines()[0].find("2 committed table(s) not stored"), std::string::npos);
}

// A stored entry that is no table does not start the program with that table empty: the
// last good copy of the cache stands in, marked stale for scripts, and the cache keeps the
// copy under its own stamp, so that the next start reads the entry again. Without a copy
// the table is empty and stale, and the cache leaves it out.
TEST(DatabaseFsm, AnUnreadableEntryKeepsTheLastGoodCopy)
{
    const QString sheet = tableStorageKey(Type::sheet);
    // The store is full, and only sheet has the newer stamp. Together with the 56 cached tables
    // below this leaves sheet as the single entry to download.
    StoreState state = fullStore(t1);
    for (auto &[key, stamp] : state)
        if (key == sheet)
            stamp = t2;
    AnyTables others;
    for (Type type : zorv::rowapi::allTypes)
        if (type != Type::sheet)
            others.push_back(zorv::rowapi::defaultTable(type));
    const AnyTable copy = zorv::rowapi::defaultTable(Type::sheet);
    for (const bool withCopy : {true, false}) {
        SCOPED_TRACE(withCopy ? "with a copy" : "without a copy");
        Client c;
        // Placed in the recorder before the start, because the machine asks for the earlier copy
        // when decoding fails. The copy has stamp 1 while the store has 2.
        if (withCopy)
            c.out.cacheCopies = {TableCacheEntry{copy, 0, static_cast<std::int32_t>(zorv::rowapi::rowVersion(Type::sheet)), t1}};
        c.start(state, others);
        c.entry(sheet, "not a table");
        c.state(state);
        EXPECT_EQ(c.out.calls.back(), "working");
        // The states are indexed by the numeric value of the type. The assertion after this line
        // has to come before std::get, which throws when the variant holds another alternative.
        const auto &entry = c.out.states[static_cast<std::size_t>(Type::sheet)];
        ASSERT_TRUE(std::holds_alternative<zorv::DbTableVersioned>(entry));
        EXPECT_TRUE(std::get<zorv::DbTableVersioned>(entry).stale);
        const auto held = std::find_if(c.out.tables.begin(), c.out.tables.end(),
                                       [](const AnyTable &t) { return zorv::rowapi::typeOf(t) == Type::sheet; });
        ASSERT_NE(held, c.out.tables.end());
        EXPECT_EQ(*held, withCopy ? copy : zorv::rowapi::emptyTable(Type::sheet));
        // With a copy, sheet must be written under stamp 1, not under the store's 2. The next
        // start then finds the stamps different and downloads the entry again; storing 2 would
        // make the old copy look current.
        const auto written = std::find_if(c.out.writtenState.begin(), c.out.writtenState.end(),
                                          [&](const auto &pair) { return pair.first == sheet; });
        if (withCopy) {
            ASSERT_NE(written, c.out.writtenState.end());
            EXPECT_EQ(written->second, t1);
        } else {
            EXPECT_EQ(written, c.out.writtenState.end());
        }
        // With a copy all 57 entries are written, without one 56: a missing entry also counts as
        // not cached at the next start.
        EXPECT_EQ(c.out.writtenState.size(), withCopy ? state.size() : state.size() - 1);
        // A commit of the sheet table leaves the stored entry alone and says so.
        c.clear();
        // Sheet is the only table committed and must not be overwritten, so an empty bulk write
        // remains. The commit still waits for its answer before it reports the entry that was
        // kept.
        c.m.tables.post(tableevents::SetTables{{zorv::rowapi::defaultTable(Type::sheet)}});
        c.stored();
        EXPECT_EQ(c.out.calls, lines({"putKvStoreEntries []",
                                      "commitFinished Tables not stored: the stored entry table_sheet_0_3 could not be "
                                      "read and is kept as it is"}));
    }
}

TEST(DatabaseFsm, LogoAndEulaVersion)
{
    QByteArray png;
    {
        // The buffer is closed at the end of the block, before the bytes are used. The pixels of
        // the image are never set, which does no harm: the recorder only distinguishes a null
        // image from one that could be decoded.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    const QString eula = QStringLiteral("accepted_eula_version");
    // Stops while the cache answer is still outstanding, so that each case can choose whether the
    // logo and the version arrive before or after it.
    const auto started = [](Client &c) {
        c.choose();
        c.state({});
    };
    // Synchronised through a legacy database whose requests fail, the version not stored,
    // then asked for the version.
    const auto legacyWithoutVersion = [&](Client &c) {
        // The missing entry answers the version request without giving a version. The cache answer
        // and the two legacy errors then finish the start-up, so the final request meets a
        // synchronised machine that has to ask the server.
        started(c);
        c.error(eula, Error::contentNotFound);
        c.cache();
        c.m.tables.post(ServerReplyError{});
        c.m.tables.post(ServerReplyError{});
        c.clear();
        c.m.tables.post(tableevents::EulaVersionRequested{});
    };
    const auto ask = [](Client &c) {
        c.clear();
        c.m.tables.post(tableevents::EulaVersionRequested{});
    };
    const std::vector<TableCase> cases = {
        {"a stored 7 is the version; acceptance stores 1",
         {},
         [&](Client &c) {
             started(c);
             c.cache();
             c.entry(eula, "7");
             ask(c);
             // Acceptance writes a fixed 1, even though the stored version was 7.
             c.m.tables.post(tableevents::EulaAccepted{});
         },
         lines({"eulaVersionInfo 7", "putKvStoreEntry accepted_eula_version=1"}),
         false,
         true},
        {"abc is no version: 0",
         {},
         [&](Client &c) {
             started(c);
             // Here the version comes before the cache answer, in the first case after it; both
             // orders must lead to a finished start-up.
             c.entry(eula, "abc");
             c.cache();
             ask(c);
         },
         lines({"eulaVersionInfo 0"}),
         false,
         true},
        {"the logo and a missing version entry are answers; loading waits for both",
         {},
         [&](Client &c) {
             started(c);
             c.cache();
             c.entry(QStringLiteral("splash_screen_logo"), png);
             c.error(eula, Error::contentNotFound);
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "getKvStoreEntry splash_screen_logo",
                "getKvStoreEntry accepted_eula_version", "readCache", "logo", "initialTables 0 v0 l0", "syncComplete 0",
                "working"}),
         true,
         true},
        {"a missing logo is an empty image; another error is fatal",
         {},
         [&](Client &c) {
             started(c);
             c.error(QStringLiteral("splash_screen_logo"), Error::contentNotFound);
             // A missing entry is an ordinary answer, but a network error is not: the start-up
             // ends there, and the cache answer that follows gives no tables.
             c.error(eula, Error::networkError);
             c.cache();
         },
         lines({"permissionsChanged read write", "getKvStoreState u1", "getKvStoreEntry splash_screen_logo",
                "getKvStoreEntry accepted_eula_version", "readCache", "logo null", "fatalError network_error"}),
         true,
         true},
        {"version 2 known: answered at once",
         legacyAccount(),
         [&](Client &c) {
             started(c);
             c.entry(eula, "2");
             c.cache();
             c.m.tables.post(ServerReplyError{});
             c.m.tables.post(ServerReplyError{});
             ask(c);
         },
         lines({"eulaVersionInfo 2"}),
         false,
         true},
        {"no version, legacy database, writable: the server's 3 is stored",
         legacyAccount(),
         [&](Client &c) {
             legacyWithoutVersion(c);
             // The server's version goes to the store, so a later start finds it there, and is
             // then reported. The read-only case below gets the same reply and reports 3 without
             // the write.
             c.m.tables.post(RootInformationReply{3});
             c.m.tables.post(tableevents::KvStoreEntryPutSuccessful{});
         },
         lines({"requestRootInformation", "putKvStoreEntry accepted_eula_version=3", "eulaVersionInfo 3"}),
         false,
         true},
        {"the same read-only: reported, not stored",
         legacyAccount(true),
         [&](Client &c) {
             legacyWithoutVersion(c);
             c.m.tables.post(RootInformationReply{3});
         },
         lines({"requestRootInformation", "eulaVersionInfo 3"}),
         false,
         true},
    };
    runCases(cases);
}

} // namespace

namespace {

// Queued signals address the client's methods by index: the order is its interface.
TEST(DatabaseObject, SignalsAndSlotsInMetaObjectOrder)
{
    const QMetaObject &meta = zorv::backend::Database::staticMetaObject;
    // Signals with their parameter names; slots by name (their parameters are unnamed).
    std::vector<std::string> methods;
    // Starts at the class's own methods; those inherited from QObject come before the offset. Qt's
    // generator lists all signals first and then the slots, each group in the order of
    // declaration.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        const bool signal = method.methodType() == QMetaMethod::Signal;
        QStringList parameters;
        for (const QByteArray &name : method.parameterNames())
            parameters.append(QString::fromLatin1(name));
        methods.push_back((signal ? "signal " : "slot ") + method.name().toStdString() +
                          (signal ? "(" + parameters.join(QLatin1Char(',')).toStdString() + ")" : std::string("()")));
    }
    // With 18 signals ahead of it, onLoginChanged has index 18 from the offset. Inserting or
    // moving a signal shifts all that follow, so a new method changes this list on purpose. A
    // default argument would add an entry too, since Qt lists the shorter form as a method of its
    // own.
    const std::vector<std::string> expected = {
        "signal initialTables(anyTables,dbStateMap)", "signal logo(image)", "signal accessDenied()",
        "signal fatalError(msg)", "signal recoverableError(errorMsg)", "signal clientVersionError(error)",
        "signal proxyAuthRequired()", "signal loginRequired(loginData)", "signal eulaVersionInfo(eulaVersion)",
        "signal working(w)", "signal syncComplete(tablesToMigrate,isReadOnly)",
        "signal permissionsChanged(permissions)", "signal asyncProceedDbFsm()", "signal getKvStoreState(args)",
        "signal getKvStoreEntry(args)", "signal putKvStoreEntry(args,value)", "signal putKvStoreEntries(args,entries)",
        "signal asyncSubmitProxyHandledEvent()", "slot onLoginChanged()", "slot onEulaAccepted()",
        "slot onSetTables()", "slot onEulaVersionRequested()", "slot onSslErrors()", "slot onNetworkFinished()",
        "slot onProxyAuthenticationRequired()", "slot onCacheReadResult()", "slot onAsyncProceedDbFsm()",
        "slot onKvStoreState()", "slot onKvStoreEntry()", "slot onKvStoreEntryPutSuccessful()"};
    EXPECT_EQ(methods, expected);
}

} // namespace
