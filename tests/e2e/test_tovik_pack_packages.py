"""tovik-pack on flash-card packages (.apkg, .colpkg) of the three
generations, made here from the published schema (anki_packages.py), and on
spreadsheet workbooks: in both builds, tovik-pack.exe under Wine and the
native tovik-pack beside it when that is built. What the pack holds is read
back with dump."""
import csv
import io
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile
import zlib

from anki_packages import Note, apkg, collection, proto_field, zstd
from harness import BUILD_DIR, SOURCE_DIR, run_tool

NATIVE_TOOL = os.environ.get('TOVIK_NATIVE_TOOL', os.path.join(SOURCE_DIR, 'build', 'native', 'tovik-pack'))
GENERATIONS = ('anki2', 'anki21', 'anki21b')


def run_native(*args, cwd=None, timeout=60):
    result = subprocess.run([NATIVE_TOOL, *args], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=timeout)
    return result.returncode, result.stdout, result.stderr


RUNNERS = [('wine', run_tool)] + ([('native', run_native)] if os.path.exists(NATIVE_TOOL) else [])


def png(colour='red', size='40x30'):
    return subprocess.run(['convert', '-size', size, 'xc:' + colour, 'png:-'], capture_output=True,
                          check=True).stdout


# A learner's deck: notes of each kind, in two decks and a subdeck, tagged,
# one suspended, one buried, one of sound only.
DECK = [
    Note('basic', ['<b>le chat</b>', 'the cat<br><img src="chat.png">'], 'French::Animals', ['animals']),
    Note('reversed', ['le chien', 'the dog'], 'French', ['animals', 'week1']),
    Note('cloze', ['{{c1::Paris}} est en {{c2::France::pays}}', '<i>geo</i>'], 'Geography', ['week1']),
    Note('basic', ['suspendu', 'suspended'], 'French', [], [-1]),
    Note('basic', ['enterré', 'buried'], 'French', [], [-3]),
    Note('basic', ['[sound:bonjour.mp3]', 'hello (sound)'], 'French'),
    Note('basic', ['la table', '<table><tr><td>une</td><td>table</td></tr></table>'], 'French::Things', ['week1::day2']),
]
PAIRS = [['le chat', 'the cat', 'chat.bmp'], ['le chien', 'the dog', ''],
         ['[…] est en France', 'Paris est en France\r\ngeo', ''],
         ['Paris est en [pays]', 'Paris est en France\r\ngeo', ''],
         ['la table', 'une · table', '']]


