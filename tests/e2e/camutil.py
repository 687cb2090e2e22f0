#!/usr/bin/env python3
"""zorv.cam.util through the program on the OpenAMR motor bracket's flat pattern: ezdxf
reads the DXF into a layered drawing (contour, bend lines, engravings inside the part,
outside it and across its outline); the script imports it with twoDimRepFromLayered and
measures, extracts and draws the part, and asks zorv.cam.bend about it (the imported part
has no bend line). Areas are compared with shapely, the box with the drawing's extents.

Usage: camutil.py ZORVCLI SAMPLE_DATA_DIR
"""

import json
import math
import os
import sys
import tempfile

import ezdxf
from ezdxf import bbox
from shapely.geometry import LineString
from shapely.geometry import Polygon as ShapelyPolygon
from shapely.ops import polygonize, unary_union

from fsscript import ATTEMPT, Checks, conversion, run_module, sample

REP = "St10shared_ptrIKN4zorv3cam20TwoDimRepresentationEE"
SCENE = "St10shared_ptrIKN5vngeo2d25SceneEE"
# The handles' types as conversion errors name them.
REP_NAME = "std::shared_ptr<zorv::cam::TwoDimRepresentation const>"
SCENE_NAME = "std::shared_ptr<vngeo::d2::Scene const>"
LAYERS = ["contour", "bends", "inside", "outside", "across", "gapped"]

MODULE = ATTEMPT + r"""
export function run() {
    const c = zorv.cam.util;
    const g = zorv.geo.util;
    const L = INPUT.layered;
    const imp = (layered, cut, eng, tol) => attempt(() => c.twoDimRepFromLayered(layered, cut, eng, tol));
    const out = {};
    const ok = c.twoDimRepFromLayered(L, [0], [2], 0.001);
    const rep = ok.content.twoDimRep;
    out.success = ok;
    out.again = c.twoDimRepFromLayered(L, [0], [2], 0.001);
    out.outcomes = [imp(L, [0], [3], 0.001), imp(L, [0], [4], 0.001), imp(L, [], [], 0.001), imp(L, [5], [], 0.001),
                    imp(L, [0], [], 0.001).type];
    out.descriptors = [imp(L, [0, 6], [2], 0.001), imp(L, [-1], [2], 0.001), imp(L, [0], [6], 0.001),
                       imp(L, [0], [-1], 0.001), imp(L, [9], [9], 0.001)];
    const short = {layers: L.layers, layeredPaths: L.layeredPaths,
                   layerToLayeredPathDescriptors: L.layerToLayeredPathDescriptors.slice(0, 2)};
    const past = {layers: L.layers, layeredPaths: L.layeredPaths,
                  layerToLayeredPathDescriptors: L.layerToLayeredPathDescriptors.map(() => [999])};
    out.conversions = [imp({}, [{}], [{}], {}), imp({}, [{}], [{}], 0.001), imp({}, [{}], [2], 0.001),
                       imp({}, [0], [2], 0.001), imp(short, [0], [], 0.001), imp(past, [0], [], 0.001)];

    out.volume = c.twoDimRepVolume(rep);
    out.box = c.boundingBox2(rep);
    out.iops = c.extractInnerOuterPolygons(rep);
    out.overlapping = c.extractOverlappingAreas(rep);
    const engravings = c.extractEngravings(rep);
    out.engravings = g.sceneSegments(engravings);
    out.engravingHandles = [engravings, c.extractEngravings(rep)];
    out.deprecated = [attempt(() => c.extractNesting(rep)), attempt(() => c.extractNestingParts(rep)),
                      attempt(() => c.computeNestingBoundingBoxes(rep))];
    out.repErrors = [attempt(() => c.boundingBox2(5)), attempt(() => c.twoDimRepVolume(engravings)),
                     attempt(() => c.extractNesting({_type: INPUT.rep, _referenceId: -1}))];

    const scene0 = g.createScene({material: "1.0038", thickness: 2, identifier: "bracket", comment: "",
                                  globalMaterial: ""});
    const s1 = c.addNestingToScene(scene0, rep, {strokeWidth: 2, strokeColor: "red", strokeStyle: "dashed"});
    const s2 = c.addNestingToScene(scene0, rep, {strokeWidth: null, zValue: undefined});
    out.scenes = [scene0, s1, s2];
    out.dxf = [scene0, s1, s2].map(s => Array.from(new Uint8Array(g.renderScene(s, "dxf", {}))));
    out.sceneErrors = [attempt(() => c.addNestingToScene(scene0, rep, {strokeColor: "Red"})),
                       attempt(() => c.addNestingToScene(rep, rep, {})),
                       attempt(() => c.addNestingToScene({_type: INPUT.scene, _referenceId: -1}, rep, {})),
                       attempt(() => c.addNestingToScene(scene0, scene0, {})),
                       attempt(() => c.addNestingToScene(rep, scene0, {strokeStyle: 3}))];
    out.lst = attempt(() => c.createLst(rep, {}));

    // The part has no bend line: no zone, no band, every descriptor invalid.
    const b = zorv.cam.bend;
    const entry = (bendDescriptor, affectDistance) => ({bendDescriptor, affectDistance});
    out.bends = [b.extractBendZones(rep), b.computeLowerDieAffectZones(rep, []), b.affectedSegments(rep, [])];
    out.bendErrors = [attempt(() => b.computeLowerDieAffectZones(rep, [entry(0, 10)])),
                      attempt(() => b.affectedSegments(rep, [entry(-1, 10)])),
                      attempt(() => b.computeLowerDieAffectZones(rep, [{bendDescriptor: 0}])),
                      attempt(() => b.affectedSegments(rep, [entry(0, 1), 3])),
                      attempt(() => b.affectedSegments(engravings, [])),
                      attempt(() => b.computeLowerDieAffectZones(rep, {})), attempt(() => b.affectedSegments(rep, 7)),
                      attempt(() => b.extractBendZones(engravings))];
    return out;
}
"""


