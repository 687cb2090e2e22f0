#include "zorvbase/data/defaulttables.hpp"

#include "data/benddeductions.hpp"
#include "zorvbase/data/rowserialization.hpp"

#include "vnstd/vnexception.hpp"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cereal/types/vector.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The default bend die groups, the TRUMPF press brake tools, and the bend deductions given
// for them. The bend deductions are not written here: they are a resource compiled into
// the program, read once.

namespace zorv::rowapi {

namespace {

const QString bendDeductionResource = QStringLiteral(":/tables/bend_deductions.json");

// The script library's reset to defaults removes a table whose default content is empty,
// so an unreadable table must not pass unnoticed.
AnyTable unreadableBendDeductions(const QString &fileName, const std::string &reason)
{
    SPDLOG_ERROR("defaultBendDeductions(): Cannot read {}: {}", fileName.toStdString(), reason);
    return makeAnyTable<Type::bendDeduction>({});
}

// The bend deduction file in its plain form, read straight into rows: an array of objects
// whose values are ASCII texts without escapes and numbers, every object with all seven
// keys, no key twice and no class version. That is the built-in table's form, and for it
// the rows equal what the general reading gives. Anything else (a nested value, an escape,
// a class version, a missing or repeated key, a text where a number belongs or the other
// way round, text after the array) makes it give up, and the general reading decides.
class PlainDeductionReader
{
public:
    explicit PlainDeductionReader(const QByteArray &text)
        : at(text.constData())
        , end(text.constData() + text.size())
    {
    }

    std::optional<Table<Type::bendDeduction>> rows()
    {
        Table<Type::bendDeduction> table;
        if (!take('['))
            return std::nullopt;
        if (!take(']')) {
            do {
                Row<Type::bendDeduction> row;
                if (!object(row))
                    return std::nullopt;
                table.push_back(std::move(row));
            } while (take(','));
            if (!take(']'))
                return std::nullopt;
        }
        skipSpace();
        if (at != end)
            return std::nullopt;
        return table;
    }

private:
    void skipSpace()
    {
        while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            ++at;
    }

    bool take(char c)
    {
        skipSpace();
        if (at == end || *at != c)
            return false;
        ++at;
        return true;
    }

    // A text without escapes or bytes outside ASCII.
    bool text(std::string_view &value)
    {
        if (!take('"'))
            return false;
        const char *begin = at;
        while (at != end && *at != '"') {
            const auto byte = static_cast<unsigned char>(*at);
            if (byte == '\\' || byte < 0x20 || byte >= 0x80)
                return false;
            ++at;
        }
        if (at == end)
            return false;
        value = std::string_view(begin, static_cast<std::size_t>(at - begin));
        ++at;
        return true;
    }

    bool number(double &value)
    {
        skipSpace();
        // JSON's grammar, which is narrower than what from_chars takes: -? (0 | [1-9]
        // digits) (. digits)? ([eE] [+-]? digits)?
        const char *begin = at;
        const auto digits = [this] {
            const char *first = at;
            while (at != end && *at >= '0' && *at <= '9')
                ++at;
            return at != first;
        };
        if (at != end && *at == '-')
            ++at;
        if (at != end && *at == '0')
            ++at;
        else if (!digits())
            return false;
        if (at != end && *at == '.') {
            ++at;
            if (!digits())
                return false;
        }
        if (at != end && (*at == 'e' || *at == 'E')) {
            ++at;
            if (at != end && (*at == '+' || *at == '-'))
                ++at;
            if (!digits())
                return false;
        }
        const auto [last, error] = std::from_chars(begin, at, value);
        return error == std::errc() && last == at && std::isfinite(value);
    }

    bool object(Row<Type::bendDeduction> &row)
    {
        static constexpr std::array<std::string_view, 7> keys{"sheetBendingMaterialId", "upperDieGroupId",
                                                              "lowerDieGroupId", "thickness", "bendAngle",
                                                              "innerRadius", "sharpDeduction"};
        QString *const texts[3] = {&row.sheetBendingMaterialId, &row.upperDieGroupId, &row.lowerDieGroupId};
        double *const numbers[4] = {&row.thickness, &row.bendAngle, &row.innerRadius, &row.sharpDeduction};
        std::array<bool, keys.size()> seen{};
        if (!take('{'))
            return false;
        if (take('}'))
            return false;
        do {
            std::string_view key;
            if (!text(key) || !take(':'))
                return false;
            const auto found = std::find(keys.begin(), keys.end(), key);
            if (found == keys.end())
                return false;
            const auto index = static_cast<std::size_t>(found - keys.begin());
            if (seen[index])
                return false;
            seen[index] = true;
            if (index < 3) {
                std::string_view value;
                if (!text(value))
                    return false;
                *texts[index] = QString::fromLatin1(value.data(), static_cast<int>(value.size()));
            } else if (!number(*numbers[index - 3])) {
                return false;
            }
        } while (take(','));
        return take('}') && std::all_of(seen.begin(), seen.end(), [](bool s) { return s; });
    }

