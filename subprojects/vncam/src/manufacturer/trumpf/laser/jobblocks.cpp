/*
 * Builds the header blocks of an LST job from the job's settings. makeJobBlocks asks one function
 * per block for a table, and these hand a literal list of columns to tableOf, which splits it into
 * a catalogue of identifiers and a single row of values keyed by the same numbers. Enumerations
 * become the codes of the format through small arrays indexed by enumerator value. Columns that no
 * parameter feeds carry fixed values.
 */
#include "vncam/manufacturer/trumpf/laser/jobblocks.hpp"

#include "vnstd/vnenum.hpp"

#include <array>
#include <initializer_list>
#include <utility>

namespace vncam::manufacturer::trumpf {

namespace {

// One column of a catalogue with the value of the table's one row.
struct Column
{
    // Key of the column in both the catalogue and the row. It must be unique within one list,
    // since a value is found by this number alone.
    std::uint32_t number;
    const char *name;
    const char *unit;
    // In the lists below 'T' goes with text values and 'Z' with numbers and flags.
    char type;
    // The literal decides the kind of number that is held: 0 is stored as an int, 0.0 as a double.
    // Readers that ask for one kind do not find the other, so the decimal point matters.
    program::Value value;
};

program::Table tableOf(std::initializer_list<Column> columns)
{
    program::Table table;
    // The reference stays valid during the loop because no second row is added to the table.
    program::BlockDatum &row = table.data.emplace_back();
    for (const Column &c : columns) {
        table.identifiers.emplace(c.number, program::Identifier{c.number, c.name, c.unit, c.type});
        row.values.emplace(c.number, c.value);
    }
    return table;
}

int flag(bool on)
{
    return on ? 1 : 0;
}

// Uses the enumerator's value as the index, so codes must be listed in enumerator order. A value
// outside the array throws BadValue; a negative one becomes a huge index in the unsigned
// conversion and is caught by the same test.
template <typename E, std::size_t N>
int codeOf(const std::array<int, N> &codes, E value)
{
    const auto index = static_cast<std::size_t>(value);
    if (index >= N) {
        throw vnenum::BadValue(static_cast<long long>(value));
    }
    return codes[index];
}

} // namespace

// Enumerator value 3 gives 7 and value 5 gives 11; 6 and above throw. Inserting or reordering
// enumerators shifts these codes without a compile error.
int loadingSystemCode(TrumpfLoadingSystem system)
{
    return codeOf(std::array<int, 6>{1, 5, 6, 7, 10, 11}, system);
}

// The codes do not ascend with the enumerators: value 0 gives 2, value 2 gives 1.
int sheetCornerCode(SheetCorner corner)
{
    return codeOf(std::array<int, 4>{2, 3, 1, 4}, corner);
}

// The machine name is written twice, to columns 10 and 280. Columns 10 and 130 are the ones from
// which extractMachineTechnology and getMaterial take the machine and the material.
program::Table einrichteplanInfoTable(const std::string &programNumber, const std::string &machine,
                                      const std::string &material, std::uint32_t programRuns)
{
    const std::string none;
    return tableOf({
        {10, "Maschine", "", 'T', machine},
        {20, "Typ", "", 'Z', 1},
        {30, "Steuerung", "", 'T', "Sin_840D"},
        {40, "Variante", "", 'Z', 1},
        {50, "Firma", "", 'T', none},
        {60, "Programmnummer", "", 'T', programNumber},
        {70, "Bearbeiter", "", 'T', none},
        {80, "Datum", "", 'T', none},
        {90, "Auftragsname", "", 'T', none},
        {100, "Anzahl der Programmdurchlaeufe", "", 'Z', static_cast<int>(programRuns)},
        {110, "Tafelname", "", 'T', none},
        {120, "Speicherbedarf", "", 'Z', 50000},
        {130, "Material-ID", "", 'T', material},
        {140, "Tafelgewicht", "kg", 'Z', 0.0},
        {150, "Maschinenzeit", "min", 'Z', 0.0},
        {160, "Bemerkung", "", 'T', none},
        {170, "Flag Automatisiert", "Bool", 'Z', 0},
        {180, "Flag TOPSxxx-Programm", "Bool", 'Z', 1},
        {190, "Einrichteplanfilename", "", 'T', none},
        {200, "Lagergutbezeichnung", "", 'T', none},
        {210, "Palettierungsflag", "Bool", 'Z', 0},
        {220, "Palettierungmodus", "", 'Z', 1},
        {230, "Palette putzen", "Bool", 'Z', 1},
        {240, "Sauger putzen", "Bool", 'Z', 1},
        {250, "SystemPalletType", "", 'T', none},
        {260, "Bearbeitungszeit PCS", "min", 'Z', 0.0},
        {270, "Schneidlaenge", "mm", 'Z', 0.0},
        {280, "viewer name machine", "", 'T', machine},
    });
}

// Sizes are expected in mm, as the units say; nothing is converted here. The two sheet dimensions
// appear twice, in 20 and 30 and again in 220 and 230. extractSheetTechnology reads columns 20, 30
// and 40, and getMaterial reads 240.
program::Table sheetTechTable(const std::string &material, double sheetSizeX, double sheetSizeY,
                              double sheetThickness)
{
    return tableOf({
        {10, "Tabellenidentifikator", "", 'T', "SHT-1"},
        {20, "Blechmass X", "mm", 'Z', sheetSizeX},
        {30, "Blechmass Y", "mm", 'Z', sheetSizeY},
        {40, "Blechmass Z", "mm", 'Z', sheetThickness},
        {200, "TRUMPF-Kennung", "", 'Z', 1},
        {220, "Blechmass X real", "mm", 'Z', sheetSizeX},
        {230, "Blechmass Y real", "mm", 'Z', sheetSizeY},
        {240, "Materialkennung", "", 'T', material},
        {260, "Werkstoffdichte", "kg/dm3", 'Z', 0.0},
    });
}

// The two corners have the same type and are easily swapped: the stop corner goes to column 620,
// the measuring corner to 700. The measuring corner is written even when measureSheet is off, so
// it must be a valid enumerator in that case too. A bad loading system or corner throws before any
// table is built.
program::Table sheetLoadTable(TrumpfLoadingSystem loadingSystem, bool measureSheet, SheetCorner measuringCorner,
                              SheetCorner sheetStopCorner)
{
    return tableOf({
        {10, "Tabellenidentifikator", "", 'T', "SHL-1"},
        {70, "TRUMPF-Kennung", "", 'Z', 1},
        {500, "Beladegeraet", "", 'Z', loadingSystemCode(loadingSystem)},
        {520, "Lift Saugergruppe 1", "", 'Z', 1},
        {530, "Lift Saugergruppe 2", "", 'Z', 1},
        {540, "Lift Saugergruppe 3", "", 'Z', 0},
        {550, "Lift Saugergruppe 4", "", 'Z', 1},
        {580, "Lift Doppelblechdet aktiv", "Bool", 'Z', 1},
        {590, "Lift abschaelen", "Bool", 'Z', 1},
        {620, "Blechanschlag", "", 'Z', sheetCornerCode(sheetStopCorner)},
        {630, "Blechlage vermessen", "", 'Z', flag(measureSheet)},
        {640, "Messbereich X", "mm", 'Z', 50.0},
        {650, "Messbereich Y", "mm", 'Z', 50.0},
        {660, "Kalibrierung", "Bool", 'Z', 1},
        {690, "Palettenwechselart", "", 'Z', 1},
        {700, "Messecke", "", 'Z', sheetCornerCode(measuringCorner)},
        {710, "Unbekannt", "", 'Z', 1},
        {720, "Spreizmagnet", "Bool", 'Z', 1},
        {730, "Drehzylinder", "Bool", 'Z', 1},
        {740, "Unbekannt", "Bool", 'Z', 1},
        {750, "Unbekannt", "", 'Z', 0},
        {760, "Unbekannt", "kg", 'Z', 0.0},
        {770, "Unbekannt", "Bool", 'Z', 0},
        {780, "Unbekannt", "Bool", 'Z', 1},
        {790, "Unbekannt", "m/min", 'Z', 1.0},
        {800, "Unbekannt", "m/min", 'Z', 1.0},
        {810, "Einzelsaugeranwahl", "", 'Z', 0},
        {820, "Blech beim Beladen ausrichten", "", 'Z', 0},
        {830, "Codierung Einzelsauger 1", "", 'T', "00000000"},
        {840, "Codierung Einzelsauger 2", "", 'T', "00000000"},
    });
}

// The switch affects column 280 alone; the programmed and automatic joints of 100 and 110 stay off
// in either case.
program::Table microjointTable(bool nanoJoints)
{
    return tableOf({
        {10, "Tabellenidentifikator", "", 'T', "MIJO-1"},
        {100, "programmierte Microjoints aktiv", "Bool", 'Z', 0},
        {110, "automatische Microjoints aktiv", "Bool", 'Z', 0},
        {120, "Microjointbreite kleine Kontur", "mm", 'Z', 0.7},
        {130, "Microjointbreite mittlere Kontur", "mm", 'Z', 0.7},
        {140, "Microjointbreite grosse Kontur", "mm", 'Z', 0.7},
        {150, "Konturausdehn. min X auto. MJ", "mm", 'Z', -1.0},
        {160, "Konturausdehn. max X auto. MJ", "mm", 'Z', -1.0},
        {170, "Konturausdehn. min Y auto. MJ", "mm", 'Z', -1.0},
        {180, "Konturausdehn. max Y auto. MJ", "mm", 'Z', -1.0},
        {190, "Einstechart nach Microjoint", "", 'Z', 11},
        {280, "NanoJointProgramActive", "Bool", 'Z', flag(nanoJoints)},
        {500, "TRUMPF-Kennung", "", 'Z', 1},
    });
}

// The block names are the keys under which the technology extraction looks the blocks up, and
// column 10 of LTT_CALLS is where lttIdentifiers finds the technology's name. No LTT_STAMM block
// is made here, so the cutting values behind that name are not part of the result. An exception
// from the code lookups passes through to the caller.
program::ProgramData makeJobBlocks(const LstJobInfo &info)
{
    program::ProgramData data;
    data.blocks["EINRICHTEPLAN_INFO"] = {
        einrichteplanInfoTable(info.programNumber, info.machine, info.material, info.programRuns)};
    data.blocks["SHEET_TECH"] = {
        sheetTechTable(info.material, info.sheetSizeX, info.sheetSizeY, info.sheetThickness)};
    data.blocks["SHEET_LOAD"] = {
        sheetLoadTable(info.loadingSystem, info.measureSheet, info.measuringCorner, info.sheetStopCorner)};
    data.blocks["LTT_CALLS"] = {tableOf({{10, "Tabellenidentifikator", "", 'T', info.lttIdentifier}})};
    data.blocks["MICROJOINT"] = {microjointTable(info.nanoJoints)};
    return data;
}

} // namespace vncam::manufacturer::trumpf
