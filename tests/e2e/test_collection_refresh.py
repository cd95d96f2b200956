"""A session of a pack made from a learner's own collection (collection.anki2)
makes the pack again after its first paint once the collection changed, so
that the next session shows what was added with no export; an unchanged
collection is left alone, and the collection itself is never written, nor,
while its program keeps it in write-ahead-log mode, its -wal and -shm,
whose changes the new pack has."""
import os
import sqlite3
import time
import unittest

from anki_packages import Note, collection
from harness import WineTestCase, run_tool, wait_until, win_path


class CollectionRefresh(WineTestCase):
    def setUp(self):
        super().setUp()
        self.profile = self.folder.file('User 1')
        os.mkdir(self.profile)
        self.collection = os.path.join(self.profile, 'collection.anki2')
        collection(self.collection, [Note('basic', ['a', 'b']), Note('basic', ['c', 'd'])], 18)
        code, _, err = run_tool('create', self.collection, '-o', self.folder.file('words.pac'), cwd=self.folder.path)
        self.assertEqual(code, 0, err)
        self.folder.write('Tovik.ini', win_path(self.folder.file('words.pac')) + '\r\n')

    def pair_count(self):
        code, out, err = run_tool('info', self.folder.file('words.pac'))
        self.assertEqual(code, 0, err)
        return next(int(line.split(':')[1]) for line in out.decode().splitlines() if line.startswith('pairCount:'))

    def session(self, seconds=8):
        """A session, ended after its first paint and some seconds more."""
        run = self.start('/s')
        try:
            wait_until(lambda: os.path.exists(self.folder.file('words.pac')) and run.running(), 10, what='a session')
            time.sleep(seconds)
        finally:
            run.stop()

    def test_a_changed_collection_is_made_again_after_the_first_paint(self):
        db = sqlite3.connect(self.collection)
        db.execute("INSERT INTO notes VALUES (1600000000099, 'g99', 1001, 0, 0, '', 'e\x1ff', 'e', 0, 0, '')")
        db.execute("INSERT INTO cards VALUES (99, 1600000000099, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '')")
        db.execute('UPDATE col SET mod = 5')
        db.commit()
        db.close()
        later = time.time() + 5
        os.utime(self.collection, (later, later))
        with open(self.collection, 'rb') as f:
            before = f.read()
        self.session()
        self.assertEqual(self.pair_count(), 3)
        with open(self.collection, 'rb') as f:
            self.assertEqual(f.read(), before)

    def test_a_collection_touched_but_unchanged_is_left_alone(self):
        later = time.time() + 5
        os.utime(self.collection, (later, later))
        with open(self.folder.file('words.pac'), 'rb') as f:
            pack = f.read()
        written = os.path.getmtime(self.folder.file('words.pac'))
        self.session()
        self.assertEqual(os.path.getmtime(self.folder.file('words.pac')), written)
        with open(self.folder.file('words.pac'), 'rb') as f:
            self.assertEqual(f.read(), pack)

    def test_a_collection_its_program_keeps_open_in_write_ahead_log_mode_is_read_with_its_log(self):
        # Its program running: what it wrote since its last checkpoint lies in
        # the -wal only, the collection's own size and time as they were.
        program = sqlite3.connect(self.collection, isolation_level=None)
        try:
            program.execute('PRAGMA journal_mode = WAL')
            program.execute('PRAGMA wal_autocheckpoint = 0')
            program.execute('PRAGMA wal_checkpoint(TRUNCATE)')
            program.execute("INSERT INTO notes VALUES (1600000000099, 'g99', 1001, 0, 0, '', 'e\x1ff', 'e', 0, 0, '')")
            program.execute("INSERT INTO cards VALUES (99, 1600000000099, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '')")
            program.execute('UPDATE col SET mod = 5')
            files = [self.collection + suffix for suffix in ('', '-wal', '-shm')]
            before = []
            for path in files:
                with open(path, 'rb') as f:
                    before.append(f.read())
            self.session()
            self.assertEqual(self.pair_count(), 3)
            for path, content in zip(files, before):
                with open(path, 'rb') as f:
                    self.assertEqual(f.read(), content, path)
        finally:
            program.close()


if __name__ == '__main__':
    unittest.main()