    const char *at;
    const char *end;
};

} // namespace

// TRUMPF upper dies by radius, with the designation that bend data exports write.
AnyTable defaultUpperDieGroups()
{
    const auto group = [](QString identifier, QString exportIdentifier, double radius) {
        return Row<Type::upperDieGroup>{identifier, identifier, std::move(exportIdentifier), radius};
    };
    return makeAnyTable<Type::upperDieGroup>({
        group(QStringLiteral("Trumpf_OWR0.5"), QStringLiteral("OW210/S R0.5/28 H239.8"), 0.5),
        group(QStringLiteral("Trumpf_OWR1.0"), QStringLiteral("OW210/S R1/28 H240"), 1.0),
        group(QStringLiteral("Trumpf_OWR2.0"), QStringLiteral("OW200/K R2/86 H119.2"), 2.0),
        group(QStringLiteral("Trumpf_OWR2.3"), QStringLiteral("OW200/K R2.3/86 H119"), 2.3),
        group(QStringLiteral("Trumpf_OWR3.0"), QStringLiteral("OW200/K R3/86 H118.7"), 3.0),
        group(QStringLiteral("Trumpf_OWR4.0"), QStringLiteral("OW203/K R4/60 H120"), 4.0),
        group(QStringLiteral("Trumpf_OWR5.0"), QStringLiteral("OW203/K R5/60 H118.8"), 5.0),
        group(QStringLiteral("Trumpf_OWR6.0"), QStringLiteral("OW203/K R6/60 H117.6"), 6.0),
        group(QStringLiteral("Trumpf_OWR8.0"), QString(), 8.0),
        group(QStringLiteral("Trumpf_OWR10.0"), QStringLiteral("R10"), 10.0),
        group(QStringLiteral("Trumpf_OWR20.0"), QStringLiteral("R20"), 20.0),
    });
}

// TRUMPF lower dies by opening width: "W30" up to 50 mm, "W80" from 60 mm.
AnyTable defaultLowerDieGroups()
{
    const auto group = [](QString identifier, QString exportIdentifier, double openingWidth) {
        return Row<Type::lowerDieGroup>{identifier, identifier, std::move(exportIdentifier), openingWidth};
    };
    return makeAnyTable<Type::lowerDieGroup>({
        group(QStringLiteral("Trumpf_EVG04W30"), QStringLiteral("EV/S W4/30 R0.6"), 4.0),
        group(QStringLiteral("Trumpf_EVG05W30"), QStringLiteral("EV/S W5/30 R0.6"), 5.0),
        group(QStringLiteral("Trumpf_EVG06W30"), QStringLiteral("EV001 W6/30 R0.6"), 6.0),
        group(QStringLiteral("Trumpf_EVG08W30"), QStringLiteral("EV002 W8/30 R1"), 8.0),
        group(QStringLiteral("Trumpf_EVG10W30"), QStringLiteral("EV003 W10/30 R1"), 10.0),
        group(QStringLiteral("Trumpf_EVG12W30"), QStringLiteral("EV004 W12/30 R1"), 12.0),
        group(QStringLiteral("Trumpf_EVG16W30"), QStringLiteral("EV005 W16/30 R1.6"), 16.0),
        group(QStringLiteral("Trumpf_EVG20W30"), QStringLiteral("EV006 W20/30 R2"), 20.0),
        group(QStringLiteral("Trumpf_EVG24W30"), QStringLiteral("EV007 W24/30 R2.5"), 24.0),
        group(QStringLiteral("Trumpf_EVG30W30"), QStringLiteral("EV027 W30/86 R3"), 30.0),
        group(QStringLiteral("Trumpf_EVG40W30"), QStringLiteral("EV028 W40/86 R3"), 40.0),
        group(QStringLiteral("Trumpf_EVG50W30"), QStringLiteral("EV029 W50/86 R3"), 50.0),
        group(QStringLiteral("Trumpf_EVG60W80"), QStringLiteral("EV W60/80 R5"), 60.0),
        group(QStringLiteral("Trumpf_EVG70W80"), QStringLiteral("EV W70/80 R5"), 70.0),
        group(QStringLiteral("Trumpf_EVG80W80"), QStringLiteral("EV W80/80 R5"), 80.0),
        group(QStringLiteral("Trumpf_EVG90W80"), QStringLiteral("EV W90/80 R8"), 90.0),
        group(QStringLiteral("Trumpf_EVG100W80"), QStringLiteral("EV W100/80 R8"), 100.0),
        group(QStringLiteral("Trumpf_EVG120W80"), QString(), 120.0),
        group(QStringLiteral("Trumpf_EVG140W80"), QString(), 140.0),
        group(QStringLiteral("Trumpf_EVG160W80"), QString(), 160.0),
    });
}


void loadBendDeductionRows(vnqtbase::PlainQVariantInputArchive &ar, Table<Type::bendDeduction> &rows)
{
    // cereal's sequence load: the size from the list, then every row with the class version
    // that the archive caches from the first row.
    ar(static_cast<std::vector<Row<Type::bendDeduction>> &>(rows));
}

AnyTable detail::bendDeductionsFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return unreadableBendDeductions(fileName, file.errorString().toStdString());
    const QByteArray text = file.readAll();
    if (auto plain = PlainDeductionReader(text).rows(); plain && !plain->empty())
        return makeAnyTable<Type::bendDeduction>(std::move(*plain));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return unreadableBendDeductions(fileName, parseError.errorString().toStdString() + " at offset " +
                                                      std::to_string(parseError.offset));
    if (!document.isArray())
        return unreadableBendDeductions(fileName, "no JSON array");
    Table<Type::bendDeduction> rows;
    try {
        const vnqtbase::SharedPtrReferencer<> referencer;
        vnqtbase::PlainQVariantInputArchive ar(document.toVariant(), &referencer);
        loadBendDeductionRows(ar, rows);
    } catch (const VNexception &error) {
        return unreadableBendDeductions(fileName, error.what());
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &error) {
        return unreadableBendDeductions(fileName, error.what());
    }
    return makeAnyTable<Type::bendDeduction>(std::move(rows));
}

AnyTable defaultBendDeductions()
{
    // The resource is part of the program and never changes, so it is parsed once; every
    // caller gets a table of its own (the rows share their texts). A hook engine asks for
    // it at every graph edit, and the parse costs as much as the rest of a small part's
    // import.
    static const AnyTable parsed = detail::bendDeductionsFromFile(bendDeductionResource);
    return parsed;
}

} // namespace zorv::rowapi
