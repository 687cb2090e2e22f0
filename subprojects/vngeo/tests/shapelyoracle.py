#!/usr/bin/python3
"""Outside reference for the geometry tests: reads contours of lines and arcs, densifies
the arcs finely and answers measures, distances, containment and simplicity through
shapely (GEOS).

Request lines (one per line, numbers as text):
  shape ID  L x0 y0 x1 y1 | A x0 y0 x1 y1 cx cy ccw|cw  ...   define contour ID
  measure ID                -> measure ID area centroidx centroidy length simple
  pointdist ID x y          -> pointdist ID x y distance-to-contour
  contains ID x y           -> contains ID x y inside(0/1) distance-to-contour
  shapedist IDA IDB         -> shapedist IDA IDB distance-between-contours
  region RID OUTER HOLE...  define region RID: contour OUTER with the contours HOLE as holes
  relate IDA IDB            -> relate IDA IDB de9im within contains  (regions or contours)
  crossings IDA IDB         -> crossings IDA IDB n x y position ...  where the two contours
                               meet, position = distance along IDA from its start
  segments ID  L ... | A ...   define a drawing ID of loose segments (arcs densified)
  polygonize ID             -> polygonize ID faces freeEnds junctions  then per face (largest
                               exterior first) "exteriorArea holeCount holeArea...", then the
                               free ends (degree 1) and junctions (degree 3 or more) of the
                               noded drawing as x y pairs, groups separated by "|"
  locate ID x y             -> locate ID x y depth onFaceArea: how many face exteriors of the
                               polygonized drawing cover the point, and the smallest exterior
                               area among faces whose exterior passes through it (0 if none)
  segdist IDA IDB           -> segdist IDA IDB distance between the segments of two drawings
  repaired IDIN IDOUT D     -> repaired IDIN IDOUT simple ccw outsideArea area: whether the
                               polyline IDOUT is simple and counter-clockwise, how much of
                               its area lies outside the faces of the noded polyline IDIN
                               grown by the distance D
  ring ID x0 y0 x1 y1 ...   define contour ID as the closed polyline through the points
  approx IDA IDB            -> approx IDA IDB outA outB hausdorff: for a polyline A (a ring)
                               and a contour B, both simple: how far A reaches out of B's
                               region, how far B reaches out of A's, and the Hausdorff
                               distance of the two boundaries (A's edges sampled)
  open ID  L ... | A ...     define the chain ID of the segments, its end included (open
                               or closed)
  buffered ID RESULT D       -> buffered ID RESULT D pieces hausdorff: the closed chain ID
                               grown by D (shrunk for D < 0) with round joins, the number of
                               its polygons and the Hausdorff distance of the first one's
                               exterior from the closed chain RESULT
  offsetline ID RESULT D     -> offsetline ID RESULT D pieces hausdorff x0 y0 x1 y1: the open
                               chain ID offset by D with round joins (right side for D > 0),
                               the number of its lines, the first one's Hausdorff distance
                               from the chain RESULT, and its ends, the one nearer to ID's
                               start first
  result ID  L ... | A ...   define contour ID as "shape" does, its arcs densified to within
                               RESULT_SAGITTA of them (for the program's results of many arcs)
  chain ID  L ... | A ...    define the open chain ID of the segments as "open" does, its arcs
                               densified as those of "result"
  bufferregion ID RESULT D Q -> bufferregion ID RESULT D Q pieces area resultArea symdiff: the
                               closed contour ID grown by D (shrunk for D < 0) with round
                               joins of Q chords a quarter turn, its number of polygons, the
                               area inside the outer boundary of the one that overlaps the
                               region of the closed contour RESULT most, RESULT's area and the
                               area of their symmetric difference
  bufferlimit ID RESULT D   -> bufferlimit ID RESULT D area: the area inside the outer boundary
                               of the polygon of the closed contour ID grown by D (shrunk for
                               D < 0) that overlaps the region of the closed contour RESULT
                               most, its round joins made of 128 and of 256 chords a quarter
                               turn and extrapolated to exact joins: (4 A256 - A128) / 3, as
                               the area the chords take off falls with the square of their
                               number
  sweptregion ID RESULT D T -> sweptregion ID RESULT D T pieces area resultArea symdiff bound:
                               as bufferregion, but the contour ID (a "shape") grown or
                               shrunk by the union of the regions within D of each of its
                               segments, each made exactly (a line's capsule, an arc's band
                               of radii r - D to r + D or its sector, with the discs about
                               its ends), not by buffering the cut contour, whose input GEOS
                               simplifies; its joins of 64 chords a quarter turn. bound:
                               the first of T, 10 T, 100 T, 1000 T within which the outer
                               boundary of the piece and the closed contour RESULT lie of
                               each other (else infinity), a bound of their Hausdorff
                               distance
  offsetregion ID RESULT D Q -> offsetregion ID RESULT D Q lines valid area resultArea symdiff:
                               the open chain ID offset by D (right side for D > 0) with
                               round joins of Q chords a quarter turn, its number of lines,
                               and of the two bands between ID and that offset or the open
                               chain RESULT: whether both are valid polygons, their areas and
                               the area of their symmetric difference
  unite ID R... | S...      -> unite ID area holes resultArea hausdorff: the union (unary_union)
                               of the regions R, its area and number of holes, the summed
                               area of the regions S (the union found by the program), and
                               a bound of the Hausdorff distance of the boundaries of both
                               (the first of 1e-6, 1e-5, 1e-4, 5e-4, 9.99e-4, 0.01, 0.1, 1
                               that holds; else measured between their vertices)
  pathbuffer ID C D | S...  -> pathbuffer ID area holes resultArea hausdorff: the same for the
                               buffer at the distance D of the open chain C (round ends of 64
                               chords a quarter turn), which is the union of the buffers of
                               its segments; GEOS's buffer copes with sides that run within
                               rounding of each other, where its unary_union may not
  segmentbuffer ID C D | S... -> segmentbuffer ID area holes resultArea hausdorff: the same
                               for the union of the buffers at the distance D of the
                               segments of the contour C (a shape), each made alone as
                               sweptregion makes them; exact where the chain crowds its own
                               buffer, whose whole buffer GEOS makes from a simplified chain
  uniteexact ID R... | S... -> uniteexact ID area holes resultArea symdiff: the same union, its
                               area and number of holes, the area of the union of the
                               regions S and the area of the symmetric difference of both
                               (for regions bounded by lines, where nothing is densified)
  blobring ID R r | X Y ... | X Y ...
                            -> blobring ID n x0 y0 ...: define contour ID as the longest ring
                               (most corners) of the union of discs of radius R (8 chords a
                               quarter turn) about the first points less the union of discs
                               of radius r about the second, and answer its n corners, the
                               closing one not repeated
"""

