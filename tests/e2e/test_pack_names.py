"""Packs whose names the ANSI code page cannot spell, and paths longer than
the system takes, as a user meets them: chosen in the file dialog, given with
d=, and shown in a session. Such a pack is opened and recorded by its short
(8.3) path, which Wine makes up for every long name, and shown by its long
one; a path too long even in its short form is refused with a message that
says so, and the settings file keeps what it held."""
import os
import re
import shutil
import unittest

from harness import decode_debugstr_w, drawn_texts, find_windows, sample_pictures, wait_until, win_path, xdotool
from packs import Wide, pack
from test_settings_dialog import DIALOG_PATTERN, FIELDS, DialogPack, DialogTestCase

GREEK_NAME = '\u03bb\u03ad\u03be\u03b5\u03b9\u03c2.pac'  # λέξεις.pac
CYRILLIC_FOLDER = '\u041c\u043e\u0438 \u0441\u043b\u043e\u0432\u0430'  # Мои слова
GREEK_LABEL = '\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac'  # Ελληνικά
# A short path as Wine makes them: 8.3 names, "~" marking made-up ones.
SHORT_PATH = r'^Z:(\\[A-Za-z0-9_~.-]{1,12})+$'
_MESSAGE = re.compile(r'trace:msgbox:MSGBOX_OnInit L"(.*)"(\.\.\.)?\s*$', re.M)


def confirmation(name):
    return 'You have just set\n\n     %s     \n\nas the default Tovik pack.' % name


