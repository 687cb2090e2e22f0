#!/usr/bin/env python3
"""zorv.cam.laser through the program: the times of point sequences, segment lists and
closed contours against a motion-time model written out here, the conversion errors (the
last argument first) and the refused segments and polygons.

The model (move_time, segment_limits, segments_time) is also the peer of the motionTime
benchmark (subprojects/vncam/bench/motiontime.py).

Usage: camlaser.py ZORVCLI
"""

import json
import math
import os
import sys
import tempfile

from fsscript import ATTEMPT, run_module

V_MAX = 50000 / 60
A_MAX = 5000.0
BIG = sys.float_info.max

LINE, CCW, CW = 1, 2, 3


# ---- the model -------------------------------------------------------------------------

def move_time(length, v_in, v_out, a, v_max):
    """One straight move from v_in to v_out, never above v_max, ramps of acceleration a."""
    s_acc = (v_max - v_in) * (v_in + 0.5 * (v_max - v_in)) / a
    s_dec = (v_max - v_out) * (v_out + 0.5 * (v_max - v_out)) / a
    total = s_acc + s_dec
    if total > length:
        r = 0.5 * (total - length)
        s_acc -= r
        s_dec -= r
        total = s_acc + s_dec
        if s_acc < 0:
            s_acc, s_dec = 0.0, total
        elif s_dec < 0:
            s_acc, s_dec = total, 0.0
    return ((math.sqrt(v_in * v_in + 2 * a * s_acc) - v_in + math.sqrt(v_out * v_out + 2 * a * s_dec) - v_out) / a
            + (length - total) / v_max)


def segment_limits(seg, limits):
    """(acceleration, speed) that the axes allow along a segment
    (type, fx, fy, tx, ty, cx, cy, radius, length); limits (vx, vy, ax, ay)."""
    kind, fx, fy, tx, ty, _, _, radius, length = seg
    vx, vy, ax, ay = limits
    if kind == LINE:
        ux, uy = abs((tx - fx) / length), abs((ty - fy) / length)
        return ux * ax + uy * ay, ux * vx + uy * vy
    a = min(ax, ay)
    return a, min(0.28 * math.sqrt(radius * a), min(vx, vy))


def direction(seg, px, py):
    kind, fx, fy, tx, ty, cx, cy = seg[:7]
    if kind == LINE:
        return tx - fx, ty - fy
    rx, ry = px - cx, py - cy
    n = math.hypot(rx, ry)
    rx, ry = rx / n, ry / n
    return (-ry, rx) if kind == CCW else (ry, -rx)


def is_corner(before, after):
    t1 = direction(before, before[3], before[4])
    t2 = direction(after, after[1], after[2])
    dot = t1[0] * t2[0] + t1[1] * t2[1]
    return 0.9999800001000001 * (t1[0] ** 2 + t1[1] ** 2) * (t2[0] ** 2 + t2[1] ** 2) > dot * dot


def segments_time(segments, limits, v_cap, a_cap):
    n = len(segments)
    if n == 0:
        return 0.0
    legs = []
    for seg in segments:
        a, v = segment_limits(seg, limits)
        legs.append((min(a, a_cap), min(v, v_cap), seg[8]))
    corner = min(0.28 * math.sqrt(min(limits[2], limits[3])), min(limits[0], limits[1]))
    w = [1e40] * (n + 1)
    for j in range(1, n):
        w[j] = min(corner, v_cap) if is_corner(segments[j - 1], segments[j]) else v_cap
    w[0] = w[n] = 0.0
    for i, (a, v, length) in enumerate(legs):
        w[i + 1] = min(w[i + 1], v, math.sqrt(4 * w[i] ** 2 + 2 * a * length) - w[i])
    for i in range(n - 1, -1, -1):
        a, v, length = legs[i]
        w[i] = min(w[i], v, math.sqrt(4 * w[i + 1] ** 2 + 2 * a * length) - w[i + 1])
    return sum(move_time(length, w[i], w[i + 1], a, v) for i, (a, v, length) in enumerate(legs))


# ---- geometry as scripts give it ------------------------------------------------------

def pt(x, y):
    return {"entries": [x, y]}


def line(a, b):
    return {"type": "line", "content": {"from": pt(*a), "to": pt(*b)}}


def arc(a, b, c, ccw=True):
    return {"type": "arc", "content": {"from": pt(*a), "to": pt(*b), "center": pt(*c), "ccw": ccw}}


