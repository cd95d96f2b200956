"""The module given a learner's own file where a pack goes: `tovik -root
-pack words.csv` (a spreadsheet's CSV with a header row) and `-pack
deck.apkg`, a tovik.conf line naming a list, and Anki's collection.anki2 with
`-deck NAME`. Each is made into a pack in
$XDG_CACHE_HOME/tovik/ (read back with the build's tovik-pack), found there
again on the next start, and shown: its pairs come after the title, in the
strings' colours. Screenshots go to build/native/screenshots/x11/."""
import glob
import os
import shutil
import sqlite3
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from module_harness import (BUILD_DIR, ENDED_BY_SIGTERM, STRING1_COLOURS, STRING2_COLOURS, TITLE_COLOUR, Module,
                            VirtualDisplay, lit, wait_for)
from anki_packages import Note, apkg, collection

TOOL = os.path.join(BUILD_DIR, 'tovik-pack')
FAST = '#min-time1: 0\n#min-time2: 0\n'


def png(path, width, height):
    """A PNG of noise, slow to decode as photos are."""
    noise = os.urandom(width * 3)
    rows = b''.join(b'\x00' + noise[i * 7 % len(noise):] + noise[:i * 7 % len(noise)] for i in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(rows, 1)) + chunk(b'IEND', b''))


