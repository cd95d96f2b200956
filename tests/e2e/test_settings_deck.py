"""The settings dialog given Anki's own collection.anki2 under Wine: Selected
Pack, the collection chosen in the file dialog, then a small list of its
decks with "All decks" first. The deck chosen, with its subdecks, is what
the pack in Documents\\Tovik takes; the choice is kept beside the pack, so
that a session's refresh makes it again from the same deck once the
collection changed. Escape in the list makes nothing."""
import os
import sqlite3
import subprocess
import time
import unittest

from anki_packages import Note, collection
from harness import find_windows, run_tool, screenshot, wait_until, win_path, xdotool
from packs import pack
from test_session import SessionCase
from test_settings_dialog import SettingsRun

CHOOSER = '^Choose a Deck$'
PROFILE = 'Deck Chooser'


def unix_path(windows_path):
    env = dict(os.environ, WINEDEBUG='-all')
    return subprocess.run(['winepath', '-u', windows_path], capture_output=True, text=True, env=env,
                          timeout=60).stdout.strip()


class DialogChoosesADeck(SessionCase):
    def setUp(self):
        super().setUp()
        self.install(pack([('one', 'un')]))
        profile = self.folder.file(PROFILE)
        os.mkdir(profile)
        self.collection = os.path.join(profile, 'collection.anki2')
        collection(self.collection, [Note('basic', ['uno', 'one'], deck='Spanish'),
                                     Note('basic', ['correr', 'to run'], deck='Spanish::Verbs'),
                                     Note('basic', ['Hund', 'dog'], deck='German')], 18)
        # The pack goes to the prefix's Documents\Tovik, which outlives the test.
        env = dict(os.environ, WINEDEBUG='-all')
        documents = subprocess.run(['wine', 'cmd', '/c', 'echo', '%USERPROFILE%\\Documents\\Tovik'],
                                   capture_output=True, text=True, env=env, timeout=60).stdout.strip()
        self.pack_windows = documents + '\\' + PROFILE + '.pac'
        self.pack = unix_path(self.pack_windows)
        self.schedule = self.pack[:-len('.pac')] + '.due'
        for made in (self.pack, self.schedule):
            self.addCleanup(lambda made=made: os.path.exists(made) and os.remove(made))
            if os.path.exists(made):
                os.remove(made)

    def chooser(self, dialog):
        dialog.dialog()
        dialog.select_pack(self.collection)
        return wait_until(lambda: find_windows(CHOOSER), 30, what='the list of decks')[-1]

    def test_the_deck_chosen_is_the_packs_and_a_sessions_refresh_keeps_to_it(self):
        dialog = SettingsRun(self, '/c')
        chooser = self.chooser(dialog)
        time.sleep(1)  # drawn
        screenshot('settings-deck-choice')
        # All decks, German, Spanish, Spanish::Verbs: the third.
        xdotool('windowfocus', '--sync', chooser, timeout=5)
        xdotool('key', 'Down', 'Down', 'Return')
        try:
            wait_until(lambda: chooser not in find_windows(CHOOSER), 10, what='the list to close')
        except AssertionError:
            # A busy machine can lose keys sent while the list takes the
            # focus: the list is still open, with nothing chosen.
            xdotool('windowfocus', '--sync', chooser, timeout=5)
            xdotool('key', 'Down', 'Down', 'Return')
        wait_until(lambda: dialog.fields().get('path') == self.pack_windows, 30, what='the pack of the deck')
        wait_until(lambda: dialog.fields()['example1'] in {'uno', 'correr'}, 10, what='an example of the deck')
        with open(self.schedule, encoding='utf-8') as f:
            self.assertIn('\ndeck Spanish\n', f.read())
        dialog.settled_screenshot('settings-deck-chosen')
        dialog.keys('Return')
        dialog.wait_exit()
        self.assertEqual(dialog.messages(), [], 'no question, no warning')
        self.assertEqual(self.folder.read('Tovik.ini'), (self.pack_windows + '\r\n').encode())

        # The collection changes in both decks; a session makes the pack again
        # after its first paint, of the Spanish deck only.
        db = sqlite3.connect(self.collection)
        db.create_collation('unicase', lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
        db.execute("INSERT INTO notes VALUES (1600000000091, 'g91', 1001, 0, 0, '', 'dos\x1ftwo', 'dos', 0, 0, '')")
        db.execute("INSERT INTO cards VALUES (91, 1600000000091, (SELECT id FROM decks WHERE name = 'Spanish'), "
                   "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '')")
        db.execute("INSERT INTO notes VALUES (1600000000092, 'g92', 1001, 0, 0, '', 'Katze\x1fcat', 'Katze', 0, 0, '')")
        db.execute("INSERT INTO cards VALUES (92, 1600000000092, (SELECT id FROM decks WHERE name = 'German'), "
                   "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '')")
        db.execute('UPDATE col SET mod = 5')
        db.commit()
        db.close()
        run = self.start_session()

        def dumped():
            code, out, _ = run_tool('dump', self.pack)
            return out.decode('utf-8', 'replace') if code == 0 else ''
        try:
            wait_until(lambda: 'dos' in dumped(), 40, interval=1, what='the pack made again')
        finally:
            run.stop()
        self.assertIn('correr', dumped())
        self.assertNotIn('Katze', dumped(), 'another deck')
        self.assertNotIn('Hund', dumped())

    def test_escape_in_the_list_makes_nothing(self):
        dialog = SettingsRun(self, '/c')
        chooser = self.chooser(dialog)
        xdotool('windowfocus', '--sync', chooser, timeout=5)
        xdotool('key', 'Escape')
        wait_until(lambda: chooser not in find_windows(CHOOSER), 10, what='the list to close')
        self.assertTrue(dialog.still_open())
        self.assertEqual(dialog.messages(), [])
        self.assertFalse(os.path.exists(self.pack))
        self.assertEqual(dialog.fields()['path'], win_path(self.folder.file('words.pac')))
        dialog.keys('Escape')
        dialog.wait_exit()


if __name__ == '__main__':
    unittest.main()