def model_segment(script_segment):
    """A script segment as the model reads it, with its length measured here."""
    c = script_segment["content"]
    (fx, fy), (tx, ty) = c["from"]["entries"], c["to"]["entries"]
    if script_segment["type"] == "line":
        return (LINE, fx, fy, tx, ty, 0.0, 0.0, -1.0, math.hypot(tx - fx, ty - fy))
    cx, cy = c["center"]["entries"]
    r = math.hypot(fx - cx, fy - cy)
    a0, a1 = math.atan2(fy - cy, fx - cx), math.atan2(ty - cy, tx - cx)
    sweep = (a1 - a0) % (2 * math.pi) if c["ccw"] else (a0 - a1) % (2 * math.pi)
    if math.hypot(tx - fx, ty - fy) < 1e-4:
        sweep = 2 * math.pi
    return (CCW if c["ccw"] else CW, fx, fy, tx, ty, cx, cy, r, r * sweep)


def stored(seg):
    """The archive form of a model segment, inside a script polygon."""
    kind, fx, fy, tx, ty, cx, cy, radius, length = seg
    return {"from": pt(fx, fy), "to": pt(tx, ty), "center": pt(cx, cy), "radius": radius, "length": length,
            "type": kind}


def polygon(*segments):
    return {"path": [stored(s) for s in segments]}


def model_line(a, b):
    return model_segment(line(a, b))


def rectangle(w, h):
    corners = [(0, 0), (w, 0), (w, h), (0, h)]
    return [model_line(corners[i], corners[(i + 1) % 4]) for i in range(4)]


MODULE = ATTEMPT + r"""
const CASES = CASES_JSON;
export function run() {
    const laser = zorv.cam.laser;
    const util = zorv.geo.util;
    return CASES.map(c => {
        const time = attempt(() => laser[c.fn](...c.args));
        const segments = c.fn === "computeContourTime" && typeof time === "number"
            ? util.polygonSegments(c.args[0]) : null;
        return {time: time, segments: segments};
    });
}
"""


def cases():
    """(name, function, arguments, expected: a number, a model's time, or an error text)."""
    out = []
    p, s, c = "computePointsTime", "computeSegmentsTime", "computeContourTime"
    lims = [V_MAX, A_MAX]

    def leg(d):
        return move_time(d, 0, 0, A_MAX, V_MAX)

    out.append(("no points", p, [[], *lims], 0.0))
    out.append(("one point", p, [[pt(3, 4)], *lims], 0.0))
    out.append(("1000 mm", p, [[pt(0, 0), pt(1000, 0)], *lims], ("approx", 1.366667)))
    out.append(("100 mm", p, [[pt(0, 0), pt(60, 80)], *lims], ("approx", 0.282843)))
    out.append(("three collinear points 500 mm apart", p, [[pt(0, 0), pt(500, 0), pt(1000, 0)], *lims],
                ("approx", 1.533333)))
    out.append(("equal points", p, [[pt(7, 7), pt(7, 7)], *lims], 0.0))
    out.append(("the legs of a tour", p, [[pt(0, 0), pt(30, 40), pt(30, 0.5), pt(-200, 0.5)], *lims],
                leg(50) + leg(39.5) + leg(230)))

    no_axes = (BIG, BIG, BIG, BIG)
    long_line = line((0, 0), (1000, 0))
    out.append(("a 1000 mm line: the leg", s, [[long_line], *lims], leg(1000)))
    out.append(("a 100 mm line", s, [[line((0, 0), (0, 100))], *lims], ("approx", 0.282843)))
    out.append(("no segments", s, [[], *lims], 0.0))
    gapped = [line((0, 0), (400, 0)), line((401, 0), (1000, 0))]
    filled = [line((0, 0), (400, 0)), line((400, 0), (401, 0)), line((401, 0), (1000, 0))]
    out.append(("a 1 mm gap", s, [gapped, *lims],
                segments_time([model_segment(x) for x in filled], no_axes, V_MAX, A_MAX)))
    out.append(("the gap filled", s, [filled, *lims],
                segments_time([model_segment(x) for x in filled], no_axes, V_MAX, A_MAX)))
    near = [line((0, 0), (400, 0)), line((400.00005, 0), (1000, 0))]
    out.append(("a gap of 0.00005 mm is not bridged", s, [near, *lims],
                segments_time([model_segment(x) for x in near], no_axes, V_MAX, A_MAX)))
    turned = [line((0, 0), (400, 0)), arc((400, 0), (400, 200), (400, 100)), line((300, 200), (0, 0))]
    out.append(("a line, a half circle and a bridged line", s, [turned, *lims],
                segments_time([model_segment(x) for x in
                               [turned[0], turned[1], line((400, 200), (300, 200)), turned[2]]],
                              no_axes, V_MAX, A_MAX)))
    invalid = "cam.laser.computeSegmentsTime():  Invalid segment(s) submitted."
    out.append(("two bad segments among good ones", s,
                [[long_line, line((5, 5), (5, 5)), arc((0, 0), (2, 0), (0, 0)), long_line], *lims],
                ("error", invalid)))

    def conversion(function, type_text):
        return ("error", f'Error converting script argument of type {type_text} for function "{function}"')

    segments_type = ("zorv::backend::ApiReadonlyVector<std::variant<zorv::backend::SegmentContent<"
                     "(zorv::backend::SegmentType)0>, zorv::backend::SegmentContent<(zorv::backend::SegmentType)1> > >")
    points_type = "zorv::backend::ApiReadonlyVector<vngeo::Point<double, 2ul> >"
    out.append(("an object as aMax, the points bad too", p, ["points", V_MAX, {"a": 1}], conversion(p, "double")))
    out.append(("vMax bad, the points bad too", p, ["points", {"v": 1}, A_MAX], conversion(p, "double")))
    out.append(("the points bad", p, [[{"x": 1}], *lims], conversion(p, points_type)))
    out.append(("\"Line\" is no segment type", s, [[{"type": "Line", "content": long_line["content"]}], *lims],
                conversion(s, segments_type)))
    out.append(("an arc without ccw", s, [[{"type": "arc", "content": long_line["content"]}], *lims],
                conversion(s, segments_type)))

    polygon_type = "vngeo::d2::Polygon"
    square = rectangle(100, 100)
    out.append(("an open polygon", c, [polygon(*square[:3]), *lims], conversion(c, polygon_type)))
    zero = (LINE, 0.0, 0.0, 100.0, 0.0, 0.0, 0.0, -1.0, 0.0)
    out.append(("a line of stored length 0", c, [polygon(zero, *square[1:]), *lims], conversion(c, polygon_type)))
    negative = zero[:8] + (-5.0,)
    out.append(("a line of stored length -5", c, [polygon(negative, *square[1:]), *lims],
                conversion(c, polygon_type)))
    out.append(("vMax bad, the polygon open too", c, [polygon(*square[:3]), {"v": 1}, A_MAX], conversion(c, "double")))

    contours = {
        "a square": square,
        "a rectangle": rectangle(300, 20),
        "a circle": [model_segment(arc((50, 0), (50, 0), (0, 0)))],
        "a slot": [model_line((0, 0), (100, 0)), model_segment(arc((100, 0), (100, 20), (100, 10))),
                   model_line((100, 20), (0, 20)), model_segment(arc((0, 20), (0, 0), (0, 10)))],
    }
    for name, segs in contours.items():
        out.append((name, c, [polygon(*segs), *lims], ("contour", segs)))
    return out