def entries(p):
    return {"entries": [float(p[0]), float(p[1])]}


def line(p, q):
    return {"from": entries(p), "to": entries(q), "center": entries((0, 0)), "radius": -1,
            "length": math.dist(p, q), "type": 1}


def arc(center, radius, start, end):
    """A counter-clockwise arc in the stored segment form, angles in degrees."""
    sweep = (end - start) % 360 or 360
    at = lambda a: (center[0] + radius * math.cos(math.radians(a)), center[1] + radius * math.sin(math.radians(a)))
    return {"from": entries(at(start)), "to": entries(at(start + sweep)), "center": entries(center),
            "radius": radius, "length": math.radians(sweep) * radius, "type": 2}


def drawing(dxf_file):
    """The bracket's entities as paths of segments, the contour and the bend lines apart,
    and shapely's region of the contour."""
    msp = ezdxf.readfile(dxf_file).modelspace()
    contour, bends, lines = [], [], []
    for e in msp:
        kind = e.dxftype()
        if kind == "LINE":
            p, q = tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]
            (bends if e.dxf.linetype.upper() == "CENTERX2" else contour).append([line(p, q)])
        elif kind == "ARC":
            contour.append([arc(tuple(e.dxf.center)[:2], e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle)])
        elif kind == "CIRCLE":
            c, r = tuple(e.dxf.center)[:2], e.dxf.radius
            contour.append([arc(c, r, 0, 180), arc(c, r, 180, 360)])
        else:
            continue
        if kind != "LINE" or e.dxf.linetype.upper() != "CENTERX2":
            # Rounded, so that the ends of neighbouring entities are noded together.
            vertices = [e.dxf.start, e.dxf.end] if kind == "LINE" else e.flattening(0.00001)
            points = [(round(v.x, 7), round(v.y, 7)) for v in vertices]
            lines.append(LineString(points))
    faces = sorted(polygonize(unary_union(lines)), key=lambda f: -ShapelyPolygon(f.exterior).area)
    region = faces[0]
    return contour, bends, region, bbox.extents(msp)


