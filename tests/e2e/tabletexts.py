#!/usr/bin/env python3
"""Every one of the 57 user tables through the program's zorv.tables, against Python.

Rows are built here from the published column table of the JSON text (name, class
version, columns with their kinds), not from the program's row descriptions. Each table
goes through setInternalTable and get unchanged, toJson must equal json.dumps of the rows
(the version in the first row, keys sorted, indented by four, integral numbers without a
fraction), and parseJson of that text gives the rows back.

Usage: tabletexts.py ZORVCLI
"""

import json
import os
import subprocess
import sys
import tempfile

from timelimits import time_limit

# name, current class version, columns in write order with their kinds:
# s text, n number, i integer, b truth value, p process type name.
COLUMNS = [
    "sheetMaterial 0 identifier:s name:s description:s",
    "sheetMaterialDensity 1 sheetMaterialId:s density:n",
    "sheetCuttingMaterialMapping 1 sheetMaterialId:s sheetCuttingMaterialId:s",
    "sheetBendingMaterialMapping 1 sheetMaterialId:s sheetBendingMaterialId:s",
    "bendTime 1 mass:n setupTime:n setupTimePerBend:n unitTime:n unitTimePerBend:n",
    "bendTimeParameters 1 sheetBendingMaterialId:s thickness:n bendLineNetLength:n setupTimeFactor:n setupTimeDelta:n setupTimePerBendFactor:n setupTimePerBendDelta:n unitTimeFactor:n unitTimeDelta:n unitTimePerBendFactor:n unitTimePerBendDelta:n",
    "bendRateParameters 1 sheetBendingMaterialId:s thickness:n bendLineNetLength:n hourlyRateFactor:n hourlyRateDelta:n",
    "bendLineConstraint 1 sheetBendingMaterialId:s thickness:n maxNetLength:n",
    "laserSheetCuttingGas 0 identifier:s name:s",
    "laserSheetCuttingSpeed 1 sheetCuttingMaterialId:s laserSheetCuttingGasId:s thickness:n speed:n",
    "laserSheetCuttingPierceTime 1 sheetCuttingMaterialId:s laserSheetCuttingGasId:s thickness:n time:n",
    "laserSheetCuttingRate 1 sheetCuttingMaterialId:s laserSheetCuttingGasId:s rate:n",
    "laserSheetCuttingMinArea 1 sheetCuttingMaterialId:s laserSheetCuttingGasId:s thickness:n area:n",
    "laserSheetCuttingMaxThickness 2 sheetCuttingMaterialId:s laserSheetCuttingGasId:s maxThickness:n minThickness:n",
    "packaging 2 identifier:s name:s dimX:n dimY:n dimZ:n maxWeight:n price:n tr:n tep:n tea:n packagingWeight:n",
    "transportationCosts 2 packagingId:s fixedCosts:n minCosts:n kmKgFactor:n identifier:s name:s kmFactor:n minDistance:n maxDistance:n",
    "surcharge 0 name:s type:s value:n description:s",
    "process 1 identifier:s parentIdentifier:s type:p name:s costCenter:s active:b childrenActive:b description:s",
    "processRate 0 processId:s rate:n",
    "processSetupTimeFallback 0 processId:s time:n",
    "processUnitTimeFallback 0 processId:s time:n",
    "sheet 3 identifier:s name:s description:s sheetMaterialId:s dimX:n dimY:n thickness:n",
    "sheetModulus 2 sheetId:s xModulus:n yModulus:n applyToAll:b",
    "sheetPrice 0 sheetId:s pricePerSheet:n",
    "upperDieGroup 2 identifier:s radius:n name:s exportIdentifier:s",
    "lowerDieGroup 2 identifier:s openingWidth:n name:s exportIdentifier:s",
    "bendDeduction 1 sheetBendingMaterialId:s upperDieGroupId:s lowerDieGroupId:s thickness:n bendAngle:n innerRadius:n sharpDeduction:n",
    "setting 0 key:s value:s",
    "automaticMechanicalDeburringMaterial 1 sheetMaterialId:s automaticMechanicalDeburringMaterialId:s",
    "automaticMechanicalDeburringParameters 0 automaticMechanicalDeburringMaterialId:s maxDimY:n unitTimeBase:n speed:n",
    "dimensionConstraints 1 processId:s minX:n minY:n minZ:n maxX:n maxY:n maxZ:n",
    "screwThread 1 identifier:s name:s coreHoleDiameter:n minDepth:n symmetricTolerance:n",
    "tappingTimeParameters 0 processId:s screwThreadId:s unitTimePerMm:n",
    "tubeMaterial 0 identifier:s name:s description:s",
    "tubeMaterialDensity 0 tubeMaterialId:s density:n",
    "tubeProfile 0 identifier:s name:s description:s geometryJson:s",
    "tubeSpecification 0 identifier:s name:s description:s",
    "tube 0 identifier:s name:s tubeMaterialId:s tubeProfileId:s tubeSpecificationId:s dimX:n",
    "upperDie 0 identifier:s name:s upperDieGroupId:s description:s",
    "lowerDie 0 identifier:s name:s lowerDieGroupId:s description:s",
    "upperDieUnit 0 upperDieId:s dimX:n multiplicity:i",
    "lowerDieUnit 0 lowerDieId:s dimX:n multiplicity:i",
    "processHandlingTime 0 processId:s mass:n setupTimeDelta:n unitTimeDelta:n",
    "sheetStock 0 sheetId:s count:i",
    "processIdlePeriod 0 processId:s time:n",
    "sheetMaterialScrapValue 0 sheetMaterialId:s scrapValue:n",
    "sheetPriority 0 sheetId:s priority:i",
    "dieGroupPriority 0 upperDieGroupId:s lowerDieGroupId:s sheetBendingMaterialId:s sheetThickness:n priority:i",
    "sheetCuttingMaterial 0 identifier:s name:s",
    "sheetBendingMaterial 0 identifier:s name:s",
    "tubeCuttingProcess 0 identifier:s name:s",
    "tubeCuttingProcessMapping 0 processId:s tubeMaterialId:s tubeCuttingProcessId:s",
    "tubeCuttingSpeed 0 tubeCuttingProcessId:s thickness:n speed:n",
    "tubeCuttingPierceTime 0 tubeCuttingProcessId:s thickness:n time:n",
    "tubePrice 0 tubeId:s pricePerTube:n",
    "tubeStock 0 tubeId:s count:i",
    "tubeMaterialScrapValue 0 tubeMaterialId:s scrapValue:n",
]

