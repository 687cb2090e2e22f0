#pragma once

// The two state machines of the table server client and the data they share.
//
// ConnectionFsm takes the account configuration, checks the program version against its
// bounds, asks for the database name, chooses the database and then routes the table
// server's replies and the store client's errors to DatabaseFsmImpl. DatabaseFsmImpl
// brings the 57 tables into memory (cache, key-value store, legacy storage), publishes
// them and stores what scripts commit.
//
// Both are templates over their owner, which offers the outputs under the names of the
// Database's signals (initialTables, getKvStoreEntry, ...) and the requests and cache tasks
// (requestLegacyEntries, asyncReadTableCache, ...), so that tests drive them with a
// recording owner. Every commit that reaches the table machine is answered once through
// the owner's commitFinished: an empty text when the tables are stored (or there is no
// table server to store them), else why they are not, or that it is not known whether
// they are (the store did not answer). Every handler runs in the owner's thread, to its
// end, before the call that posted its event returns; a handler that wants a further step
// of the table machine calls asyncProceedDbFsm, whose queued delivery posts Proceed.

#include "accountfile.hpp"
#include "connectionfsm.hpp"
#include "databasefsm.hpp"
#include "tablecache.hpp"
#include "tablestoragekeys.hpp"
#include "zorvbackend/databasetypes.hpp"

#include "zorvbase/data/tableblob.hpp"
#include "vnqtbase/fmtqt.hpp"
#include "vnqtbase/kvstoreclient.hpp"
#include "zorvbase/databaseutilities.hpp"

#include <QImage>
#include <QNetworkReply>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zorv::backend {

using KvStoreAccess = vnqtbase::KvStoreClient::KvStoreAccess;
using KvStoreArgs = vnqtbase::KvStoreClient::KvStoreArgs;
using KvStoreEntryArgs = vnqtbase::KvStoreClient::KvStoreEntryArgs;
using KvStoreBulkEntry = vnqtbase::KvStoreClient::KvStoreBulkEntry;

inline const QString logoKey = QStringLiteral("splash_screen_logo");
inline const QString eulaVersionKey = QStringLiteral("accepted_eula_version");

// What both machines and the cache tasks know.
struct AuxData
{
    bool requestLogo = false;
    bool logoReceived = false;
    bool requestEulaVersion = false;
    bool eulaVersionReceived = false;
    bool cacheRead = false;
    std::optional<std::int32_t> acceptedEulaVersion;
    QString accountCredential;
    // The account's databases: one store user each.
    std::vector<KvStoreAccess> kvStoreAccesses;
    std::optional<KvStoreAccess> selectedAccess;
    std::optional<std::vector<LegacyAccess>> legacyAccess;
    std::optional<AccountSettings> accountSettings;
    std::optional<StoreState> entryStateMap;
    std::vector<KvStoreEntryArgs> pendingEntryRequests;
    TableSlots tableSlots;
    // Stored entries that did not decode: never overwritten by a commit, so that data this
    // program cannot read is not replaced by defaults unnoticed.
    std::vector<QString> undecodableKeys;
    // The cache stamps of the stale tables' copies by storage key, empty for a stale table
    // without a copy: the cache keeps those copies as they were, not under the stamp of
    // the entry that could not be read.
    std::vector<std::pair<QString, QString>> staleCopies;
    // Per commit sent to the store and not yet answered, the tables it had to leave out.
    std::vector<QString> pendingCommits;
};

