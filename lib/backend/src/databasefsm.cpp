#include "databasefsm.hpp"

#include "connectionfsm.hpp"

#include "zorvbase/data/tableblob.hpp"
#include "vnqtbase/fmtqt.hpp"

#include <QCoreApplication>

#include <spdlog/spdlog.h>

#include <utility>

namespace zorv::backend {

using zorv::rowapi::Type;

template <Type T>
std::optional<zorv::rowapi::Table<T>> deserializeTable(const QByteArray &blob)
{
    return zorv::rowapi::tableBlobToTable<T>(blob);
}

namespace {
TableSlot &slotOf(TableSlots &slots, Type type)
{
    return slots[static_cast<std::size_t>(type)];
}
} // namespace

template <Type T>
void applyTableEntry(const zorv::rowapi::TableKey &key, TableSlots &slots,
                     const vnqtbase::KvStoreClient::KvStoreEntryArgs &args, const QByteArray &value)
{
    if (key.type != T)
        return;
    std::optional<zorv::rowapi::Table<T>> rows = deserializeTable<T>(value);
    if (!rows) {
        SPDLOG_ERROR("Database (DatabaseFsm):  failed to de-serialize table for key {}: its {} bytes are no table",
                     args.kvStoreKey, value.size());
        slotOf(slots, T) = std::monostate{};
        return;
    }
    slotOf(slots, T) = KeyedTable{zorv::rowapi::makeAnyTable<T>(std::move(*rows)), key.majorVersion, key.rowVersion};
}

template <Type T>
void applyListedTable(Type type, TableSlots &slots, const KeyValueStorageEntry &entry)
{
    if (type != T)
        return;
    std::optional<zorv::rowapi::Table<T>> rows = zorv::rowapi::tableFromBase64Blob<T>(entry.value);
    if (!rows) {
        SPDLOG_ERROR("Database (DatabaseFsm):  failed to de-serialize table of type {}",
                     vnenum::toString<Type>(T));
        slotOf(slots, T) = std::monostate{};
        return;
    }
    slotOf(slots, T) = zorv::rowapi::makeAnyTable<T>(std::move(*rows));
}

#define ZORV_TABLE_STEPS(name)                                                                                        \
    template std::optional<zorv::rowapi::Table<Type::name>> deserializeTable<Type::name>(const QByteArray &);         \
    template void applyTableEntry<Type::name>(const zorv::rowapi::TableKey &, TableSlots &,                          \
                                              const vnqtbase::KvStoreClient::KvStoreEntryArgs &, const QByteArray &);  \
    template void applyListedTable<Type::name>(Type, TableSlots &, const KeyValueStorageEntry &);
ZORV_TABLE_STEPS(sheetMaterial)
ZORV_TABLE_STEPS(sheetMaterialDensity)
ZORV_TABLE_STEPS(sheetCuttingMaterialMapping)
ZORV_TABLE_STEPS(sheetBendingMaterialMapping)
ZORV_TABLE_STEPS(bendTime)
ZORV_TABLE_STEPS(bendTimeParameters)
ZORV_TABLE_STEPS(bendRateParameters)
ZORV_TABLE_STEPS(bendLineConstraint)
ZORV_TABLE_STEPS(laserSheetCuttingGas)
ZORV_TABLE_STEPS(laserSheetCuttingSpeed)
ZORV_TABLE_STEPS(laserSheetCuttingPierceTime)
ZORV_TABLE_STEPS(laserSheetCuttingRate)
ZORV_TABLE_STEPS(laserSheetCuttingMinArea)
ZORV_TABLE_STEPS(laserSheetCuttingMaxThickness)
ZORV_TABLE_STEPS(packaging)
ZORV_TABLE_STEPS(transportationCosts)
ZORV_TABLE_STEPS(surcharge)
ZORV_TABLE_STEPS(process)
ZORV_TABLE_STEPS(processRate)
ZORV_TABLE_STEPS(processSetupTimeFallback)
ZORV_TABLE_STEPS(processUnitTimeFallback)
ZORV_TABLE_STEPS(sheet)
ZORV_TABLE_STEPS(sheetModulus)
ZORV_TABLE_STEPS(sheetPrice)
ZORV_TABLE_STEPS(upperDieGroup)
ZORV_TABLE_STEPS(lowerDieGroup)
ZORV_TABLE_STEPS(bendDeduction)
ZORV_TABLE_STEPS(setting)
ZORV_TABLE_STEPS(automaticMechanicalDeburringMaterial)
ZORV_TABLE_STEPS(automaticMechanicalDeburringParameters)
ZORV_TABLE_STEPS(dimensionConstraints)
ZORV_TABLE_STEPS(screwThread)
ZORV_TABLE_STEPS(tappingTimeParameters)
ZORV_TABLE_STEPS(tubeMaterial)
ZORV_TABLE_STEPS(tubeMaterialDensity)
ZORV_TABLE_STEPS(tubeProfile)
ZORV_TABLE_STEPS(tubeSpecification)
ZORV_TABLE_STEPS(tube)
ZORV_TABLE_STEPS(upperDie)
ZORV_TABLE_STEPS(lowerDie)
ZORV_TABLE_STEPS(upperDieUnit)
ZORV_TABLE_STEPS(lowerDieUnit)
ZORV_TABLE_STEPS(processHandlingTime)
ZORV_TABLE_STEPS(sheetStock)
ZORV_TABLE_STEPS(processIdlePeriod)
ZORV_TABLE_STEPS(sheetMaterialScrapValue)
ZORV_TABLE_STEPS(sheetPriority)
ZORV_TABLE_STEPS(dieGroupPriority)
ZORV_TABLE_STEPS(sheetCuttingMaterial)
ZORV_TABLE_STEPS(sheetBendingMaterial)
ZORV_TABLE_STEPS(tubeCuttingProcess)
ZORV_TABLE_STEPS(tubeCuttingProcessMapping)
ZORV_TABLE_STEPS(tubeCuttingSpeed)
ZORV_TABLE_STEPS(tubeCuttingPierceTime)
ZORV_TABLE_STEPS(tubePrice)
ZORV_TABLE_STEPS(tubeStock)
ZORV_TABLE_STEPS(tubeMaterialScrapValue)
#undef ZORV_TABLE_STEPS

namespace {
template <std::size_t... I>
void offerEntry(std::index_sequence<I...>, const zorv::rowapi::TableKey &key, TableSlots &slots,
                const vnqtbase::KvStoreClient::KvStoreEntryArgs &args, const QByteArray &value)
{
    (applyTableEntry<static_cast<Type>(I)>(key, slots, args, value), ...);
}
template <std::size_t... I>
void offerListed(std::index_sequence<I...>, Type type, TableSlots &slots, const KeyValueStorageEntry &entry)
{
    (applyListedTable<static_cast<Type>(I)>(type, slots, entry), ...);
}
} // namespace

void applyTableEntry(const zorv::rowapi::TableKey &key, TableSlots &slots,
                     const vnqtbase::KvStoreClient::KvStoreEntryArgs &args, const QByteArray &value)
{
    offerEntry(std::make_index_sequence<zorv::rowapi::typeCount>{}, key, slots, args, value);
}

void applyListedTable(Type type, TableSlots &slots, const KeyValueStorageEntry &entry)
{
    offerListed(std::make_index_sequence<zorv::rowapi::typeCount>{}, type, slots, entry);
}

namespace {
struct ErrorTexts
{
    const char *key;
    const char *log;
};
// By error value: the translation key of the name, the log text.
constexpr std::array<ErrorTexts, 8> errorTexts = {{
    {QT_TRANSLATE_NOOP("KvStoreErrors", "network_error"), "Database access failed"},
    {QT_TRANSLATE_NOOP("KvStoreErrors", "network_proxy_error"), "Database not reachable due to network proxy error"},
    {QT_TRANSLATE_NOOP("KvStoreErrors", "content_not_found"), "Content not found"},
    {QT_TRANSLATE_NOOP("KvStoreErrors", "access_denied"), "Access denied"},
    {QT_TRANSLATE_NOOP("KvStoreErrors", "internal_error"), "Body invalid"},
    {QT_TRANSLATE_NOOP("KvStoreErrors", "internal_server_error"), "Content invalid"},
    {QT_TRANSLATE_NOOP("KvStoreErrors", "hash_mismatch"), "Hash mismatch"},
    {QT_TRANSLATE_NOOP("KvStoreErrors", "outcome_unknown"), "Outcome of the write unknown"},
}};

const ErrorTexts *textsOf(vnqtbase::KvStoreClient::Error error)
{
    const auto index = static_cast<std::int32_t>(error);
    return index >= 0 && index < static_cast<std::int32_t>(errorTexts.size())
               ? &errorTexts[static_cast<std::size_t>(index)]
               : nullptr;
}
} // namespace

void logDatabaseError(vnqtbase::KvStoreClient::Error error, const QString &cause)
{
    const ErrorTexts *texts = textsOf(error);
    if (texts == nullptr)
        return;
    if (cause.isEmpty())
        SPDLOG_ERROR("{}", texts->log);
    else
        SPDLOG_ERROR("{}: {}", texts->log, cause);
}

QString errorLogText(vnqtbase::KvStoreClient::Error error)
{
    const ErrorTexts *texts = textsOf(error);
    return texts ? QString::fromLatin1(texts->log) : QString();
}

QString errorName(vnqtbase::KvStoreClient::Error error)
{
    const ErrorTexts *texts = textsOf(error);
    return texts ? QCoreApplication::translate("KvStoreErrors", texts->key) : QString();
}

} // namespace zorv::backend
