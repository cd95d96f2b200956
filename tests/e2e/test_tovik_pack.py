"""tovik-pack.exe under Wine on one pack in Greek and English: made from a
word list with a title given on the command line, checked byte for byte,
inspected, dumped and made again, edited with set; bad input refused."""
import os
import shutil
import struct
import tempfile
import unittest

from harness import run_tool, win_path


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


    def test_device_names_are_refused_at_once(self):
        self.write('words.txt', 'one\tun\n')
        # Each once spun for ever; the rule itself is tested in the unit tests.
        for args in (('create', 'words.txt', '-o', 'NUL'), ('create', 'words.txt', '-o', 'CON'),
                     ('create', 'words.txt', '-o', 'COM1'), ('create', 'words.txt', '-o', 'nul.pac'),
                     ('create', 'words.txt', '-o', 'NUL '), ('info', 'COM1')):
            with self.subTest(args=args):
                code, out, err = run_tool(*args, cwd=self.dir, timeout=20)
                self.assertEqual(code, 2)
                self.assertEqual(err.decode('utf-8'), 'tovik-pack: %s: names a device (such as NUL, CON or COM1), '
                                 "not a file; give a file's name\n" % args[-1])
        self.assertEqual(sorted(os.listdir(self.dir)), ['words.txt'])

    def test_its_own_input_under_another_name_is_refused(self):
        long_name = 'a list of words.txt'
        self.write(long_name, 'one\tun\n')
        self.write('p.pac', b'')
        self.assertEqual(self.tool('create', long_name, '-o', 'p.pac')[0], 0)
        pack = self.read('p.pac')
        # The \\?\ form (in any case) and the \\.\ form of the same file;
        # short names and hard links: the SameFile test of the Windows build.
        words = win_path(os.path.join(self.dir, long_name))
        for output in ('\\\\?\\' + words, '\\\\?\\' + words.upper()):
            with self.subTest(output=output):
                code, out, err = self.tool('create', long_name, '-o', output)
                self.assertEqual(code, 2, err)
                self.assertIn(b'is the word list itself', err)
        code, out, err = self.tool('create', long_name, '-o', '\\\\.\\' + words)
        self.assertEqual(code, 2, err)
        pack_path = win_path(os.path.join(self.dir, 'p.pac'))
        code, out, err = self.tool('dump', 'p.pac', '-o', '\\\\?\\' + pack_path)
        self.assertEqual(code, 2, err)
        self.assertIn(b'is the pack itself', err)
        self.assertEqual(self.read(long_name), b'one\tun\n')
        self.assertEqual(self.read('p.pac'), pack)

    def test_set_without_an_option_changes_nothing(self):
        self.write('words.txt', 'one\tun\n')
        self.assertEqual(self.tool('create', 'words.txt', '-o', 'p.pac')[0], 0)
        pack = self.read('p.pac')
        code, out, err = self.tool('set', 'p.pac')
        self.assertEqual(code, 2)
        self.assertIn(b'set changes nothing without an option', err)
        self.assertEqual(self.read('p.pac'), pack)

    def test_leftover_temporaries_are_named_and_removed_by_the_next_rewrite(self):
        self.write('words.txt', 'one\tun\n')
        self.assertEqual(self.tool('create', 'words.txt', '-o', 'p.pac')[0], 0)
        self.write('p.pac.~0123abcd.tmp', b'half a pack')
        code, out, err = self.tool('info', 'p.pac')
        self.assertIn('warning: the temporary file p.pac.~0123abcd.tmp beside the pack is left from an interrupted '
                      'rewrite of it', out.decode('utf-8'))
        self.assertEqual(self.tool('set', 'p.pac', '--images', 'off')[0], 0)
        self.assertEqual(sorted(os.listdir(self.dir)), ['p.pac', 'words.txt'])
        # A write-protected output is refused, as set and the dialog refuse a write-protected pack.
        os.chmod(os.path.join(self.dir, 'p.pac'), 0o444)
        before = self.read('p.pac')
        code, out, err = self.tool('create', 'words.txt', '-o', 'p.pac')
        self.assertEqual(code, 2)
        self.assertIn(b'access denied', err)
        self.assertEqual(self.read('p.pac'), before)


    def test_a_rewrite_keeps_the_mode_links_and_link_target(self):
        self.write('words.txt', 'one\tun\n')
        self.assertEqual(self.tool('create', 'words.txt', '-o', 'p.pac')[0], 0)
        path = os.path.join(self.dir, 'p.pac')
        # Wine derives a file's mode from its access rules, which copy the
        # usual 0644 exactly (other modes: the Windows build's own test).
        os.chmod(path, 0o644)
        os.symlink('p.pac', os.path.join(self.dir, 'link.pac'))
        for name, option, links in (('p.pac', 'off', 1), ('link.pac', 'on', 1), ('hard.pac', 'off', 2)):
            with self.subTest(name=name):
                if links == 2:
                    os.link(path, os.path.join(self.dir, 'hard.pac'))
                code, out, err = self.tool('set', name, '--images', option)
                self.assertEqual(code, 0, err)
                self.assertEqual(os.stat(path).st_mode & 0o777, 0o644)
                self.assertTrue(os.path.islink(os.path.join(self.dir, 'link.pac')))
                self.assertEqual(os.stat(path).st_nlink, links)
                self.assertIn(b'false' if option == 'off' else b'true', self.read('p.pac'))
                if links == 2:
                    self.assertEqual(self.read('hard.pac'), self.read('p.pac'))
        self.assertEqual(sorted(os.listdir(self.dir)), ['hard.pac', 'link.pac', 'p.pac', 'words.txt'])

    def test_create_writes_through_a_link_to_a_file_not_made_yet(self):
        # Wine shows nothing of a Unix link that points nowhere; the pack goes
        # to the file it names, as natively, and the link stays a link.
        self.write('words.txt', 'one\tun\n')
        os.mkdir(os.path.join(self.dir, 'packs'))
        links = {'relative.pac': 'packs/relative.pac', 'absolute.pac': os.path.join(self.dir, 'packs', 'absolute.pac'),
                 'chain.pac': 'step.pac', 'step.pac': 'packs/chain.pac'}
        for link, to in links.items():
            os.symlink(to, os.path.join(self.dir, link))
        for link, written in (('relative.pac', 'relative.pac'), ('absolute.pac', 'absolute.pac'),
                              ('chain.pac', 'chain.pac')):
            with self.subTest(link=link):
                code, out, err = self.tool('create', 'words.txt', '-o', link)
                self.assertEqual((code, err), (0, b''))
                self.assertEqual(self.read(os.path.join('packs', written)), self.read('relative.pac'))
        for link in links:
            self.assertTrue(os.path.islink(os.path.join(self.dir, link)), link)
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, 'packs'))),
                         ['absolute.pac', 'chain.pac', 'relative.pac'])
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(list(links) + ['packs', 'words.txt']))


if __name__ == '__main__':
    unittest.main()