import math

import numpy

from shapely.geometry import LinearRing, LineString, MultiLineString, Point, Polygon
from shapely import vectorized
from shapely.ops import polygonize, unary_union

from oraclearcs import arc_points, contour_points
from shapelyrequests import request_words, write_answers

MAX_ARC_STEP = 1e-3  # radians between densified arc points at most
MAX_SAGITTA = 2e-6  # largest gap between a densified arc and the true one
DRAWING_SAGITTA = 1e-5  # the same for the loose segments of drawings


def contour(tokens):
    return contour_points(tokens, MAX_SAGITTA, MAX_ARC_STEP)


def segment_lines(tokens):
    """Each segment of the request as its own line string, end point included."""
    lines = []
    i = 0
    while i < len(tokens):
        kind = tokens[i]
        if kind == "L":
            x0, y0, x1, y1 = (float(t) for t in tokens[i + 1:i + 5])
            lines.append(LineString([(x0, y0), (x1, y1)]))
            i += 5
        elif kind == "A":
            x0, y0, x1, y1, cx, cy = (float(t) for t in tokens[i + 1:i + 7])
            # The ends exactly as given, so that the segments of a drawing meet.
            points = [(x0, y0)] + arc_points(x0, y0, x1, y1, cx, cy, tokens[i + 7], DRAWING_SAGITTA, 0.1)[1:]
            lines.append(LineString(points + [(x1, y1)]))
            i += 8
        else:
            raise ValueError("unknown segment kind " + kind)
    return lines


def noded(lines):
    merged = unary_union(MultiLineString(lines))
    return list(merged.geoms) if hasattr(merged, "geoms") else [merged]


def node_degrees(parts):
    degrees = {}
    for part in parts:
        coords = part.coords
        for end in (coords[0], coords[-1]):
            degrees[end] = degrees.get(end, 0) + 1
    return degrees


