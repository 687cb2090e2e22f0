#include "zorvbase/data/tablevalue.hpp"

#include <QJsonDocument>
#include <QJsonParseError>

#include <array>
#include <utility>

// The dispatch of the table values by table type. The per-type functions are compiled in
// tablevalue*.cpp, by group of row types.

namespace zorv::rowapi {

namespace {

template <std::size_t... I>
constexpr auto valueSavers(std::index_sequence<I...>)
{
    using Saver = void (*)(TableValueOutputArchive &, const AnyTable &);
    return std::array<Saver, typeCount>{[](TableValueOutputArchive &ar, const AnyTable &table) {
        saveRows<static_cast<Type>(I)>(ar, std::get<I>(table));
    }...};
}

template <std::size_t... I>
constexpr auto valueLoaders(std::index_sequence<I...>)
{
    using Loader = void (*)(TableInputArchive &, AnyTable &);
    return std::array<Loader, typeCount>{[](TableInputArchive &ar, AnyTable &target) {
        Table<static_cast<Type>(I)> rows;
        loadRows<static_cast<Type>(I)>(ar, rows);
        target = makeAnyTable<static_cast<Type>(I)>(std::move(rows));
    }...};
}

template <std::size_t... I>
constexpr auto jsonLoaders(std::index_sequence<I...>)
{
    using Loader = AnyTable (*)(TableInputArchive &);
    return std::array<Loader, typeCount>{[](TableInputArchive &ar) {
        Table<static_cast<Type>(I)> rows;
        detail::loadJsonRows<static_cast<Type>(I)>(ar, rows);
        return makeAnyTable<static_cast<Type>(I)>(std::move(rows));
    }...};
}

} // namespace

void saveAnyTable(TableValueOutputArchive &ar, const AnyTable &table)
{
    static constexpr auto savers = valueSavers(std::make_index_sequence<typeCount>{});
    const std::string_view name = vnenum::toString(typeOf(table));
    ar(cereal::make_nvp("type", QVariant(QString::fromUtf8(name.data(), static_cast<int>(name.size())))));
    savers[table.index()](ar, table);
}

void loadAnyTable(TableInputArchive &ar, Type type, AnyTable &table)
{
    static constexpr auto loaders = valueLoaders(std::make_index_sequence<typeCount>{});
    if (!isValidType(type))
        throw VNCerealException("Error loading VNenum: bad string");
    loaders[static_cast<std::size_t>(type)](ar, table);
}

QVariant tableToValue(const AnyTable &table)
{
    QVariant value;
    TableValueContext context(typeOf(table));
    {
        TableValueOutputArchive ar(value, context);
        saveAnyTable(ar, table);
    }
    return value;
}

AnyTable tableFromValue(const QVariant &value)
{
    TableValueContext context(Type::sheetMaterial);
    context.strict = true;
    TableInputArchive ar(value, &context);
    Type type = Type::sheetMaterial;
    ar(cereal::make_nvp("type", type));
    context.type = type;
    AnyTable table;
    loadAnyTable(ar, type, table);
    return table;
}

std::optional<AnyTable> tableFromJsonText(Type type, const QString &text)
{
    try {
        if (std::optional<AnyTable> table = detail::tableFromPlainJsonText(type, text))
            return table;
    } catch (...) {
        // What fails there (memory above all) leaves the caller without a table, as a
        // failure of the general reader does.
        return std::nullopt;
    }
    return detail::tableFromJsonDocument(type, text);
}

std::optional<AnyTable> detail::tableFromJsonDocument(Type type, const QString &text)
{
    static constexpr auto loaders = jsonLoaders(std::make_index_sequence<typeCount>{});
    if (!isValidType(type))
        return std::nullopt;
    try {
        // Only an array is a table: a damaged text (empty, cut off, with characters after
        // the array) or an object must not pass for an empty table, which an import would
        // then store over the real one.
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return std::nullopt;
        TableValueContext context(type);
        TableInputArchive ar(document.toVariant(), &context);
        return loaders[static_cast<std::size_t>(type)](ar);
    } catch (...) {
        // Whatever failed (a row, a value, memory), the caller learns only that the text
        // holds no table of this type.
        return std::nullopt;
    }
}

} // namespace zorv::rowapi
