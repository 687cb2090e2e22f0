#!/usr/bin/env python3
"""Coordinate systems, rotations and tours of zorv.geo.util through the program, against
numpy and against brute-force optimal tours.

Usage: geotransforms.py ZORVCLI
"""

import itertools
import json
import math
import os
import random
import sys
import tempfile

import numpy as np

from fsscript import ATTEMPT, Checks, conversion, run_module

MODULE = ATTEMPT + r"""
function v(e) { return {entries: e}; }
function cs(o, m) { return {origin: v(o), unitaryMatrix: v(m)}; }
function square(x0, y0, s) {
    const c = [[x0, y0], [x0 + s, y0], [x0 + s, y0 + s], [x0, y0 + s]];
    return {path: c.map((p, i) => ({from: v(p), to: v(c[(i + 1) % 4]), center: v([0, 0]), radius: -1,
                                    length: s, type: 1}))};
}
export function run() {
    const g = zorv.geo.util;
    const input = INPUT;
    const out = {};
    out.rotations = input.pairs.map(([u, w]) => g.rotationMatrix(v(u), v(w)).entries);
    out.inverses = input.systems.map(([o, m]) => {
        const s = cs(o, m);
        const inv = g.invertCoordinateSystem(s);
        return [inv, g.applyCoordinateSystem(s, inv), g.applyCoordinateSystem(inv, s),
                g.toProjectiveTransformationMatrix(s).entries];
    });
    out.created = [g.createCoordinateSystem(v([0, 0, 0]), v([0, 0, 1]), v([0, 1, 0])),
                   g.createCoordinateSystem(v([1, 2, 3]), v([2, 0, 0]), v([0, 3, 0]))];
    const iop = {outerPolygon: square(0, 0, 10), innerPolygons: [square(2, 2, 3)]};
    const mirrored = g.transformIop(iop, {origin: v([5, 0]), unitaryMatrix: v([1, 0, 0, -1])});
    const scaled = g.transformIop(iop, {origin: v([0, 0]), unitaryMatrix: v([2, 0, 0, 2])});
    out.transformed = [g.volume(mirrored), g.boundingBox2d(mirrored), g.volume(g.outerPolygon(mirrored)),
                       g.centroid(g.outerPolygon(mirrored)), g.volume(scaled), g.boundingBox2d(scaled)];
    out.orientation = [mirrored, scaled].map(r => [g.outerPolygon(r), g.innerPolygons(r)[0]]);
    out.errors = [attempt(() => g.createCoordinateSystem(v([0, 0, 0]), v([1, 0, 0]), v([1, 1, 0]))),
                  attempt(() => g.createCoordinateSystem(v([0, 0, 0]), v([1, 0, 0]), v([-1, 0, 0]))),
                  attempt(() => g.invertCoordinateSystem(cs([1, 2, 3], [0, 0, 0, 0, 0, 0, 0, 0, 0]))),
                  attempt(() => g.transformIop(iop, {origin: v([0, 0]), unitaryMatrix: v([1, 1, 0, 1])})),
                  attempt(() => g.rotationMatrix(v([1, 0]), v([0, 1, 0]))),
                  attempt(() => g.applyCoordinateSystem(cs([0, 0, 0], [1, 0, 0, 0, 1, 0, 0, 0, 1]), {origin: v([0, 0, 0])})),
                  attempt(() => g.invertCoordinateSystem({serialization_version: 0, origin: v([1, 0, 0]),
                                                          rotationMatrix: v([1, 0, 0, 0, 1, 0, 0, 0, 1])})),
                  attempt(() => g.transformIop(iop, {origin: v([0]), unitaryMatrix: v([1, 0, 0, 1])})),
                  attempt(() => g.tsp([{entries: [1]}]))];
    out.tours = input.tours.map(points => [g.tsp(points.map(v)), g.tsp(points.map(v))]);
    return out;
}
"""

HUGE_POINTS = 9


def rodrigues(u, v):
    k = np.cross(u, v)
    s, c = np.linalg.norm(k), np.dot(u, v)
    kx = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    return np.eye(3) + kx + kx @ kx * ((1 - c) / (s * s))


def matrix(entries, n):
    return np.array(entries, dtype=float).reshape(n, n).T  # column by column


def unit(rng):
    x = np.array([rng.gauss(0, 1) for _ in range(3)])
    return x / np.linalg.norm(x)


def tour_length(points, order):
    return sum(math.dist(points[order[i - 1]], points[order[i]]) for i in range(len(order)))