def polygonize_answer(name, drawing):
    parts = noded(drawing["lines"])
    faces = sorted(polygonize(parts), key=lambda f: -Polygon(f.exterior).area)
    drawing["faces"] = faces
    degrees = node_degrees(parts)
    free = [p for p, d in degrees.items() if d == 1]
    junctions = [p for p, d in degrees.items() if d >= 3]
    words = ["polygonize", name, str(len(faces)), str(len(free)), str(len(junctions))]
    for face in faces:
        holes = sorted((Polygon(h).area for h in face.interiors), reverse=True)
        words.append("|")
        words.append("%.17g %d" % (Polygon(face.exterior).area, len(holes)))
        words.extend("%.17g" % a for a in holes)
    for group in (free, junctions):
        words.append("|")
        words.extend("%.17g %.17g" % p for p in group)
    return " ".join(words)


def locate_answer(tokens, drawing):
    x, y = float(tokens[2]), float(tokens[3])
    point = Point(x, y)
    depth = 0
    on_face = 0.0
    if "faces" not in drawing:
        drawing["faces"] = list(polygonize(noded(drawing["lines"])))
    for face in drawing["faces"]:
        exterior = Polygon(face.exterior)
        if exterior.distance(point) < 1e-7:
            depth += 1
        if face.exterior.distance(point) < 1e-7:
            area = exterior.area
            on_face = area if on_face == 0 else min(on_face, area)
    return "locate %s %s %s %d %.17g" % (tokens[1], tokens[2], tokens[3], depth, on_face)


def repaired_answer(name_in, name_out, distance, shapes):
    closed = shapes[name_in] + [shapes[name_in][0]]
    faces = unary_union(list(polygonize(unary_union(LineString(closed)))))
    ring = LinearRing(shapes[name_out])
    result = Polygon(ring)
    outside = result.difference(faces.buffer(distance)).area
    return "repaired %s %s %d %d %.17g %.17g" % (name_in, name_out, 1 if ring.is_simple else 0,
                                                  1 if ring.is_ccw else 0, outside, result.area)


def distances_to_ring(points, ring):
    """The distance of each point to the closed polyline through the ring's points."""
    p = numpy.asarray(points, dtype=float).reshape(-1, 2)
    r = numpy.asarray(ring, dtype=float)
    start = r[:, None, :]
    edge = (numpy.roll(r, -1, axis=0) - r)[:, None, :]
    length2 = numpy.maximum((edge ** 2).sum(axis=2), 1e-300)
    result = []
    for chunk in range(0, len(p), 512):
        q = p[None, chunk:chunk + 512, :]
        t = numpy.clip(((q - start) * edge).sum(axis=2) / length2, 0.0, 1.0)
        foot = start + t[:, :, None] * edge
        result.append(numpy.sqrt(((q - foot) ** 2).sum(axis=2)).min(axis=0))
    return numpy.concatenate(result) if result else numpy.zeros(0)


def with_edge_points(ring, count):
    """The closed polyline's points with `count` - 1 evenly spaced points added on every edge."""
    r = numpy.asarray(ring, dtype=float)
    edge = numpy.roll(r, -1, axis=0) - r
    return numpy.concatenate([r + edge * k / count for k in range(count)])


def approx_answer(tokens, shapes):
    """Polyline A, its edges sampled, against the finely densified contour B. The distances
    of A's samples to B come from GEOS, those of B's many points to A's few edges from
    numpy."""
    ring_a, ring_b = shapes[tokens[1]], shapes[tokens[2]]
    points_a = with_edge_points(ring_a, 6)
    points_b = numpy.asarray(ring_b, dtype=float)
    line_b = LineString(list(ring_b) + [ring_b[0]])
    from_a = numpy.array([line_b.distance(Point(p)) for p in points_a])
    from_b = distances_to_ring(points_b, ring_a)
    out_a = from_a[~vectorized.contains(Polygon(ring_b), points_a[:, 0], points_a[:, 1])]
    out_b = from_b[~vectorized.contains(Polygon(ring_a), points_b[:, 0], points_b[:, 1])]
    return "approx %s %s %.17g %.17g %.17g" % (tokens[1], tokens[2], out_a.max(initial=0.0), out_b.max(initial=0.0),
                                               max(from_a.max(), from_b.max()))


