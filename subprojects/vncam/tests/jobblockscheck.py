"""Checks the five job blocks of sheets written as LST text against the machine's
catalogues typed here, read back by lstreader.

Usage: jobblockscheck.py CASES. The file holds cases, each a line
"CASE programNumber|machine|material|sizeX|sizeY|thickness|ltt|loadingSystem|measureSheet|
nanoJoints|programRuns|measuringCorner|sheetStopCorner" (names of the enumerations, flags
0 or 1), a line "LENGTH n" and n bytes of LST text. Prints "ok N" (exit 0) or the
mismatches (exit 1).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lstreader  # noqa: E402

LOADING = {"manual": 1, "paletteChange": 5, "paletteChangeLiftMaster": 6, "onePalette": 7,
           "paletteChangeLiftMasterSort": 10, "paletteChangeLiftMasterSortPullingDevice": 11}
CORNER = {"lowerLeft": 2, "upperLeft": 3, "lowerRight": 1, "upperRight": 4}


def expected_blocks(c):
    """Block name -> [(number, name, unit, type, (kind, value))] for one case."""
    machine, material = c["machine"], c["material"]
    x, y, z = c["sizeX"], c["sizeY"], c["thickness"]
    s = lambda v: ("s", v)  # noqa: E731
    i = lambda v: ("i", v)  # noqa: E731
    d = lambda v: ("d", v)  # noqa: E731
    return {
        "EINRICHTEPLAN_INFO": [
            (10, "Maschine", "", "T", s(machine)), (20, "Typ", "", "Z", i(1)),
            (30, "Steuerung", "", "T", s("Sin_840D")), (40, "Variante", "", "Z", i(1)),
            (50, "Firma", "", "T", s("")), (60, "Programmnummer", "", "T", s(c["programNumber"])),
            (70, "Bearbeiter", "", "T", s("")), (80, "Datum", "", "T", s("")),
            (90, "Auftragsname", "", "T", s("")),
            (100, "Anzahl der Programmdurchlaeufe", "", "Z", i(c["programRuns"])),
            (110, "Tafelname", "", "T", s("")), (120, "Speicherbedarf", "", "Z", i(50000)),
            (130, "Material-ID", "", "T", s(material)), (140, "Tafelgewicht", "kg", "Z", d(0.0)),
            (150, "Maschinenzeit", "min", "Z", d(0.0)), (160, "Bemerkung", "", "T", s("")),
            (170, "Flag Automatisiert", "Bool", "Z", i(0)), (180, "Flag TOPSxxx-Programm", "Bool", "Z", i(1)),
            (190, "Einrichteplanfilename", "", "T", s("")), (200, "Lagergutbezeichnung", "", "T", s("")),
            (210, "Palettierungsflag", "Bool", "Z", i(0)), (220, "Palettierungmodus", "", "Z", i(1)),
            (230, "Palette putzen", "Bool", "Z", i(1)), (240, "Sauger putzen", "Bool", "Z", i(1)),
            (250, "SystemPalletType", "", "T", s("")), (260, "Bearbeitungszeit PCS", "min", "Z", d(0.0)),
            (270, "Schneidlaenge", "mm", "Z", d(0.0)), (280, "viewer name machine", "", "T", s(machine)),
        ],
        "LTT_CALLS": [(10, "Tabellenidentifikator", "", "T", s(c["ltt"]))],
        "MICROJOINT": [
            (10, "Tabellenidentifikator", "", "T", s("MIJO-1")),
            (100, "programmierte Microjoints aktiv", "Bool", "Z", i(0)),
            (110, "automatische Microjoints aktiv", "Bool", "Z", i(0)),
            (120, "Microjointbreite kleine Kontur", "mm", "Z", d(0.7)),
            (130, "Microjointbreite mittlere Kontur", "mm", "Z", d(0.7)),
            (140, "Microjointbreite grosse Kontur", "mm", "Z", d(0.7)),
            (150, "Konturausdehn. min X auto. MJ", "mm", "Z", d(-1.0)),
            (160, "Konturausdehn. max X auto. MJ", "mm", "Z", d(-1.0)),
            (170, "Konturausdehn. min Y auto. MJ", "mm", "Z", d(-1.0)),
            (180, "Konturausdehn. max Y auto. MJ", "mm", "Z", d(-1.0)),
            (190, "Einstechart nach Microjoint", "", "Z", i(11)),
            (280, "NanoJointProgramActive", "Bool", "Z", i(c["nanoJoints"])),
            (500, "TRUMPF-Kennung", "", "Z", i(1)),
        ],
        "SHEET_LOAD": [
            (10, "Tabellenidentifikator", "", "T", s("SHL-1")), (70, "TRUMPF-Kennung", "", "Z", i(1)),
            (500, "Beladegeraet", "", "Z", i(LOADING[c["loadingSystem"]])),
            (520, "Lift Saugergruppe 1", "", "Z", i(1)), (530, "Lift Saugergruppe 2", "", "Z", i(1)),
            (540, "Lift Saugergruppe 3", "", "Z", i(0)), (550, "Lift Saugergruppe 4", "", "Z", i(1)),
            (580, "Lift Doppelblechdet aktiv", "Bool", "Z", i(1)), (590, "Lift abschaelen", "Bool", "Z", i(1)),
            (620, "Blechanschlag", "", "Z", i(CORNER[c["sheetStopCorner"]])),
            (630, "Blechlage vermessen", "", "Z", i(c["measureSheet"])),
            (640, "Messbereich X", "mm", "Z", d(50.0)), (650, "Messbereich Y", "mm", "Z", d(50.0)),
            (660, "Kalibrierung", "Bool", "Z", i(1)), (690, "Palettenwechselart", "", "Z", i(1)),
            (700, "Messecke", "", "Z", i(CORNER[c["measuringCorner"]])), (710, "Unbekannt", "", "Z", i(1)),
            (720, "Spreizmagnet", "Bool", "Z", i(1)), (730, "Drehzylinder", "Bool", "Z", i(1)),
            (740, "Unbekannt", "Bool", "Z", i(1)), (750, "Unbekannt", "", "Z", i(0)),
            (760, "Unbekannt", "kg", "Z", d(0.0)), (770, "Unbekannt", "Bool", "Z", i(0)),
            (780, "Unbekannt", "Bool", "Z", i(1)), (790, "Unbekannt", "m/min", "Z", d(1.0)),
            (800, "Unbekannt", "m/min", "Z", d(1.0)), (810, "Einzelsaugeranwahl", "", "Z", i(0)),
            (820, "Blech beim Beladen ausrichten", "", "Z", i(0)),
            (830, "Codierung Einzelsauger 1", "", "T", s("00000000")),
            (840, "Codierung Einzelsauger 2", "", "T", s("00000000")),
        ],
        "SHEET_TECH": [
            (10, "Tabellenidentifikator", "", "T", s("SHT-1")), (20, "Blechmass X", "mm", "Z", d(x)),
            (30, "Blechmass Y", "mm", "Z", d(y)), (40, "Blechmass Z", "mm", "Z", d(z)),
            (200, "TRUMPF-Kennung", "", "Z", i(1)), (220, "Blechmass X real", "mm", "Z", d(x)),
            (230, "Blechmass Y real", "mm", "Z", d(y)), (240, "Materialkennung", "", "T", s(material)),
            (260, "Werkstoffdichte", "kg/dm3", "Z", d(0.0)),
        ],
    }


def check(case, text):
    problems = []
    job = lstreader.read(text)
    if not job.metric:
        problems.append("not metric")
    blocks = job.blocks()
    expected = expected_blocks(case)
    if list(blocks) != sorted(expected):
        problems.append(f"blocks {list(blocks)}")
    for name, columns in expected.items():
        sections = blocks.get(name, [])
        if len(sections) != 1 or len(sections[0].rows) != 1:
            problems.append(f"{name}: {len(sections)} sections")
            continue
        section = sections[0]
        got_ids = [(i.number, i.name, i.unit, i.type) for i in section.identifiers]
        if got_ids != [c[:4] for c in columns]:
            problems.append(f"{name}: identifiers {got_ids}")
        row = section.rows[0]
        if row.text is not None:
            problems.append(f"{name}: a program text")
        got = [(kind, value) for kind, value, _ in row.values]
        # The cases' sizes have at most three decimals: the text holds them exactly.
        want = [c[4] for c in columns]
        if got != want:
            problems.append(f"{name}: values {got} where {want} belong")
    return problems


def cases(data):
    at = 0
    while at < len(data):
        end = data.index(b"\n", at)
        fields = data[at:end].decode().removeprefix("CASE ").split("|")
        at = end + 1
        end = data.index(b"\n", at)
        length = int(data[at:end].decode().removeprefix("LENGTH "))
        at = end + 1
        text = data[at:at + length].decode()
        at += length
        keys = ["programNumber", "machine", "material", "sizeX", "sizeY", "thickness", "ltt", "loadingSystem",
                "measureSheet", "nanoJoints", "programRuns", "measuringCorner", "sheetStopCorner"]
        case = dict(zip(keys, fields))
        for k in ("sizeX", "sizeY", "thickness"):
            case[k] = float(case[k])
        for k in ("measureSheet", "nanoJoints", "programRuns"):
            case[k] = int(case[k])
        yield case, text


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    count, failed = 0, []
    for case, text in cases(data):
        count += 1
        try:
            problems = check(case, text)
        except lstreader.LstError as error:
            problems = [f"unreadable: {error}"]
        failed += [f"case {count} ({case}): {p}" for p in problems]
    if failed:
        print("\n".join(failed))
        sys.exit(1)
    print(f"ok {count}")


if __name__ == "__main__":
    main()
