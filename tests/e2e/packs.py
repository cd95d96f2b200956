"""Pack files for the session's end-to-end tests and the sample pack: a
small writer of the pack layout (a header map, then a pair map; 16-bit
little-endian keys and numbers; strings with a 1-, 3- or 7-byte length
prefix, or the FF FE FF marker and UTF-16 text).

This writer is the tests' own, kept apart from pack/pack_format.cpp on
purpose: the tests check the program against it.

As a program it turns a tab-separated word list (String #1, String #2 and an
optional image name per line, after "#key:value" header lines) into a pack:
    python3 packs.py LIST.txt OUT.pac
"""
import argparse
import struct


class Wide(str):
    """A pack string stored as UTF-16 text."""


def _length(n):
    if n < 255:
        return bytes([n])
    if n < 65534:
        return b'\xff' + struct.pack('<H', n)
    return b'\xff\xff\xff' + struct.pack('<I', n)


def text(value):
    """One pack string: 8-bit Windows-1252 text, raw bytes, or Wide text."""
    if isinstance(value, Wide):
        units = value.encode('utf-16-le')
        return b'\xff\xfe\xff' + _length(len(units) // 2) + units
    data = value if isinstance(value, bytes) else value.encode('cp1252')
    return _length(len(data)) + data


def _count(n):
    return struct.pack('<H', n) if n < 0xFFFF else b'\xff\xff' + struct.pack('<I', n)


def _short(n):
    return struct.pack('<h', n)


def pack(pairs, title='Words', labels=('English', 'French'), min_times=(3, 5), iterations=(2, 1),
         image_display='true', image_placement='inRunA', pair_count=None, header_key=1):
    """The bytes of a pack. pairs: a list of (string1, string2) or
    (string1, string2, image) numbered from 1, or a dict {number: pair}.
    pair_count defaults to the number of pairs given."""
    numbered = dict(pairs) if isinstance(pairs, dict) else {k + 1: p for k, p in enumerate(pairs)}
    count = len(numbered) if pair_count is None else pair_count
    header = b''.join([text(title), text(labels[0]), text(labels[1]), _short(min_times[0]), _short(min_times[1]),
                       _short(iterations[0]), _short(iterations[1]), text(image_display), text(image_placement),
                       _short(count)])
    out = [_count(1), _short(header_key), header, _count(len(numbered))]
    for key, pair in numbered.items():
        string1, string2 = pair[0], pair[1]
        image = pair[2] if len(pair) > 2 else ''
        out += [_short(key), text(image), text(string1), text(string2)]
    return b''.join(out)


# Header lines of a word list and the pack() argument each one sets.
_HEADER_KEYS = {'title', 'label1', 'label2', 'min-time1', 'min-time2', 'iterations-a', 'iterations-b', 'images',
                'placement'}


def read_word_list(path):
    """The header settings and the (string1, string2, image) rows of a
    tab-separated word list. Header lines come first, as "#key:value" (title,
    label1, label2, min-time1, min-time2, iterations-a, iterations-b,
    images:on|off, placement); other lines starting with '#' there are
    ignored. Empty lines are skipped."""
    settings, pairs = {}, []
    with open(path, encoding='utf-8-sig') as f:
        lines = f.read().splitlines()
    at_top = True
    for line in lines:
        if at_top and line.startswith('#'):
            key, _, value = line[1:].partition(':')
            if key in _HEADER_KEYS:
                settings[key] = value.strip()
            continue
        at_top = False
        if not line.strip():
            continue
        fields = line.split('\t')
        if len(fields) not in (2, 3):
            raise ValueError('%s: a line takes String #1, String #2 and an optional image: %r' % (path, line))
        pairs.append((fields[0], fields[1], fields[2] if len(fields) > 2 else ''))
    return settings, pairs


def pack_from_word_list(path):
    settings, pairs = read_word_list(path)
    get = settings.get
    return pack(pairs, title=get('title', 'Words'), labels=(get('label1', 'English'), get('label2', 'French')),
                min_times=(int(get('min-time1', 3)), int(get('min-time2', 5))),
                iterations=(int(get('iterations-a', 2)), int(get('iterations-b', 1))),
                image_display='true' if get('images', 'on') == 'on' else 'false',
                image_placement=get('placement', 'inRunA'))


def main():
    parser = argparse.ArgumentParser(description='Writes a pack from a tab-separated word list.')
    parser.add_argument('word_list')
    parser.add_argument('output')
    args = parser.parse_args()
    with open(args.output, 'wb') as f:
        f.write(pack_from_word_list(args.word_list))


if __name__ == '__main__':
    main()