OFFSET_QUAD_SEGMENTS = 32  # arcs of the buffers and offsets: chords within 3e-4 of radius 1
CHAIN_SAGITTA = 1e-4  # chords of the arcs of chains
RESULT_SAGITTA = 1e-5  # chords of the arcs of the program's results compared by area
OFFSET_SWEEP_QUAD_SEGMENTS = 64  # the round ends of the regions of sweptregion


def open_chain(tokens, sagitta=CHAIN_SAGITTA, max_step=math.pi / 2):
    """The chain of the segment tokens with its end points as given, so that a closed chain
    ends exactly at its start."""
    end = (float(tokens[-5]), float(tokens[-4])) if len(tokens) >= 8 and tokens[-8] == "A" else \
        (float(tokens[-2]), float(tokens[-1]))
    points = contour_points(tokens, sagitta, max_step)
    points[0] = (float(tokens[1]), float(tokens[2]))
    return points + [end]


def chain_hausdorff(a, b):
    """The Hausdorff distance of two polylines, from the vertices of each to the other."""
    line_a, line_b = LineString(a), LineString(b)
    return max(max(line_b.distance(Point(p)) for p in a), max(line_a.distance(Point(p)) for p in b))


def buffered_answer(tokens, shapes):
    distance = float(tokens[3])
    grown = Polygon(shapes[tokens[1]]).buffer(distance, resolution=OFFSET_QUAD_SEGMENTS, join_style=1)
    pieces = [g for g in getattr(grown, "geoms", [grown]) if not g.is_empty]
    hausdorff = chain_hausdorff(list(pieces[0].exterior.coords), shapes[tokens[2]]) if pieces else -1.0
    return "buffered %s %s %s %d %.17g" % (tokens[1], tokens[2], tokens[3], len(pieces), hausdorff)


def offsetline_answer(tokens, shapes):
    distance = float(tokens[3])
    chain = LineString(shapes[tokens[1]])
    side = "right" if distance > 0 else "left"
    offset = chain.parallel_offset(abs(distance), side, resolution=OFFSET_QUAD_SEGMENTS, join_style=1)
    lines = [g for g in getattr(offset, "geoms", [offset]) if not g.is_empty]
    words = ["offsetline", tokens[1], tokens[2], tokens[3], str(len(lines))]
    if lines:
        coords = list(lines[0].coords)
        start = Point(chain.coords[0])
        if Point(coords[-1]).distance(start) < Point(coords[0]).distance(start):
            coords.reverse()
        words.append("%.17g" % chain_hausdorff(coords, shapes[tokens[2]]))
        words.extend("%.17g" % v for v in coords[0] + coords[-1])
    return " ".join(words)


def region_words(words, grown, result):
    """The answer's words for the grown region beside the region `result`: its number of
    polygons, and of the one that overlaps `result` most its outer boundary's area,
    `result`'s area and their symmetric difference; that outer boundary, or None."""
    pieces = [g for g in getattr(grown, "geoms", [grown]) if not g.is_empty and g.area > 0]
    words.append(str(len(pieces)))
    if not pieces:
        return None
    piece = pieces[0] if len(pieces) == 1 else max(pieces, key=lambda g: g.intersection(result).area)
    # An offset is one loop: of a piece with holes (bays that the growth closes) its outer
    # boundary.
    piece = Polygon(piece.exterior)
    words += ["%.17g" % v for v in (piece.area, result.area, piece.symmetric_difference(result).area)]
    return piece


def buffer_region_answer(tokens, shapes):
    distance, quad_segments = float(tokens[3]), int(tokens[4])
    grown = Polygon(shapes[tokens[1]]).buffer(distance, resolution=quad_segments, join_style=1)
    words = ["bufferregion"] + tokens[1:5]
    region_words(words, grown, Polygon(shapes[tokens[2]]))
    return " ".join(words)


def buffer_limit_answer(tokens, shapes):
    distance = float(tokens[3])
    result = Polygon(shapes[tokens[2]])
    areas = []
    for quad_segments in (128, 256):
        grown = Polygon(shapes[tokens[1]]).buffer(distance, resolution=quad_segments, join_style=1)
        pieces = [g for g in getattr(grown, "geoms", [grown]) if not g.is_empty and g.area > 0]
        piece = max(pieces, key=lambda g: g.intersection(result).area)
        areas.append(Polygon(piece.exterior).area)
    return "bufferlimit %s %s %s %.17g" % (tokens[1], tokens[2], tokens[3], (4 * areas[1] - areas[0]) / 3)