INSIDE = [line((-20, 60), (20, 60)), line((20, 60), (20, 70)), arc((0, 10), 5, 0, 90)]
OUTSIDE = [line((200, 0), (210, 0))]
ACROSS = [line((0, 80), (0, 100))]


def layered(contour, bends):
    paths = [(0, p) for p in contour] + [(1, p) for p in bends] + [(2, [s]) for s in INSIDE]
    # The contour without its first line: a free end.
    gap = next(i for i, p in enumerate(contour) if p[0]["type"] == 1)
    paths += [(3, OUTSIDE), (4, ACROSS)] + [(5, p) for i, p in enumerate(contour) if i != gap]
    index = [[i for i, (layer, _) in enumerate(paths) if layer == n] for n in range(len(LAYERS))]
    return {"layers": [{"name": name, "number": 10 + n} for n, name in enumerate(LAYERS)],
            "layeredPaths": [{"first": layer, "second": segments} for layer, segments in paths],
            "layerToLayeredPathDescriptors": index}


def signed_area(path):
    """Shoelace over the chords plus the circular segments of the arcs."""
    total = 0.0
    for s in path:
        (x0, y0), (x1, y1) = s["from"]["entries"], s["to"]["entries"]
        total += 0.5 * (x0 * y1 - x1 * y0)
        if s["type"] in (2, 3):
            theta = s["length"] / s["radius"] * (1 if s["type"] == 2 else -1)
            total += 0.5 * s["radius"] ** 2 * (theta - math.sin(theta))
    return total


