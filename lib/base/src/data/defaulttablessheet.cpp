#include "zorvbase/data/defaulttables.hpp"

#include <QCoreApplication>

#include <array>
#include <span>

// The default sheets, one price per sheet, and the surcharges. Sheets and prices come from
// one grid, so every sheet has exactly one price.

namespace zorv::rowapi {

namespace {

// One sheet format, 3000 mm by 1500 mm.
constexpr const char *sheetFormat = "3000.0x1500.0";
constexpr double sheetDimX = 3000.0;
constexpr double sheetDimY = 1500.0;

struct SheetCell
{
    const char *thickness; // with one decimal place: it is part of the sheet identifier
    double pricePerSheet;
};

constexpr std::array<SheetCell, 14> steel10038{{{"0.8", 19.78}, {"1.0", 24.73}, {"1.5", 39.21}, {"2.0", 51.22},
                                               {"3.0", 74.71}, {"4.0", 100.04}, {"5.0", 125.05}, {"6.0", 150.06},
                                               {"8.0", 202.06}, {"10.0", 252.57}, {"12.0", 303.09},
                                               {"15.0", 378.86}, {"20.0", 505.15}, {"25.0", 631.43}}};
constexpr std::array<SheetCell, 11> steel14301{{{"0.8", 76.79}, {"1.0", 95.99}, {"1.5", 143.98}, {"2.0", 191.61},
                                               {"3.0", 287.42}, {"4.0", 383.23}, {"5.0", 471.04}, {"6.0", 565.25},
                                               {"8.0", 767.88}, {"10.0", 954.52}, {"12.0", 1145.42}}};
constexpr std::array<SheetCell, 11> alMg3{{{"0.8", 74.63}, {"1.0", 78.29}, {"1.5", 87.43}, {"2.0", 96.58},
                                          {"3.0", 163.62}, {"4.0", 181.49}, {"5.0", 249.36}, {"6.0", 318.48},
                                          {"8.0", 354.64}, {"10.0", 390.8}, {"12.0", 414.49}}};
constexpr std::array<SheetCell, 14> qste380tm{{{"0.8", 23.17}, {"1.0", 28.97}, {"1.5", 45.57}, {"2.0", 59.7},
                                              {"3.0", 87.43}, {"4.0", 117.0}, {"5.0", 146.25}, {"6.0", 175.49},
                                              {"8.0", 235.97}, {"10.0", 294.96}, {"12.0", 353.96},
                                              {"15.0", 442.45}, {"20.0", 589.93}, {"25.0", 737.41}}};

struct SheetMaterialCells
{
    const char *material;
    std::span<const SheetCell> cells;
};

// Materials in table order; the thicknesses ascend within each.
const std::array<SheetMaterialCells, 4> sheetGrid{{
    {"1.0038", steel10038},
    {"1.4301", steel14301},
    {"AlMg3", alMg3},
    {"QStE380TM", qste380tm},
}};

constexpr std::size_t sheetCount = steel10038.size() + steel14301.size() + alMg3.size() + qste380tm.size();

// Calls f(material, cell, sheet identifier) for every default sheet in table order. The
// identifier joins literal texts, so the thickness keeps its one decimal place.
template <typename F>
void forEachSheet(F &&f)
{
    for (const SheetMaterialCells &material : sheetGrid) {
        for (const SheetCell &cell : material.cells) {
            const QString identifier = QLatin1String(sheetFormat) + QLatin1Char('-') +
                                       QLatin1String(material.material) + QLatin1Char('-') +
                                       QLatin1String(cell.thickness);
            f(material.material, cell, identifier);
        }
    }
}

} // namespace

AnyTable defaultSheets()
{
    Table<Type::sheet> rows;
    rows.reserve(sheetCount);
    forEachSheet([&](const char *material, const SheetCell &cell, const QString &identifier) {
        rows.push_back({identifier, identifier, QStringLiteral("global-") + QLatin1String(material), sheetDimX,
                        sheetDimY, QByteArray(cell.thickness).toDouble(), QString()});
    });
    return makeAnyTable<Type::sheet>(std::move(rows));
}

AnyTable defaultSheetPrices()
{
    Table<Type::sheetPrice> rows;
    rows.reserve(sheetCount);
    forEachSheet([&](const char *, const SheetCell &cell, const QString &identifier) {
        rows.push_back({identifier, cell.pricePerSheet});
    });
    return makeAnyTable<Type::sheetPrice>(std::move(rows));
}

// Factors that raise a price by (1 + value); the names are translated when built.
AnyTable defaultSurcharges()
{
    const auto row = [](const char *source, QString type, double value) {
        return Row<Type::surcharge>{QCoreApplication::translate("zorv::Tables", source), std::move(type), value,
                                    QString()};
    };
    return makeAnyTable<Type::surcharge>({
        row(QT_TRANSLATE_NOOP("zorv::Tables", "production_overhead_factor"), QStringLiteral("productionOverheadFactor"),
            0.1),
        row(QT_TRANSLATE_NOOP("zorv::Tables", "material_costs_factor"), QStringLiteral("materialCostsFactor"), 0.25),
        row(QT_TRANSLATE_NOOP("zorv::Tables", "global_factor"), QStringLiteral("globalFactor"), 0.36),
    });
}

} // namespace zorv::rowapi
