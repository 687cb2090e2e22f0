#pragma once

// Lets Qt strings appear as arguments of "{}" log and error texts.

#include <QByteArray>
#include <QString>

#include <fmt/format.h>

template <>
struct fmt::formatter<QString> : fmt::formatter<fmt::string_view>
{
    template <typename FormatContext>
    auto format(const QString &value, FormatContext &ctx) const
    {
        const QByteArray utf8 = value.toUtf8();
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), ctx);
    }
};

template <>
struct fmt::formatter<QByteArray> : fmt::formatter<fmt::string_view>
{
    template <typename FormatContext>
    auto format(const QByteArray &value, FormatContext &ctx) const
    {
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(value.constData(), static_cast<size_t>(value.size())), ctx);
    }
};
