"""Tovik for a Windows user whose account name the ANSI code page cannot
spell (дмитрий on a Western code page), so that %USERPROFILE%, %TEMP% and
Documents all lie outside it: the release's installer run silently by that
user in a fresh prefix, then Explorer's "Make a Tovik pack" and a drop on the
tool for a word list and a deck with pictures named in three scripts, the
settings dialog's conversion of lists named in Cyrillic and Japanese, and d=
with a word list. Packs are named after their files (read back with a
directory listing); every path a person reads (message boxes through
+msgbox, the dialog's fields through +edit, the tool's console through
+console) is the long one, with no "~" of a short name; a reinstall's Finish
page is looked at in a screenshot."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
import harness  # noqa: E402
import test_dist as dist  # noqa: E402
from anki_packages import Note, apkg  # noqa: E402
from test_dist_user import UserRun, UserTestCase  # noqa: E402
from test_settings_dialog import SettingsRun  # noqa: E402

WORDS_FOLDER = '\u041c\u043e\u0438 \u0441\u043b\u043e\u0432\u0430'  # Мои слова
# Pictures named outside the ANSI code page, in three scripts.
PICTURES = ('\u043a\u043e\u0442.png', '\u03b3\u03ac\u03c4\u03b1.png', '\u732b.jpg')  # кот.png γάτα.png 猫.jpg
_WRITE = re.compile(r'trace:console:WriteConsoleW \([0-9A-Fa-f]+,L"(.*)",\d+,[0-9A-Fa-f]+,[0-9A-Fa-f]+\)\s*$', re.M)
_EDIT_TEXT = re.compile(r'EDIT_WM_SetText L"(.*)"\s*$', re.M)


def picture(colour, kind):
    return subprocess.run(['convert', '-size', '40x30', 'xc:' + colour, kind + ':-'], capture_output=True,
                          check=True).stdout


def word_list(pictures):
    rows = ['English,Russian,Picture'] + ['cat %d,\u043a\u043e\u0442 %d,%s' % (k, k, name)
                                          for k, name in enumerate(pictures)]
    return ('\n'.join(rows) + '\n').encode()


@unittest.skipUnless(shutil.which('Xvfb') and shutil.which('wine') and os.path.exists(dist.SETUP),
                     'needs Xvfb, Wine and the release files (make dist)')
class UserNamedInCyrillic(UserTestCase):
    @classmethod
    def setUpClass(cls):
        cls.open_user('\u0434\u043c\u0438\u0442\u0440\u0438\u0439%d' % (os.getpid() % 100000))  # дмитрий
        files = cls.user.folder('release')
        shutil.copy(dist.SETUP, files)
        cls.user.own(files)
        cls.setup = os.path.join(files, os.path.basename(dist.SETUP))
        result = subprocess.run(cls.user.command('wine', cls.setup, '/S'), capture_output=True, timeout=180,
                                stdin=subprocess.DEVNULL, cwd=cls.user.home)
        cls.user.wine('wineserver', '-w', timeout=120)
        assert result.returncode == 0, result
        cls.profile = 'C:\\users\\' + cls.user.name
        # The installer's folder for a user (Wine's reg and cmd print names in
        # the console's code page, which lacks the user's).
        cls.install_dir = cls.profile + '\\AppData\\Local\\Programs\\Tovik'
        cls.install_unix = os.path.join(cls.user.prefix, 'drive_c', 'users', cls.user.name, 'AppData', 'Local',
                                        'Programs', 'Tovik')
        assert os.path.exists(os.path.join(cls.install_unix, 'Tovik.scr')), os.listdir(cls.user.home)
        # Documents and the folder of words, as Windows and as Linux name them.
        cls.documents = os.path.join(cls.user.prefix, 'drive_c', 'users', cls.user.name, 'Documents')
        cls.words = os.path.join(cls.documents, WORDS_FOLDER)
        os.makedirs(cls.words, exist_ok=True)
        cls.user.own(cls.words)

    # --- files and runs ---

    def windows_path(self, path):
        """A file under Documents as the user's Windows programs name it."""
        return self.profile + '\\Documents\\' + os.path.relpath(path, self.documents).replace('/', '\\')

    def write(self, name, data, folder=None):
        path = os.path.join(folder or self.words, name)
        with open(path, 'wb') as f:
            f.write(data)
        self.user.own(path)
        return path

    def program(self, name):
        return self.install_dir + '\\' + name

    def start(self, *args, debug='+msgbox'):
        run = UserRun(self.user, self.program('Tovik.scr'), *args, debug=debug, cwd=self.user.home)
        run.caption = 'Tovik'
        self.runs.append(run)
        return run

    def verb_command(self, extension):
        """The command line Explorer's "Make a Tovik pack" runs for a file of
        that extension, read from the prefix's user.reg (which writes every
        character beyond ASCII as \\xHHHH)."""
        key = (dist.VERB_KEY % extension + '\\command').split('\\', 1)[1].replace('\\', '\\\\')
        with open(os.path.join(self.user.prefix, 'user.reg'), encoding='ascii', errors='replace') as f:
            section = f.read().split('[%s]' % key, 1)[1].split('\n[', 1)[0]
        value = re.search(r'^@="(.*)"$', section, re.M).group(1)
        return re.sub(r'\\x([0-9a-fA-F]{1,4})|\\(.)', lambda m: chr(int(m.group(1), 16)) if m.group(1) else m.group(2),
                      value)

    def tool_in_its_console(self, path):
        """tovik-pack.exe started as Explorer starts it for the file (in a
        console of its own), Enter pressed once it asks; returns all it wrote."""
        fd, trace = tempfile.mkstemp(prefix='tovik-user-console-', suffix='.log')
        self.addCleanup(os.remove, trace)
        process = subprocess.Popen(self.user.command('wine', 'start', '/wait', self.program('tovik-pack.exe'),
                                                     self.windows_path(path), debug='trace+console'),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=fd,
                                   cwd=self.user.home, start_new_session=True)
        os.close(fd)
        self.addCleanup(lambda: process.poll() is None and (os.killpg(process.pid, 9), process.wait(timeout=10)))

        def written():
            with open(trace, errors='replace') as f:
                return ''.join(harness.decode_debugstr_w(t) for t in _WRITE.findall(f.read()))
        harness.wait_until(lambda: 'Press Enter to close this window.' in written(), 60,
                           what='the tool to ask for Enter; it wrote %r' % written())
        window = harness.wait_until(lambda: harness.xdotool('search', '--name', 'tovik-pack'), 20,
                                    what='the console window')[-1]
        harness.xdotool('windowfocus', '--sync', window, timeout=5)
        harness.xdotool('key', 'Return')
        process.wait(timeout=30)
        return written()

    def assert_long_paths(self, texts):
        for text in texts:
            self.assertNotIn('~', text, 'a short name is shown')

    # --- the tool ---

    def test_explorers_entry_and_a_drop_make_packs_named_after_the_files(self):
        command = self.verb_command('.csv')
        self.assertEqual(command, '"%s" "%%1"' % self.program('tovik-pack.exe'))
        deck_pictures = {name: picture(colour, 'jpg' if name.endswith('.jpg') else 'png')
                         for name, colour in zip(PICTURES, ('red', 'green', 'blue'))}
        for name, data in deck_pictures.items():
            self.write(name, data)
        lists = {'\u0421\u043b\u043e\u0432\u0430\u0440\u044c verb.csv': word_list(PICTURES),  # Словарь verb.csv
                 'drop.csv': word_list(PICTURES)}
        notes = [Note('basic', ['cat %d' % k, '\u043a\u043e\u0442 <img src="%s">' % name])
                 for k, name in enumerate(PICTURES)]
        decks = ('Deck \u0441 \u043a\u0430\u0440\u0442\u0438\u043d\u043a\u043e\u0439.apkg',  # Deck с картинкой
                 'dropped deck.apkg')
        deck_folder = self.user.folder('decks-source')
        for name in decks:
            apkg(os.path.join(deck_folder, name), notes, 'anki21b', deck_pictures)
            shutil.copy(os.path.join(deck_folder, name), self.words)
            self.user.own(os.path.join(self.words, name))
        for name in [*lists, *decks]:
            if name in lists:
                self.write(name, lists[name])
            with self.subTest(file=name):
                path = os.path.join(self.words, name)
                pack = os.path.splitext(path)[0] + '.pac'
                text = self.tool_in_its_console(path)
                self.assertIn('Wrote %s: 3 pairs and 3 pictures.' % self.windows_path(pack), text)
                self.assertNotIn('not in', text, 'every picture was found')
                self.assert_long_paths([text])
                self.assertIn(os.path.basename(pack), os.listdir(self.words))
                for bitmap in ('\u043a\u043e\u0442.bmp', '\u03b3\u03ac\u03c4\u03b1.bmp', '\u732b.bmp'):
                    self.assertIn(bitmap, os.listdir(self.words))
        # The same pack as the native tool makes of the same list.
        if os.path.exists(dist.NATIVE_TOOL):
            native = tempfile.mkdtemp(prefix='tovik-native-')
            self.addCleanup(shutil.rmtree, native, True)
            for name in [*deck_pictures, 'drop.csv']:
                shutil.copy(os.path.join(self.words, name), native)
            subprocess.run([dist.NATIVE_TOOL, 'create', 'drop.csv', '-o', 'drop.pac'], cwd=native, check=True,
                           capture_output=True)
            for made in ('drop.pac', '\u043a\u043e\u0442.bmp', '\u03b3\u03ac\u03c4\u03b1.bmp', '\u732b.bmp'):
                with open(os.path.join(native, made), 'rb') as a, open(os.path.join(self.words, made), 'rb') as b:
                    self.assertEqual(a.read(), b.read(), made)

    # --- the settings dialog and d= ---

    def field_texts(self, run):
        return [harness.decode_debugstr_w(t) for t in _EDIT_TEXT.findall(run.log())]

    def choose_in_file_dialog(self, dialog, path):
        """Selected Pack, the path typed into the file dialog's name box, and
        Open (pressed again should the first press not reach the dialog)."""
        dialog.keys('alt+s')
        chooser = harness.wait_until(lambda: harness.find_windows('^Select a Tovik'), 20, what='the file dialog')[-1]
        time.sleep(1)
        harness.xdotool('windowfocus', '--sync', chooser, timeout=5)
        for part in re.findall(r'[\x00-\x7f]+|[^\x00-\x7f]+', harness.win_path(os.path.realpath(path))):
            harness.xdotool('type', '--delay', '20' if part.isascii() else '150', '--', part)
        for attempt in range(5):
            harness.xdotool('windowfocus', '--sync', chooser, timeout=5)
            harness.xdotool('key', 'Return')
            try:
                harness.wait_until(lambda: chooser not in harness.find_windows('^Select a Tovik'), 4,
                                   what='the file dialog to close')
                return
            except AssertionError:
                harness.screenshot('user-file-dialog-%d' % attempt)
        raise AssertionError('the file dialog stays open')

    def test_the_dialog_makes_packs_named_after_the_files_and_shows_long_names(self):
        for name in ('\u0421\u043b\u043e\u0432\u0430\u0440\u044c mix.csv', '\u65e5\u672c\u8a9e.csv'):  # Словарь mix, 日本語
            with self.subTest(file=name):
                path = self.write(name, b'the sun,le soleil\nthe moon,la lune\n')
                pack = os.path.splitext(path)[0] + '.pac'
                dialog = SettingsRun(self, '/c')
                dialog.dialog(timeout=60)
                self.choose_in_file_dialog(dialog, path)
                # Typed as the Z: drive names the folder (Wine's file dialog
                # does not follow the Documents link in a typed path).
                harness.wait_until(lambda: dialog.fields().get('path') == harness.win_path(os.path.realpath(pack)), 30,
                                   what='the new pack in the dialog; fields %r' % dialog.fields())
                self.assertIn(os.path.basename(pack), os.listdir(self.words))
                dialog.keys('Return')
                dialog.wait_exit()
                self.assert_long_paths(self.field_texts(dialog.run) + dialog.messages())
                with open(os.path.join(self.install_unix, 'Tovik.ini'), 'rb') as f:
                    recorded = f.read().decode('ascii').rstrip('\r\n')
                self.assertTrue(os.path.samefile(self.user.unix_path(recorded), pack), recorded)
                # The next start shows the long name in the field.
                again = SettingsRun(self, '/c')
                again.dialog(timeout=60)
                harness.wait_until(lambda: again.fields().get('path') == harness.win_path(os.path.realpath(pack)), 30,
                                   what='the pack in the dialog; fields %r' % again.fields())
                again.keys('Escape')
                again.wait_exit()

    def test_d_with_a_word_list_makes_and_sets_its_pack(self):
        path = self.write('d words.csv', b'the sun,le soleil\nthe moon,la lune\n')
        run = self.start('d=' + self.windows_path(path))
        self.assertEqual(run.wait_message(timeout=60), 'You have just set\n\n     d words.pac     \n\nas the default '
                                               'Tovik pack.')
        run.answer()
        run.wait_exit(30)
        self.assertIn('d words.pac', os.listdir(self.words))
        binary = self.write('notes.dat', b'\0\1\2 not words')
        run = self.start('d=' + self.windows_path(binary))
        text = run.wait_message(timeout=60)
        self.assertTrue(text.startswith(self.windows_path(binary) + '\nis not a word list'), text)
        run.answer()
        run.wait_exit(30)
        self.assert_long_paths([text])

    # --- the installer ---

    def test_a_reinstall_says_so_on_its_finish_page(self):
        log = tempfile.mktemp(prefix='tovik-user-setup-', suffix='.log')
        with open(log, 'w') as err:
            setup = subprocess.Popen(self.user.command('wine', self.setup, debug='+text,+win'), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=err, cwd=self.user.home,
                                     start_new_session=True)
        self.addCleanup(os.remove, log)
        self.addCleanup(lambda: setup.poll() is None and (os.killpg(setup.pid, 9), setup.wait(timeout=10)))

        def texts():
            with open(log, errors='replace') as f:
                return [t for t, _, _ in harness.drawn_texts(f.read())]
        for heading in ('Tovik %s' % dist.VERSION, 'License Agreement', 'Choose Install Location',
                        'Completing %s' % dist.SETUP_TITLE):
            harness.wait_until(lambda: heading in texts(), 60, what='the page %r' % heading)
            time.sleep(1)
            if heading.startswith('Completing'):
                break
            window = harness.find_windows('^%s' % re.escape(dist.SETUP_TITLE))[-1]
            harness.xdotool('windowfocus', '--sync', window, timeout=5)
            harness.xdotool('key', 'Return')
        harness.screenshot('user-setup-reinstall-finish')
        # The page's text as the installer set it (drawn without a +text trace).
        with open(log, errors='replace') as f:
            set_texts = [harness.decode_debugstr_w(t) for t in re.findall(r'set_window_text L"(.*)"', f.read())]
        self.assertTrue(any(t.startswith('Tovik %s has been reinstalled.' % dist.VERSION) for t in set_texts),
                        set_texts[-12:])
        window = harness.find_windows('^%s' % re.escape(dist.SETUP_TITLE))[-1]
        harness.xdotool('windowfocus', '--sync', window, timeout=5)
        harness.xdotool('key', 'Return')
        setup.wait(timeout=60)


if __name__ == '__main__':
    unittest.main()