// The newest usable storage key of each type in a store state, in type order: a key is
// usable when it parses, has middle number 0 and a row version not above the current one;
// among those of a type the highest row version wins, the first of equals.
[[nodiscard]] inline std::vector<std::pair<QString, zorv::rowapi::TableKey>> bestTableKeys(const StoreState &state)
{
    std::array<std::optional<std::pair<QString, zorv::rowapi::TableKey>>, zorv::rowapi::typeCount> best;
    for (const auto &[key, updatedAt] : state) {
        const std::optional<zorv::rowapi::TableKey> parsed = zorv::rowapi::parseTableKey(key);
        if (!parsed || parsed->majorVersion != 0 ||
            static_cast<std::uint32_t>(parsed->rowVersion) > zorv::rowapi::rowVersion(parsed->type))
            continue;
        auto &slot = best[static_cast<std::size_t>(parsed->type)];
        if (!slot || parsed->rowVersion > slot->second.rowVersion)
            slot.emplace(key, *parsed);
    }
    std::vector<std::pair<QString, zorv::rowapi::TableKey>> keys;
    keys.reserve(zorv::rowapi::typeCount);
    for (auto &slot : best)
        if (slot)
            keys.push_back(std::move(*slot));
    return keys;
}

namespace tableevents {
struct Start
{
};
struct KvStoreEntry
{
    KvStoreEntryArgs args;
    QByteArray value;
};
struct KvStoreState
{
    StoreState entryStateMap;
};
struct KvStoreEntryPutSuccessful
{
    KvStoreEntryArgs args;
};
struct KvStoreEntriesPutSuccessful
{
    KvStoreArgs args;
};
struct KvStoreError
{
    vnqtbase::KvStoreClient::RequestArgs args;
    vnqtbase::KvStoreClient::Error error;
    QString msg;
};
struct CacheReadResult
{
    zorv::rowapi::AnyTables tables;
};
struct Proceed
{
};
struct SetTables
{
    zorv::rowapi::AnyTables tables;
};
struct EulaAccepted
{
};
struct EulaVersionRequested
{
};
struct Abort
{
};
} // namespace tableevents

template <typename Owner>
class DatabaseFsmImpl
{
public:
    enum class State {
        idle,
        starting,
        evaluating,
        stopped,
        synchronised,
        downloadingTables,
        readingLegacyEntries,
        verifyingStoreState,
        readingLegacyTableBlob,
        fetchingLegacyEulaVersion,
        storingEulaVersion,
    };

    DatabaseFsmImpl(Owner &owner, AuxData &aux, QString programVersion)
        : owner(owner), aux(aux), programVersion(std::move(programVersion))
    {
    }

    [[nodiscard]] State state() const { return current; }

    void post(const tableevents::Start &)
    {
        if (current != State::idle)
            return;
        current = State::starting;
        owner.getKvStoreState(storeArgs());
        if (aux.requestLogo)
            owner.getKvStoreEntry(entryArgs(logoKey));
        if (aux.requestEulaVersion)
            owner.getKvStoreEntry(entryArgs(eulaVersionKey));
    }

    void post(const tableevents::KvStoreEntry &event)
    {
        if (current == State::starting) {
            if (event.args.kvStoreKey == logoKey) {
                aux.logoReceived = true;
                owner.logo(QImage::fromData(event.value));
                owner.asyncProceedDbFsm();
            } else if (event.args.kvStoreKey == eulaVersionKey) {
                aux.eulaVersionReceived = true;
                const int end = event.value.indexOf('\0');
                bool ok = false;
                const std::int32_t version = QString::fromUtf8(end < 0 ? event.value : event.value.left(end)).toInt(&ok);
                aux.acceptedEulaVersion = ok ? std::optional(version) : std::nullopt;
                owner.asyncProceedDbFsm();
            }
            return;
        }
        if (current != State::downloadingTables)
            return;
        auto &pending = aux.pendingEntryRequests;
        const auto request = std::find(pending.begin(), pending.end(), event.args);
        if (request == pending.end())
            return;
        applyDownloadedEntry(event);
        pending.erase(request);
        if (pending.empty())
            verifyStoreState();
    }

    void post(const tableevents::KvStoreState &event)
    {
        if (current == State::starting) {
            aux.entryStateMap = event.entryStateMap;
            owner.asyncReadTableCache(event.entryStateMap, cacheIdentity());
        } else if (current == State::verifyingStoreState) {
            verification(event.entryStateMap);
        }
    }

    void post(const tableevents::KvStoreEntryPutSuccessful &)
    {
        if (current == State::storingEulaVersion)
            endEulaStep();
    }

