"""tovik-pack.exe under Wine on one pack in Greek and English: made from a
word list with a title given on the command line, checked byte for byte,
inspected, dumped and made again, edited with set; bad input refused."""
import os
import shutil
import struct
import tempfile
import unittest

from harness import run_tool


def text_bytes(text):
    """A pack string: 8-bit when Windows-1252 holds it, else the wide form."""
    try:
        data = text.encode('cp1252')
        assert len(data) < 255
        return bytes([len(data)]) + data
    except UnicodeEncodeError:
        units = text.encode('utf-16-le')
        assert len(units) // 2 < 255
        return b'\xff\xfe\xff' + bytes([len(units) // 2]) + units


def pack_bytes(title, label1, label2, numbers, images, placement, pairs, order=None):
    """The file for one header and up to 15 pairs. The pairs share one bucket,
    so create, storing them 1 to N, writes them N to 1 (the default order)."""
    out = struct.pack('<hh', 1, 1) + text_bytes(title) + text_bytes(label1) + text_bytes(label2)
    out += struct.pack('<hhhh', *numbers) + text_bytes(images) + text_bytes(placement)
    out += struct.pack('<hh', len(pairs), len(pairs))
    for key in order or range(len(pairs), 0, -1):
        string1, string2, image = pairs[key - 1]
        out += struct.pack('<h', key) + text_bytes(image) + text_bytes(string1) + text_bytes(string2)
    return out


WORDS = ('#label1:Ελληνικά\n'
         '#label2:English\n'
         '#min-time1:4\n'
         'ο ήλιος\tthe sun\tsun\n'
         '"Χρόνια\n""πολλά""!"\tMany happy returns!\n'
         'café\tκαφές\n')
PAIRS = [('ο ήλιος', 'the sun', 'sun'), ('Χρόνια\n"πολλά"!', 'Many happy returns!', ''), ('café', 'καφές', '')]
TITLE = 'Ελληνικά – English'


class TovikPackUnderWine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='tovik-pack-e2e-')

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), 'wb') as f:
            f.write(data if isinstance(data, bytes) else data.encode('utf-8'))

    def read(self, name):
        with open(os.path.join(self.dir, name), 'rb') as f:
            return f.read()

    def tool(self, *args):
        return run_tool(*args, cwd=self.dir)

    def test_makes_inspects_dumps_and_edits_a_greek_pack(self):
        self.write('greek.txt', '\ufeff' + WORDS)
        code, out, err = self.tool('create', 'greek.txt', '-o', 'greek.pac', '--title', TITLE)
        self.assertEqual((code, err), (0, 'tovik-pack: greek.txt:4: warning: the picture "sun.bmp" is not in the '
                                          'pack\'s folder; the pair names it, but shows no picture until it is '
                                          'there\n'.encode()))
        self.assertEqual(out, b'Wrote greek.pac: 3 pairs.\n')
        expected = pack_bytes(TITLE, 'Ελληνικά', 'English', (4, 5, 5, 5), 'true', 'inRunA', PAIRS)
        self.assertEqual(self.read('greek.pac'), expected)

        code, out, err = self.tool('info', 'greek.pac')
        self.assertEqual(code, 0, out)
        report = out.decode('utf-8')
        self.assertIn('title: "Ελληνικά – English" (wide)\nlabel1: "Ελληνικά" (wide)\nlabel2: "English"\n', report)
        self.assertIn('pairCount: 3\npairs present: 3\n', report)
        self.assertIn('warning: pair 1 names the image "sun" ("sun.bmp"), which is not in the pack\'s folder', report)
        self.assertTrue(report.endswith('A session runs through this pack.\n'), report)

        code, out, err = self.tool('dump', 'greek.pac')
        self.assertEqual((code, err), (0, b''))
        self.assertEqual(out.decode('utf-8'),
                         '#separator:tab\n#html:false\n#title:Ελληνικά – English\n#label1:Ελληνικά\n'
                         '#label2:English\n#min-time1:4\n#min-time2:5\n#iterations-a:5\n#iterations-b:5\n'
                         '#images:on\n#placement:inRunA\n'
                         'ο ήλιος\tthe sun\tsun\n"Χρόνια\n""πολλά""!"\tMany happy returns!\ncafé\tκαφές\n')
        self.assertEqual(self.tool('dump', 'greek.pac', '-o', 'dumped.txt')[0], 0)
        self.assertEqual(self.read('dumped.txt'), out)
        self.assertEqual(self.tool('create', 'dumped.txt', '-o', 'again.pac')[0], 0)
        self.assertEqual(self.read('again.pac'), expected)

        code, out, err = self.tool('set', 'greek.pac', '--min-time1', '9', '--images', 'off', '--placement=always')
        self.assertEqual((code, err), (0, b''))
        self.assertEqual(out, b'Wrote the preferences into greek.pac.\n')
        # The save reads the pairs in file order (3, 2, 1) and writes each
        # bucket's most recent first, so they come out 1, 2, 3. "false" is
        # longer than "true": nothing of the old content is left over.
        self.assertEqual(self.read('greek.pac'),
                         pack_bytes(TITLE, 'Ελληνικά', 'English', (9, 5, 5, 5), 'false', 'always', PAIRS, [1, 2, 3]))
        self.assertEqual(sorted(os.listdir(self.dir)), ['again.pac', 'dumped.txt', 'greek.pac', 'greek.txt'])

    def test_bad_input_writes_nothing_and_names_the_line(self):
        self.write('bad.txt', 'ο ήλιος\tthe sun\nμόνο μία στήλη\n')
        self.write('kept.pac', b'old pack')
        code, out, err = self.tool('create', 'bad.txt', '-o', 'kept.pac')
        self.assertEqual(code, 2)
        self.assertEqual(out, b'')
        self.assertEqual(err.decode('utf-8'),
                         'tovik-pack: bad.txt:2: a row with one column; a pair takes String #1, String #2 and an '
                         'optional image name; no pack was written\n')
        self.assertEqual(self.read('kept.pac'), b'old pack')
        self.assertEqual(sorted(os.listdir(self.dir)), ['bad.txt', 'kept.pac'])

    def test_an_incomplete_pack_stops_a_session(self):
        whole = pack_bytes('', 'a', 'b', (1, 1, 1, 1), 'true', 'inRunA', [('x', 'y', ''), ('z', 'w', '')])
        # pairCount 3 with pairs 1 and 2: the last pair is missing.
        incomplete = whole.replace(b'\x02\x00\x02\x00', b'\x03\x00\x02\x00', 1)
        self.write('short.pac', incomplete)
        code, out, err = self.tool('info', 'short.pac')
        self.assertEqual(code, 1)
        self.assertIn('error: pair 3, the last, is missing: a session says the pack "is incomplete!"',
                      out.decode('utf-8'))

    def test_unknown_option_shows_usage(self):
        code, out, err = self.tool('create', 'x.txt', '-o', 'x.pac', '--colour', 'red')
        self.assertEqual((code, out), (2, b''))
        self.assertTrue(err.startswith(b'tovik-pack: unknown option "--colour"\nusage: tovik-pack create'), err)


if __name__ == '__main__':
    unittest.main()