def segment_regions(tokens, distance):
    """The region within the distance of each segment of the contour tokens."""
    regions = []
    i = 0
    while i < len(tokens):
        if tokens[i] == "L":
            x0, y0, x1, y1 = (float(t) for t in tokens[i + 1:i + 5])
            regions.append(LineString([(x0, y0), (x1, y1)]).buffer(distance, resolution=OFFSET_SWEEP_QUAD_SEGMENTS))
            i += 5
            continue
        x0, y0, x1, y1, cx, cy = (float(t) for t in tokens[i + 1:i + 7])
        r = math.hypot(x0 - cx, y0 - cy)
        outer = arc_points(cx + (x0 - cx) * (r + distance) / r, cy + (y0 - cy) * (r + distance) / r,
                           cx + (x1 - cx) * (r + distance) / r, cy + (y1 - cy) * (r + distance) / r, cx, cy,
                           tokens[i + 7], MAX_SAGITTA, MAX_ARC_STEP)
        outer.append((cx + (x1 - cx) * (r + distance) / r, cy + (y1 - cy) * (r + distance) / r))
        if r > distance:
            f = (r - distance) / r
            inner = arc_points(cx + (x0 - cx) * f, cy + (y0 - cy) * f, cx + (x1 - cx) * f, cy + (y1 - cy) * f, cx, cy,
                               tokens[i + 7], MAX_SAGITTA, MAX_ARC_STEP)
            inner.append((cx + (x1 - cx) * f, cy + (y1 - cy) * f))
            band = outer + inner[::-1]
        else:
            band = outer + [(cx, cy)]
        regions.append(Polygon(band).buffer(0))
        for x, y in ((x0, y0), (x1, y1)):
            regions.append(Point(x, y).buffer(distance, resolution=OFFSET_SWEEP_QUAD_SEGMENTS))
        i += 8
    return regions


def swept_region_answer(tokens, shapes, segment_tokens):
    distance, tolerance = float(tokens[3]), float(tokens[4])
    polygon = Polygon(shapes[tokens[1]])
    swept = unary_union(segment_regions(segment_tokens[tokens[1]], abs(distance)))
    grown = polygon.union(swept) if distance > 0 else polygon.difference(swept)
    result = Polygon(shapes[tokens[2]])
    words = ["sweptregion"] + tokens[1:5]
    piece = region_words(words, grown, result)
    if piece is not None:
        bound = float("inf")
        for t in (tolerance, 10 * tolerance, 100 * tolerance, 1000 * tolerance):
            if piece.exterior.buffer(t, resolution=4).contains(result.exterior) and \
                    result.exterior.buffer(t, resolution=4).contains(piece.exterior):
                bound = t
                break
        words.append("%.17g" % bound)
    return " ".join(words)


def offset_region_answer(tokens, shapes):
    distance, quad_segments = float(tokens[3]), int(tokens[4])
    path = shapes[tokens[1]]
    chain = LineString(path)
    offset = chain.parallel_offset(abs(distance), "right" if distance > 0 else "left", resolution=quad_segments,
                                   join_style=1)
    lines = [g for g in getattr(offset, "geoms", [offset]) if not g.is_empty]
    words = ["offsetregion"] + tokens[1:5] + [str(len(lines))]
    if len(lines) == 1:
        coords = list(lines[0].coords)
        if Point(coords[-1]).distance(Point(path[0])) < Point(coords[0]).distance(Point(path[0])):
            coords.reverse()
        theirs = Polygon(path + coords[::-1])
        ours = Polygon(path + shapes[tokens[2]][::-1])
        words += ["%d" % (theirs.is_valid and ours.is_valid)]
        words += ["%.17g" % v for v in (theirs.area, ours.area, theirs.symmetric_difference(ours).area)]
    return " ".join(words)


def boundary(polygons):
    return MultiLineString([ring for p in polygons for ring in [p.exterior] + list(p.interiors)])


def hausdorff_bound(a, b):
    """An upper bound of the Hausdorff distance of the boundaries a and b: the smallest
    tier within whose buffer each lies in the other, else the (slower) discrete distance
    of their vertices."""
    for distance in (1e-6, 1e-5, 1e-4, 5e-4, 9.99e-4, 1e-2, 0.1, 1.0):
        if a.buffer(distance).contains(b) and b.buffer(distance).contains(a):
            return distance
    return a.hausdorff_distance(b)