    void post(const tableevents::KvStoreEntriesPutSuccessful &)
    {
        if (aux.pendingCommits.empty())
            return;
        const QString left = aux.pendingCommits.front();
        aux.pendingCommits.erase(aux.pendingCommits.begin());
        owner.commitFinished(left.isEmpty() ? QString() : QStringLiteral("Tables not stored: ") + left);
    }

    void post(const tableevents::KvStoreError &event)
    {
        switch (current) {
        case State::starting: {
            const auto *entry = std::get_if<KvStoreEntryArgs>(&event.args);
            const bool notFound = event.error == vnqtbase::KvStoreClient::Error::contentNotFound && entry != nullptr;
            if (notFound && entry->kvStoreKey == logoKey) {
                aux.logoReceived = true;
                owner.logo(QImage());
                owner.asyncProceedDbFsm();
            } else if (notFound && entry->kvStoreKey == eulaVersionKey) {
                aux.eulaVersionReceived = true;
                owner.asyncProceedDbFsm();
            } else {
                current = State::stopped;
                logDatabaseError(event.error, event.msg);
                owner.fatalError(errorName(event.error));
            }
            return;
        }
        case State::downloadingTables:
            logDatabaseError(event.error, event.msg);
            owner.fatalError(errorName(event.error));
            return;
        case State::synchronised: {
            logDatabaseError(event.error, event.msg);
            // A failed bulk write is a commit's: its script learns of it, and the program
            // goes on with the tables it has.
            if (std::holds_alternative<KvStoreArgs>(event.args) && !aux.pendingCommits.empty()) {
                QString failure = event.msg.isEmpty() ? errorLogText(event.error) : event.msg;
                const QString left = aux.pendingCommits.front();
                aux.pendingCommits.erase(aux.pendingCommits.begin());
                if (!left.isEmpty())
                    failure += QStringLiteral("; ") + left;
                const bool unknown = event.error == vnqtbase::KvStoreClient::Error::outcomeUnknown;
                owner.commitFinished(commitFailure(event.error, failure), unknown);
                return;
            }
            owner.recoverableError(errorName(event.error));
            return;
        }
        case State::storingEulaVersion:
            endEulaStep();
            return;
        default:
            return;
        }
    }

    void post(const tableevents::CacheReadResult &event)
    {
        if (current != State::starting)
            return;
        for (const zorv::rowapi::AnyTable &table : event.tables) {
            const zorv::rowapi::Type type = zorv::rowapi::typeOf(table);
            aux.tableSlots[static_cast<std::size_t>(type)] =
                KeyedTable{table, 0, static_cast<std::int32_t>(zorv::rowapi::rowVersion(type))};
        }
        aux.cacheRead = true;
        owner.asyncProceedDbFsm();
    }

    void post(const tableevents::Proceed &)
    {
        switch (current) {
        case State::starting:
            if (aux.cacheRead && (aux.logoReceived || !aux.requestLogo) &&
                (aux.eulaVersionReceived || !aux.requestEulaVersion)) {
                current = State::evaluating;
                owner.asyncProceedDbFsm();
            }
            return;
        case State::evaluating:
            if (allLoaded()) {
                finish();
            } else if (aux.entryStateMap && !bestTableKeys(*aux.entryStateMap).empty()) {
                current = State::downloadingTables;
                requestTableEntries();
            } else {
                readLegacyOrFinish();
            }
            return;
        case State::readingLegacyEntries:
            if (allLoaded()) {
                finish();
            } else {
                current = State::readingLegacyTableBlob;
                owner.requestLegacyTableBlob();
            }
            return;
        default:
            return;
        }
    }

