"""Pictures made to hurt a decoder (tests/support/hostile_pictures.py), and a
FIFO, as a stranger's deck may bring them. The native tovik-pack gives each
a warning that names it and makes its pair without a picture, quickly; the
module, given each as a pair's picture and as its logo, keeps running and
ends promptly on SIGTERM, whatever it was reading."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from module_harness import BUILD_DIR, ENDED_BY_SIGTERM, SOURCE_DIR, Module, VirtualDisplay, packs, wait_for
from anki_packages import Note, apkg  # noqa: E402

sys.path.insert(0, os.path.join(SOURCE_DIR, 'tests', 'support'))
import hostile_pictures  # noqa: E402

TOOL = os.path.join(BUILD_DIR, 'tovik-pack')
# Far above the 2 seconds a picture may take, so that a loaded machine does
# not fail the test, and far below the minutes an unbounded decode takes.
TOOL_TIMEOUT = 20
SIGTERM_WITHIN = 1.0


class HostilePictures(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='tovik-hostile-')
        self.media = os.path.join(self.folder, 'media')
        os.mkdir(self.media)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.media, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def create(self, rows):
        words = os.path.join(self.folder, 'words.txt')
        with open(words, 'w') as f:
            f.write(''.join('%s\tx\t%s\n' % (n, n) for n in rows))
        pack = os.path.join(self.folder, 'words.pac')
        started = time.monotonic()
        done = subprocess.run([TOOL, 'create', words, '-o', pack, '--media', self.media], capture_output=True,
                              timeout=TOOL_TIMEOUT)
        seconds = time.monotonic() - started
        dump = subprocess.run([TOOL, 'dump', pack], capture_output=True, check=True).stdout.decode()
        return done, dump.splitlines()[-len(rows):], seconds

    def test_the_tool_warns_and_makes_each_pair_without_its_picture(self):
        cases = [(name, data, words) for name, data, words in hostile_pictures.HOSTILE]
        cases.append(('fifo.jpg', None, 'is not a plain file'))
        for name, data, words in cases:
            with self.subTest(name):
                if data is None:
                    os.mkfifo(os.path.join(self.media, name))
                else:
                    self.write(name, data)
                done, rows, seconds = self.create([name])
                err = done.stderr.decode()
                self.assertEqual(done.returncode, 0, err)
                self.assertIn('warning: the picture %s ' % os.path.join(self.media, name), err)
                self.assertIn(words, err)
                self.assertTrue(err.rstrip().endswith('the pair is made without it'), err)
                self.assertTrue(done.stdout.decode().endswith(': 1 pair.\n'), done.stdout)
                self.assertEqual(rows, ['%s\tx' % name])
                self.assertFalse([f for f in os.listdir(self.folder) if f.endswith('.bmp')])
                print('%s: %.3f s' % (name, seconds), file=sys.stderr)
                os.unlink(os.path.join(self.media, name))
                os.unlink(os.path.join(self.folder, 'words.pac'))

    def test_create_and_info_name_each_bitmap_a_session_leaves_out(self):
        bitmaps = hostile_pictures.HOSTILE_BITMAPS
        for name, data, _ in bitmaps:
            with open(os.path.join(self.folder, name), 'wb') as f:
                f.write(data)
        done, rows, _ = self.create([name for name, _, _ in bitmaps])
        err = done.stderr.decode()
        self.assertEqual(done.returncode, 0, err)
        for line, (name, _, words) in enumerate(bitmaps, start=1):
            with self.subTest(name):
                self.assertIn(':%d: warning: the bitmap "%s" in the pack\'s folder is one a session leaves out (%s'
                              % (line, name, words), err)
        self.assertEqual(rows, ['%s\tx\t%s' % (name, name) for name, _, _ in bitmaps])
        info = subprocess.run([TOOL, 'info', os.path.join(self.folder, 'words.pac')], capture_output=True)
        out = info.stdout.decode()
        self.assertEqual(info.returncode, 0, out)
        for key, (name, _, words) in enumerate(bitmaps, start=1):
            with self.subTest(name):
                self.assertIn('warning: pair %d names the image "%s", which a session leaves out: %s'
                              % (key, name, words), out)

    def test_a_package_of_more_files_than_one_holds_names_the_limit(self):
        deck = os.path.join(self.folder, 'many.apkg')
        with zipfile.ZipFile(deck, 'w') as z:
            z.writestr('collection.anki2', b'')
            for k in range(300000):
                z.writestr(str(k), b'')
        done = subprocess.run([TOOL, 'create', deck, '-o', os.path.join(self.folder, 'many.pac')],
                              capture_output=True, timeout=TOOL_TIMEOUT)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr.decode(), 'tovik-pack: %s: is a zip archive of more than 200000 files, more '
                         'than a package holds; no pack was written\n' % deck)

    def test_a_packages_warnings_name_its_pictures_as_it_does(self):
        deck = os.path.join(self.folder, 'deck.apkg')
        apkg(deck, [Note('basic', ['cat', 'chat <img src="p0.png">'])], 'anki21',
             media={'p0.png': hostile_pictures.text_bomb_png()})
        done = subprocess.run([TOOL, 'create', deck, '-o', os.path.join(self.folder, 'deck.pac')],
                              capture_output=True, timeout=TOOL_TIMEOUT)
        err = done.stderr.decode()
        self.assertEqual(done.returncode, 0, err)
        self.assertIn('warning: the picture "p0.png" of the package is left out: it is a broken PNG picture', err)
        self.assertNotIn('tovik-pack-', err)

    def test_a_packages_pictures_take_no_more_of_the_temporary_folder_than_the_budget(self):
        # 330 pictures of 1 MiB that pack small: the first 320 MiB are
        # unpacked (and refused as pictures), the rest are not unpacked.
        deck = os.path.join(self.folder, 'many.apkg')
        notes = [Note('basic', ['w%d' % k, 'x <img src="p%d.png">' % k]) for k in range(330)]
        apkg(deck, notes, 'anki21', media={'p%d.png' % k: b'\0' * (1 << 20) for k in range(330)})
        done = subprocess.run([TOOL, 'create', deck, '-o', os.path.join(self.folder, 'many.pac')],
                              capture_output=True, timeout=TOOL_TIMEOUT * 3)
        err = done.stderr.decode()
        self.assertEqual(done.returncode, 0, err[-2000:])
        self.assertIn('warning: the picture "p320.png" is not unpacked: the package\'s pictures unpacked before it '
                      'take 320 MiB of the temporary folder, and with it they would pass the 320 MiB they may take; '
                      'its pair is made without it', err)
        self.assertNotIn('"p319.png" is not unpacked', err)

    def test_a_jpeg_without_tables_after_a_png(self):
        self.write('red.png', hostile_pictures.red_png())
        self.write('tables.jpg', hostile_pictures.tableless_jpeg())
        done, rows, _ = self.create(['red.png', 'tables.jpg'])
        err = done.stderr.decode()
        self.assertEqual(done.returncode, 0, err)
        self.assertTrue(done.stdout.decode().endswith(': 2 pairs and 1 picture.\n'), done.stdout)
        self.assertIn('media/tables.jpg is left out: it cannot be decoded', err)
        self.assertEqual(rows, ['red.png\tx\tred.bmp', 'tables.jpg\tx'])


class HostilePicturesInTheModule(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='tovik-hostile-x11-')

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def ends_promptly(self, args):
        module = Module(self.display, args, cwd=self.folder)
        try:
            time.sleep(0.8)  # starting, reading and drawing
            self.assertTrue(module.running(), module.stderr())
            ended = time.monotonic()
            status = module.end(timeout=SIGTERM_WITHIN)
            seconds = time.monotonic() - ended
        finally:
            if module.running():
                module.process.kill()
                module.process.wait()
        self.assertIsNotNone(status, 'still running %.1f s after SIGTERM' % SIGTERM_WITHIN)
        self.assertEqual(status, ENDED_BY_SIGTERM, module.output)
        return seconds

    def test_each_as_a_pair_picture_and_as_the_logo(self):
        cases = [(name, data) for name, data, _ in hostile_pictures.HOSTILE + hostile_pictures.HOSTILE_BITMAPS]
        cases.append(('fifo', None))
        pack = os.path.join(self.folder, 'words.pac')
        with open(pack, 'wb') as f:
            f.write(packs.pack([('the cat', 'le chat', 'pic')], min_times=(0, 0)))
        picture = os.path.join(self.folder, 'pic.bmp')
        for name, data in cases:
            with self.subTest(name):
                if data is None:
                    os.mkfifo(picture)
                else:
                    with open(picture, 'wb') as f:
                        f.write(data)
                try:
                    self.ends_promptly(['-root', '-pack', pack])
                    self.ends_promptly(['-root', '-pack', pack, '-logo', picture])
                finally:
                    os.unlink(picture)


if __name__ == '__main__':
    unittest.main()
