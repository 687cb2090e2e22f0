"""What ezdxf reads from a written DXF file: one JSON object with the DXF version, the
number of errors that ezdxf's audit finds, the layers with their colours and line types,
the line types with their descriptions and patterns, the registered applications, and every entity
of the model space as [type, layer, line type, numbers..., extended data strings...].
Numbers are the coordinates, radii and angles as ezdxf holds them; an ARC ends with the
start and end point that ezdxf computes from them.

Usage: dxfwriterpeer.py FILE"""

import json
import sys

import ezdxf


def entity(e):
    kind = e.dxftype()
    row = [kind, e.dxf.layer, e.dxf.get('linetype', '')]
    if kind == 'LINE':
        row += [e.dxf.start.x, e.dxf.start.y, e.dxf.start.z, e.dxf.end.x, e.dxf.end.y, e.dxf.end.z]
    elif kind == 'CIRCLE':
        row += [e.dxf.center.x, e.dxf.center.y, e.dxf.center.z, e.dxf.radius]
    elif kind == 'ARC':
        row += [e.dxf.center.x, e.dxf.center.y, e.dxf.center.z, e.dxf.radius, e.dxf.start_angle,
                e.dxf.end_angle, e.start_point.x, e.start_point.y, e.end_point.x, e.end_point.y]
    xdata = []
    if e.has_xdata('TC_BEND_DATA'):
        xdata = [value for code, value in e.get_xdata('TC_BEND_DATA') if code == 1000]
    return row, xdata


def pattern(linetype):
    """The total length (group 40) followed by the dash and gap lengths (groups 49)."""
    return [value for code, value in linetype.pattern_tags.tags if code in (40, 49)]


def main():
    doc = ezdxf.readfile(sys.argv[1])
    auditor = doc.audit()
    rows = []
    for e in doc.modelspace():
        row, xdata = entity(e)
        rows.append({'row': row, 'xdata': xdata})
    result = {
        'version': doc.dxfversion,
        'errors': len(auditor.errors),
        'layers': {layer.dxf.name: [layer.dxf.color, layer.dxf.linetype] for layer in doc.layers},
        'linetypes': {lt.dxf.name: [lt.dxf.get('description', ''), pattern(lt)] for lt in doc.linetypes},
        'appids': [a.dxf.name for a in doc.appids],
        'entities': rows,
    }
    json.dump(result, sys.stdout)


if __name__ == '__main__':
    main()