def script_value_of(seg):
    """A model segment as a script segment, for the segment time of a contour's sides."""
    kind, fx, fy, tx, ty, cx, cy = seg[:7]
    if kind == LINE:
        return line((fx, fy), (tx, ty))
    return arc((fx, fy), (tx, ty), (cx, cy), kind == CCW)


def close(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(b))


def main():
    zorvcli = sys.argv[1]
    table = cases()
    # The contours' sides again, as segments: no corner speed there.
    sides = [(name + ": its sides as segments", "computeSegmentsTime",
              [[script_value_of(x) for x in expected[1]], V_MAX, A_MAX], ("sides", name))
             for name, _, _, expected in table if isinstance(expected, tuple) and expected[0] == "contour"]
    table += sides
    payload = [{"fn": fn, "args": args} for _, fn, args, _ in table]
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        results, log = run_module(zorvcli, home, work, MODULE.replace("CASES_JSON", json.dumps(payload)))
    failures = []
    times = {}
    for (name, _, _, expected), result in zip(table, results):
        got = result["time"]
        times[name] = got
        if isinstance(expected, float):
            ok = isinstance(got, (int, float)) and close(got, expected)
        elif expected[0] == "approx":
            ok = isinstance(got, (int, float)) and abs(got - expected[1]) < 5e-7
        elif expected[0] == "error":
            ok = got == {"error": expected[1]}
        elif expected[0] == "contour":
            # The model along the segments that the program holds for the polygon.
            held = [model_segment(x) for x in result["segments"]]
            want = segments_time(held, (V_MAX, V_MAX, A_MAX, A_MAX), V_MAX, A_MAX)
            ok = isinstance(got, (int, float)) and close(got, want) and len(held) == len(expected[1])
            expected = want
        else:
            continue
        if not ok:
            failures.append(f"{name}: got {got!r}, expected {expected!r}")
    for name, _, _, expected in table:
        if isinstance(expected, tuple) and expected[0] == "sides":
            contour, segments = times[expected[1]], times[name]
            if not (isinstance(segments, (int, float)) and contour > segments):
                failures.append(f"{expected[1]}: contour time {contour} not above its segment time {segments}")
    # The invalid segments were reported once, for the one call that had them.
    reported = log.count("Invalid segment(s) submitted.")
    if reported != 1:
        failures.append(f"the invalid-segment error was logged {reported} times")
    if failures:
        sys.exit("\n".join(failures))
    print(f"ok {len(table)}")


if __name__ == "__main__":
    main()
