"""The fourteen Windows code pages of DXF files as Python's codecs decode them, with the
vendor tables' differences applied (932 without the single bytes 80, A0, FD-FF and the
user-defined lead bytes F0-F9; 936 with 80 as the euro sign; 950 without the pairs
C6A1-C6FE and the lead bytes C7, C8). One line per page and byte:

  P <page>
  S <byte> <code point or ->       for every single byte
  L <lead> <256 code points, 0 for none>   for every lead byte of a mapped pair
"""

import sys

PAGES = (874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258)
DOUBLE = (932, 936, 949, 950)


def one(page, data):
    try:
        text = data.decode('cp%d' % page)
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def single(page, b):
    if page == 932 and b in (0x80, 0xA0, 0xFD, 0xFE, 0xFF):
        return None
    if page == 936 and b == 0x80:
        return 0x20AC
    return one(page, bytes([b]))


def pair(page, lead, trail):
    if page == 932 and 0xF0 <= lead <= 0xF9:
        return None
    if page == 950 and (lead in (0xC7, 0xC8) or (lead == 0xC6 and trail >= 0xA1)):
        return None
    return one(page, bytes([lead, trail]))


out = []
for page in PAGES:
    out.append('P %d' % page)
    singles = {}
    for b in range(256):
        u = single(page, b)
        singles[b] = u
        out.append('S %d %s' % (b, '-' if u is None else u))
    if page not in DOUBLE:
        continue
    for lead in range(256):
        if singles[lead] is not None:
            continue
        row = [pair(page, lead, trail) or 0 for trail in range(256)]
        if any(row):
            out.append('L %d %s' % (lead, ' '.join(str(u) for u in row)))
sys.stdout.write('\n'.join(out) + '\n')
