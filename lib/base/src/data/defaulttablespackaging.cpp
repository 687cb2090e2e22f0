#include "zorvbase/data/defaulttables.hpp"

#include <QCoreApplication>

#include <array>

// The default packagings and one transport per packaging. Their names are translated each
// time a table is built, so a table built after a change of the installed catalogues
// carries the new names.

namespace zorv::rowapi {

namespace {

// The packagings in table order: identifier, the translation source of the name, and the
// running number appended after translation (0 for none). A transport is named like its
// packaging.
struct PackagingName
{
    const char *identifier;
    const char *source;
    int number;
};

constexpr std::array<PackagingName, 9> packagingNames{{
    {"box1", QT_TRANSLATE_NOOP("zorv::Tables", "box"), 1},
    {"box2", QT_TRANSLATE_NOOP("zorv::Tables", "box"), 2},
    {"box3", QT_TRANSLATE_NOOP("zorv::Tables", "box"), 3},
    {"box4", QT_TRANSLATE_NOOP("zorv::Tables", "box"), 4},
    {"quarter-europalett", QT_TRANSLATE_NOOP("zorv::Tables", "quarter_europalett"), 0},
    {"half-europalett", QT_TRANSLATE_NOOP("zorv::Tables", "half_europalett"), 0},
    {"europalett1", QT_TRANSLATE_NOOP("zorv::Tables", "europalett"), 1},
    {"europalett2", QT_TRANSLATE_NOOP("zorv::Tables", "europalett"), 2},
    {"small-format", QT_TRANSLATE_NOOP("zorv::Tables", "small_format"), 0},
}};

QString translatedName(const PackagingName &packaging)
{
    const QString word = QCoreApplication::translate("zorv::Tables", packaging.source);
    return packaging.number == 0 ? word : word + QLatin1Char(' ') + QString::number(packaging.number);
}

} // namespace

// Inner sizes in mm, weights in kg, times in minutes.
AnyTable defaultPackagings()
{
    // dimX, dimY, dimZ, maxWeight, price, tr, tep, tea, packagingWeight per packaging.
    constexpr std::array<std::array<double, 9>, packagingNames.size()> values{{
        {200.0, 200.0, 200.0, 30.0, 0.35, 10.0, 0.1, 0.0, 0.5},
        {600.0, 400.0, 400.0, 30.0, 3.92, 10.0, 0.1, 0.0, 0.75},
        {800.0, 400.0, 400.0, 30.0, 3.125, 10.0, 0.1, 0.0, 1.0},
        {1180.0, 780.0, 400.0, 30.0, 4.65, 10.0, 0.1, 0.0, 1.25},
        {400.0, 600.0, 130.0, 250.0, 2.5, 10.0, 0.2, 0.0, 6.3},
        {800.0, 600.0, 104.0, 400.0, 3.3, 10.0, 0.2, 0.0, 12.5},
        {1200.0, 800.0, 78.0, 600.0, 4.5, 10.0, 0.2, 0.0, 25.0},
        {1200.0, 800.0, 156.0, 1200.0, 6.8, 10.0, 0.2, 0.0, 25.0},
        {2000.0, 1000.0, 62.5, 1000.0, 7.9, 10.0, 0.2, 0.0, 55.0},
    }};
    Table<Type::packaging> rows;
    rows.reserve(packagingNames.size());
    for (std::size_t i = 0; i < packagingNames.size(); ++i) {
        const auto &v = values[i];
        rows.push_back({QLatin1String(packagingNames[i].identifier), translatedName(packagingNames[i]), v[0], v[1],
                        v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
    }
    return makeAnyTable<Type::packaging>(std::move(rows));
}

// Boxes have a fixed price; pallets and the small format also cost by weight and
// distance, at least the minimum. Every row applies from 0 to 10000 km.
AnyTable defaultTransportationCosts()
{
    // fixedCosts, minCosts, kmKgFactor per packaging.
    constexpr std::array<std::array<double, 3>, packagingNames.size()> values{{
        {5.8, 5.8, 0.0},
        {5.8, 5.8, 0.0},
        {25.8, 25.8, 0.0},
        {25.8, 25.8, 0.0},
        {14.0, 35.0, 0.0006},
        {14.0, 35.0, 0.0006},
        {14.0, 35.0, 0.0006},
        {14.0, 35.0, 0.0006},
        {14.0, 35.0, 0.0006},
    }};
    Table<Type::transportationCosts> rows;
    rows.reserve(packagingNames.size());
    for (std::size_t i = 0; i < packagingNames.size(); ++i) {
        const auto &v = values[i];
        const QString packagingId = QLatin1String(packagingNames[i].identifier);
        rows.push_back({QStringLiteral("transport-") + packagingId, translatedName(packagingNames[i]), packagingId, v[0],
                        v[1], v[2], 0.0, 0.0, 10000.0});
    }
    return makeAnyTable<Type::transportationCosts>(std::move(rows));
}

} // namespace zorv::rowapi
