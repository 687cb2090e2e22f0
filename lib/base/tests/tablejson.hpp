/*
 * Builds one JSON text from a set of tables by appending to strings. jsonTables walks the types,
 * and withType turns each run-time type into a compile-time constant so that jsonRows can expand
 * that type's columns. Cells then go through jsonText, jsonNumber or a plain integer conversion.
 * NaN and Infinity are written as bare tokens, which strict JSON lacks, so the reader must accept
 * them.
 */
#pragma once

// The tables as the table check oracle (tablecheckoracle.py) reads them: the first table
// of each type, cells in column order, a NaN written as NaN and -0 as -0.0.

#include "tablecheckdata.hpp"

#include "data/tablecheckrules.hpp"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace tablechecktest {

// Calls f with std::integral_constant<Type, type> for a type known only at run time.
template <typename F>
void withType(Type type, F &&f)
{
    // f is instantiated for each index below typeCount but called only for the one equal to type;
    // a value outside that range calls nothing.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((static_cast<std::size_t>(type) == I ? f(std::integral_constant<Type, static_cast<Type>(I)>{}) : void()),
         ...);
    }(std::make_index_sequence<zorv::rowapi::typeCount>{});
}


inline std::string jsonText(const QString &text)
{
    std::string out = "\"";
    // Bytes can be compared singly because UTF-8 never uses a quote or backslash byte inside a
    // multi-byte character.
    for (const char c : text.toStdString()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

inline std::string jsonNumber(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // -0.0 also equals 0, so only the sign bit tells them apart.
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    std::ostringstream out;
    // 17 significant digits identify any double exactly: 0.1 becomes 0.10000000000000001.
    out.precision(17);
    out << value;
    return out.str();
}

template <zorv::rowapi::Type T>
std::string jsonRows(const Table<T> &rows)
{
    std::string out = "[";
    for (const Row<T> &row : rows) {
        // Before the first row, out holds only the opening bracket, so a size above 1 means a
        // comma is due.
        out += out.size() > 1 ? ",[" : "[";
        // The comma fold runs left to right, which keeps the cells in column order.
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (
                [&] {
                    out += I > 0 ? "," : "";
                    const auto &value = zorv::rowapi::detail::column<T, I>(row);
                    using C = std::remove_cvref_t<decltype(value)>;
                    if constexpr (std::is_same_v<C, QString>)
                        out += jsonText(value);
                    else if constexpr (std::is_same_v<C, double>)
                        out += jsonNumber(value);
                    else if constexpr (std::is_same_v<C, bool>)
                        out += value ? "true" : "false";
                    else
                        out += std::to_string(static_cast<std::int64_t>(value));
                }(),
                ...);
        }(std::make_index_sequence<zorv::rowapi::fieldCount(T)>{});
        out += "]";
    }
    return out + "]";
}

// The first table of each type, as the checks see the tables.
inline std::string jsonTables(const zorv::rowapi::AnyTables &tables)
{
    std::string out = "{\"tables\":{";
    bool first = true;
    for (const Type type : zorv::rowapi::allTypes) {
        withType(type, [&](auto typeConstant) {
            constexpr Type T = decltype(typeConstant)::value;
            // A null result leaves the type's key out, while an empty table still gets its column
            // count and an empty rows array.
            if (const Table<T> *rows = zorv::rowapi::tableRows<T>(tables)) {
                out += (first ? "\"" : ",\"") + std::to_string(static_cast<int>(T)) + "\":{\"columns\":" +
                       std::to_string(zorv::rowapi::fieldCount(T)) + ",\"rows\":" + jsonRows<T>(*rows) + "}";
                // Cleared only after a write, so skipped leading types leave no stray comma.
                first = false;
            }
        });
    }
    return out + "}}";
}

} // namespace tablechecktest