def optimum(points):
    rest = range(1, len(points))
    return min(tour_length(points, (0,) + p) for p in itertools.permutations(rest))


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    rng = random.Random(109)
    pairs = [(list(unit(rng)), list(unit(rng))) for _ in range(20)]
    pairs += [([1, 0, 0], [0, 1, 0]), ([1, 0, 0], [1, 0, 0]), ([1, 0, 0], [-1, 0, 0]), ([0, 0, 1], [0, 0, -1])]
    rotation = lambda: np.linalg.qr(np.array([[rng.gauss(0, 1) for _ in range(3)] for _ in range(3)]))[0]
    systems = []
    for scale in ((1, 1, 1), (2, 0.5, 3), (1e-3, 1, 1e3)):
        m = rotation() @ np.diag(scale)
        systems.append(([rng.uniform(-50, 50) for _ in range(3)], list(m.T.flatten())))
    tours = [[], [[3, 4]], [[0, 0], [5, 5]], [[0, 0], [1, 0], [2, 0]], [[0, 0], [10, 0], [0, 10], [10, 10]],
             [[1, 1], [1, 1], [4, 2], [1, 1], [4, 2]]]
    for n in range(4, HUGE_POINTS + 1):
        tours.append([[rng.uniform(0, 100), rng.uniform(0, 100)] for _ in range(n)])
    data = {"pairs": pairs, "systems": systems, "tours": tours}
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, _ = run_module(zorvcli, home, work, MODULE.replace("INPUT", json.dumps(data)))
        again, _ = run_module(zorvcli, home, work, MODULE.replace("INPUT", json.dumps(data)))

    for (u, v), got in zip(pairs, out["rotations"]):
        a = matrix(got, 3)
        check(f"rotation {u} -> {v} turns u into v", np.allclose(a @ np.array(u), v, atol=1e-12), True)
        check(f"rotation {u} -> {v} is a rotation", np.allclose(a @ a.T, np.eye(3), atol=1e-12) and
              math.isclose(np.linalg.det(a), 1, abs_tol=1e-12), True)
        if np.linalg.norm(np.cross(u, v)) > 1e-6:
            check(f"rotation {u} -> {v} by Rodrigues", np.allclose(a, rodrigues(np.array(u), np.array(v)), atol=1e-12),
                  True)
    check("quarter turn about z", out["rotations"][20], [0, 1, 0, -1, 0, 0, 0, 0, 1])
    check("equal vectors", out["rotations"][21], [1, 0, 0, 0, 1, 0, 0, 0, 1])
    check("half turn about y", out["rotations"][22], [-1, 0, 0, 0, 1, 0, 0, 0, -1])

    for (o, m), (inv, left, right, projective) in zip(systems, out["inverses"]):
        mm = matrix(m, 3)
        full = np.eye(4)
        full[:3, :3], full[:3, 3] = mm, o
        check("4x4 layout", np.allclose(matrix(projective, 4), full), True)
        check("inverse is numpy's", np.allclose(matrix(inv["unitaryMatrix"]["entries"], 3), np.linalg.inv(mm),
                                                rtol=1e-9, atol=1e-12) and
              np.allclose(inv["origin"]["entries"], -np.linalg.inv(mm) @ o, rtol=1e-9, atol=1e-9), True)
        for name, product in (("system after inverse", left), ("inverse after system", right)):
            check(name, np.allclose(matrix(product["unitaryMatrix"]["entries"], 3), np.eye(3), atol=1e-9) and
                  np.allclose(product["origin"]["entries"], 0, atol=1e-9), True)
    check("tube frame", out["created"][0]["unitaryMatrix"]["entries"], [0, 0, 1, 0, 1, 0, -1, 0, 0])
    check("axes keep their lengths", out["created"][1], {"origin": {"entries": [1, 2, 3]},
                                                          "unitaryMatrix": {"entries": [2, 0, 0, 0, 3, 0, 0, 0, 6]}})

    area, box, outer_area, centroid, scaled_area, scaled_box = out["transformed"]
    check("mirrored area", area, 91)
    check("mirrored box", box, {"lower": {"entries": [5, -10]}, "upper": {"entries": [15, 0]}})
    check("mirrored outer area", outer_area, 100)
    check("mirrored centroid", centroid, {"entries": [10, -5]})
    check("scaled area", scaled_area, 364)
    check("scaled box", scaled_box, {"lower": {"entries": [0, 0]}, "upper": {"entries": [20, 20]}})

    def signed_area(polygon):
        return sum(s["from"]["entries"][0] * s["to"]["entries"][1] - s["to"]["entries"][0] * s["from"]["entries"][1]
                   for s in polygon["path"]) / 2
    for i, (outer, inner) in enumerate(out["orientation"]):
        check(f"transformed {i}: outer counter-clockwise, hole clockwise",
              [signed_area(outer) > 0, signed_area(inner) < 0], [True, True])

    point_list = "zorv::backend::ApiReadonlyVector<vngeo::Point<double, 2ul> >"
    check("errors", out["errors"], [
        {"error": "geo.util.createCoordinateSystem():  x-axis and y-axis not linearly independent"},
        {"error": "geo.util.createCoordinateSystem():  x-axis and y-axis not linearly independent"},
        {"error": "geo.util.invertCoordinateSystem():  Rotation matrix determinant is 0."},
        {"error": "geo.util.transformIop():  Coordinate system is not orthonormal"},
        {"error": conversion("vngeo::Vector<double, 3ul>", "rotationMatrix")},
        {"error": conversion("vngeo::CoordinateSystem<double, 3ul>", "applyCoordinateSystem")},
        {"origin": {"entries": [-1, 0, 0]}, "unitaryMatrix": {"entries": [1, 0, 0, 0, 1, 0, 0, 0, 1]}},
        {"error": conversion("vngeo::CoordinateSystem<double, 2ul>", "transformIop")},
        {"error": conversion(point_list, "tsp")}])

    check("tours are equal on every run", out["tours"], again["tours"])
    fixed = [[], [0], [0, 1], [0, 1, 2], [3, 1, 0, 2]]
    check("the fixed tours", [t[0] for t in out["tours"][:5]], fixed)
    for points, (order, second) in zip(tours, out["tours"]):
        check(f"tour of {len(points)} points is a permutation", sorted(order), list(range(len(points))))
        check(f"tour of {len(points)} points twice alike", order, second)
    for points, (order, _) in zip(tours[6:], out["tours"][6:]):
        # Ruin and recreate with 256 rounds finds the optimum of such small sets or comes close.
        best = optimum(points)
        check(f"tour of {len(points)} random points within 5% of the optimum",
              tour_length(points, order) <= 1.05 * best + 1e-9, True)
    check.finish("transforms and tours answer through the program")


if __name__ == "__main__":
    main()