def point(value):
    return tuple(round(v, 6) for v in value["entries"])


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    contour, bends, region, extents = drawing(sample(data, "dxf", "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"))
    check("bend lines in the drawing", len(bends), 4)
    text = MODULE.replace("INPUT", json.dumps({"layered": layered(contour, bends), "rep": REP, "scene": SCENE}))
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, text)

    success = out["success"]
    check("success type", success["type"], "success")
    handle = success["content"]["twoDimRep"]
    check("success handle type", handle["_type"], REP)
    again = out["again"]["content"]["twoDimRep"]
    check("two calls give two handles", again["_referenceId"] != handle["_referenceId"], True)

    outside, across, empty, gapped, without = out["outcomes"]
    check("outside engraving", (outside["type"], point(outside["content"]["problematicPoint"])),
          ("engravingInvalid", (200.0, 0.0)))
    check("crossing engraving", (across["type"], point(across["content"]["problematicPoint"])),
          ("engravingInvalid", (0.0, 90.0)))
    check("no cutting layer", empty, {"type": "partInvalid", "content": {}})
    check("open contour", (gapped["type"], list(gapped["content"])), ("partInvalid", ["problematicPoint"]))
    check("no engraving layer", without, "success")

    cutting = {"error": "cam.util.twoDimRepFromLayered():  At least one invalid cutting layer descriptor submitted"}
    engraving = {"error": "cam.util.twoDimRepFromLayered():  At least one invalid engraving layer descriptor submitted"}
    check("descriptor messages", out["descriptors"], [cutting, cutting, engraving, engraving, cutting])

    fn = "twoDimRepFromLayered"
    vector = "zorv::backend::ApiReadonlyVector<int>"
    layered_type = "vngeo::d2::Layered"
    check("conversion errors, last argument first", [e.get("error") for e in out["conversions"]],
          [conversion("double", fn), conversion(vector, fn), conversion(vector, fn)] +
          [conversion(layered_type, fn)] * 3)

    check("net area against shapely (relative difference below 1e-5)",
          abs(out["volume"] - region.area) < 1e-5 * region.area, True)
    (x0, y0, _), (x1, y1, _) = extents.extmin, extents.extmax
    box = out["box"]
    got = box["lower"]["entries"] + box["upper"]["entries"]
    check("box against the extents", all(abs(a - b) < 1e-6 for a, b in zip(got, [x0, y0, x1, y1])), True)

    iops = out["iops"]
    check("one contour", len(iops), 1)
    check("seven holes", len(iops[0]["innerPolygons"]), 7)
    check("outer counter-clockwise", signed_area(iops[0]["outerPolygon"]["path"]) > 0, True)
    check("holes clockwise", [signed_area(h["path"]) < 0 for h in iops[0]["innerPolygons"]], [True] * 7)
    check("no overlapping areas", out["overlapping"], [])

    engravings = out["engravings"]
    check("engravings in order", [(s["type"], point(s["content"]["from"]), point(s["content"]["to"]))
                                  for s in engravings],
          [("line" if s["type"] == 1 else "arc", point(s["from"]), point(s["to"])) for s in INSIDE])
    first, second = out["engravingHandles"]
    check("engraving scenes", (first["_type"], first["_referenceId"] != second["_referenceId"]), (SCENE, True))

    check("deprecated readers on a part", out["deprecated"],
          ["undefined", "undefined", {"error": "geo.util.boundingBoxes(): No nesting in `TwoDimRepresentation`"}])
    for implementation in ("extractNestingImpl", "extractNestingPartsImpl", "computeNestingBoundingBoxesImpl"):
        warning = f"cam.util::{implementation}(): Function is deprecated - use zorv.cam.nest2 API instead"
        check(f"one warning of {implementation}", log.count(warning), 1)
    check("representation argument", [e.get("error") for e in out["repErrors"]],
          [conversion(REP_NAME, "boundingBox2"), conversion(REP_NAME, "twoDimRepVolume"), conversion(REP_NAME, "extractNesting")])

    scene0, s1, s2 = out["scenes"]
    check("new scene handles", len({scene0["_referenceId"], s1["_referenceId"], s2["_referenceId"]}), 3)
    # ezdxf reads the drawn scenes back: the given one stays empty, the copies hold the part.
    docs = []
    with tempfile.TemporaryDirectory() as folder:
        for n, content in enumerate(out["dxf"]):
            name = os.path.join(folder, f"scene{n}.dxf")
            with open(name, "wb") as f:
                f.write(bytes(content))
            docs.append(ezdxf.readfile(name))
    drawn = [doc.modelspace() for doc in docs]
    check("the given scene unchanged", len(drawn[0]), 0)
    for n in (1, 2):
        ext = bbox.extents(drawn[n])
        check(f"scene {n} holds the part", [round(v, 6) for v in (ext.extmin.x, ext.extmin.y, ext.extmax.x, ext.extmax.y)],
              [round(v, 6) for v in (x0, y0, x1, y1)])
    fn = "addNestingToScene"
    check("addNestingToScene errors", [e.get("error") for e in out["sceneErrors"]],
          [conversion("zorv::backend::SceneStyle", fn), conversion(SCENE_NAME, fn), conversion(SCENE_NAME, fn),
           conversion(REP_NAME, fn), conversion("zorv::backend::SceneStyle", fn)])
    check("createLst without parameters", out["lst"],
          {"error": conversion("zorv::cam::sheet::LstCreationParameters", "createLst")})

    check("bend functions on a part without bends", out["bends"], [[], [], []])
    invalid = "cam.bend.computeLowerDieAffectZones(): At least one bendDescriptor is invalid"
    entries_type = "zorv::backend::ApiReadonlyVector<zorv::backend::BendDieAffectDistanceEntry>"
    check("bend errors", [e.get("error") for e in out["bendErrors"]],
          [invalid, invalid, conversion(entries_type, "computeLowerDieAffectZones"),
           conversion(entries_type, "affectedSegments"), conversion(REP_NAME, "affectedSegments"),
           # a value that is no array is no list of entries
           conversion(entries_type, "computeLowerDieAffectZones"), conversion(entries_type, "affectedSegments"),
           conversion(REP_NAME, "extractBendZones")])
    check.finish("cam.util: all checks passed")


if __name__ == "__main__":
    main()
