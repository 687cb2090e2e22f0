"""A reading of GEO drawings of the tests' own, beside the program's reader: the points of
each part (list 31), the elements of its loose list (32), of its contours (lists 331 of
sections 33) and of its bendings (lists 371 of sections 37), each on the layer that its
pen gives it; subparts (sections 35) and the lists 332 draw nothing.
"""

import math

# The layer of a pen colour 0 to 7 among the eight solid layers.
COLOUR_PLACES = {0: 1, 1: 7, 2: 8, 3: 2, 4: 3, 5: 4, 6: 5, 7: 6}


def pen_layer(colour, line_type):
    """The layer of an element of a closed contour or a loose list: eight colour places for
    each of the line types 0 (solid) to 3; 0 for a pen outside them."""
    if colour > 7 or line_type > 3:
        return 0
    return 8 * (line_type if 1 <= line_type <= 3 else 0) + COLOUR_PLACES.get(colour if colour >= 1 else 0, 1)


def element_layer(context, contour_type, colour, line_type):
    if context == "#~371":
        return 33 + (line_type if 1 <= line_type <= 3 else 0)
    if context == "#~331" and contour_type == 25:
        return 6  # an open contour
    return pen_layer(colour, line_type)


def drawn_segments(text):
    """The drawn elements of a GEO text per layer: ("line", a, b), ("arc", a, b, centre,
    radius, counter-clockwise) and ("circle", centre, radius), points as (x, y)."""
    lines = text.replace("\r\n", "\n").split("\n")
    out, points = {}, {}
    context, contour_type, in_subpart, previous = None, None, False, ""
    for i, line in enumerate(lines):
        if line == "#~35":
            in_subpart = True
        elif line == "#~SUB_END":
            in_subpart = False
        elif in_subpart:
            pass
        elif line == "#~31":
            points, context = {}, line
        elif line == "#~33":
            contour_type = int(lines[i + 2].split()[1])
        elif line in ("#~32", "#~331", "#~332", "#~371"):
            context = line
        elif line == "##~~":
            context = None
        elif context == "#~31" and line == "P" and previous in (context, "|~"):
            points[int(lines[i + 1])] = tuple(float(v) for v in lines[i + 2].split()[:2])
        elif context in ("#~32", "#~331", "#~371") and previous in (context, "|~") and line != "|~":
            colour, line_type = (int(v) for v in lines[i + 1].split())
            refs = lines[i + 2].split()
            if line == "LIN":
                item = ("line", points[int(refs[0])], points[int(refs[1])])
            elif line == "ARC":
                centre, start, end = (points[int(r)] for r in refs)
                item = ("arc", start, end, centre, math.dist(centre, start), int(lines[i + 3]) > 0)
            elif line == "CIR":
                item = ("circle", points[int(refs[0])], float(lines[i + 3]))
            else:
                raise ValueError(f"line {i + 1}: element {line!r} not read here")
            out.setdefault(element_layer(context, contour_type, colour, line_type), []).append(item)
        previous = line
    return out