    void post(const tableevents::SetTables &event)
    {
        if (current == State::idle) {
            // No table server was chosen (the program runs without an account): there is
            // nothing to store to, as the start said.
            SPDLOG_WARN("Database (DatabaseFsm):  {} committed table(s) not stored: the tables are not synchronised "
                        "with a table server",
                        event.tables.size());
            owner.commitFinished({});
            return;
        }
        if (current != State::synchronised) {
            SPDLOG_ERROR("Database (DatabaseFsm):  {} committed table(s) not stored: the tables are not synchronised "
                         "with the table server yet",
                         event.tables.size());
            owner.commitFinished(
                QStringLiteral("Tables not stored: the tables are not synchronised with the table server"));
            return;
        }
        if (readOnly()) {
            SPDLOG_WARN("Database (DatabaseFsm):  {} committed table(s) not stored: the database is read-only",
                        event.tables.size());
            owner.commitFinished({});
            return;
        }
        vnstd::vector<KvStoreBulkEntry> entries;
        entries.reserve(event.tables.size());
        QStringList kept;
        for (const zorv::rowapi::AnyTable &table : event.tables) {
            QString key = tableStorageKey(zorv::rowapi::typeOf(table));
            if (std::find(aux.undecodableKeys.begin(), aux.undecodableKeys.end(), key) != aux.undecodableKeys.end()) {
                SPDLOG_ERROR("Database (DatabaseFsm):  table not stored: the stored entry {} could not be read and is "
                             "kept as it is",
                             key);
                kept.append(QStringLiteral("the stored entry %1 could not be read and is kept as it is").arg(key));
                continue;
            }
            entries.push_back({std::move(key), zorv::rowapi::tableToTableBlob(table)});
        }
        aux.pendingCommits.push_back(kept.join(QStringLiteral("; ")));
        owner.putKvStoreEntries(storeArgs(), entries);
    }

    void post(const tableevents::EulaAccepted &)
    {
        if (current == State::synchronised)
            owner.putKvStoreEntry(entryArgs(eulaVersionKey), QByteArray("1"));
    }

    void post(const tableevents::EulaVersionRequested &)
    {
        if (current != State::synchronised)
            return;
        if (!aux.acceptedEulaVersion && legacyDatabaseAvailable()) {
            current = State::fetchingLegacyEulaVersion;
            owner.requestRootInformation();
            return;
        }
        owner.eulaVersionInfo(aux.acceptedEulaVersion.value_or(0));
    }

    void post(const LegacyEntriesReply &event)
    {
        if (current != State::readingLegacyEntries)
            return;
        for (const KeyValueStorageEntry &entry : event.entries) {
            const std::optional<zorv::rowapi::Type> type = tableTypeFromName(entry.key);
            if (!type) {
                SPDLOG_ERROR("Database (DatabaseFsm):  received get reply with invalid key: {}", entry.key);
                continue;
            }
            applyListedTable(*type, aux.tableSlots, entry);
        }
        owner.asyncProceedDbFsm();
    }

    void post(const LegacyTableBlobReply &event)
    {
        if (current != State::readingLegacyTableBlob)
            return;
        const std::optional<zorv::rowapi::AnyTables> tables = zorv::blobToUserTables(event.blob);
        if (!tables) {
            SPDLOG_ERROR("DatabaseFsm: Cannot read legacy table blob");
        } else {
            for (const zorv::rowapi::AnyTable &table : *tables) {
                TableSlot &slot = aux.tableSlots[table.index()];
                if (std::holds_alternative<std::monostate>(slot))
                    slot = table;
            }
        }
        finish();
    }

    void post(const RootInformationReply &event)
    {
        if (current != State::fetchingLegacyEulaVersion)
            return;
        aux.acceptedEulaVersion = event.eulaVersion;
        if (readOnly()) {
            endEulaStep();
            return;
        }
        current = State::storingEulaVersion;
        owner.putKvStoreEntry(entryArgs(eulaVersionKey), QByteArray::number(event.eulaVersion));
    }

    void post(const ServerReplyError &)
    {
        switch (current) {
        case State::readingLegacyEntries:
            current = State::readingLegacyTableBlob;
            owner.requestLegacyTableBlob();
            return;
        case State::readingLegacyTableBlob:
            finish();
            return;
        case State::fetchingLegacyEulaVersion:
            endEulaStep();
            return;
        default:
            return;
        }
    }

