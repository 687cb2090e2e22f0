#!/usr/bin/env python3
"""zorv.cam.bend.selectDieGroups through the program: a table of die tables and queries,
each with the choices it must give, best first, and their values; the log lines of the
refused inputs; the errors of numbers no bend can have; the conversion errors, the last
argument first.

Usage: bendscript.py ZORVCLI
"""

import json
import math
import sys
import tempfile
import os

from fsscript import ATTEMPT, Checks, run_module

MODULE = ATTEMPT + r"""
const CASES = CASES_JSON;
export function run() {
    const bend = zorv.cam.bend;
    return CASES.map(c => attempt(() => bend.selectDieGroups(...c.args)));
}
"""

DEG = math.pi / 180
UPPER = [{"identifier": "U1", "name": "upper 1", "exportIdentifier": "", "radius": 1.0},
         {"identifier": "U2", "name": "upper 2", "exportIdentifier": "", "radius": 3.0},
         {"identifier": "U3", "name": "upper 3", "exportIdentifier": "", "radius": 1.0}]
LOWER = [{"identifier": "L0", "name": "no opening", "exportIdentifier": "", "openingWidth": 0.0},
         {"identifier": "L1", "name": "narrow", "exportIdentifier": "", "openingWidth": 10.0},
         {"identifier": "L2", "name": "tight", "exportIdentifier": "", "openingWidth": 2.0},
         {"identifier": "LW", "name": "wide", "exportIdentifier": "", "openingWidth": 50.0}]
OPENING = {g["identifier"]: g["openingWidth"] for g in LOWER}

UPPER_MISSING = ("cam.bend.selectDieGroups(): Invalid option submitted. Expecting upperDieGroup of each option "
                 "to be part of submitted upperDieGroups")
LOWER_MISSING = ("cam.bend.selectDieGroups(): Invalid option submitted. Expecting lowerDieGroup of each option "
                 "to be part of submitted lowerDieGroups")
ROWS_OUT_OF_RANGE = ("cam.bend.selectDieGroups(): Invalid rows submitted. Expecting finite numbers, thicknesses "
                     "above 0, sizes not below 0, sizes and deductions of at most 1e8 and angles from 0 to 180 "
                     "degrees")
LARGEST = 100000000


def out_of_range(name, value, lower="of at least 0", upper=LARGEST):
    """The script error of a query number or inner radius outside its range."""
    bound = f" and at most {upper}" if upper is not None else ""
    return {"error": f"cam.bend.selectDieGroups(): {name} must be a finite number {lower}{bound}, not {value}"}


def row(upper, lower, thickness, angle, radius, sharp, material="steel"):
    return {"sheetBendingMaterialId": material, "upperDieGroupId": upper, "lowerDieGroupId": lower,
            "thickness": thickness, "bendAngle": angle, "innerRadius": radius, "sharpDeduction": sharp}


def priority(upper, lower, value):
    return {"upperDieGroupId": upper, "lowerDieGroupId": lower, "sheetBendingMaterialId": "steel",
            "sheetThickness": 2.0, "priority": value}


def query(thickness, degrees, max_opening=20.0):
    return {"thickness": thickness, "bendAngle": degrees * DEG, "maxOpeningWidth": max_opening}


def neutral(q, radius):
    return {"baseClass": {"roundDeduction": q["bendAngle"] * q["thickness"] * -0.5, "innerRadius": radius},
            "upperDieGroupId": "", "lowerDieGroupId": "", "thickness": q["thickness"], "type": "neutralAxis",
            "sharpDeduction": 0}


def database(r, reported_radius=None):
    """The choice a (possibly interpolated) row gives: its radius limited by the lower die's
    opening, and the round deduction from its sharp deduction."""
    angle = r["bendAngle"] * 0.017453292519943295
    radius = r["innerRadius"]
    width = OPENING[r["lowerDieGroupId"]]
    if width != 0:
        limit = 0.5 * width / abs(math.sin(angle / 2)) if angle < math.pi else 0.5 * width
        radius = min(limit, max(radius, 0.0))
    outer = radius + r["thickness"]
    setback = math.tan(angle / 2) if abs(angle) < math.pi / 2 else 1.0
    return {"baseClass": {"roundDeduction": r["sharpDeduction"] - angle * outer + 2 * outer * setback,
                          "innerRadius": radius if reported_radius is None else reported_radius},
            "upperDieGroupId": r["upperDieGroupId"], "lowerDieGroupId": r["lowerDieGroupId"],
            "thickness": r["thickness"], "type": "database", "sharpDeduction": r["sharpDeduction"]}