class PackNames(DialogTestCase):
    def setUp(self):
        super().setUp()
        self.greek = DialogPack([('Many happy returns!', Wide('\u03a7\u03c1\u03cc\u03bd\u03b9\u03b1 '
                                                             '\u03c0\u03bf\u03bb\u03bb\u03ac!'))],
                                label2=Wide(GREEK_LABEL), minTime1=1, minTime2=1)
        self.greek_file = self.folder.write(GREEK_NAME, self.greek.encode())
        self.ini_before = self.folder.read('Tovik.ini')

    def recorded(self):
        """The settings file's line; a short path is plain ASCII."""
        content = self.folder.read('Tovik.ini')
        self.assertTrue(content.endswith(b'\r\n'), content)
        return content[:-2].decode('ascii')

    def messages(self, run):
        """Every box's text so far, long ones as far as the trace shows them."""
        return [(decode_debugstr_w(m.group(1)), bool(m.group(2))) for m in _MESSAGE.finditer(run.log())]

    def default_pack(self, path):
        """A d= run for path: the text of its one box (answered), once it ends."""
        run = self.start('d=' + win_path(path))
        shown = wait_until(lambda: self.messages(run), 20, what='the message')
        wait_until(run.box_windows, 10, what='the message box window')
        run.answer()
        run.wait_exit()
        self.assertEqual(len(self.messages(run)), 1)
        return shown[0]

    def first_message(self, *args):
        """The text of the run's first box (answered) and whether the trace cut it."""
        run = self.start(*args)
        shown = wait_until(lambda: self.messages(run), 20, what='the message')
        wait_until(run.box_windows, 10, what='the message box window')
        run.answer()
        if args == ('/c',):  # the dialog opens once its pack's message is dismissed
            dialog = wait_until(lambda: find_windows(DIALOG_PATTERN), 20, what='the settings dialog')
            xdotool('windowfocus', '--sync', dialog[-1], timeout=5)
            xdotool('key', 'Escape')
        run.wait_exit()
        return shown[0]

    def assert_dialog_shows_the_greek_pack(self, path):
        """The dialog shows the pack's long path, whatever short one is recorded."""
        dialog = self.settings()
        dialog.dialog()
        wait_until(lambda: dialog.fields().get('label2') == GREEK_LABEL, 10, what='the Greek pack')
        shown = dialog.fields()['path']
        # Wine's trace shows a long text only in part.
        self.assertTrue(shown == win_path(path) or (len(shown) > 100 and win_path(path).startswith(shown)), shown)
        dialog.keys('Escape')
        dialog.wait_exit()

    def test_a_pack_chosen_in_the_file_dialog_is_recorded_by_its_short_path_and_shown_in_a_session(self):
        dialog = self.settings()
        dialog.dialog()
        wait_until(lambda: len(dialog.fields()) == len(FIELDS), 10, what='the fields')
        dialog.select_pack(self.greek_file)
        wait_until(lambda: dialog.fields().get('label2') == GREEK_LABEL, 10, what='the Greek pack')
        shown = dialog.fields()
        self.assertEqual(shown['path'], win_path(self.greek_file))
        self.assertEqual((shown['example1'], shown['example2']), self.greek.pairs[1])
        dialog.keys('Return')
        dialog.wait_exit()
        self.assertEqual(dialog.messages(), [])
        self.assertRegex(self.recorded(), SHORT_PATH)
        self.assertEqual(self.folder.read(GREEK_NAME), self.greek.rewritten(self.greek.encode()))

        # A session opens the pack by the recorded path and draws its pairs.
        shutil.copy(os.path.join(sample_pictures(), 'Tovik.bmp'), self.folder.file('Tovik.bmp'))
        xdotool('mousemove', '700', '600')  # away from where it stays
        session = self.start('/s', debug='+msgbox,+text')
        for text in self.greek.pairs[1]:
            wait_until(lambda: any(call[0] == text for call in drawn_texts(session.log())), 40,
                       what='the session drawing %r' % text)
        self.assertEqual(session.messages(), [])

    def test_d_records_the_pack_by_its_short_path(self):
        self.assertEqual(self.default_pack(self.greek_file), (confirmation(GREEK_NAME), False))
        self.assertRegex(self.recorded(), SHORT_PATH)
        self.assert_dialog_shows_the_greek_pack(self.greek_file)

    def test_d_finds_the_pack_by_a_wildcard(self):
        os.remove(self.pack_file)
        self.assertEqual(self.default_pack(os.path.join(self.folder.path, '*.pac')), (confirmation(GREEK_NAME), False))
        self.assertRegex(self.recorded(), SHORT_PATH)

    def test_d_with_a_path_the_system_cannot_take(self):
        # 30 folders of ten letters: too long, and too long in short form too.
        deep = os.path.join(self.folder.path, *['d' * 10] * 30)
        os.makedirs(deep)
        deep_pack = os.path.join(deep, 'words.pac')
        shutil.copy(self.pack_file, deep_pack)
        for path in (deep_pack, os.path.join(deep, 'missing.pac')):
            with self.subTest(path=path[-20:]):
                text, cut = self.default_pack(path)
                expected = ('The path of the pack\n%s\nis too long: Tovik.scr can open paths of up to 259 characters.'
                            '\n\nMove the pack into a folder with a shorter path, then choose it again.'
                            % win_path(path))
                # The trace shows long texts only in part.
                self.assertTrue(expected.startswith(text) if cut else expected == text, text)
                self.assertEqual(self.folder.read('Tovik.ini'), self.ini_before)

    def test_d_with_a_long_path_whose_short_form_fits(self):
        folder = os.path.join(self.folder.path, 'd' * 120, 'e' * 120)
        os.makedirs(folder)
        pack_file = os.path.join(folder, GREEK_NAME)
        shutil.copy(self.greek_file, pack_file)
        self.assertGreater(len(win_path(pack_file)), 259)
        self.assertEqual(self.default_pack(pack_file), (confirmation(GREEK_NAME), False))
        self.assertRegex(self.recorded(), SHORT_PATH)
        self.assert_dialog_shows_the_greek_pack(pack_file)

    def test_a_bad_pack_recorded_by_its_short_path_is_named_by_its_long_one(self):
        folder = os.path.join(self.folder.path, CYRILLIC_FOLDER)
        os.makedirs(folder)
        pack_file = os.path.join(folder, GREEK_NAME)
        shutil.copy(self.greek_file, pack_file)
        self.assertEqual(self.default_pack(pack_file), (confirmation(GREEK_NAME), False))
        self.assertRegex(self.recorded(), SHORT_PATH)
        hint = '\n\n(Press Enter to exit the interrupted screen-saving session.)'
        bad_packs = (('no header', pack([('cat', 'chat')], header_key=2), '\nis defective!'),
                     ('no pairs', pack([], pair_count=0), '\ncontains no pairs!'))
        for name, content, says in bad_packs:
            with open(pack_file, 'wb') as f:
                f.write(content)
            for args, expected in ((('/s',), win_path(pack_file) + says + hint), (('/c',), win_path(pack_file) + says)):
                with self.subTest(pack=name, run=args[0]):
                    text, cut = self.first_message(*args)
                    self.assertNotIn('~', text)
                    # The trace shows long texts only in part.
                    self.assertTrue(expected.startswith(text) and len(text) > 40 if cut else expected == text, text)
                    self.assertRegex(self.recorded(), SHORT_PATH)


if __name__ == '__main__':
    unittest.main()
