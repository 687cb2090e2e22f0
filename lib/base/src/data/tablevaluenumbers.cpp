#include "data/tablevalueimpl.hpp"

#include <spdlog/spdlog.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

// How number fields of tables cross the QVariant archives beyond the archives' own rules.

namespace zorv::rowapi {

namespace {

std::string typeText(Type type)
{
    return std::string(vnenum::toString(type));
}

// A text that holds no number keeps reading as 0, as it always has; the user learns of it
// once per table read, not once per cell.
void reportNonNumber(const TableValueContext &context, const char *column, const QString &text)
{
    if (context.nonNumberReported)
        return;
    context.nonNumberReported = true;
    spdlog::warn("Table {}: column \"{}\" holds \"{}\", which is no number; it is read as 0", typeText(context.type),
                 column, text.toStdString());
}

template <typename T>
T loadTableNumber(TableInputArchive &ar, const char *column)
{
    ar.checkNamedValueParent(column, ":(load) no map entry");
    const QVariant &value = ar.topValue("Error loading fundamental type: wrong status.");
    if constexpr (std::is_same_v<T, double>) {
        // The JSON text holds null where the written number was not finite.
        if (value.userType() == QMetaType::Nullptr) {
            ar.nextListItem();
            return std::numeric_limits<double>::quiet_NaN();
        }
    }
    if (value.userType() == QMetaType::QString) {
        bool ok = false;
        if constexpr (std::is_same_v<T, double>)
            static_cast<void>(value.toDouble(&ok));
        else
            static_cast<void>(value.toInt(&ok));
        if (!ok && ar.referencer().strict)
            throw VNCerealException(std::is_same_v<T, double> ? "No conversion to double" : "No conversion to int");
        if (!ok)
            reportNonNumber(ar.referencer(), column, value.toString());
    }
    return ar.loadNumber<T>();
}

} // namespace

void CEREAL_LOAD_FUNCTION_NAME(TableInputArchive &ar, cereal::NameValuePair<double &> &pair)
{
    pair.value = loadTableNumber<double>(ar, pair.name);
}

void CEREAL_LOAD_FUNCTION_NAME(TableInputArchive &ar, cereal::NameValuePair<std::int32_t &> &pair)
{
    pair.value = loadTableNumber<std::int32_t>(ar, pair.name);
}

} // namespace zorv::rowapi