    void post(const tableevents::Abort &)
    {
        if (current != State::idle)
            current = State::stopped;
    }

    // A table server reply event, whichever it is.
    void post(const ServerReplyEvent &event)
    {
        std::visit([this](const auto &e) { post(e); }, event);
    }

    // The selected database has a login on the table server's legacy storage.
    [[nodiscard]] bool legacyDatabaseAvailable() const
    {
        if (!aux.legacyAccess || !aux.selectedAccess)
            return false;
        return std::any_of(aux.legacyAccess->begin(), aux.legacyAccess->end(), [this](const LegacyAccess &access) {
            return access.uuid == aux.selectedAccess->kvStoreUserUuid;
        });
    }

    // A table type by its exact script name.
    [[nodiscard]] static std::optional<zorv::rowapi::Type> tableTypeFromName(const QString &name)
    {
        for (zorv::rowapi::Type type : zorv::rowapi::allTypes) {
            const std::string_view script = vnenum::toString<zorv::rowapi::Type>(type);
            if (name == QLatin1String(script.data(), static_cast<int>(script.size())))
                return type;
        }
        return std::nullopt;
    }

private:
    // What the script of a failed commit is told. The store client sends each write once,
    // and holds back a later write that would give the tables of one of unknown outcome
    // other content until the store shows that one applied (or the later write's time-out
    // ends the wait, and it is not sent): a commit reported stored is never overwritten by
    // an earlier one of this process. Committing the same tables again goes out at once.
    [[nodiscard]] static QString commitFailure(vnqtbase::KvStoreClient::Error error, const QString &cause)
    {
        if (error != vnqtbase::KvStoreClient::Error::outcomeUnknown)
            return QStringLiteral("Tables not stored: ") + cause;
        return QStringLiteral("Outcome unknown: the tables may or may not be stored (%1). The store may still apply "
                              "them; a later commit that changes them is sent only once the store shows them, so "
                              "commit again to be sure that they are stored")
            .arg(cause);
    }

    [[nodiscard]] KvStoreArgs storeArgs() const
    {
        return {aux.accountCredential, aux.selectedAccess ? aux.selectedAccess->kvStoreUserUuid : QString()};
    }
    [[nodiscard]] KvStoreEntryArgs entryArgs(const QString &key) const
    {
        const KvStoreArgs args = storeArgs();
        return {args.accountCredential, args.kvStoreUserUuid, key};
    }
    [[nodiscard]] bool readOnly() const { return aux.selectedAccess && aux.selectedAccess->isReadOnly; }
    [[nodiscard]] TableCacheIdentity cacheIdentity() const
    {
        return tableCacheIdentity(aux.accountCredential,
                                  aux.selectedAccess ? aux.selectedAccess->kvStoreUserName : QString(), programVersion);
    }
    [[nodiscard]] bool allLoaded() const
    {
        return std::all_of(aux.tableSlots.begin(), aux.tableSlots.end(),
                           [](const TableSlot &slot) { return std::holds_alternative<KeyedTable>(slot); });
    }

