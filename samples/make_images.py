#!/usr/bin/env python3
"""Draws the sample pictures and writes them as 8-bit Windows bitmaps: the
session logo Tovik.bmp (two flash cards and the name, with room at its
top-left corner for the lines the session writes over it) and the pair
images of the sample pack. Colours are those of the session's colour table,
so the pictures show the same on displays with palettes.
    python3 make_images.py [OUTPUT_FOLDER]   (default: this folder)
    python3 make_images.py --logo FILE       (the logo alone, which the
                                              program also carries built in)"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def colour_table():
    """The session's 256 colours: the system's 20 at the ends, a colour cube between."""
    low = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (128, 128, 128), (192, 220, 192), (166, 202, 240)]
    high = [(255, 251, 240), (160, 160, 164), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
            (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    left_out = {(0, 255, 0), (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)}
    cube = []
    for r in (0, 42, 85, 127, 170, 212, 255):
        for g in (0, 31, 63, 95, 127, 159, 191, 223, 255):
            for b in (0, 85, 170, 255):
                if (r == 0 and g <= 95) or (r, g, b) in left_out:
                    continue
                cube.append((r, g, b))
                if (r, g, b) == (255, 255, 170):
                    cube += [(204, 204, 255), (255, 204, 255), (51, 255, 255), (102, 255, 255), (153, 255, 255),
                             (204, 255, 255)]
    assert len(cube) == 236
    return low + [cube[(k + 28) % 236] for k in range(236)] + high


PALETTE = colour_table()
_nearest_cache = {}


def nearest(rgb):
    """The table entry closest to a colour."""
    rgb = tuple(max(0, min(255, int(round(c)))) for c in rgb)
    found = _nearest_cache.get(rgb)
    if found is None:
        found = min(range(256), key=lambda i: sum((a - b) ** 2 for a, b in zip(PALETTE[i], rgb)))
        _nearest_cache[rgb] = found
    return found


def write_bmp8(path, rows):
    """rows: top row first, each a list of (r, g, b)."""
    height, width = len(rows), len(rows[0])
    stride = (width + 3) // 4 * 4
    pixels = b''.join(bytes(nearest(p) for p in row) + b'\0' * (stride - width) for row in reversed(rows))
    palette = b''.join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    with open(path, 'wb') as f:
        f.write(header + info + palette + pixels)


def canvas(width, height, fill):
    return [[fill for _ in range(width)] for _ in range(height)]


def fill_where(rows, test, colour):
    for y, row in enumerate(rows):
        for x in range(len(row)):
            if test(x, y):
                row[x] = colour(x, y) if callable(colour) else colour


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - 1 - r)
        cy = min(max(y, y0 + r), y1 - 1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


# Capital letters of the name, 5 x 7.
GLYPHS = {
    'T': ['#####', '..#..', '..#..', '..#..', '..#..', '..#..', '..#..'],
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'V': ['#...#', '#...#', '#...#', '#...#', '.#.#.', '.#.#.', '..#..'],
    'I': ['#####', '..#..', '..#..', '..#..', '..#..', '..#..', '#####'],
    'K': ['#...#', '#..#.', '#.#..', '##...', '#.#..', '#..#.', '#...#'],
}


def word(rows, text, x0, y0, scale, colour):
    for n, letter in enumerate(text):
        glyph = GLYPHS[letter]
        gx = x0 + n * 6 * scale
        for gy, line in enumerate(glyph):
            for gxx, cell in enumerate(line):
                if cell == '#':
                    fill_where(rows, rect(gx + gxx * scale, y0 + gy * scale, gx + (gxx + 1) * scale,
                                          y0 + (gy + 1) * scale), colour)


def logo():
    width, height = 360, 200
    rows = canvas(width, height, (0, 0, 0))
    panel = rounded(0, 0, width, height, 18)
    fill_where(rows, panel, (166, 202, 240))
    inner = rounded(3, 3, width - 3, height - 3, 15)
    fill_where(rows, inner, (0, 0, 128))
    fill_where(rows, rect(3, height - 80, width - 3, height - 76), (42, 63, 170))
    # Two cards, the yellow one behind the white one, on the right.
    fill_where(rows, rounded(262, 18, 342, 78, 6), (255, 223, 85))
    fill_where(rows, rounded(232, 42, 318, 110, 6), (255, 255, 255))
    for y0, x1 in ((60, 300), (74, 290), (88, 296)):
        fill_where(rows, rect(244, y0, x1, y0 + 5), (0, 63, 170))
    # The name along the bottom, with a shadow.
    scale = 7
    x0, y0 = width - 20 - (5 * 6 - 1) * scale, height - 18 - 7 * scale
    word(rows, 'TOVIK', x0 + 3, y0 + 3, scale, (0, 0, 85))
    word(rows, 'TOVIK', x0, y0, scale, (255, 255, 85))
    return rows


def sun():
    rows = canvas(120, 120, (42, 159, 255))
    for k in range(12):
        a = k * math.pi / 6
        fill_where(rows, lambda x, y, a=a: abs((x - 60) * math.sin(a) - (y - 60) * math.cos(a)) < 4 and
                   ((x - 60) * math.cos(a) + (y - 60) * math.sin(a)) > 0 and (x - 60) ** 2 + (y - 60) ** 2 < 56 ** 2,
                   (255, 191, 0))
    fill_where(rows, disc(60, 60, 32), (255, 255, 85))
    return rows


def apple():
    rows = canvas(110, 120, (255, 251, 240))
    fill_where(rows, lambda x, y: disc(40, 70, 36)(x, y) or disc(70, 70, 36)(x, y), (212, 31, 0))
    fill_where(rows, disc(42, 56, 9), (255, 95, 85))
    fill_where(rows, rect(54, 18, 59, 40), (127, 63, 0))
    fill_where(rows, lambda x, y: ((x - 72) / 16) ** 2 + ((y - 26) / 7) ** 2 <= 1, (42, 159, 0))
    return rows


def tree():
    rows = canvas(110, 140, (166, 202, 240))
    fill_where(rows, rect(0, 120, 110, 140), (42, 127, 0))
    fill_where(rows, rect(47, 78, 63, 126), (127, 63, 0))
    for cx, cy, r in ((55, 45, 30), (32, 65, 22), (78, 65, 22)):
        fill_where(rows, disc(cx, cy, r), (0, 159, 0))
    return rows


def house():
    rows = canvas(130, 120, (204, 255, 255))
    fill_where(rows, rect(0, 105, 130, 120), (42, 127, 0))
    fill_where(rows, rect(20, 55, 110, 108), (255, 223, 170))
    fill_where(rows, lambda x, y: y < 58 and y >= 10 and abs(x - 65) <= (y - 10) * 1.15, (170, 31, 0))
    fill_where(rows, rect(55, 75, 75, 108), (127, 63, 0))
    fill_where(rows, rect(30, 65, 48, 82), (42, 159, 255))
    fill_where(rows, rect(84, 65, 102, 82), (42, 159, 255))
    return rows


def fish():
    rows = canvas(140, 90, (0, 63, 170))
    fill_where(rows, lambda x, y: ((x - 60) / 45) ** 2 + ((y - 45) / 26) ** 2 <= 1, (255, 127, 0))
    fill_where(rows, lambda x, y: x >= 98 and x < 132 and abs(y - 45) <= (x - 98) * 0.8, (255, 95, 0))
    fill_where(rows, disc(35, 38, 5), (255, 255, 255))
    fill_where(rows, disc(34, 38, 2), (0, 0, 0))
    return rows


def moon():
    rows = canvas(120, 120, (0, 0, 85))
    fill_where(rows, lambda x, y: disc(60, 60, 40)(x, y) and not disc(78, 48, 36)(x, y), (255, 255, 170))
    for sx, sy in ((95, 90), (20, 25), (100, 15), (30, 100)):
        fill_where(rows, disc(sx, sy, 2), (255, 255, 255))
    return rows


PAIR_IMAGES = {'sun': sun, 'apple': apple, 'tree': tree, 'house': house, 'fish': fish, 'moon': moon}


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--logo':
        write_bmp8(sys.argv[2], logo())
        return
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    os.makedirs(out, exist_ok=True)
    write_bmp8(os.path.join(out, 'Tovik.bmp'), logo())
    for name, draw in PAIR_IMAGES.items():
        write_bmp8(os.path.join(out, name + '.bmp'), draw())


if __name__ == '__main__':
    main()
