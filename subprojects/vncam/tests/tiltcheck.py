"""A second reading of the part load and tipping of a part cut free on periodic slats.

Reads cases written by the tilt analysis test: the parameters, a part's vertices, its
nozzle and pivot sample points, the slat shift and tooth phase, and the program's support
hull, load, rise (with that hull and with none) and levers. Builds the support hull again
from the slat crossings of shapely's boundary intersections and shapely's convex hull, then
the load, the rise and the levers, and compares. Prints "ok <cases>" or the first
difference and exits 1.
"""
import math
import sys

from shapely.geometry import LineString, MultiPoint, Point, Polygon

STENCIL = [(0, 0), (8, 0), (5.656854249492381, 5.656854249492381), (0, 8),
           (-5.656854249492381, 5.656854249492381), (-8, 0), (-5.656854249492381, -5.656854249492381),
           (0, -8), (5.656854249492381, -5.656854249492381)]


def trunc(v):
    return int(math.trunc(v))


def support_hull(poly, p, t, shift, phase):
    x0, y0, x1, y1 = poly.bounds
    crossings = []
    x = (shift + x0) - (math.fmod(x0, p) + p)
    while x <= x1:
        if x >= x0:
            line = LineString([(x, y0 - 0.01), (x, y1 + 0.01)])
            meet = line.intersection(poly.exterior)
            ys = [c[1] for g in getattr(meet, "geoms", [meet]) for c in g.coords] if not meet.is_empty else []
            if ys:
                crossings.append((trunc(x), trunc(min(ys)), trunc(max(ys))))
        x += p
    if len(crossings) == 1:
        crossings.append((crossings[0][0] + 1, crossings[0][1], crossings[0][2]))
    points = []
    for x, lo, hi in crossings:
        f = t * (lo // t) + phase + (t if phase < lo % t else 0)
        if phase == hi % t:
            l = hi
        else:
            l = t * (hi // t) + phase - (t if phase >= hi % t else 0)
        if l < f:
            points += [(x, lo), (x, hi)]
        elif l == f:
            points.append((x, f))
        else:
            points += [(x, f), (x, l)]
    if not points:
        return None, []
    hull = MultiPoint(points).convex_hull
    coords = list(hull.exterior.coords) if hull.geom_type == "Polygon" else list(hull.coords)
    return hull, [(int(a), int(b)) for a, b in coords]


class Part:
    def __init__(self, params, vertices, nozzle, pivot):
        (self.thickness, self.material, self.sag, self.exponent, self.diameter, self.pressure, self.pitch,
         self.tooth) = params
        self.vertices = vertices
        self.poly = Polygon(vertices)
        self.nozzle = nozzle
        self.pivot = pivot

    def load(self):
        area = abs(self.poly.area)
        c = self.poly.centroid
        density = 2.66 if self.material == 2 else 7.85
        weight = density * area * self.thickness * 9.806649999999999e-06
        force = self.pressure * self.diameter * self.diameter * 0.17278759594743864
        return (c.x, c.y), weight, self.nozzle, force

    def sag_angle(self, m):
        factor = 0.02916666666666667 if self.material == 0 else 0.07500000000000001 if self.material == 2 else 0.025
        return min(math.pi / 2, m * self.sag * self.thickness ** -self.exponent * factor)

    def rise(self, hull_points):
        P = self.pivot
        C, W, Q, F = self.load()
        best = [0.0, 0.0, 0.0]

        def candidate(rise, angle, m):
            if rise > best[0]:
                best[:] = [rise, angle, m]

        if not hull_points:
            r = W / (F + W)

            def evaluate(dx, dy, m):
                L = math.hypot(dx, dy)
                u = (dx / L, dy / L)
                h = max(0.0, max(-((v[0] - P[0]) * u[0] + (v[1] - P[1]) * u[1]) for v in self.vertices))
                a = self.sag_angle(m)
                candidate(math.sin(a) * h, a, m)

            for s in STENCIL:
                cx, cy = C[0] + s[0], C[1] + s[1]
                dx, dy = cx - P[0], cy - P[1]
                if dx * dx + dy * dy > 1.0000000000000002e-08:
                    evaluate(dx, dy, W * math.hypot(dx, dy))
                for q in STENCIL:
                    qx, qy = Q[0] + q[0], Q[1] + q[1]
                    if (qx - P[0]) ** 2 + (qy - P[1]) ** 2 < 144:
                        continue
                    dx, dy = r * cx + (1 - r) * qx - P[0], r * cy + (1 - r) * qy - P[1]
                    if dx * dx + dy * dy > 1.0000000000000002e-08:
                        evaluate(dx, dy, (W + F) * math.hypot(dx, dy))
        else:
            ring = hull_points[:-1] if len(hull_points) > 1 and hull_points[0] == hull_points[-1] else hull_points
            around = sorted(((math.atan2(y - P[1], x - P[0]), (x, y)) for x, y in ring), key=lambda e: e[0])
            n = len(around)

            def axis(u):
                h = max(0.0, max(u[0] * (v[1] - P[1]) - u[1] * (v[0] - P[0]) for v in self.vertices))
                for s in STENCIL:
                    cx, cy = C[0] + s[0], C[1] + s[1]
                    m = ((cx - P[0]) * u[1] - (cy - P[1]) * u[0]) * W
                    if m > 0:
                        a = self.sag_angle(m)
                        candidate(math.sin(a) * h, a, m)
                    for q in STENCIL:
                        qx, qy = Q[0] + q[0], Q[1] + q[1]
                        M = ((qx - P[0]) * u[1] - (qy - P[1]) * u[0]) * F + m
                        if M > 0:
                            a = self.sag_angle(M)
                            candidate(math.sin(a) * h, a, M)

            for k in range(n):
                B, E = around[k][0], around[(k + 1) % n][0]
                O = B + math.pi if B <= 0 else B - math.pi
                if not ((E < B or E > O) if B <= 0 else (O < E < B)):
                    continue
                sk, sn = around[k][1], around[(k + 1) % n][1]
                ax, ay = sn[0] - P[0], sn[1] - P[1]
                if ax * ax + ay * ay > 1e-4:
                    L = math.hypot(ax, ay)
                    axis((ax / L, ay / L))
                bx, by = P[0] - sk[0], P[1] - sk[1]
                if bx * bx + by * by > 1e-4:
                    L = math.hypot(bx, by)
                    axis((bx / L, by / L))
                break
        return best

    def lever(self, hull, hull_points, point):
        rounded = Point(trunc(point[0] + 0.5), trunc(point[1] + 0.5))
        if hull is None or hull.intersects(rounded):
            return 0.0, 0.0
        best, nearest = math.inf, None
        for i in range(len(hull_points)):
            h0, h1 = hull_points[i], hull_points[(i + 1) % len(hull_points)]
            ex, ey = h1[0] - h0[0], h1[1] - h0[1]
            ee = ex * ex + ey * ey
            if ee == 0:
                continue
            pe = point[0] * ex + point[1] * ey
            if pe < h0[0] * ex + h0[1] * ey:
                c = h0
            elif pe > h1[0] * ex + h1[1] * ey:
                c = h1
            else:
                t = ((point[0] - h0[0]) * ex + (point[1] - h0[1]) * ey) / ee
                c = (h0[0] + ex * t, h0[1] + ey * t)
            d = (c[0] - point[0]) ** 2 + (c[1] - point[1]) ** 2
            if d < best:
                best, nearest = d, c
        if nearest is None or best < 4:
            return 0.0, 0.0
        N = nearest
        d = (N[1] - point[1], point[0] - N[0])
        s = [(v[1] - N[1]) * d[0] - (v[0] - N[0]) * d[1] for v in self.vertices]
        L = math.hypot(*d)
        return max(0.0, max(s)) / L, min(0.0, min(s)) / L

    def levers(self, hull, hull_points):
        C, W, Q, F = self.load()
        c = W / (F + W)
        z = (c * C[0] + (1 - c) * Q[0], c * C[1] + (1 - c) * Q[1])
        behind, beyond = 0.0, 0.0
        for s in STENCIL:
            b, y = self.lever(hull, hull_points, (z[0] + s[0], z[1] + s[1]))
            behind, beyond = max(behind, b), min(beyond, y)
        return behind, beyond


def near(a, b):
    return abs(a - b) <= 1e-9 * (1 + abs(a) + abs(b))


def main():
    cases = 0
    with open(sys.argv[1]) as f:
        lines = [l.split() for l in f if l.strip()]
    i = 0
    while i < len(lines):
        params = [float(v) for v in lines[i][1:]]
        vertices = list(zip(*[iter([float(v) for v in lines[i + 1][1:]])] * 2))
        nozzle = (float(lines[i + 2][1]), float(lines[i + 2][2]))
        pivot = (float(lines[i + 2][3]), float(lines[i + 2][4]))
        shift, phase = int(lines[i + 3][1]), int(lines[i + 3][2])
        ours_hull = [(int(a), int(b)) for a, b in zip(*[iter(lines[i + 4][1:])] * 2)]
        ours = {l[0]: [float(v) for v in l[1:]] for l in lines[i + 5:i + 9]}
        i += 9
        cases += 1
        part = Part(params, vertices, nozzle, pivot)
        hull, hull_points = support_hull(part.poly, part.pitch, int(part.tooth), shift, phase)
        if set(hull_points) != set(ours_hull):
            print(f"case {cases}: hull {sorted(set(ours_hull))} against {sorted(set(hull_points))}")
            sys.exit(1)
        C, W, Q, F = part.load()
        for name, got, want in (("load", ours["load"], [C[0], C[1], W, F]),
                                ("rise", ours["rise"], part.rise(hull_points)),
                                ("free", ours["free"], part.rise([])),
                                ("levers", ours["levers"], part.levers(hull, hull_points))):
            if len(got) != len(want) or not all(near(a, b) for a, b in zip(got, want)):
                print(f"case {cases}: {name} {got} against {list(want)}")
                sys.exit(1)
    print(f"ok {cases}")


main()