    void applyDownloadedEntry(const tableevents::KvStoreEntry &event)
    {
        const std::optional<zorv::rowapi::TableKey> key = zorv::rowapi::parseTableKey(event.args.kvStoreKey);
        if (!key)
            return;
        applyTableEntry(*key, aux.tableSlots, event.args, event.value);
        downloaded = true;
        auto &bad = aux.undecodableKeys;
        bad.erase(std::remove(bad.begin(), bad.end(), event.args.kvStoreKey), bad.end());
        auto &copies = aux.staleCopies;
        copies.erase(std::remove_if(copies.begin(), copies.end(),
                                    [&event](const auto &copy) { return copy.first == event.args.kvStoreKey; }),
                     copies.end());
        TableSlot &slot = aux.tableSlots[static_cast<std::size_t>(key->type)];
        if (!std::holds_alternative<std::monostate>(slot))
            return;
        bad.push_back(event.args.kvStoreKey);
        // An entry that is no table: the table is not taken for empty. The last good copy
        // of the cache stands in, marked stale, and so does an empty table where there is
        // none; a commit never writes over the entry.
        const std::optional<TableCacheEntry> copy = owner.earlierCachedTable(key->type, cacheIdentity());
        if (copy) {
            SPDLOG_WARN("Database (DatabaseFsm):  table {} is the last good copy from the table cache (stored at {}); "
                        "scripts see it as stale",
                        event.args.kvStoreKey, copy->updatedAt);
            slot = KeyedTable{copy->table, key->majorVersion, key->rowVersion, true};
            copies.emplace_back(event.args.kvStoreKey, copy->updatedAt);
        } else {
            SPDLOG_WARN("Database (DatabaseFsm):  table {} has no earlier copy in the table cache: it starts empty, "
                        "and scripts see it as stale",
                        event.args.kvStoreKey);
            slot = KeyedTable{zorv::rowapi::emptyTable(key->type), key->majorVersion, key->rowVersion, true};
            copies.emplace_back(event.args.kvStoreKey, QString());
        }
    }

    // Asks for the best key of every table that is not loaded; with nothing to ask for it
    // goes straight on to the verification, which no reply would otherwise start.
    void requestTableEntries()
    {
        const StoreState none;
        for (const auto &[key, parsed] : bestTableKeys(aux.entryStateMap ? *aux.entryStateMap : none)) {
            if (std::holds_alternative<KeyedTable>(aux.tableSlots[static_cast<std::size_t>(parsed.type)]))
                continue;
            aux.pendingEntryRequests.push_back(entryArgs(key));
            owner.getKvStoreEntry(aux.pendingEntryRequests.back());
        }
        if (aux.pendingEntryRequests.empty())
            verifyStoreState();
    }

    void verifyStoreState()
    {
        current = State::verifyingStoreState;
        owner.getKvStoreState(storeArgs());
    }

    void verification(const StoreState &fresh)
    {
        const StoreState none;
        const StoreState &kept = aux.entryStateMap ? *aux.entryStateMap : none;
        std::vector<zorv::rowapi::Type> changed;
        for (const auto &[key, parsed] : bestTableKeys(kept)) {
            const auto same = [&key = key](const auto &pair) { return pair.first == key; };
            const auto before = std::find_if(kept.begin(), kept.end(), same);
            const auto now = std::find_if(fresh.begin(), fresh.end(), same);
            if (now == fresh.end() || now->second != before->second)
                changed.push_back(parsed.type);
        }
        if (changed.empty()) {
            // What was downloaded is what the store holds: the cache takes it with the rest,
            // also when the store lacks some tables (it holds only those ever committed).
            storeConfirmed = downloaded;
            if (allLoaded())
                finish();
            else
                readLegacyOrFinish();
        } else {
            emitInitialTables();
            for (zorv::rowapi::Type type : changed)
                aux.tableSlots[static_cast<std::size_t>(type)] = std::monostate{};
            aux.entryStateMap = fresh;
            current = State::downloadingTables;
            requestTableEntries();
        }
    }

    // Tables are still missing and the store has nothing more: the legacy storage when the
    // database has one, else what is held.
    void readLegacyOrFinish()
    {
        if (legacyDatabaseAvailable()) {
            current = State::readingLegacyEntries;
            owner.requestLegacyEntries();
        } else {
            finish();
        }
    }

    [[nodiscard]] zorv::rowapi::AnyTables heldTables(bool keyedOnly) const
    {
        zorv::rowapi::AnyTables tables;
        for (const TableSlot &slot : aux.tableSlots) {
            if (const auto *keyed = std::get_if<KeyedTable>(&slot))
                tables.push_back(keyed->table);
            else if (const auto *legacy = std::get_if<zorv::rowapi::AnyTable>(&slot); legacy && !keyedOnly)
                tables.push_back(*legacy);
        }
        return tables;
    }

