#!/usr/bin/env python3
"""Writes the barcode font: a TrueType font of family "Code 128", style "Regular", whose
glyph of symbol value v (0 to 106) draws the bars of that Code 128 symbol. Values 0 to 94
sit at U+0020 + v, values 95 to 106 at U+00C8 + (v - 95); so every printable ASCII
character is its own data symbol of code sets A and B, start A is U+00D0, start B U+00D1
and stop U+00D3. The output is the same byte for byte on every run.

Usage: makecode128font.py OUTPUT.ttf
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

# Bar and space widths in modules of the symbol values 0 to 106 (ISO/IEC 15417), bar
# first. Every symbol is 11 modules wide; the stop symbol adds its final 2-module bar.
PATTERNS = """
212222 222122 222221 121223 121322 131222 122213 122312 132212 221213
221312 231212 112232 122132 122231 113222 123122 123221 223211 221132
221231 213212 223112 312131 311222 321122 321221 312212 322112 322211
212123 212321 232121 111323 131123 131321 112313 132113 132311 211313
231113 231311 112133 112331 132131 113123 113321 133121 313121 211331
231131 213113 213311 213131 311123 311321 331121 312113 312311 332111
314111 221411 431111 111224 111422 121124 121421 141122 141221 112214
112412 122114 122411 142112 142211 241211 221114 413111 241112 134111
111242 121142 121241 114212 124112 124211 411212 421112 421211 212141
214121 412121 111143 111341 131141 114113 114311 411113 411311 113141
114131 311141 411131 211412 211214 211232 2331112
""".split()

UNITS_PER_EM = 1000
MODULE = 80  # units per module: 12.5 modules per em
BAR_BOTTOM = -200
BAR_TOP = 1000


def code_point(value):
    return 0x20 + value if value <= 94 else 0xC8 + (value - 95)


def check_patterns():
    assert len(PATTERNS) == 107
    for value, pattern in enumerate(PATTERNS):
        widths = [int(c) for c in pattern]
        assert sum(widths) == (13 if value == 106 else 11), value
        # The bars of every symbol add up to an even number of modules.
        assert sum(widths[0::2]) % 2 == 0, value


def bars_glyph(pattern):
    pen = TTGlyphPen(None)
    x = 0
    for i, c in enumerate(pattern):
        width = int(c) * MODULE
        if i % 2 == 0:
            # Clockwise: an outer contour in TrueType.
            pen.moveTo((x, BAR_BOTTOM))
            pen.lineTo((x, BAR_TOP))
            pen.lineTo((x + width, BAR_TOP))
            pen.lineTo((x + width, BAR_BOTTOM))
            pen.closePath()
        x += width
    return pen.glyph(), x


def main():
    check_patterns()
    order = [".notdef"] + [f"sym{value:03d}" for value in range(len(PATTERNS))]
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (11 * MODULE, 0)}
    cmap = {}
    for value, pattern in enumerate(PATTERNS):
        name = order[value + 1]
        glyphs[name], advance = bars_glyph(pattern)
        metrics[name] = (advance, 0)
        cmap[code_point(value)] = name

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    # Fixed dates, so that every build writes the same bytes.
    builder.updateHead(created=0, modified=0)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=BAR_TOP, descent=BAR_BOTTOM)
    builder.setupNameTable({"familyName": "Code 128", "styleName": "Regular",
                            "uniqueFontIdentifier": "Zorv:Code 128 Regular",
                            "fullName": "Code 128 Regular", "psName": "Code128-Regular",
                            "version": "Version 1.000"})
    builder.setupOS2(sTypoAscender=BAR_TOP, sTypoDescender=BAR_BOTTOM, sTypoLineGap=0,
                     usWinAscent=BAR_TOP, usWinDescent=-BAR_BOTTOM, fsType=0)
    builder.setupPost()
    builder.save(sys.argv[1])


if __name__ == "__main__":
    main()