NUMBERS = [2.5, 3.0, -0.125, 0.1, 123456.75, 0.0, 1e-07, 1500.0]
PROCESS_TYPES = ["laserSheetCutting", "undefined", "tubeCutting"]


def value(kind, column, row, position):
    if kind == "s":
        return f'{column} {row} "q" \\ back\nline ü€'
    if kind == "n":
        return NUMBERS[(row + position) % len(NUMBERS)]
    if kind == "i":
        return row * 7 - 3 + position
    if kind == "b":
        return (row + position) % 2 == 0
    return PROCESS_TYPES[row % len(PROCESS_TYPES)]


def tables():
    result = {}
    for line in COLUMNS:
        name, version, *columns = line.split()
        kinds = [c.split(":") for c in columns]
        rows = [{col: value(kind, col, r, p) for p, (col, kind) in enumerate(kinds)} for r in range(3)]
        result[name] = (int(version), rows)
    return result


MODULE = """
export function run() {
    const data = %s;
    const out = {};
    for (const type of Object.keys(data)) {
        zorv.tables.setInternalTable({type: type, content: data[type]});
        const text = zorv.tables.toJson(type);
        out[type] = {got: zorv.tables.get(type), text: text, parsed: zorv.tables.parseJson(type, text)};
    }
    // A row stored before the mapping's identifiers were renamed.
    out.oldMapping = zorv.tables.parseJson("sheetCuttingMaterialMapping",
        '[{"serialization_version": 0, "globalMaterialId": "A", "laserSheetCuttingMaterialId": "B"}]');
    zorv.tables.removeInternalTable("sheet");
    out.emptySheet = {got: zorv.tables.get("sheet"), text: zorv.tables.toJson("sheet"),
                      parsed: zorv.tables.parseJson("sheet", "[]")};
    return out;
}
"""