class LearnersFiles(unittest.TestCase):
    def setUp(self):
        self.display = VirtualDisplay()
        self.folder = tempfile.mkdtemp(prefix='tovik-x11-material-')
        self.cache = os.path.join(self.folder, 'cache')
        self.config = os.path.join(self.folder, 'config')

    def tearDown(self):
        self.display.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, *args):
        # The fast clock leaves the files' times as they are, as the cache's key needs.
        env = self.display.env(XDG_CACHE_HOME=self.cache, XDG_CONFIG_HOME=self.config, NO_FAKE_STAT='1')
        return Module(self.display, ['-root', *args], cwd=self.folder, env=env, fast_title=True)

    def cached_packs(self):
        return glob.glob(os.path.join(self.cache, 'tovik', '*', '*.pac'))

    def dump(self, pack):
        return subprocess.run([TOOL, 'dump', pack], capture_output=True, text=True, check=True).stdout

    def assert_pairs_shown(self, module, name):
        """Both strings of a pair come on the screen, in their colours (and
        the logo, whose card is a large lit area, is gone)."""
        def colours():
            points = lit(self.display.pixels())
            shown = {p for _, _, p in points}
            return len(points) < 30000 and (shown & STRING1_COLOURS) and (shown & STRING2_COLOURS)
        try:
            wait_for(colours, 30, interval=0.3, what='a pair in the strings\' colours')
            self.display.screenshot(name)
        finally:
            status = module.end()
        self.assertEqual(status, ENDED_BY_SIGTERM, module.stderr())
        self.assertNotIn('cannot be shown', module.stderr())

    def test_a_spreadsheet_csv_is_made_into_a_cached_pack_and_shown(self):
        words = os.path.join(self.folder, 'Vocabulaire.csv')
        with open(words, 'w', encoding='utf-8', newline='') as f:
            f.write('English,French\r\nthe cat,le chat\r\nthe dog,le chien\r\nsummer,l\u2019\u00e9t\u00e9\r\n')
        self.assert_pairs_shown(self.start('-pack', words), 'material-csv')
        packs = self.cached_packs()
        self.assertEqual([os.path.basename(p) for p in packs], ['Vocabulaire.pac'])
        dumped = self.dump(packs[0])
        self.assertIn('the cat', dumped)
        self.assertIn('l\u2019\u00e9t\u00e9', dumped)
        self.assertNotIn('English\tFrench', dumped, 'the header row gives the labels, not a pair')
        # The next start finds it in the cache.
        made = os.stat(packs[0]).st_mtime_ns
        self.assert_pairs_shown(self.start('-pack', words), 'material-csv-again')
        self.assertEqual(self.cached_packs(), packs)
        self.assertEqual(os.stat(packs[0]).st_mtime_ns, made)

    def test_a_deck_is_made_into_a_cached_pack_and_shown(self):
        deck = os.path.join(self.folder, 'Japanese.apkg')
        apkg(deck, [Note('basic', ['\u72ac', 'dog']), Note('basic', ['\u732b', 'cat']),
                    Note('basic', ['\u9ce5', 'bird'])], 'anki21')
        self.assert_pairs_shown(self.start('-pack', deck), 'material-apkg')
        packs = self.cached_packs()
        self.assertEqual([os.path.basename(p) for p in packs], ['Japanese.pac'])
        self.assertIn('\u732b', self.dump(packs[0]))

    def test_a_settings_file_naming_a_list(self):
        words = os.path.join(self.folder, 'words.txt')
        with open(words, 'w', encoding='utf-8') as f:
            f.write(FAST + 'house\tla maison\nbook\tle livre\n')
        os.makedirs(os.path.join(self.config, 'tovik'))
        with open(os.path.join(self.config, 'tovik', 'tovik.conf'), 'w') as f:
            f.write(words + '\n')
        self.assert_pairs_shown(self.start(), 'material-conf')
        self.assertEqual([os.path.basename(p) for p in self.cached_packs()], ['words.pac'])

    def test_a_list_that_cannot_be_read_says_why(self):
        bad = os.path.join(self.folder, 'broken.csv')
        with open(bad, 'wb') as f:
            f.write(b'\x00\x01\x02binary\x00')
        module = self.start('-pack', bad)
        try:
            wait_for(lambda: 'cannot be shown' in module.stderr(), 15, what='the message')
            self.display.screenshot('material-broken')
        finally:
            module.end()
        self.assertIn(bad + '\ncannot be shown: is not a word list', module.stderr())
        self.assertEqual(self.cached_packs(), [])

    def test_a_collections_deck_is_shown_alone_and_its_pack_made_again_only_when_the_collection_changed(self):
        profile = os.path.join(self.folder, 'User 1')
        os.mkdir(profile)
        anki = os.path.join(profile, 'collection.anki2')
        collection(anki, [Note('basic', ['uno', 'one'], deck='Spanish'),
                          Note('basic', ['correr', 'to run'], deck='Spanish::Verbs'),
                          Note('basic', ['Hund', 'dog'], deck='German')], 18)
        # Given by -pack or tovik.conf alike.
        os.makedirs(os.path.join(self.config, 'tovik'))
        with open(os.path.join(self.config, 'tovik', 'tovik.conf'), 'w') as f:
            f.write(anki + '\n')
        self.assert_pairs_shown(self.start('-deck', 'Spanish'), 'material-collection-deck')
        packs = self.cached_packs()
        self.assertEqual(len(packs), 1)
        dumped = self.dump(packs[0])
        self.assertIn('uno', dumped)
        self.assertIn('correr', dumped, 'with its subdecks')
        self.assertNotIn('Hund', dumped, 'another deck')
        # All decks: a pack of its own.
        self.assert_pairs_shown(self.start('-pack', anki), 'material-collection-all')
        self.assertEqual(len(self.cached_packs()), 2)
        self.assertIn('Hund', self.dump((set(self.cached_packs()) - set(packs)).pop()))
        # The tovik.deck resource, when -deck is not given.
        subprocess.run(['xrdb', '-merge', '-nocpp'], input='tovik.deck: German\n', text=True,
                       env=self.display.env(), check=True, timeout=10)
        try:
            earlier = set(self.cached_packs())
            self.assert_pairs_shown(self.start('-pack', anki), 'material-collection-resource')
            german = set(self.cached_packs()) - earlier
            self.assertEqual(len(german), 1)
            self.assertNotIn('uno', self.dump(german.pop()))
        finally:
            subprocess.run(['xrdb', '-remove'], env=self.display.env(), check=False, timeout=10)

        # Touched, not changed: its pack stays, nothing is made.
        later = time.time() + 5
        os.utime(anki, (later, later))
        made = os.stat(packs[0]).st_mtime_ns
        self.assert_pairs_shown(self.start('-deck', 'Spanish'), 'material-collection-touched')
        self.assertEqual(len(self.cached_packs()), 3)
        self.assertEqual(os.stat(packs[0]).st_mtime_ns, made)

        # Changed, though its size and time are as they were: made again,
        # and the collection never written.
        before = os.stat(anki)
        db = sqlite3.connect(anki)
        db.execute("UPDATE notes SET flds = 'dos' || char(31) || 'two' WHERE sfld = 'uno'")
        db.execute('UPDATE col SET mod = 5')
        db.commit()
        db.close()
        os.utime(anki, ns=(before.st_atime_ns, before.st_mtime_ns))
        self.assertEqual(os.stat(anki).st_size, before.st_size)
        with open(anki, 'rb') as f:
            content = f.read()
        self.assert_pairs_shown(self.start('-deck', 'Spanish'), 'material-collection-changed')
        wait_for(lambda: any('dos' in self.dump(p) for p in self.cached_packs()), 30, what='the pack made again')
        with open(anki, 'rb') as f:
            self.assertEqual(f.read(), content)

    def test_a_long_making_shows_a_line_and_an_end_signal_still_ends_it(self):
        # Several seconds of pictures to convert: one large photo under many names.
        photo = os.path.join(self.folder, 'photo.png')
        png(photo, 4000, 3000)
        words = os.path.join(self.folder, 'slow.txt')
        with open(words, 'w') as f:
            for i in range(400):
                os.link(photo, os.path.join(self.folder, 'p%d.png' % i))
                f.write('word %d\tmot %d\tp%d.png\n' % (i, i, i))
        makings = os.path.join(self.cache, 'tovik', '*.making-*')

        module = self.start('-pack', words)
        # The line in the title lines' colour, while the pack is still being made.
        wait_for(lambda: glob.glob(makings) and any(p == TITLE_COLOUR for _, _, p in lit(self.display.pixels())),
                 15, interval=0.1, what='the line saying a pack is being made')
        self.display.screenshot('material-making')
        self.assertEqual(self.cached_packs(), [], 'the pack is not made yet')
        during = glob.glob(makings)
        sent = time.monotonic()
        self.assertEqual(module.end(), ENDED_BY_SIGTERM, module.stderr())
        self.assertLess(time.monotonic() - sent, 2, 'the signal ends the module within its second of grace')
        left = glob.glob(makings)
        self.assertLessEqual(len(left), 1)
        if not left:
            # The making stopped in time and took its folder away: one the
            # signal cut short (a module killed outright) is left as this.
            os.makedirs(during[0])
            left = during

        # The next module removes what an ended one left, and makes its own.
        module = self.start('-pack', words)
        try:
            wait_for(lambda: not os.path.exists(left[0]), 15, what='the leftover to go')
        finally:
            module.end()


if __name__ == '__main__':
    unittest.main()
