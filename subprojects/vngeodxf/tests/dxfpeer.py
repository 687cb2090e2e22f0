"""What ezdxf sees in a DXF file, for comparison with the program's import: one JSON
object with the drawable paths (block references expanded with virtual_entities, the
geometry from ezdxf.path, scaled to millimetres by $INSUNITS; a reference with column and
row counts gives every copy of its grid) and, for drawings without
block references, the layers in the order of first use with their colour variants.

With --write DIR it writes the test drawings into DIR instead and lists their names.

Usage: dxfpeer.py FILE | dxfpeer.py --write DIR"""

import json
import math
import os
import sys

import ezdxf
from ezdxf import path as ezpath

KINDS = {'LINE', 'CIRCLE', 'ARC', 'LWPOLYLINE', 'POLYLINE', 'ELLIPSE', 'SPLINE'}
UNITS = {1: 25.4, 2: 304.8, 3: 1609344, 5: 10, 6: 1000, 7: 1e6, 8: 2.54e-5, 9: 0.0254, 10: 914.4,
         11: 1e-7, 12: 1e-6, 13: 0.001, 14: 100, 15: 10000, 16: 100000, 17: 1e12, 18: 1.495978707e14,
         19: 9.4607304725808e18, 20: 3.085677581491367e19}


def expanded(entities, depth=0):
    for e in entities:
        kind = e.dxftype()
        if kind == 'INSERT' and depth < 64:
            # Every copy of a grid of copies (column and row counts), then each copy's block.
            for copy in e.multi_insert():
                yield from expanded(copy.virtual_entities(), depth + 1)
        elif kind in KINDS:
            if kind == 'POLYLINE' and (e.is_poly_face_mesh or e.is_polygon_mesh):
                continue
            yield e


def describe(e, factor):
    # The import is two-dimensional: an entity whose extrusion is not along z is drawn
    # in its own plane's coordinates, as if the extrusion were +z.
    if e.dxf.hasattr('extrusion'):
        x, y, z = e.dxf.extrusion
        if abs(x) >= 1e-6 or abs(y) >= 1e-6 or abs(abs(z) - 1) >= 1e-6:
            e = e.copy()
            e.dxf.extrusion = (0, 0, 1)
    p = ezpath.make_path(e)
    vertices = list(p.control_vertices())
    if len(vertices) < 2:
        return None
    xs = [v.x for v in vertices]
    ys = [v.y for v in vertices]
    size = max(max(xs) - min(xs), max(ys) - min(ys))
    if size * factor < 1e-4:
        return None
    points = [(v.x * factor, v.y * factor) for v in p.flattening(max(size * 1e-6, 1e-9), segments=16)]
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    closed = math.dist(points[0], points[-1]) < 1e-4
    area = 0.0
    if closed:
        area = abs(sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))) / 2
    return {'closed': closed, 'area': area, 'box': [min(xs), min(ys), max(xs), max(ys)]}


def layers_of(doc, entities):
    table = {}
    for layer in doc.layers:
        # A table entry without colour has the number 0.
        table.setdefault(layer.dxf.name, layer.dxf.color if layer.dxf.hasattr('color') else 0)
    layouts = {layout.layout_key: layout.name for layout in doc.layouts if layout.name != 'Model'}
    used = []
    for e in entities:
        name = e.dxf.get('layer', 'Unnamed')
        prefix = layouts.get(e.dxf.get('owner', ''), '')
        full = prefix + '_' + name if prefix else name
        if name not in table:
            full, colour = 'Default', 0
        else:
            colour = table[name]
        # The entity's layer is taken into the drawing first, then its colour variant.
        if [full, colour] not in used:
            used.append([full, colour])
        own = e.dxf.get('color', colour) if e.dxf.hasattr('color') else colour
        if own != colour and ['%s_%d' % (full, own), own] not in used:
            used.append(['%s_%d' % (full, own), own])
    return used


def add_shapes(space, version, layer='A'):
    """Every entity kind that the version knows, a few with colours of their own."""
    space.add_line((0, 0), (10, 0), dxfattribs={'layer': layer})
    space.add_line((0, 1), (0, 7), dxfattribs={'layer': layer, 'color': 3})
    space.add_circle((20, 0), 3, dxfattribs={'layer': layer})
    space.add_arc((30, 0), 4, 30, 250, dxfattribs={'layer': 'B'})
    space.add_polyline2d([(0, 10, 0, 0, 0.5), (8, 10, 0, 0, -1), (8, 16), (0, 16)], format='xyseb',
                         close=True, dxfattribs={'layer': 'B'})
    space.add_line((0, -3), (5, -6), dxfattribs={'layer': layer, 'extrusion': (0, 0, -1)})
    space.add_circle((3, 30), 2, dxfattribs={'layer': layer, 'extrusion': (0, 0, -1)})
    space.add_arc((3, 40), 2, 10, 100, dxfattribs={'layer': layer, 'extrusion': (0, 0, -1)})
    if version != 'R12':
        space.add_lwpolyline([(40, 0, 0.4), (50, 0, 0), (50, 6, 1), (40, 6, 0)], format='xyb', close=True,
                             dxfattribs={'layer': layer})
        space.add_lwpolyline([(60, 0, 0.3), (66, 2, -0.7), (70, 9, 0)], format='xyb',
                             dxfattribs={'layer': layer, 'extrusion': (0, 0, -1)})
        space.add_ellipse((80, 0), major_axis=(6, 2), ratio=0.5, dxfattribs={'layer': layer})
        space.add_ellipse((80, 20), major_axis=(0, 5), ratio=0.3, start_param=0.5, end_param=4,
                          dxfattribs={'layer': layer, 'extrusion': (0, 0, -1)})
        space.add_open_spline([(90, 0), (95, 8), (100, -3), (110, 4)], degree=3, dxfattribs={'layer': 'B'})