    void emitInitialTables()
    {
        DbStateMap states;
        for (std::size_t i = 0; i < aux.tableSlots.size(); ++i) {
            if (const auto *keyed = std::get_if<KeyedTable>(&aux.tableSlots[i]))
                states[i] = DbTableVersioned{keyed->majorVersion, keyed->rowVersion, keyed->stale};
            else if (std::holds_alternative<zorv::rowapi::AnyTable>(aux.tableSlots[i]))
                states[i] = DbTableLegacy{};
        }
        owner.initialTables(heldTables(false), states);
    }

    void emitSyncComplete()
    {
        vnstd::vector<zorv::rowapi::Type> toMigrate;
        const bool any = std::any_of(aux.tableSlots.begin(), aux.tableSlots.end(), [](const TableSlot &slot) {
            return !std::holds_alternative<std::monostate>(slot);
        });
        if (any) {
            const StoreState none;
            const auto keys = bestTableKeys(aux.entryStateMap ? *aux.entryStateMap : none);
            for (zorv::rowapi::Type type : zorv::rowapi::allTypes) {
                const auto key = std::find_if(keys.begin(), keys.end(),
                                              [type](const auto &k) { return k.second.type == type; });
                if (key == keys.end() ||
                    static_cast<std::uint32_t>(key->second.rowVersion) < zorv::rowapi::rowVersion(type))
                    toMigrate.push_back(type);
            }
        }
        owner.syncComplete(toMigrate, readOnly());
    }

    // The cache is written only after a download that the store's state confirmed: tables
    // that all came from the cache are there already, and legacy tables are not cached.
    void finish()
    {
        current = State::synchronised;
        emitInitialTables();
        if (storeConfirmed)
            owner.asyncWriteTableCache(heldTables(true), cachedState(), cacheIdentity());
        emitSyncComplete();
        owner.working(true);
    }

    // The store state as the cache records it: a stale table's copy keeps its own stamp
    // (so that the next start reads the entry again), and a stale table without a copy is
    // left out.
    [[nodiscard]] StoreState cachedState() const
    {
        StoreState state;
        for (const auto &[key, updatedAt] : *aux.entryStateMap) {
            const auto copy = std::find_if(aux.staleCopies.begin(), aux.staleCopies.end(),
                                           [&key = key](const auto &c) { return c.first == key; });
            if (copy == aux.staleCopies.end())
                state.emplace_back(key, updatedAt);
            else if (!copy->second.isEmpty())
                state.emplace_back(key, copy->second);
        }
        return state;
    }

    void endEulaStep()
    {
        current = State::synchronised;
        owner.eulaVersionInfo(aux.acceptedEulaVersion.value_or(0));
    }

    Owner &owner;
    AuxData &aux;
    const QString programVersion;
    State current = State::idle;
    // A table entry was downloaded, and the store's state after the downloads showed that
    // none of them changed meanwhile.
    bool downloaded = false;
    bool storeConfirmed = false;
};

namespace connectionevents {
struct Start
{
};
struct AccountConfigurationReceived
{
    QString accountCredential;
    std::vector<KvStoreAccess> databases;
    std::optional<std::vector<LegacyAccess>> legacyAccess;
    std::optional<AccountSettings> settings;
};
struct ProxyAuthenticationRequired
{
};
struct DatabaseNameGiven
{
    QString name;
};
struct NetworkReply
{
    QNetworkReply *reply = nullptr;
};
struct ClientError
{
    vnqtbase::KvStoreClient::RequestArgs args;
    vnqtbase::KvStoreClient::Error error;
    QString msg;
};
} // namespace connectionevents

template <typename Owner>
class ConnectionFsm
{
public:
    enum class State { idle, awaitingAccountConfiguration, failed, databaseSelection, connected };

    ConnectionFsm(Owner &owner, AuxData &aux, DatabaseFsmImpl<Owner> &tables, zorv::ProgramVersion version)
        : owner(owner), aux(aux), tables(tables), version(version)
    {
    }

    [[nodiscard]] State state() const { return current; }

    void post(const connectionevents::Start &)
    {
        if (current == State::idle)
            current = State::awaitingAccountConfiguration;
    }

