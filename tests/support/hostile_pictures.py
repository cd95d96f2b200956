"""Pictures made to hurt a decoder, as a stranger's shared deck may hold
them, built byte by byte here (nothing downloaded). Each entry of HOSTILE is
(file name, bytes, words its warning holds); tests list them in word lists,
give them to the module as pair pictures and as its logo, and the picture
fuzzer starts from them (fuzz/make_corpus.py)."""
import os
import struct
import zlib


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, colour_type, rows, palette=None, bit_depth=8):
    out = b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, bit_depth, colour_type,
                                                                    0, 0, 0))
    if palette is not None:
        out += png_chunk(b'PLTE', b''.join(bytes(c) for c in palette))
    return out + png_chunk(b'IDAT', zlib.compress(b''.join(b'\x00' + r for r in rows))) + png_chunk(b'IEND', b'')


def red_png():
    """A valid 4 x 4 red PNG."""
    return png(4, 4, 2, [b'\xff\x00\x00' * 4] * 4)


def segment(marker, data):
    return b'\xff' + bytes([marker]) + struct.pack('>H', len(data) + 2) + data


def frame(marker, width, height):
    """A frame header of one grey component."""
    return segment(marker, struct.pack('>BHHB', 8, height, width, 1) + b'\x01\x11\x00')


QUANT = segment(0xDB, b'\x00' + b'\x01' * 64)


def huffman(table_class, counts, values):
    return segment(0xC4, bytes([table_class << 4]) + bytes(counts) + bytes(values))


def scan(ss, se, ah_al=0):
    return segment(0xDA, b'\x01\x01\x00' + bytes([ss, se, ah_al]))


def oversized_huffman_jpeg():
    """A Huffman table of 300 codes, more than the 256 any table has."""
    counts = [0] * 14 + [100, 200]
    return (b'\xff\xd8' + QUANT + frame(0xC0, 8, 8) + huffman(0, counts, [0] * 300) + scan(0, 63)
            + b'\x12\x34' * 16 + b'\xff\xd9')


def tableless_jpeg():
    """A frame and a scan without any quantisation or Huffman table."""
    return b'\xff\xd8' + frame(0xC0, 16, 16) + scan(0, 63) + b'\xa5' * 64 + b'\xff\xd9'


def scan_bomb_jpeg(scans=20000, side=8192):
    """A progressive 8192 x 8192 grey JPEG of empty scans: each makes a
    decoder walk all its million blocks."""
    out = (b'\xff\xd8' + QUANT + frame(0xC2, side, side) + huffman(0, [1] + [0] * 15, [0])
           + huffman(1, [1] + [0] * 15, [0]) + scan(0, 0))
    return out + scan(1, 63) * (scans - 1) + b'\xff\xd9'


def large_png(side):
    """A legal side x side RGBA PNG of one colour: a few hundred kB that
    decode to side * side * 4 bytes."""
    rows = (b'\x00' + b'\x80\x40\x20\xff' * side) * side
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 6, 0, 0, 0))
            + png_chunk(b'IDAT', zlib.compress(rows, 9)) + png_chunk(b'IEND', b''))



def write_large_png_list(folder, copies=15):
    """A word list in folder whose pairs name copies of one large_png(8000),
    each a file of its own beside it: pictures legal one by one that together
    decode to far more than any budget holds. Returns the list's path."""
    big = large_png(8000)
    for k in range(copies):
        with open(os.path.join(folder, 'p%d.png' % k), 'wb') as f:
            f.write(big)
    words = os.path.join(folder, 'words.txt')
    with open(words, 'w') as f:
        f.write(''.join('w%d\tx\tp%d.png\n' % (k, k) for k in range(copies)))
    return words

def bmp(width, height, pixels, offset=None, bits=24, size=None):
    """A bitmap file: a 40-byte info header and whatever pixel bytes are
    given (fewer than the header promises make it a cut-off file)."""
    at = 54 if offset is None else offset
    header = b'BM' + struct.pack('<IHHI', size if size is not None else 54 + len(pixels), 0, 0, at)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def bmp_rows(width, height):
    """The pixel rows of a whole width x height 24-bit bitmap, grey."""
    stride = (width * 3 + 3) & ~3
    return b'\x80' * (stride * height)


# Bitmaps as a broken download or a crafted pack brings them: each is one a
# session must leave out rather than read past its end.
HOSTILE_BITMAPS = [
    ('vast.bmp', bmp(32768, 32768, b'\x00' * 100), 'it has 32768 x 32768 pixels, more than 64 million'),
    ('far.bmp', bmp(4, 4, b'\x00' * 48, offset=0x7FFFFFF0), 'it ends before its pixels do'),
    ('half.bmp', bmp(640, 480, bmp_rows(640, 480)[:640 * 3 * 240]), 'it ends before its pixels do'),
    ('cut.bmp', bmp(8000, 8000, b'\x40' * 65536), 'it ends before its pixels do'),
]

def text_bomb_png(kind=b'tEXt'):
    """A 44-byte PNG: a 1 x 1 header, then a text chunk whose header claims
    nearly 2 GB of text and whose file ends three bytes later."""
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 0, 0, 0, 0))
            + struct.pack('>I', 0x7FFFFF00) + kind + b'abc')


HDR = b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x02\x02\x00\x01\x80\x00'
TGA = b'\x00\x00\x02' + b'\x00' * 9 + struct.pack('<HH', 1, 1) + b'\x18\x00' + b'\x00\x00\xff'

HOSTILE = [
    ('huffman.jpg', oversized_huffman_jpeg(), 'cannot be decoded'),
    ('tables.jpg', tableless_jpeg(), 'cannot be decoded'),
    ('radiance.bmp', HDR, 'Radiance HDR picture'),
    ('bomb.jpg', scan_bomb_jpeg(), 'more than 1000 scans'),
    ('slow.jpg', scan_bomb_jpeg(scans=999), 'whose 999 scans over its 8192 x 8192 pixels are far more work'),
    ('tall.png', png(1, 32769, 0, [b'\x80'] * 32769), 'taller than the 32768 pixels'),
    ('empty.png', png(0, 0, 0, []), 'holds no pixels (0 x 0 pixels)'),
    ('past-palette.png', png(4, 4, 3, [b'\xc8' * 4] * 4, palette=[(255, 0, 0), (0, 255, 0)]), 'past the 2 of its palette'),
    ('no-palette.png', png(4, 4, 3, [b'\x00' * 4] * 4), 'cannot be decoded'),
    ('targa.png', TGA, 'not a picture tovik-pack reads'),
    ('text.png', text_bomb_png(b'tEXt'), 'its tEXt chunk says it holds 2147483392 bytes'),
    ('ztext.png', text_bomb_png(b'zTXt'), 'its zTXt chunk says it holds 2147483392 bytes'),
    ('itext.png', text_bomb_png(b'iTXt'), 'its iTXt chunk says it holds 2147483392 bytes'),
]