def write_drawings(folder):
    names = []
    for version in ('R12', 'R2000', 'R2018'):
        for units in (1, 5, 6):
            doc = ezdxf.new(version)
            doc.header['$INSUNITS'] = units
            doc.layers.add('A', color=1)
            doc.layers.add('B', color=5)
            inner = doc.blocks.new('INNER', base_point=(1, 2))
            add_shapes(inner, version)
            middle = doc.blocks.new('Middle')
            middle.add_blockref('INNER', (5, 5), dxfattribs={'xscale': 2, 'yscale': 2, 'rotation': 30})
            middle.add_blockref('INNER', (-40, 0), dxfattribs={'xscale': -1, 'yscale': 1})
            middle.add_line((0, 0), (3, 3), dxfattribs={'layer': 'B'})
            # Unequal scales only on a block of lines, circles and arcs: ezdxf cannot carry
            # them through nested references or keep a bulged polyline in one piece.
            round_ = doc.blocks.new('ROUND', base_point=(2, -1))
            round_.add_line((0, 0), (4, 1), dxfattribs={'layer': 'A'})
            round_.add_circle((5, 5), 2, dxfattribs={'layer': 'B'})
            round_.add_arc((-5, 0), 3, 20, 200, dxfattribs={'layer': 'A'})
            msp = doc.modelspace()
            add_shapes(msp, version)
            msp.add_blockref('Middle', (100, 100))
            msp.add_blockref('Middle', (300, -50), dxfattribs={'rotation': 90, 'xscale': 1.5, 'yscale': 1.5})
            msp.add_blockref('INNER', (-200, 0), dxfattribs={'extrusion': (0, 0, -1), 'rotation': 20})
            msp.add_blockref('INNER', (-100, -100), dxfattribs={'xscale': -2, 'yscale': 2})
            msp.add_blockref('ROUND', (0, -200), dxfattribs={'xscale': 1.5, 'yscale': 0.5, 'rotation': 40})
            msp.add_blockref('ROUND', (50, -200), dxfattribs={'xscale': -1, 'yscale': 3})
            name = 'blocks_%s_units%d.dxf' % (version, units)
            doc.saveas(os.path.join(folder, name))
            names.append(name)
        # Without block references, so that the layers can be compared too; paper space
        # entities go to layers of their layout.
        doc = ezdxf.new(version)
        doc.layers.add('A', color=1)
        doc.layers.add('B', color=5)
        add_shapes(doc.modelspace(), version)
        if version != 'R12':
            add_shapes(doc.layout('Layout1'), version, layer='B')
        name = 'layers_%s.dxf' % version
        doc.saveas(os.path.join(folder, name))
        names.append(name)
    for version in ('R12', 'R2018'):
        # Block references with column and row counts: every copy of the grid is drawn.
        doc = ezdxf.new(version)
        tile = doc.blocks.new('TILE', base_point=(0.5, 0.5))
        tile.add_line((0, 0), (1, 0))
        tile.add_circle((0.5, 0.5), 0.25)
        tile.add_arc((0, 1), 0.5, 270, 360)
        pair = doc.blocks.new('PAIR')
        pair.add_blockref('TILE', (0, 0)).grid(size=(1, 2), spacing=(0, 3))
        msp = doc.modelspace()
        msp.add_blockref('TILE', (0, 0)).grid(size=(2, 3), spacing=(5, 5))
        msp.add_blockref('TILE', (40, 0), dxfattribs={'rotation': 30, 'xscale': 2, 'yscale': 2}).grid(
            size=(3, 2), spacing=(7, -4))
        msp.add_blockref('TILE', (-40, 0), dxfattribs={'extrusion': (0, 0, -1), 'rotation': 15}).grid(
            size=(2, 2), spacing=(3, 6))
        msp.add_blockref('PAIR', (0, 60), dxfattribs={'rotation': 90}).grid(size=(2, 2), spacing=(10, 20))
        # Columns without spacing stand in one place: ezdxf and the import draw them once.
        msp.add_blockref('TILE', (0, -40)).grid(size=(2, 4), spacing=(6, 0))
        name = 'grids_%s.dxf' % version
        doc.saveas(os.path.join(folder, name))
        names.append(name)
    for page, encoding, layer in (('ANSI_1251', 'cp1251', '\u0421\u043b\u043e\u0439'),
                                  ('ANSI_932', 'cp932', '\u30ec\u30a4\u30e4\u30fc')):
        doc = ezdxf.new('R2000')
        doc.encoding = encoding
        doc.layers.add(layer, color=2)
        add_shapes(doc.modelspace(), 'R2000', layer=layer)
        name = 'codepage_%s.dxf' % page
        doc.saveas(os.path.join(folder, name))
        assert doc.header['$DWGCODEPAGE'] == page
        names.append(name)
    json.dump(names, sys.stdout)


def main(file):
    doc = ezdxf.readfile(file)
    units = doc.header.get('$INSUNITS', 0)
    factor = UNITS.get(units, 1.0)
    spaces = [doc.modelspace()] + [layout for layout in doc.layouts if layout.name != 'Model']
    top = [e for space in spaces for e in space]
    paths = []
    for e in expanded(top):
        d = describe(e, factor)
        if d is not None:
            paths.append(d)
    result = {'paths': paths}
    if not any(e.dxftype() == 'INSERT' for e in top):
        result['layers'] = layers_of(doc, top)
    json.dump(result, sys.stdout)


if __name__ == '__main__':
    if sys.argv[1] == '--write':
        write_drawings(sys.argv[2])
    else:
        main(sys.argv[1])