    void post(const connectionevents::AccountConfigurationReceived &event)
    {
        if (current != State::awaitingAccountConfiguration)
            return;
        const auto key = [](const zorv::ProgramVersion &v) { return std::tuple(v.major, v.minor, v.patch); };
        const std::optional<AccountSettings> &settings = event.settings;
        const auto violated = [&](const zorv::ProgramVersion &bound, bool tooNew) {
            current = State::failed;
            tables.post(tableevents::Abort{});
            owner.clientVersionError({static_cast<std::int32_t>(bound.major), static_cast<std::int32_t>(bound.minor),
                                      static_cast<std::int32_t>(bound.patch), tooNew});
        };
        if (settings && settings->minVersion && key(version) < key(*settings->minVersion)) {
            violated(*settings->minVersion, false);
            return;
        }
        if (settings && settings->maxVersion && key(version) > key(*settings->maxVersion)) {
            violated(*settings->maxVersion, true);
            return;
        }
        if (event.databases.empty()) {
            current = State::failed;
            owner.accessDenied();
            return;
        }
        current = State::databaseSelection;
        aux.accountCredential = event.accountCredential;
        aux.legacyAccess = event.legacyAccess;
        aux.accountSettings = event.settings;
        aux.kvStoreAccesses = event.databases;
        owner.loginRequired(loginRequest());
    }

    void post(const connectionevents::ProxyAuthenticationRequired &)
    {
        if (current != State::awaitingAccountConfiguration)
            return;
        current = State::failed;
        tables.post(tableevents::Abort{});
        owner.proxyAuthRequired();
    }

    void post(const connectionevents::DatabaseNameGiven &event)
    {
        if (current != State::databaseSelection)
            return;
        const auto &all = aux.kvStoreAccesses;
        const auto named = [&event](const KvStoreAccess &access) { return access.kvStoreUserName == event.name; };
        const auto first = std::find_if(all.begin(), all.end(), named);
        if (first == all.end()) {
            owner.loginRequired(loginRequest());
            return;
        }
        if (std::find_if(std::next(first), all.end(), named) != all.end())
            SPDLOG_WARN("Database name ambiguous: {}; using UUID {}", event.name, first->kvStoreUserUuid);
        aux.selectedAccess = *first;
        zorv::DatabasePermissions permissions;
        if (aux.accountSettings)
            permissions = aux.accountSettings->permissions;
        if (!first->isReadOnly)
            permissions.write = true;
        current = State::connected;
        owner.permissionsChanged(permissions);
        tables.post(tableevents::Start{});
    }

    void post(const connectionevents::NetworkReply &event)
    {
        if (current != State::connected || event.reply == nullptr)
            return;
        handleTableServerReply(*event.reply, [this](const ServerReplyEvent &reply) { tables.post(reply); });
    }

    void post(const connectionevents::ClientError &event)
    {
        if (current == State::connected)
            tables.post(tableevents::KvStoreError{event.args, event.error, event.msg});
    }

private:
    [[nodiscard]] zorv::LoginDataRequest loginRequest() const
    {
        zorv::LoginDataRequest request;
        request.databaseNames.reserve(aux.kvStoreAccesses.size());
        for (const KvStoreAccess &access : aux.kvStoreAccesses)
            request.databaseNames.push_back(access.kvStoreUserName);
        request.selectedName = aux.selectedAccess ? aux.selectedAccess->kvStoreUserName : QString();
        return request;
    }

    Owner &owner;
    AuxData &aux;
    DatabaseFsmImpl<Owner> &tables;
    const zorv::ProgramVersion version;
    State current = State::idle;
};

// The shared data and both machines of one owner, in this order.
template <typename Owner>
struct DatabaseMachines
{
    DatabaseMachines(Owner &owner, zorv::ProgramVersion version)
        : tables(owner, aux, version.toQString()), connection(owner, aux, tables, version)
    {
    }
    AuxData aux;
    DatabaseFsmImpl<Owner> tables;
    ConnectionFsm<Owner> connection;
};

} // namespace zorv::backend