def same(a, b):
    """Equal values of equal kinds: a truth value never equals a number here."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def holds_version(value):
    if isinstance(value, dict):
        return "serialization_version" in value or any(holds_version(v) for v in value.values())
    if isinstance(value, list):
        return any(holds_version(v) for v in value)
    return False


def integral_as_int(value):
    if isinstance(value, float) and value.is_integer():
        return int(value)
    if isinstance(value, dict):
        return {k: integral_as_int(v) for k, v in value.items()}
    if isinstance(value, list):
        return [integral_as_int(v) for v in value]
    return value


def expected_text(version, rows):
    versioned = [dict(rows[0], serialization_version=version)] + rows[1:]
    return json.dumps(integral_as_int(versioned), indent=4, sort_keys=True, ensure_ascii=False) + "\n"


def run_module(zorvcli, text):
    """The return value of the module's run(), run one-shot in a private home."""
    with tempfile.TemporaryDirectory() as home:
        scripts = os.path.join(home, "scripts")
        os.mkdir(scripts)
        with open(os.path.join(scripts, "module.js"), "w", encoding="utf-8") as module:
            module.write(text)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        # The byte forms of all tables take a sanitizer build some 100 s.
        run = subprocess.run([zorvcli, "-c", "--script-dir", scripts, "-m", "module.js"], env=env,
                             capture_output=True, timeout=time_limit(600))
    if run.returncode != 0:
        sys.exit(f"zorvcli failed ({run.returncode}): {run.stderr.decode(errors='replace')}")
    result = json.loads(run.stdout.decode("utf-8").splitlines()[0])
    if result["type"] != "Success":
        sys.exit(f"the module failed: {result['error']}")
    return result["return"]


def main():
    zorvcli = sys.argv[1]
    data = tables()
    assert len(data) == 57
    out = run_module(zorvcli, MODULE % json.dumps({name: rows for name, (_, rows) in data.items()},
                                                  ensure_ascii=False))
    failures = []
    for name, (version, rows) in data.items():
        got = out[name]
        if not same(got["got"], {"type": name, "content": rows}):
            failures.append(f"{name}: get gives {got['got']!r}, not {rows!r}")
        if holds_version(got["got"]) or holds_version(got["parsed"]):
            failures.append(f"{name}: a script value holds serialization_version")
        if got["text"] != expected_text(version, rows):
            failures.append(f"{name}: toJson gives\n{got['text']}\nnot\n{expected_text(version, rows)}")
        if not same(got["parsed"], {"type": name, "content": rows}):
            failures.append(f"{name}: parseJson gives {got['parsed']!r}")
    old = out["oldMapping"]
    if not same(old, {"type": "sheetCuttingMaterialMapping",
                      "content": [{"sheetMaterialId": "A", "sheetCuttingMaterialId": "B"}]}):
        failures.append(f"a version-0 mapping row reads as {old!r}")
    empty = out["emptySheet"]
    if not same(empty, {"got": {"type": "sheet", "content": []}, "text": "[\n]\n",
                        "parsed": {"type": "sheet", "content": []}}):
        failures.append(f"empty sheet table: {empty!r}")
    if failures:
        sys.exit("\n".join(failures))
    print("57 tables and the empty table agree")


if __name__ == "__main__":
    main()