class PackagesInBothBuilds(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='tovik-pack-packages-')

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), 'wb') as f:
            f.write(data)

    def pairs(self, run, pack):
        code, out, err = run('dump', pack, cwd=self.dir)
        self.assertEqual(code, 0, err)
        text = '\n'.join(line for line in out.decode('utf-8').split('\n') if not line.startswith('#'))
        return [(row + ['', ''])[:3] for row in csv.reader(io.StringIO(text, newline=''), delimiter='\t') if row]

    def test_every_generation_gives_the_cards_pairs_with_their_pictures(self):
        for generation in GENERATIONS:
            apkg(self.path(generation + '.apkg'), DECK, generation, {'chat.png': png(), 'unused.png': png('blue')})
            for name, run in RUNNERS:
                with self.subTest(generation=generation, build=name):
                    for leftover in ('chat.bmp', 'out.pac'):
                        if os.path.exists(self.path(leftover)):
                            os.remove(self.path(leftover))
                    code, out, err = run('create', generation + '.apkg', '-o', 'out.pac', cwd=self.dir)
                    self.assertEqual(code, 0, err)
                    self.assertEqual(out, b'Wrote out.pac: 5 pairs and 1 picture.\n')
                    self.assertEqual(err.decode(), 'tovik-pack: %s.apkg: warning: 1 card was left out: String #1 or '
                                     'String #2 would be empty (a card of sound only?)\n' % generation)
                    self.assertEqual(self.pairs(run, 'out.pac'), PAIRS)
                    self.assertTrue(os.path.exists(self.path('chat.bmp')))
                    self.assertFalse(os.path.exists(self.path('unused.bmp')))

    def test_the_cards_scheduling_facts_lie_beside_the_pack_and_info_counts_the_due(self):
        # Made 100 days and an hour ago: today is the collection's day 100.
        now = int(time.time())
        created = now - 100 * 86400 - 3600
        notes = [
            Note('basic', ['overdue', 'en retard'], schedule=[(2, 2, 95, 10, 0, now - 86400 * 15)]),
            Note('basic', ['later', 'plus tard'], schedule=[(2, 2, 140, 40, 2, now - 5000)]),
            Note('basic', ['learning', 'en cours'], schedule=[(1, 1, now - 600, 0, 1, now - 700)]),
            Note('basic', ['new', 'nouveau']),
            Note('cloze', ['{{c1::un}} {{c2::deux}}', ''], schedule=[(2, 2, 100, 3, 0, 0), (2, 2, 101, 3, 0, 0)]),
        ]
        state = os.path.join(self.dir, 'state')
        for generation in GENERATIONS:
            apkg(self.path(generation + '.apkg'), notes, generation, created=created)
            for name, run in RUNNERS:
                with self.subTest(generation=generation, build=name):
                    for leftover in ('out.pac', 'out.due'):
                        if os.path.exists(self.path(leftover)):
                            os.remove(self.path(leftover))
                    code, out, err = run('create', generation + '.apkg', '-o', 'out.pac', cwd=self.dir)
                    self.assertEqual(code, 0, err)
                    with open(self.path('out.due')) as f:
                        lines = f.read().split('\n')
                    self.assertEqual(lines[0], 'tovik-schedule 1')
                    self.assertEqual(lines[2], 'created %d' % created)
                    # Pair, then queue, type, due, interval, lapses, modified; the
                    # new card (pair 4) has none to keep.
                    self.assertEqual(lines[3:9], ['1 2 2 95 10 0 %d' % (now - 86400 * 15),
                                                  '2 2 2 140 40 2 %d' % (now - 5000),
                                                  '3 1 1 %d 0 1 %d' % (now - 600, now - 700),
                                                  '5 2 2 100 3 0 0', '6 2 2 101 3 0 0', 'end'])
                    os.environ['XDG_STATE_HOME'] = state
                    try:
                        code, out, err = run('info', 'out.pac', cwd=self.dir)
                    finally:
                        del os.environ['XDG_STATE_HOME']
                    self.assertIn(b'progress: 0 of 6 pairs shown in this round; 3 due today\n', out, err)
        # Made again from new cards only: the schedule left from before goes.
        apkg(self.path('new.apkg'), [Note('basic', ['new', 'nouveau'])], 'anki21')
        for name, run in RUNNERS:
            with self.subTest(build=name, new_only=True):
                with open(self.path('out.due'), 'w') as f:
                    f.write('tovik-schedule 1\npairs 0\ncreated 0\nend\n')
                code, out, err = run('create', 'new.apkg', '-o', 'out.pac', cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertFalse(os.path.exists(self.path('out.due')))

    def test_a_collection_is_read_through_a_copy_and_left_alone_while_held(self):
        profile = self.path('User 1')
        os.mkdir(profile)
        os.mkdir(os.path.join(profile, 'collection.media'))
        with open(os.path.join(profile, 'collection.media', 'chat.png'), 'wb') as f:
            f.write(png())
        database = os.path.join(profile, 'collection.anki2')
        collection(database, DECK, 18)
        for name, run in RUNNERS:
            with self.subTest(build=name):
                for leftover in ('out.pac', 'out.due', 'chat.bmp'):
                    if os.path.exists(self.path(leftover)):
                        os.remove(self.path(leftover))
                code, out, err = run('create', database, '--deck', 'French', '-o', 'out.pac', cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertEqual(out, b'Wrote out.pac: 3 pairs and 1 picture.\n')
                self.assertEqual(self.pairs(run, 'out.pac')[0], PAIRS[0])
                self.assertEqual(sorted(os.listdir(profile)), ['collection.anki2', 'collection.media'])
        # Its program holds it exclusively (as it may while it runs): no copy
        # is taken, nothing waits, and the file stays as it was.
        shell = subprocess.Popen(['sqlite3', database], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
        try:
            shell.stdin.write('PRAGMA locking_mode=EXCLUSIVE;\nUPDATE col SET mod = mod + 1;\nSELECT 42;\n')
            shell.stdin.flush()
            self.assertEqual(shell.stdout.readline().strip(), 'exclusive')
            self.assertEqual(shell.stdout.readline().strip(), '42')
            with open(database, 'rb') as f:
                before = f.read()
            for name, run in RUNNERS:
                with self.subTest(build=name, held=True):
                    started = time.monotonic()
                    code, out, err = run('create', database, '-o', 'held.pac', cwd=self.dir)
                    self.assertEqual(code, 2)
                    self.assertIn(b'is held by the flash-card program that keeps it', err)
                    self.assertLess(time.monotonic() - started, 20)
                    self.assertFalse(os.path.exists(self.path('held.pac')))
                    with open(database, 'rb') as f:
                        self.assertEqual(f.read(), before)
        finally:
            shell.stdin.close()
            shell.wait(timeout=10)
            shell.stdout.close()

    def test_decks_tags_and_suspended_cards_are_chosen(self):
        apkg(self.path('deck.apkg'), DECK, 'anki21b', {'chat.png': png()})
        cases = [
            (['--deck', 'french'], ['le chat', 'le chien', 'la table']),
            (['--deck', 'French::Animals'], ['le chat']),
            (['--deck', 'French', '--all'], ['le chat', 'le chien', 'suspendu', 'enterré', 'la table']),
            (['--tag', 'week1'], ['le chien', '[…] est en France', 'Paris est en [pays]', 'la table']),
            (['--tag', 'ANIMALS', '--tag', 'week1::day2'], ['le chat', 'le chien', 'la table']),
            (['--deck', 'Geography', '--tag', 'animals'], None),
        ]
        for name, run in RUNNERS:
            for options, wanted in cases:
                with self.subTest(build=name, options=options):
                    code, out, err = run('create', 'deck.apkg', '-o', 'out.pac', *options, cwd=self.dir)
                    if wanted is None:
                        self.assertEqual(code, 2)
                        self.assertIn(b'holds no pairs', err)
                        continue
                    self.assertEqual(code, 0, err)
                    self.assertEqual([p[0] for p in self.pairs(run, 'out.pac')], wanted)
            with self.subTest(build=name, options='unknown deck'):
                code, out, err = run('create', 'deck.apkg', '-o', 'out.pac', '--deck', 'Spanish', cwd=self.dir)
                self.assertEqual((code, out), (2, b''))
                self.assertEqual(err, b'tovik-pack: deck.apkg: has no deck "Spanish"; its decks are: Default, French, '
                                      b'French::Animals, French::Things, Geography; no pack was written\n')

    def test_fields_are_taken_by_name_and_info_lists_them(self):
        notes = [Note('vocab', ['Hund', 'noun', 'dog', '<img src="hund.png">']),
                 Note('vocab', ['laufen', 'verb', 'to run', '']),
                 Note('basic', ['a', 'b'])]
        apkg(self.path('vocab.colpkg'), notes, 'anki21', {'hund.png': png('green')})
        for name, run in RUNNERS:
            with self.subTest(build=name):
                code, out, err = run('create', 'vocab.colpkg', '-o', 'v.pac', '--fields', 'Meaning,word', cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertEqual(self.pairs(run, 'v.pac'), [['dog', 'Hund', 'hund.bmp'], ['to run', 'laufen', '']])
                self.assertIn(b'the notes of the note types "Basic" (Front, Back)', err)
                code, out, err = run('info', 'vocab.colpkg', cwd=self.dir)
                self.assertEqual(code, 0, err)
                report = out.decode()
                self.assertIn('package: collection.anki21 (Anki 2.1)\n', report)
                self.assertIn('notes: 3, cards: 3 (0 suspended, 0 buried), media files: 1\n', report)
                self.assertIn('  Vocabulary: 2 notes; fields: Word, Part of speech, Meaning, Picture\n', report)
                self.assertIn('  Default: 3 cards\n', report)

    def test_a_deck_of_picture_fronts_gives_a_pack_of_pictures_and_words(self):
        # "What is this?" cards: the front only a picture, whichever side --fields takes first.
        notes = [Note('basic', ['<img src="soleil.png">', 'the sun']),
                 Note('basic', ['<div><img src="red_flag.png"></div>', 'a red flag'])]
        apkg(self.path('flags.apkg'), notes, 'anki21b', {'soleil.png': png('yellow'), 'red_flag.png': png()})
        warning = (b'warning: 2 cards have only a picture on a side: the picture is the pair\'s picture, and its '
                   b'name the text of that side ("soleil" for soleil.png)')
        cases = [([], [['soleil', 'the sun', 'soleil.bmp'], ['red flag', 'a red flag', 'red_flag.bmp']]),
                 (['--fields', 'Back,Front'], [['the sun', 'soleil', 'soleil.bmp'], ['a red flag', 'red flag', 'red_flag.bmp']])]
        for name, run in RUNNERS:
            for number, (options, wanted) in enumerate(cases):
                with self.subTest(build=name, options=options):
                    pack = '%s-%d.pac' % (name, number)
                    code, out, err = run('create', 'flags.apkg', '-o', pack, *options, cwd=self.dir)
                    self.assertEqual(code, 0, err)
                    self.assertTrue(out.startswith(b'Wrote %s: 2 pairs' % pack.encode()), out)
                    self.assertIn(warning, err)
                    self.assertEqual(self.pairs(run, pack), wanted)

    def header(self, run, pack):
        code, out, err = run('dump', pack, cwd=self.dir)
        self.assertEqual(code, 0, err)
        return [line for line in out.decode('utf-8').split('\n') if line.startswith(('#title:', '#label'))]

    def test_a_decks_pack_is_named_after_the_deck_and_its_fields(self):
        # Anki's editor writes the names of pictures percent-encoded; the media map has them plain.
        notes = [Note('vocab', ['Hund', 'noun', 'dog', '<img src="space%20name.png">'], 'German::Animals', ['week_3']),
                 Note('vocab', ['Katze', 'noun', 'cat', '<img src="%C3%BCber.png">'], 'German::Animals::Pets'),
                 Note('basic', ['Haus', 'house'], 'German::Things', ['week_3'])]
        apkg(self.path('German.apkg'), notes, 'anki21', {'space name.png': png('green'), 'über.png': png('blue')})
        for name, run in RUNNERS:
            with self.subTest(build=name, case='title, labels and pictures'):
                if os.path.exists(self.path('German.pac')):
                    os.remove(self.path('German.pac'))
                code, out, err = run('create', 'German.apkg', '--fields', 'Word,Meaning', '--deck', 'german::animals',
                                     cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertEqual(out, b'Wrote German.pac: 2 pairs and 2 pictures.\n')
                self.assertEqual(self.pairs(run, 'German.pac'), [['Hund', 'dog', 'space name.bmp'],
                                                                 ['Katze', 'cat', 'über.bmp']])
                self.assertEqual(self.header(run, 'German.pac'),
                                 ['#title:German::Animals', '#label1:Word', '#label2:Meaning'])
            with self.subTest(build=name, case='given labels and mixed note types'):
                code, out, err = run('create', 'German.apkg', '-o', 'all.pac', '--label1', 'Deutsch', cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertEqual(self.header(run, 'all.pac'), ['#title:German', '#label1:Deutsch', '#label2:'])
            with self.subTest(build=name, case='tags'):
                code, out, err = run('create', 'German.apkg', '-o', 't.pac', '--tag', 'nosuch', cwd=self.dir)
                self.assertEqual((code, out), (2, b''))
                self.assertEqual(err, b'tovik-pack: German.apkg: has no card with the tag "nosuch"; its tags are: '
                                      b'week_3; no pack was written\n')
                code, out, err = run('create', 'German.apkg', '-o', 't.pac', '--tag', 'nosuch', '--tag', 'WEEK_3',
                                     cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertIn(b'warning: no card has the tag "nosuch" (nor a tag below it)', err)
                self.assertEqual([p[0] for p in self.pairs(run, 't.pac')], ['Hund', 'Haus'])
                code, out, err = run('create', 'German.apkg', '--tag', 'week 3', cwd=self.dir)
                self.assertEqual(code, 2)
                self.assertIn(b'--tag "week 3": an Anki tag holds no blanks', err)
            with self.subTest(build=name, case='info'):
                code, out, err = run('info', 'German.apkg', cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertIn('tags (--tag TAG takes the notes with one of them, or with a tag below it):\n'
                              '  week_3: 2 notes\n', out.decode())
                self.assertIn('  German::Animals::Pets: 1 card\n', out.decode())

    def test_a_picture_that_cannot_be_converted_leaves_the_pair_without_one(self):
        # A PNG cut short after its header: no decoder of either build makes a picture of it.
        apkg(self.path('w.apkg'), [Note('basic', ['le chat', 'the cat <img src="chat.png">'])], 'anki21b',
             {'chat.png': png()[:40]})
        for name, run in RUNNERS:
            with self.subTest(build=name):
                code, out, err = run('create', 'w.apkg', '-o', 'w.pac', cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertIn(b'chat.png', err)
                self.assertEqual(self.pairs(run, 'w.pac'), [['le chat', 'the cat', '']])

    def hostile(self):
        """(name, bytes of the package, a part of the message)."""
        cases = []
        # A zip bomb: a collection entry that unpacks past the cap.
        bomb = self.path('bomb.apkg')
        with zipfile.ZipFile(bomb, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
            with z.open('collection.anki21', 'w', force_zip64=True) as entry:
                block = bytes(1 << 24)
                for _ in range(65):
                    entry.write(block)
        with open(bomb, 'rb') as f:
            cases.append(('zip_bomb', f.read(), b'"collection.anki21" unpacks to more than 1024 MB'))
        # A zstd bomb: the newest collection unpacks past the cap.
        frame = subprocess.run('head -c 1100000000 /dev/zero | zstd -q -c -19', shell=True, capture_output=True,
                               check=True).stdout
        cases.append(('zstd_bomb', self.zipped({'collection.anki21b': frame}), b'unpacks to more than 1024 MB'))
        good = self.database(11)
        cases.append(('truncated_zstd', self.zipped({'collection.anki21b': zstd(good)[:-40]}), b'is cut short'))
        cases.append(('not_sqlite', self.zipped({'collection.anki21': os.urandom(8192)}), b'holds a'))
        cases.append(('damaged_sqlite', self.zipped({'collection.anki21': good[:1024] + os.urandom(len(good) - 1024)}),
                      b'damaged'))
        other = self.path('other.db')
        import sqlite3
        db = sqlite3.connect(other)
        db.execute('CREATE TABLE words (a, b)')
        db.commit()
        db.close()
        with open(other, 'rb') as f:
            cases.append(('not_a_collection', self.zipped({'collection.anki2': f.read()}),
                          b'is not a collection of flash cards'))
        cases.append(('damaged_zip', b'PK\x03\x04' + os.urandom(200), b'damaged zip archive'))
        cases.append(('bad_media_map', self.zipped({'collection.anki21': good, 'media': b'{not json'}),
                      b'media map'))
        return cases

    def database(self, schema, notes=None):
        path = self.path('c%d.db' % schema)
        if os.path.exists(path):
            os.remove(path)
        collection(path, notes or [Note('basic', ['a', 'b'])], schema)
        with open(path, 'rb') as f:
            return f.read()

    def zipped(self, entries):
        path = self.path('z.zip')
        with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
            for name, data in entries.items():
                z.writestr(name, data)
        with open(path, 'rb') as f:
            return f.read()

    def test_hostile_packages_each_give_their_message(self):
        for case, data, message in self.hostile():
            self.write(case + '.apkg', data)
            for name, run in RUNNERS:
                with self.subTest(case=case, build=name):
                    code, out, err = run('create', case + '.apkg', '-o', case + '.pac', cwd=self.dir, timeout=120)
                    self.assertEqual(code, 2, err)
                    self.assertIn(message, err)
                    self.assertIn(b'no pack was written', err)
                    self.assertFalse(os.path.exists(self.path(case + '.pac')))

    def test_media_names_are_never_paths(self):
        names = ['../evil.png', '/tmp/evil-tovik.png', 'sub/evil.png', 'C:\\evil.png', '.hidden.png']
        notes = [Note('basic', ['w%d' % k, 'x <img src="%s">' % n]) for k, n in enumerate(names)]
        os.mkdir(self.path('deck'))
        apkg(self.path('deck/t.apkg'), notes, 'anki21', {n: png() for n in names})
        for name, run in RUNNERS:
            with self.subTest(build=name):
                if os.path.exists(self.path('deck/t.pac')):
                    os.remove(self.path('deck/t.pac'))
                code, out, err = run('create', 't.apkg', '-o', 't.pac', cwd=self.path('deck'))
                self.assertEqual(code, 0, err)
                self.assertEqual(out, b'Wrote t.pac: 5 pairs.\n')
                self.assertEqual(sorted(os.listdir(self.dir)), ['deck'])
                self.assertEqual(sorted(os.listdir(self.path('deck'))), ['t.apkg', 't.pac'])
                self.assertFalse(os.path.exists('/tmp/evil-tovik.png'))
                self.assertEqual(err.count(b'is not named as a plain file; its pair is made without it'), 5, err)

    def test_a_media_file_over_its_cap_is_a_warning(self):
        huge = self.path('huge.apkg')
        with zipfile.ZipFile(huge, 'w', zipfile.ZIP_DEFLATED) as z:
            z.writestr('collection.anki21', self.database(11, [Note('basic', ['a', 'b <img src="big.png">'])]))
            z.writestr('media', '{"0": "big.png"}')
            with z.open('0', 'w') as entry:
                entry.write(b'\x89PNG' + bytes(65 << 20))
        for name, run in RUNNERS:
            with self.subTest(build=name):
                code, out, err = run('create', 'huge.apkg', '-o', 'huge.pac', cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertIn(b'the picture "big.png" is not unpacked: its entry "0" unpacks to more than 64 MB', err)
                self.assertEqual(self.pairs(run, 'huge.pac'), [['a', 'b', '']])

    def test_workbooks_and_other_files_say_what_they_are(self):
        xlsx = self.zipped({'[Content_Types].xml': b'<Types/>', 'xl/workbook.xml': b'<workbook/>'})
        ods_path = self.path('o.ods')
        with zipfile.ZipFile(ods_path, 'w') as z:
            z.writestr('mimetype', 'application/vnd.oasis.opendocument.spreadsheet', zipfile.ZIP_STORED)
            z.writestr('content.xml', '<office:document-content/>')
        with open(ods_path, 'rb') as f:
            ods = f.read()
        numbers = self.zipped({'Index/Document.iwa': b'\0\1', 'Metadata/Properties.plist': b''})
        xls = (b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + bytes(504) + 'Workbook'.encode('utf-16-le') + bytes(200))
        # (An .xlsx and an .ods are read: these hold no sheet. The others are not.)
        workbook = ('is a spreadsheet workbook tovik-pack does not read (.xls, .xlsb, .numbers); save it as CSV '
                    'UTF-8 (File \u203a Save As) or as .xlsx and give tovik-pack that file').encode()
        cases = [('words.xlsx', xlsx, b'holds no sheet'), ('words.ods', ods, b'holds no sheet'),
                 ('words.numbers', numbers, workbook), ('words.xls', xls, workbook), ('words.csv', xlsx,
                                                                                     b'holds no sheet'),
                 ('photos.zip', self.zipped({'a.jpg': b'x'}), b'is a zip archive, not a word list'),
                 ('program.txt', b'MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff' * 50, b'is not a word list')]
        for file, data, message in cases:
            self.write(file, data)
            for name, run in RUNNERS:
                with self.subTest(file=file, build=name):
                    code, out, err = run('create', file, '-o', 'x.pac', cwd=self.dir)
                    self.assertEqual((code, out), (2, b''))
                    self.assertTrue(err.startswith(b'tovik-pack: ' + file.encode() + b': ' + message), err)
                    self.assertEqual(err.count(b'\n'), 1, err)


@unittest.skipUnless(os.path.exists(NATIVE_TOOL), 'the native tovik-pack is not built')
class WordListMemory(unittest.TestCase):
    """60 MB of commas, in the shapes that cost most per byte, read by the
    native tool with its address space capped at 200 MB (prlimit --as)."""

    def test_a_large_list_of_any_shape_stays_under_200_mb(self):
        folder = tempfile.mkdtemp(prefix='tovik-pack-memory-')
        try:
            for shape in (',', ',\n', 'x,', '"x",'):
                with self.subTest(shape=shape):
                    path = os.path.join(folder, 'list.csv')
                    with open(path, 'w') as f:
                        f.write(shape * (60_000_000 // len(shape)))
                    result = subprocess.run(['prlimit', '--as=%d' % (200 << 20), NATIVE_TOOL, 'create', path, '-o',
                                             os.path.join(folder, 'list.pac')], capture_output=True, timeout=120)
                    self.assertNotIn(b'out of memory', result.stderr)
                    self.assertIn(result.returncode, (0, 2), result.stderr)
                    if result.returncode == 2:
                        self.assertIn(b'holds no pairs', result.stderr)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    unittest.main()