def interpolated(lo, hi, q):
    """The row between lo and hi at the query's angle, as the selector takes it apart."""
    angle = q["bendAngle"] * 57.29577951308232
    out = dict(hi)
    out["bendAngle"] = max(min(angle, 180.0), -180.0)
    t = (angle - lo["bendAngle"]) / (hi["bendAngle"] - lo["bendAngle"])
    out["innerRadius"] = max(lo["innerRadius"] + (hi["innerRadius"] - lo["innerRadius"]) * t, 0.0002)
    out["sharpDeduction"] = lo["sharpDeduction"] + (hi["sharpDeduction"] - lo["sharpDeduction"]) * t
    return out


def flat(r):
    """The 0-degree row that bends below the first tabulated angle interpolate towards."""
    return dict(r, bendAngle=0.0, innerRadius=5000.0, sharpDeduction=0.0)


def with_angle(r, q):
    return dict(r, bendAngle=q["bendAngle"] * 57.29577951308232)


def cases():
    """(name, arguments, expected choices or error, log line expected or None)."""
    out = []

    def case(name, options, q, radius, expected, priorities=(), log=None, upper=UPPER, lower=LOWER):
        out.append((name, [list(options), upper, lower, list(priorities), q, radius], expected, log))

    q90 = query(2.0, 90)
    case("empty options: the neutral-axis choice alone", [], q90, 3.0, [neutral(q90, 3.0)])
    case("an upper die group that is not given, its lower one neither", [row("X", "Y", 2.0, 90, 3, 1)], q90, 3.0,
         [], log=UPPER_MISSING)
    case("a lower die group that is not given", [row("U1", "L0", 2.0, 90, 3, 1), row("U1", "Y", 2.0, 90, 3, 1)],
         q90, 3.0, [], log=LOWER_MISSING)

    r25 = row("U1", "L0", 2.5, 90, 3, 1)
    q1 = query(1.0, 90)
    case("thickness 1.0 against rows of 2.5: nearer to 0.0, so no row", [r25], q1, 3.0, [neutral(q1, 3.0)])
    r10, r20 = row("U1", "L0", 1.0, 90, 3, 1), row("U2", "L0", 2.0, 90, 3, 1)
    q15 = query(1.5, 90)
    case("thickness 1.5 between 1.0 and 2.0: the first row's", [r10, r20], q15, 3.0,
         [database(r10), neutral(q15, 3.0)])
    case("the first of them again, the other way round", [r20, r10], q15, 3.0, [database(r20), neutral(q15, 3.0)])

    r90 = row("U1", "L0", 2.0, 90, 3.0, 1.0)
    q904, q905 = query(2.0, 90.4), query(2.0, 90.5)
    case("a single row at 90 for 90.4: the row itself", [r90], q904, 3.0, [database(r90), neutral(q904, 3.0)])
    case("a single row at 90 for 90.5: nothing from it", [r90], q905, 3.0, [neutral(q905, 3.0)])
    case("two equal rows act as one", [r90, dict(r90)], q904, 3.0, [database(r90), neutral(q904, 3.0)])

    r30 = row("U1", "L0", 2.0, 30, 4.0, 0.5)
    q95, q951, q10 = query(2.0, 95), query(2.0, 95.1), query(2.0, 10)
    case("rows at 30 and 90 for 95: extrapolated", [r30, r90], q95, 3.0,
         [database(interpolated(r30, r90, q95)), neutral(q95, 3.0)])
    case("rows at 30 and 90 for 95.1: nothing", [r30, r90], q951, 3.0, [neutral(q951, 3.0)])
    case("rows at 30 and 90 for 10: towards the added flat row", [r90, r30], q10, 3.0,
         [database(interpolated(flat(r30), r30, q10)), neutral(q10, 3.0)])

    # The radius 3 is limited to half the opening over sin(45 degrees) by the opening 2.
    tight, open_ = row("U1", "L2", 2.0, 90, 3.0, 1.0), row("U1", "L0", 2.0, 90, 3.0, 1.0)
    case("opening width 0 leaves the radius", [open_], q90, 3.0, [database(open_), neutral(q90, 3.0)])
    case("opening width 2 limits it, too far below the target", [tight], q90, 3.0,
         [neutral(q90, 3.0), database(tight)])
    check_limit = database(tight)["baseClass"]["innerRadius"]
    assert math.isclose(check_limit, 1 / math.sin(math.pi / 4)), check_limit

    a, b = row("U1", "L1", 2.0, 90, 3.0, 1.0), row("U2", "L1", 2.0, 90, 3.0, 1.0)
    case("equal radii: the smaller upper die radius first", [a, b], q90, 3.0,
         [database(a), database(b), neutral(q90, 3.0)])
    case("priorities 2 and 5: 5 first", [a, b], q90, 3.0, [database(b), database(a), neutral(q90, 3.0)],
         priorities=[priority("U1", "L1", 2), priority("U2", "L1", 5)])
    case("a negative priority below a pair without one", [a, b], q90, 3.0,
         [database(b), database(a), neutral(q90, 3.0)], priorities=[priority("U1", "L1", -1)])
    wide = row("U1", "LW", 2.0, 90, 3.0, 1.0)
    case("suitable before the neutral axis, too wide an opening after it", [wide, a], q90, 3.0,
         [database(a), neutral(q90, 3.0), database(wide)])
    small = row("U2", "L1", 2.0, 90, 1.0, 1.0)
    case("too small a radius after the neutral axis", [small, a], q90, 3.0,
         [database(a), neutral(q90, 3.0), database(small)])
    twin = row("U3", "L1", 2.0, 90, 3.0, 1.0)
    case("choices the order does not separate keep their order of making (the last option first)", [a, twin],
         q90, 3.0, [database(twin), database(a), neutral(q90, 3.0)])

    h1, h2 = row("U1", "L1", 2.0, 160, 3.0, 1.0), row("U2", "L1", 2.0, 160, 1.0, 1.0)
    q160 = query(2.0, 160)
    case("a hem with the radius at least the thickness: ordered on the own radii, then closed", [h1, h2], q160, 3.0,
         [database(h1, 3.0), neutral(q160, 3.0), database(h2, 3.0)])
    case("a hem with the radius below the thickness: closed, then ordered", [h2, h1], q160, 1.0,
         [database(h1, 1.0), database(h2, 1.0), neutral(q160, 1.0)])

    # Bracketing rows of one angle: the upper row's values, no division by zero.
    z0, z30 = row("U1", "L0", 2.0, 0, 2.5, 0.25), row("U1", "L0", 2.0, 30, 4.0, 0.5)
    q0 = query(2.0, 0)
    case("a table row at 0 beside the added one, asked at 0", [z0, z30], q0, 3.0,
         [database(z0), neutral(q0, 3.0)])
    m1, m2 = row("U1", "L0", 2.0, 90, 3.0, 1.0, "steel"), row("U1", "L0", 2.0, 90, 3.5, 1.5, "steel2")
    q92 = query(2.0, 92)
    case("rows differing only in material, asked beyond them", [r30, m1, m2], q92, 3.0,
         [database(with_angle(m2, q92)), neutral(q92, 3.0)])

    # The query and the inner radius are the bend's own numbers: one that no bend can have
    # is the script's error.
    above_zero = "above 0"
    for name, q, radius, expected in [
            ("a query thickness that is no number", dict(q90, thickness=math.nan), 3.0,
             out_of_range("query.thickness", "nan", above_zero)),
            ("a negative query thickness", dict(q90, thickness=-1), 3.0,
             out_of_range("query.thickness", -1, above_zero)),
            ("a query thickness of 0", dict(q90, thickness=0), 3.0, out_of_range("query.thickness", 0, above_zero)),
            ("a bend angle beyond a turn", dict(q90, bendAngle=1e308), 3.0,
             out_of_range("|query.bendAngle|", "1e+308", upper=2 * math.pi)),
            ("an opening that is infinite", dict(q90, maxOpeningWidth=math.inf), 3.0,
             out_of_range("query.maxOpeningWidth", "inf", upper=None)),
            ("a negative opening", dict(q90, maxOpeningWidth=-1), 3.0,
             out_of_range("query.maxOpeningWidth", -1, upper=None)),
            ("an inner radius that is infinite", q90, math.inf, out_of_range("innerRadius", "inf")),
            ("a negative inner radius", q90, -1, out_of_range("innerRadius", -1))]:
        case(name, [a], q, radius, expected)
    # The script library's widest opening where the flanges set none, and a sharp bend.
    q_open = dict(q90, maxOpeningWidth=1.7976931348623157e308)
    case("the largest number as the opening", [a], q_open, 3.0, [database(a), neutral(q_open, 3.0)])
    case("an inner radius of 0", [], q90, 0.0, [neutral(q90, 0.0)])
    # A number cell that is null reads as no number, a size below 0 or an angle beyond a
    # turn is none a die can have: refused, not interpolated over.
    q60 = query(2.0, 60)
    for name, options, upper, lower in [
            ("a row radius that is null", [dict(r30, innerRadius=None), r90], UPPER, LOWER),
            ("a row angle that is null", [dict(r30, bendAngle=None), r90], UPPER, LOWER),
            ("a negative row radius", [dict(r30, innerRadius=-1), r90], UPPER, LOWER),
            ("a row thickness of 0", [dict(r30, thickness=0), r90], UPPER, LOWER),
            ("a row angle beyond a turn", [dict(r30, bendAngle=400), r90], UPPER, LOWER),
            ("a row angle of -1", [dict(r30, bendAngle=-1), r90], UPPER, LOWER),
            ("a row angle above a half turn", [r30, dict(r90, bendAngle=180.5)], UPPER, LOWER),
            ("a row thickness of 1e308", [dict(r30, thickness=1e308), r90], UPPER, LOWER),
            ("a row sharp deduction of 1e308", [dict(r30, sharpDeduction=1e308), r90], UPPER, LOWER),
            ("a row sharp deduction beyond every length", [r30, dict(r90, sharpDeduction=-2e8)], UPPER, LOWER),
            ("a row radius of 1e308", [dict(r30, innerRadius=1e308), r90], UPPER, LOWER),
            ("an opening width of 1e308", [tight], UPPER,
             [dict(g, openingWidth=1e308) if g["identifier"] == "L2" else g for g in LOWER]),
            ("a negative opening width of a lower die group", [tight], UPPER,
             [dict(g, openingWidth=-2.0) if g["identifier"] == "L2" else g for g in LOWER]),
            ("a negative radius of an upper die group", [a], [dict(UPPER[0], radius=-1.0)] + UPPER[1:], LOWER)]:
        case(name, options, q60, 3.0, [], log=ROWS_OUT_OF_RANGE, upper=upper, lower=lower)

    old = {"serialization_version": 0, "bendMaterialId": "steel", "upperDieGroupId": "U1", "lowerDieGroupId": "L0",
           "thickness": 2.0, "bendAngle": 90, "innerRadius": 3.0, "sharpDeduction": 1.0}
    case("a row of the older form names its material bendMaterialId", [old], q90, 3.0,
         [database(open_), neutral(q90, 3.0)])

    def conversion(text):
        return {"error": f'Error converting script argument of type {text} for function "selectDieGroups"'}

    bad_row = {"upperDieGroupId": "U1"}
    lists = "zorv::backend::ApiReadonlyVector<zorv::rowapi::Row<(zorv::rowapi::Type){}> >"
    out.append(("every argument bad: the inner radius is named", [[bad_row], [1], [1], [1], 5, {}],
                conversion("double"), None))
    out.append(("a query without its opening", [[], [], [], [], {"thickness": 2, "bendAngle": 1}, 3],
                conversion("zorv::backend::DieSelector::Query"), None))
    out.append(("bad rows everywhere: the priorities are named", [[bad_row], [1], [1], [{}], q90, 3],
                conversion(lists.format(47)), None))
    out.append(("a lower die group without opening", [[bad_row], [1], [{"identifier": "L"}], [], q90, 3],
                conversion(lists.format(25)), None))
    out.append(("an upper die group that is a number", [[bad_row], [1], [], [], q90, 3],
                conversion(lists.format(24)), None))
    out.append(("an option without its numbers", [[bad_row], [], [], [], q90, 3], conversion(lists.format(26)),
                None))
    return out


def close(got, expected):
    if isinstance(expected, float) and isinstance(got, (int, float)):
        return math.isclose(got, expected, rel_tol=1e-12, abs_tol=1e-12)
    if isinstance(expected, dict) and isinstance(got, dict):
        return got.keys() == expected.keys() and all(close(got[k], expected[k]) for k in expected)
    if isinstance(expected, list) and isinstance(got, list):
        return len(got) == len(expected) and all(close(g, e) for g, e in zip(got, expected))
    return got == expected


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    table = cases()
    module = MODULE.replace("CASES_JSON", json.dumps([{"args": args} for _, args, _, _ in table]))
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, module)
    for (name, _, expected, _), got in zip(table, out):
        if not close(got, expected):
            check(name, got, expected)
    check("one result per case", len(out), len(table))
    for message in (UPPER_MISSING, LOWER_MISSING, ROWS_OUT_OF_RANGE):
        check(f"log lines {message!r}", log.count(message), sum(1 for _, _, _, line in table if line == message))
    check("no class version in any result", "serialization_version" in json.dumps(out), False)
    check.finish("selectDieGroups: all cases as expected")


if __name__ == "__main__":
    main()