def parts(geometry):
    return list(geometry.geoms) if hasattr(geometry, "geoms") else [geometry]


def union_words(command, name, united, result):
    """The answer beside the program's regions `result` for the union `united`: its area
    and holes, the area of `result` and a bound of the distance of their boundaries."""
    united = [p for p in united if not p.is_empty]
    holes = sum(len(p.interiors) for p in united)
    if united and result:
        hausdorff = hausdorff_bound(boundary(united), boundary(result))
    else:
        hausdorff = 0.0 if not united and not result else float("inf")
    return "%s %s %.17g %d %.17g %.17g" % (command, name, sum(p.area for p in united), holes,
                                           sum(p.area for p in result), hausdorff)


def unite_answer(tokens, regions):
    bar = tokens.index("|")
    united = parts(unary_union([regions[n] for n in tokens[2:bar]]))
    return union_words("unite", tokens[1], united, [regions[n] for n in tokens[bar + 1:]])


def path_buffer_answer(tokens, shapes, regions):
    """pathbuffer ID CHAIN DISTANCE | RESULT...: the buffer of the chain, which is the union
    of the buffers of its segments, beside the program's union of those."""
    bar = tokens.index("|")
    grown = LineString(shapes[tokens[2]]).buffer(float(tokens[3]), resolution=OFFSET_SWEEP_QUAD_SEGMENTS)
    return union_words("pathbuffer", tokens[1], parts(grown), [regions[n] for n in tokens[bar + 1:]])


def segment_buffer_answer(tokens, segment_tokens, regions):
    """segmentbuffer ID SHAPE DISTANCE | RESULT...: the union of the buffers of the shape's
    segments, each made on its own, beside the program's union of those. GEOS's buffer of
    the whole chain simplifies a chain that crowds its own buffer by up to a hundredth of
    the distance, the union of the segments' buffers does not."""
    bar = tokens.index("|")
    united = parts(unary_union(segment_regions(segment_tokens[tokens[2]], float(tokens[3]))))
    return union_words("segmentbuffer", tokens[1], united, [regions[n] for n in tokens[bar + 1:]])


def unite_exact_answer(tokens, regions):
    bar = tokens.index("|")
    united = unary_union([regions[n] for n in tokens[2:bar]])
    result = unary_union([regions[n] for n in tokens[bar + 1:]])
    holes = sum(len(p.interiors) for p in parts(united) if not p.is_empty)
    return "uniteexact %s %.17g %d %.17g %.17g" % (tokens[1], united.area, holes, result.area,
                                                   united.symmetric_difference(result).area)


def blob_ring_answer(tokens, shapes):
    big, small = float(tokens[2]), float(tokens[3])
    groups = " ".join(tokens[4:]).split("|")[1:]
    centres = [[float(v) for v in g.split()] for g in groups]
    discs = [unary_union([Point(c[k], c[k + 1]).buffer(radius, 8) for k in range(0, len(c), 2)])
             for c, radius in zip(centres, (big, small))]
    blob = discs[0].difference(discs[1])
    rings = []
    for piece in getattr(blob, "geoms", [blob]):
        rings.append(piece.exterior)
        rings.extend(piece.interiors)
    corners = list(max(rings, key=lambda r: len(r.coords)).coords)[:-1]
    shapes[tokens[1]] = corners
    return " ".join(["blobring", tokens[1], str(len(corners))] + ["%.17g %.17g" % c for c in corners])


