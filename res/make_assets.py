#!/usr/bin/env python3
"""Draws the program's small pictures and writes them as Windows resource files:
the program icon (tovik.ico, 16 and 32 pixels), the blank cursor (blank.cur)
and the preview emblem (emblem.bmp, 34 x 34, 4 bits per pixel, standard 16
colours). Run it again after changing a picture; its output is checked in."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The standard 16-colour palette, in the order of the system's 4-bit colours.
VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
         (0, 255, 255), (255, 255, 255)]


def card_picture(size):
    """Two flash cards, a yellow one behind a white one, on a dark blue tile.
    Returns rows of (r, g, b, a), top row first."""
    navy, yellow, white, ink = (0, 0, 128), (255, 255, 0), (255, 255, 255), (0, 0, 128)
    s = size / 32.0
    def inside(x, y, box):
        x0, y0, x1, y1 = (v * s for v in box)
        return x0 <= x < x1 and y0 <= y < y1
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            pixel = (0, 0, 0, 0)
            if inside(x, y, (1, 1, 31, 31)):
                pixel = navy + (255,)
            if inside(x, y, (11, 4, 28, 18)):
                pixel = yellow + (255,)
            if inside(x, y, (4, 12, 22, 28)):
                pixel = white + (255,)
            # Two lines of "text" on the front card.
            if inside(x, y, (7, 16, 19, 18)) or inside(x, y, (7, 21, 16, 23)):
                pixel = ink + (255,)
            row.append(pixel)
        rows.append(row)
    return rows


def dib_32(rows):
    """A 32-bit icon image: header (double height), bottom-up pixels, AND mask."""
    size = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b''
    for row in reversed(rows):
        bits = 0
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(line)
        del bits
    return header + pixels + mask


def write_icon(path, images):
    entries, data = b'', b''
    offset = 6 + 16 * len(images)
    for size, blob in images:
        entries += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(blob), offset)
        data += blob
        offset += len(blob)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, len(images)) + entries + data)


def write_blank_cursor(path):
    """32 x 32 monochrome cursor, AND mask all ones, XOR mask all zeros, hot spot (0, 0)."""
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    xor = bytes(4 * 32)
    and_mask = bytes([0xFF]) * (4 * 32)
    blob = header + palette + xor + and_mask
    entry = struct.pack('<BBBBHHII', 32, 32, 2, 0, 0, 0, len(blob), 6 + 16)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 2, 1) + entry + blob)


def nearest_vga(rgb):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(VGA16[i], rgb)))


def write_emblem(path, size=34):
    rows = card_picture(32)
    # Centre the 32-pixel picture in the 34-pixel emblem, on black.
    indices = [[0] * size for _ in range(size)]
    for y in range(32):
        for x in range(32):
            r, g, b, a = rows[y][x]
            indices[y + 1][x + 1] = nearest_vga((r, g, b)) if a else 0
    stride = ((size * 4 + 31) // 32) * 4
    pixels = b''
    for row in reversed(indices):
        line = bytearray(stride)
        for x, index in enumerate(row):
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        pixels += bytes(line)
    palette = b''.join(bytes((b, g, r, 0)) for (r, g, b) in VGA16)
    info = struct.pack('<IiiHHIIiiII', 40, size, size, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(palette)
    file_header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    with open(path, 'wb') as f:
        f.write(file_header + info + palette + pixels)


if __name__ == '__main__':
    write_icon(os.path.join(HERE, 'tovik.ico'),
               [(32, dib_32(card_picture(32))), (16, dib_32(card_picture(16)))])
    write_blank_cursor(os.path.join(HERE, 'blank.cur'))
    write_emblem(os.path.join(HERE, 'emblem.bmp'))
