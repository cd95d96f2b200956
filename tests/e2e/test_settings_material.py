"""The settings dialog taking a learner's own file as a user does it under
Wine: Selected Pack, a spreadsheet's CSV with a header row chosen in the file
dialog, OK; the pack made beside it is the dialog's pack (its labels from the
header row), the settings file names it, and a session shows its pairs (read
from the +text trace). A pack of that name already there is made again only
after Yes, keeping its preferences; a file of more pairs than a pack holds is
split into NAME-1.pac, NAME-2.pac after Yes; a broken file says which line and
why and changes nothing."""
import os
import subprocess
import unittest

from harness import find_windows, screenshot, win_path, wait_until, xdotool
from packs import pack
from test_session import SessionCase
from test_settings_dialog import SettingsRun

WORDS = 'English,French\r\nthe cat,le chat\r\nthe dog,le chien\r\nthe house,la maison\r\n'
STRINGS1 = {'the cat', 'the dog', 'the house'}


class DialogTakesLearnersFiles(SessionCase):
    def setUp(self):
        super().setUp()
        self.install(pack([('one', 'un')]))
        self.csv = self.folder.write('Vocabulaire.csv', WORDS)

    def choose(self, dialog, path):
        dialog.dialog()
        dialog.select_pack(path)

    def test_a_csv_chosen_in_the_dialog_becomes_the_pack_and_a_session_shows_it(self):
        dialog = SettingsRun(self, '/c')
        self.choose(dialog, self.csv)
        made = self.folder.file('Vocabulaire.pac')
        # create's warnings, in one box: here that the first row names the columns.
        self.assertEqual(dialog.wait_message(), win_path(made) + '\nwas made from Vocabulaire.csv, with 1 warning:'
                         '\n\nLine 1: the first row ("English", "French") names the columns: it is left out, and '
                         'gives the labels of String #1 and String #2')
        dialog.answer()
        wait_until(lambda: dialog.fields().get('path') == win_path(made), 20, what='the new pack in the dialog')
        wait_until(lambda: dialog.fields()['example1'] in STRINGS1, 10, what='an example of the list')
        self.assertEqual((dialog.fields()['label1'], dialog.fields()['label2']), ('English', 'French'))
        self.assertIn(dialog.fields()['example1'], STRINGS1)
        dialog.settled_screenshot('settings-material-csv')
        dialog.keys('Return')
        dialog.wait_exit()
        self.assertEqual(len(dialog.messages()), 1, 'no question, and the warnings in one box')
        self.assertEqual(self.folder.read('Tovik.ini'), (win_path(made) + '\r\n').encode())
        run = self.start_session(fast_title=True)
        wait_until(lambda: STRINGS1 & {call[0] for call in self.drawn(run)}, 60, what='a pair of the list')
        run.stop()

    def test_a_pack_already_there_is_made_again_after_yes_keeping_its_preferences(self):
        old = self.folder.write('Vocabulaire.pac', pack({1: ('old', 'vieux')}, min_times=(9, 8)))
        dialog = SettingsRun(self, '/c')
        self.choose(dialog, self.csv)
        question = dialog.wait_message()
        self.assertEqual(question, win_path(old) + '\nis there already.\n\nMake its pairs again from '
                                                   'Vocabulaire.csv? Its preferences are kept.')
        dialog.run.answer('y')
        dialog.answered += 1
        dialog.wait_message()  # the header row's warning
        dialog.answer()
        wait_until(lambda: dialog.fields().get('path') == win_path(old), 20, what='the pack made again')
        wait_until(lambda: (dialog.fields()['minTime1'], dialog.fields()['minTime2']) == ('9', '8'), 10,
                   what='the preferences it kept')
        self.assertIn(dialog.fields()['example1'], STRINGS1)
        dialog.keys('Escape')
        dialog.wait_exit()

    def test_a_broken_file_says_where_and_changes_nothing(self):
        broken = self.folder.write('broken.csv', 'the cat,"le chat\r\n')
        dialog = SettingsRun(self, '/c')
        self.choose(dialog, broken)
        text = dialog.wait_message()
        self.assertTrue(text.startswith(win_path(broken) + '\nLine 1: '), text)
        self.assertTrue(text.endswith('no pack was written'), text)
        dialog.answer()
        self.assertFalse(os.path.exists(self.folder.file('broken.pac')))
        dialog.keys('Escape')
        dialog.wait_exit()
        self.assertEqual(self.folder.read('Tovik.ini'), (win_path(self.folder.file('words.pac')) + '\r\n').encode())

    def test_a_long_conversion_shows_its_progress_and_cancel_leaves_nothing(self):
        # Camera photos, many of them: a hard link each to one 4000 x 3000 JPEG.
        photo = self.folder.file('photo0.jpg')
        subprocess.run(['convert', '-size', '4000x3000', 'plasma:', '-quality', '90', photo], check=True)
        rows = ['English,French']
        for k in range(400):
            if k:
                os.link(photo, self.folder.file('photo%d.jpg' % k))
            rows.append('photo %d,photo %d,photo%d.jpg' % (k, k, k))
        photos = self.folder.write('Photos.csv', '\r\n'.join(rows) + '\r\n')
        dialog = SettingsRun(self, '/c')
        self.choose(dialog, photos)
        progress = wait_until(lambda: find_windows('^Tovik$'), 20, what='the progress window')[-1]
        screenshot('settings-material-progress')
        xdotool('windowfocus', '--sync', progress, timeout=5)
        xdotool('key', 'Escape')
        wait_until(lambda: progress not in find_windows('^Tovik$'), 30, what='the progress window to close')
        self.assertTrue(dialog.still_open())
        self.assertEqual(dialog.messages(), [], 'a cancel says nothing')
        self.assertFalse(os.path.exists(self.folder.file('Photos.pac')))
        self.assertEqual([name for name in os.listdir(self.folder.path) if name.endswith('.bmp')
                          and name.startswith('photo')], [], 'no converted picture is left')
        self.assertEqual(dialog.fields()['path'], win_path(self.folder.file('words.pac')))
        dialog.keys('Escape')
        dialog.wait_exit()

    def test_more_pairs_than_a_pack_holds_are_split_after_yes(self):
        rows = ''.join('word %d,mot %d\r\n' % (k, k) for k in range(1, 32767 + 3))
        words = self.folder.write('Long.csv', rows)
        dialog = SettingsRun(self, '/c')
        self.choose(dialog, words)
        whole = self.folder.file('Long.pac')
        self.assertEqual(dialog.wait_message(), win_path(whole) + '\nholds the first 32767 of the 32769 pairs that '
                         'Long.csv gives: a pack holds at most 32767.\n\nMake packs of them all, Long-1.pac and '
                         'Long-2.pac, and take the first? Packs there already keep their preferences.')
        dialog.run.answer('y')
        dialog.answered += 1
        first = self.folder.file('Long-1.pac')
        wait_until(lambda: dialog.fields().get('path') == win_path(first), 60, what='the first part in the dialog')
        self.assertEqual(dialog.messages()[1:], [], 'the parts give no warning')
        with open(first, 'rb') as made, open(whole, 'rb') as kept:
            self.assertEqual(made.read(), kept.read(), 'the first part holds the whole pack\'s pairs')
        with open(self.folder.file('Long-2.pac'), 'rb') as second:
            self.assertIn(b'word 32769', second.read())
        dialog.keys('Escape')
        dialog.wait_exit()


if __name__ == '__main__':
    unittest.main()