def main():
    shapes = {}
    segment_tokens = {}
    regions = {}
    drawings = {}
    answers = []

    def areal(name):
        return regions[name] if name in regions else Polygon(shapes[name])

    for tokens in request_words():
        command = tokens[0]
        if command == "shape":
            shapes[tokens[1]] = contour(tokens[2:])
            segment_tokens[tokens[1]] = tokens[2:]
        elif command == "measure":
            ring = LinearRing(shapes[tokens[1]])
            polygon = Polygon(ring)
            c = polygon.centroid
            answers.append("measure %s %.17g %.17g %.17g %.17g %d" % (
                tokens[1], polygon.area, c.x, c.y, ring.length, 1 if ring.is_simple else 0))
        elif command == "repaired":
            answers.append(repaired_answer(tokens[1], tokens[2], float(tokens[3]), shapes))
        elif command == "pointdist":
            ring = LinearRing(shapes[tokens[1]])
            x, y = float(tokens[2]), float(tokens[3])
            answers.append("pointdist %s %s %s %.17g" % (tokens[1], tokens[2], tokens[3],
                                                          ring.distance(Point(x, y))))
        elif command == "contains":
            ring = LinearRing(shapes[tokens[1]])
            x, y = float(tokens[2]), float(tokens[3])
            inside = Polygon(ring).contains(Point(x, y))
            answers.append("contains %s %s %s %d %.17g" % (tokens[1], tokens[2], tokens[3],
                                                            1 if inside else 0, ring.distance(Point(x, y))))
        elif command == "shapedist":
            a = LineString(shapes[tokens[1]] + [shapes[tokens[1]][0]])
            b = LineString(shapes[tokens[2]] + [shapes[tokens[2]][0]])
            answers.append("shapedist %s %s %.17g" % (tokens[1], tokens[2], a.distance(b)))
        elif command == "region":
            regions[tokens[1]] = Polygon(shapes[tokens[2]], [shapes[h] for h in tokens[3:]])
        elif command == "relate":
            a, b = areal(tokens[1]), areal(tokens[2])
            answers.append("relate %s %s %s %d %d" % (tokens[1], tokens[2], a.relate(b),
                                                      1 if a.within(b) else 0, 1 if a.contains(b) else 0))
        elif command == "crossings":
            ring_a = LinearRing(shapes[tokens[1]])
            meeting = ring_a.intersection(LinearRing(shapes[tokens[2]]))
            points = [g for g in getattr(meeting, "geoms", [meeting]) if g.geom_type == "Point"]
            words = ["crossings", tokens[1], tokens[2], str(len(points))]
            for p in points:
                words.append("%.17g %.17g %.17g" % (p.x, p.y, ring_a.project(p)))
            answers.append(" ".join(words))
        elif command == "segments":
            drawings[tokens[1]] = {"lines": segment_lines(tokens[2:])}
        elif command == "polygonize":
            answers.append(polygonize_answer(tokens[1], drawings[tokens[1]]))
        elif command == "segdist":
            a = MultiLineString(drawings[tokens[1]]["lines"])
            b = MultiLineString(drawings[tokens[2]]["lines"])
            answers.append("segdist %s %s %.17g" % (tokens[1], tokens[2], a.distance(b)))
        elif command == "ring":
            values = [float(t) for t in tokens[2:]]
            shapes[tokens[1]] = list(zip(values[0::2], values[1::2]))
        elif command == "approx":
            answers.append(approx_answer(tokens, shapes))
        elif command == "locate":
            answers.append(locate_answer(tokens, drawings[tokens[1]]))
        elif command == "open":
            shapes[tokens[1]] = open_chain(tokens[2:])
        elif command == "result":
            shapes[tokens[1]] = contour_points(tokens[2:], RESULT_SAGITTA)
        elif command == "chain":
            shapes[tokens[1]] = open_chain(tokens[2:], RESULT_SAGITTA)
        elif command == "bufferregion":
            answers.append(buffer_region_answer(tokens, shapes))
        elif command == "bufferlimit":
            answers.append(buffer_limit_answer(tokens, shapes))
        elif command == "sweptregion":
            answers.append(swept_region_answer(tokens, shapes, segment_tokens))
        elif command == "offsetregion":
            answers.append(offset_region_answer(tokens, shapes))
        elif command == "buffered":
            answers.append(buffered_answer(tokens, shapes))
        elif command == "offsetline":
            answers.append(offsetline_answer(tokens, shapes))
        elif command == "unite":
            answers.append(unite_answer(tokens, regions))
        elif command == "pathbuffer":
            answers.append(path_buffer_answer(tokens, shapes, regions))
        elif command == "segmentbuffer":
            answers.append(segment_buffer_answer(tokens, segment_tokens, regions))
        elif command == "blobring":
            answers.append(blob_ring_answer(tokens, shapes))
        elif command == "uniteexact":
            answers.append(unite_exact_answer(tokens, regions))
        else:
            raise ValueError("unknown request " + command)
    write_answers(answers)


if __name__ == "__main__":
    main()
