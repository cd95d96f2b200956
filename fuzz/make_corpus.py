#!/usr/bin/env python3
"""Writes the pack reader's seed corpus (the format's worked examples and a
few packs as a pack maker writes them) in corpus/pack_reader/, and the
picture converter's (small pictures of every format and kind the tool reads,
made with ImageMagick, and the hostile pictures of the tests) in
corpus/picture/. Run from anywhere; it writes next to itself.

Its pack encoder is its own, kept apart from pack/pack_format.cpp on purpose:
the tests check the reader and writer against it."""
import os
import struct
import subprocess
import sys
import tempfile

FUZZ = os.path.dirname(os.path.abspath(__file__))
HERE = os.path.join(FUZZ, "corpus", "pack_reader")
PICTURES = os.path.join(FUZZ, "corpus", "picture")
sys.path.insert(0, os.path.join(FUZZ, "..", "tests", "support"))
import hostile_pictures  # noqa: E402

# ImageMagick output names and options: each kind of file a decoder meets.
MADE_PICTURES = {
    "baseline.jpg": ["-size", "24x16", "gradient:red-blue"],
    "progressive.jpg": ["-size", "24x16", "gradient:yellow-green", "-interlace", "JPEG"],
    "grey.jpg": ["-size", "16x16", "gradient:", "-colorspace", "Gray"],
    "cmyk.jpg": ["-size", "16x8", "xc:orange", "-colorspace", "CMYK"],
    "subsampled.jpg": ["-size", "33x17", "plasma:", "-seed", "1", "-sampling-factor", "2x2"],
    "rgba.png": ["-size", "12x8", "xc:rgba(0,255,0,0.5)"],
    "palette.png": ["-size", "10x10", "xc:red", "-fill", "blue", "-draw", "point 3,3", "PNG8:"],
    "grey16.png": ["-size", "9x7", "gradient:", "-depth", "16", "-colorspace", "Gray"],
    "interlaced.png": ["-size", "17x13", "gradient:cyan-black", "-interlace", "PNG"],
    "frame.gif": ["-size", "12x9", "xc:white", "-fill", "black", "-draw", "rectangle 2,2 5,5"],
    "interlaced.gif": ["-size", "12x20", "gradient:red-white", "-interlace", "GIF"],
    "rgb24.bmp": ["-size", "7x5", "gradient:red-blue", "BMP3:"],
    "indexed8.bmp": ["-size", "9x4", "xc:navy", "-type", "Palette", "BMP3:"],
    "mono.bmp": ["-size", "13x3", "pattern:checkerboard", "-monochrome", "BMP3:"],
    "argb32.bmp": ["-size", "5x5", "xc:rgba(255,0,0,0.5)", "BMP:"],
    "lossy.webp": ["-size", "16x16", "gradient:blue-white", "-quality", "50"],
    "lossless.webp": ["-size", "10x6", "xc:rgba(0,0,255,0.25)", "-define", "webp:lossless=true"],
}


def write_pictures():
    os.makedirs(PICTURES, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for name, options in MADE_PICTURES.items():
            target = options[-1] if options[-1].endswith(":") else ""
            made = os.path.join(scratch, name)
            subprocess.run(["convert", *(options[:-1] if target else options), target + made], check=True)
            with open(made, "rb") as f, open(os.path.join(PICTURES, name), "wb") as out:
                out.write(f.read())
    hostile = dict((name, data) for name, data, _ in hostile_pictures.HOSTILE)
    hostile["bomb.jpg"] = hostile_pictures.scan_bomb_jpeg(scans=1001, side=2048)  # the cap, small
    hostile["tables-after-png.bin"] = hostile_pictures.red_png() + hostile_pictures.tableless_jpeg()
    # The small malformed bitmaps (the cut-off ones are large and say nothing more).
    hostile.update((name, data) for name, data, _ in hostile_pictures.HOSTILE_BITMAPS if len(data) < 1024)
    for name, data in hostile.items():
        with open(os.path.join(PICTURES, "hostile-" + name), "wb") as f:
            f.write(data)


def text(s):
    b = s.encode("cp1252")
    if len(b) < 255:
        return bytes([len(b)]) + b
    if len(b) < 0xFFFE:
        return b"\xff" + struct.pack("<H", len(b)) + b
    return b"\xff\xff\xff" + struct.pack("<I", len(b)) + b


def wide(s):
    b = s.encode("utf-16-le")
    n = len(b) // 2
    prefix = bytes([n]) if n < 255 else b"\xff" + struct.pack("<H", n)
    return b"\xff\xfe\xff" + prefix + b


def count(n):
    return struct.pack("<H", n) if n < 0xFFFF else b"\xff\xff" + struct.pack("<I", n)


def header(title, l1, l2, times=(3, 5, 2, 0), display="true", placement="inRunA", pairs=2, enc=text):
    return (enc(title) + enc(l1) + enc(l2) + struct.pack("<4h", *times) + text(display) + text(placement)
            + struct.pack("<h", pairs))


def pack(headers, pairs):
    out = count(len(headers))
    for key, record in headers:
        out += struct.pack("<h", key) + record
    out += count(len(pairs))
    for key, (image, s1, s2) in pairs:
        out += struct.pack("<h", key) + image + s1 + s2
    return out


def pair(image, s1, s2, enc=text):
    return (enc(image), enc(s1), enc(s2))


def main():
    os.makedirs(HERE, exist_ok=True)
    two = pack([(1, header("", "English", "French"))],
               [(1, pair("", "cat", "chat")), (2, pair("dog", "dog", "chien"))])
    assert len(two) == 72
    seeds = {
        "two_pairs.pac": two,
        "two_pairs_with_leftovers.pac": two + b"ays\x00\x01",
        "empty_maps.pac": b"\x00\x00\x00\x00",
        "long_count_empty.pac": b"\xff\xff\x00\x00\x00\x00\x00\x00",
        "longer_prefix.pac": b"\x00\x00\x01\x00\x03\x00\xff\x03\x00abc\x00\x00",
        "wide_ab.pac": b"\x00\x00\x01\x00\x01\x00\x00\xff\xfe\xff\x02\x41\x00\x42\x00\x00",
        "double_wide_marker.pac": b"\x01\x00\x01\x00\xff\xfe\xff\xff\xfe\xff\x01\x41\x00",
        "key_twice.pac": pack([], [(3, pair("", "a", "A")), (1, pair("", "b", "B")), (3, pair("", "c", "C"))]),
        "extra_keys.pac": pack([(2, header("Two", "a", "b", pairs=1)), (1, header("One", "a", "b", pairs=1))],
                               [(0, pair("", "zero", "")), (1, pair("img", "x", "y")), (-5, pair("", "n", "m"))]),
        "twenty_pairs.pac": pack([(1, header("Numbers", "Digits", "Words", display="false",
                                             placement="always", pairs=20))],
                                 [(k, pair("", str(k), "n%d" % k)) for k in range(1, 21)]),
        "wide_pack.pac": pack([(1, header("Русские слова", "Русский", "English", enc=wide))],
                              [(1, pair("кот", "кот", "cat", enc=wide)), (2, pair("", "собака", "dog", enc=wide))]),
        "long_strings.pac": pack([(1, header("t" * 300, "a" * 254, "b" * 255, pairs=1))],
                                 [(1, pair("", "x" * 1000, "y"))]),
        "no_pairs.pac": pack([(1, header("", "a", "b", times=(-5, 1500, 0, 7), pairs=0))], []),
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    write_pictures()


if __name__ == "__main__":
    main()
