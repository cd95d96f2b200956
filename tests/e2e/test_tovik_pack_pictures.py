"""tovik-pack.exe under Wine with the pictures of a stranger's deck: the
system's Imaging Component decodes them. Each hostile picture
(tests/support/hostile_pictures.py) gives a warning that names it and a pair
without a picture, quickly; a converted picture never replaces a file
beside the pack, and a second create uses its own pictures again."""
import os
import shutil
import sys
import tempfile
import unittest

from harness import run_tool

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import hostile_pictures  # noqa: E402

# Far above the 2 seconds a picture may take (Wine starts slowly), far below
# what an unbounded decode takes.
TIMEOUT = 60


class PicturesUnderWine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='tovik-pack-pictures-')
        os.mkdir(os.path.join(self.dir, 'media'))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), 'wb') as f:
            f.write(data)

    def test_each_hostile_picture_is_a_warning_and_a_pair_without_it(self):
        rows = ['red\tx\tred.png']
        self.write('media/red.png', hostile_pictures.red_png())
        for name, data, _ in hostile_pictures.HOSTILE:
            self.write('media/' + name, data)
            rows.append('%s\tx\t%s' % (name, name))
        self.write('words.txt', ('\n'.join(rows) + '\n').encode())
        code, out, err = run_tool('create', 'words.txt', '-o', 'words.pac', '--media', 'media', cwd=self.dir,
                                  timeout=TIMEOUT)
        err = err.decode()
        self.assertEqual(code, 0, err)
        self.assertEqual(out, b'Wrote words.pac: %d pairs and 1 picture.\r\n' % len(rows)
                         if out.endswith(b'\r\n') else b'Wrote words.pac: %d pairs and 1 picture.\n' % len(rows))
        for line, (name, _, words) in enumerate(hostile_pictures.HOSTILE, start=2):
            with self.subTest(name):
                warning = [w for w in err.splitlines() if w.startswith('tovik-pack: words.txt:%d: warning: ' % line)]
                self.assertEqual(len(warning), 1, err)
                self.assertIn('the picture media/%s ' % name, warning[0])
                self.assertTrue(warning[0].endswith('the pair is made without it'), warning[0])
                # Decoding errors are the system's words here; the refusals
                # made from the header are the tool's own.
                if 'cannot be decoded' not in words:
                    self.assertIn(words, warning[0])
        self.assertEqual(sorted(f for f in os.listdir(self.dir) if f.endswith('.bmp')), ['red.bmp'])
        code, out, _ = run_tool('dump', 'words.pac', cwd=self.dir)
        pairs = out.decode().replace('\r\n', '\n').splitlines()[-len(rows):]
        self.assertEqual(pairs, ['red\tx\tred.bmp'] + ['%s\tx' % name for name, _, _ in hostile_pictures.HOSTILE])

    def test_create_and_info_name_each_bitmap_a_session_leaves_out(self):
        # Each also under a wide name (outside the ANSI code page), which a
        # session opens by its UTF-16 path.
        bitmaps = hostile_pictures.HOSTILE_BITMAPS + [('кот-' + name, data, words)
                                                      for name, data, words in hostile_pictures.HOSTILE_BITMAPS]
        for name, data, _ in bitmaps:
            self.write(name, data)
        self.write('words.txt', ''.join('%s\tx\t%s\n' % (name, name) for name, _, _ in bitmaps).encode())
        code, _, err = run_tool('create', 'words.txt', '-o', 'words.pac', cwd=self.dir, timeout=TIMEOUT)
        err = err.decode()
        self.assertEqual(code, 0, err)
        code, out, _ = run_tool('info', 'words.pac', cwd=self.dir, timeout=TIMEOUT)
        out = out.decode()
        self.assertEqual(code, 0, out)
        for line, (name, _, words) in enumerate(bitmaps, start=1):
            with self.subTest(name):
                self.assertIn('words.txt:%d: warning: the bitmap "%s" in the pack\'s folder is one a session leaves '
                              'out (%s' % (line, name, words), err)
                wide = ' (wide)' if not name.isascii() else ''
                self.assertIn('warning: pair %d names the image "%s"%s, which a session leaves out: %s'
                              % (line, name, wide, words), out)

    def test_no_file_beside_the_pack_is_replaced_and_a_rerun_reuses_its_pictures(self):
        self.write('cat.png', hostile_pictures.red_png())
        self.write('cat.bmp', b'my own cat')
        self.write('words.txt', b'cat\tchat\tcat.png\n')
        code, out, err = run_tool('create', 'words.txt', '-o', 'words.pac', cwd=self.dir)
        self.assertEqual(code, 0, err)
        self.assertIn(b'becomes cat-2.bmp: cat.bmp beside the pack is another file, which is kept', err)
        with open(os.path.join(self.dir, 'cat.bmp'), 'rb') as f:
            self.assertEqual(f.read(), b'my own cat')
        made = os.stat(os.path.join(self.dir, 'cat-2.bmp'))
        code, out, err = run_tool('create', 'words.txt', '-o', 'words.pac', cwd=self.dir)
        self.assertEqual(code, 0, err)
        again = os.stat(os.path.join(self.dir, 'cat-2.bmp'))
        self.assertEqual((made.st_ino, made.st_mtime_ns), (again.st_ino, again.st_mtime_ns))
        self.assertEqual(sorted(os.listdir(self.dir)), ['cat-2.bmp', 'cat.bmp', 'cat.png', 'media', 'words.pac',
                                                        'words.txt'])
        code, out, _ = run_tool('dump', 'words.pac', cwd=self.dir)
        self.assertTrue(out.decode().replace('\r\n', '\n').endswith('cat\tchat\tcat-2.bmp\n'), out)

    def test_a_fifo_given_as_the_list_is_refused_as_natively(self):
        os.mkfifo(os.path.join(self.dir, 'words.txt'))
        code, _, err = run_tool('create', 'words.txt', '-o', 'words.pac', cwd=self.dir, timeout=TIMEOUT)
        self.assertEqual(code, 2, err)
        self.assertIn(b'tovik-pack: words.txt: cannot be opened for reading (it is a device or another thing that '
                      b'is not a plain file); no pack was written', err)
        self.assertFalse(os.path.exists(os.path.join(self.dir, 'words.pac')))

    def test_a_refused_output_leaves_no_picture(self):
        self.write('cat.png', hostile_pictures.red_png())
        self.write('words.txt', b'cat\tchat\tcat.png\n')
        os.mkdir(os.path.join(self.dir, 'out'))
        code, _, err = run_tool('create', 'words.txt', '-o', 'out', cwd=self.dir)
        self.assertEqual(code, 2, err)
        self.assertIn(b'nothing was written', err)
        self.assertEqual(sorted(os.listdir(self.dir)), ['cat.png', 'media', 'out', 'words.txt'])
        self.assertEqual(os.listdir(os.path.join(self.dir, 'out')), [])


if __name__ == '__main__':
    unittest.main()
