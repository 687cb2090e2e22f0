#pragma once

// Display names of the work-step types, the process types and a set of units, translated
// in the context "zorv::Translater" with the catalogue installed at the moment of the call
// (without an entry the key itself), and the format that joins a name and a unit.

#include "zorvbase/graph/processtype.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace zorv {

enum class Unit : std::int32_t {
    millimeter,
    meter,
    kilogram,
    units,
    tons,
    metersPerSecond,
    metersPerMinute,
    euro,
    euroPerHour,
    gramsPerCubicCentimeter,
    degree,
    minute,
    second,
    euroPerTon,
    squareMillimeter,
};

inline constexpr std::size_t unitCount = 15;

// A class only to give the translation context its name.
class Translater
{
public:
    template <typename E>
    using Names = std::vector<std::pair<E, QString>>;

    // The 11 work-step types in display order (undefined in the eighth place).
    [[nodiscard]] static Names<cam::WorkStepType> workStepTypeNames();
    // The 57 process types in display order (the user-defined machining types follow
    // threading).
    [[nodiscard]] static Names<ProcessType> processTypeNames();
    // The 15 units in value order; currency, density, degree and area names are the same
    // in every language.
    [[nodiscard]] static Names<Unit> unitNames();
    // The 15 unit symbols in value order; never translated.
    [[nodiscard]] static Names<Unit> unitSymbols();
    // "name [unit]".
    [[nodiscard]] static QString nameWithUnit(const QString &name, const QString &unit);
    // The name of the first pair of the type in a list of processTypeNames; the type's
    // script name when the list has none.
    [[nodiscard]] static QString processTypeDisplayName(const Names<ProcessType> &names, ProcessType type);
};

} // namespace zorv
