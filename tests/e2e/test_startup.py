"""Start-up as a user meets it: the settings file beside the program, the
default-pack run, a renamed copy, and a settings file that cannot be read."""
import os
import subprocess
import time
import unittest

import packs

from harness import TEST_TOOLS, WineTestCase, find_windows, wait_until, win_path, xdotool

PLACEHOLDER = b'You need to select a valid pack!\r\n'
READ_FAILURE = 'While attempting to open Tovik.ini for reading,\n'
DELETE_HINT = '\n\nYou may need to delete Tovik.ini and then select a new pack.'
ENTER_HINT = '\n\n(Press Enter to exit the interrupted screen-saving session.)'


class SettingsFileCreation(WineTestCase):
    def test_every_kind_of_run_creates_the_missing_file(self):
        for args in ([], ['/c'], ['/s'], ['/p', '1234'], ['/a', '1234'], [''], ['d=Z:\\no\\such.pac']):
            with self.subTest(args=args):
                if self.folder.exists('Tovik.ini'):
                    os.remove(self.folder.file('Tovik.ini'))
                self.run_to_end(*args)
                self.assertEqual(self.folder.read('Tovik.ini'), PLACEHOLDER)

    def test_existing_file_is_read_and_left_alone(self):
        content = b'C:\\packs\\kept.pac\r\nsecond line\r\n'
        self.folder.write('Tovik.ini', content)
        self.run_to_end('/a')
        self.assertEqual(self.folder.read('Tovik.ini'), content)


class DefaultPack(WineTestCase):
    def test_a_real_file_is_recorded_and_confirmed(self):
        os.makedirs(self.folder.file('some folder'))
        pack = self.folder.write(os.path.join('some folder', 'my pack.pac'), packs.pack([('one', 'un')]))
        shown = self.run_to_end('d=' + win_path(pack))
        self.assertEqual(shown, ['You have just set\n\n     my pack.pac     \n\nas the default Tovik pack.'])
        self.assertEqual(self.folder.read('Tovik.ini'), win_path(pack).encode() + b'\r\n')

    def test_a_wildcard_records_the_match_with_its_stored_name(self):
        self.folder.write('Words.pac', packs.pack([('one', 'un')]))
        pattern = win_path(self.folder.file('w*.PAC'))
        shown = self.run_to_end('d=' + pattern)
        self.assertEqual(shown, ['You have just set\n\n     Words.pac     \n\nas the default Tovik pack.'])
        self.assertEqual(self.folder.read('Tovik.ini'), (win_path(self.folder.path) + '\\Words.pac\r\n').encode())

    def test_a_missing_file_writes_nothing_and_says_so(self):
        self.folder.write('Tovik.ini', b'C:\\old.pac\r\n')
        missing = win_path(self.folder.file('missing.pac'))
        shown = self.run_to_end('d=' + missing)
        self.assertEqual(shown, ['Tovik.scr could not find\n\n     %s     \n\nThe default Tovik pack is unchanged.'
                                 % missing])
        self.assertEqual(self.folder.read('Tovik.ini'), b'C:\\old.pac\r\n')


class RenamedCopy(WineTestCase):
    program_name = 'Lingo.scr'

    def test_uses_its_own_base_name_but_names_tovik_in_messages(self):
        self.run_to_end('/a')
        self.assertEqual(self.folder.read('Lingo.ini'), PLACEHOLDER)
        self.assertFalse(self.folder.exists('Tovik.ini'))
        os.remove(self.folder.file('Lingo.ini'))
        os.mkdir(self.folder.file('Lingo.ini'))
        run = self.start('/a')
        self.assertEqual(run.caption, 'Lingo')
        text = run.wait_message()
        self.assertTrue(text.startswith(READ_FAILURE), text)
        run.answer()
        run.wait_exit()


class UnreadableSettingsFile(WineTestCase):
    def check_failure(self, sentence):
        for args, hint in (([], ''), (['/s'], ENTER_HINT)):
            with self.subTest(args=args):
                shown = self.run_to_end(*args)
                self.assertEqual(shown, [READ_FAILURE + sentence + DELETE_HINT + hint])

    def test_a_folder_in_its_place_is_access_denied(self):
        os.mkdir(self.folder.file('Tovik.ini'))
        self.check_failure('the file could not be accessed.')

    def test_a_file_held_open_by_another_program_is_a_sharing_violation(self):
        content = b'C:\\packs\\held.pac\r\n'
        ini = self.folder.write('Tovik.ini', content)
        holder = subprocess.Popen(['wine', os.path.join(TEST_TOOLS, 'hold_file.exe'), win_path(ini)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b'held')
            self.check_failure('another program has it open.')
        finally:
            holder.stdin.close()
            holder.wait(timeout=20)
        self.assertEqual(self.folder.read('Tovik.ini'), content)



SELECT_VALID = 'You need to select a valid pack!'
CANNOT_SAVE = 'Tovik.scr could not save the path\nof the selected pack because\nit could not open Tovik.ini.'


class DeviceInTheSettingsFile(WineTestCase):
    def test_a_session_says_so_and_ends_on_enter(self):
        for device in ('COM1', 'CON', 'NUL', 'C:\\packs\\nul.pac', '\\\\.\\COM1'):
            with self.subTest(device=device):
                self.folder.write('Tovik.ini', device.encode() + b'\r\n')
                run = self.start('/s')
                self.assertEqual(run.wait_message(), SELECT_VALID + ENTER_HINT)
                run.answer()
                run.wait_exit()


class WriteProtectedSettingsFile(WineTestCase):
    """Wine runs as root here, where the system alone would let the file be
    written; the program holds a write-protected file to the Windows rule."""

    def tearDown(self):
        # Writable again, so that the folder can be removed by any user.
        for path, mode in ((self.folder.path, 0o755), (self.folder.file('Tovik.ini'), 0o644)):
            if os.path.exists(path):
                os.chmod(path, mode)
        super().tearDown()

    def protect(self, name):
        os.chmod(self.folder.file(name), 0o444)

    def test_a_default_pack_run_keeps_the_old_line(self):
        content = b'C:\\old.pac\r\n'
        self.folder.write('Tovik.ini', content)
        pack = self.folder.write('new.pac', packs.pack([('one', 'un')]))
        self.protect('Tovik.ini')
        shown = self.run_to_end('d=' + win_path(pack))
        self.assertEqual(shown, [CANNOT_SAVE])
        self.assertEqual(self.folder.read('Tovik.ini'), content)

    def test_ok_in_the_dialog_keeps_the_old_line(self):
        pack = self.folder.write('words.pac', packs.pack([('one', 'un', '')]))
        content = win_path(pack).encode() + b'\r\n'
        self.folder.write('Tovik.ini', content)
        self.protect('Tovik.ini')
        run = self.start('/c')
        dialog = wait_until(lambda: find_windows('^Settings for Tovik'), 20, what='the dialog')[-1]
        xdotool('windowfocus', '--sync', dialog, timeout=5)
        xdotool('key', 'Return')
        self.assertEqual(run.wait_message(), CANNOT_SAVE)
        run.answer()
        run.wait_exit()
        self.assertEqual(self.folder.read('Tovik.ini'), content)

    def test_a_first_run_in_a_write_protected_folder_uses_the_per_user_file(self):
        """No file is made beside the program; %APPDATA%\\Tovik\\Tovik.ini is
        made with the placeholder, then holds the pack d= records."""
        env = dict(os.environ, WINEDEBUG='-all')
        appdata = subprocess.run(['wine', 'cmd', '/c', 'echo', '%APPDATA%'], capture_output=True, text=True,
                                 env=env, timeout=60).stdout.strip()
        per_user = subprocess.run(['winepath', '-u', appdata + '\\Tovik\\Tovik.ini'], capture_output=True,
                                  text=True, env=env, timeout=60).stdout.strip()
        self.addCleanup(lambda: os.path.exists(per_user) and os.remove(per_user))
        pack = self.folder.write('words.pac', packs.pack([('one', 'un')]))
        os.chmod(self.folder.path, 0o555)
        self.assertIn('You need to select a valid pack!', self.run_to_end())
        self.assertFalse(self.folder.exists('Tovik.ini'))
        with open(per_user, 'rb') as f:
            self.assertEqual(f.read(), b'You need to select a valid pack!\r\n')
        shown = self.run_to_end('d=' + win_path(pack))
        self.assertEqual(shown, ['You have just set\n\n     words.pac     \n\nas the default Tovik pack.'])
        self.assertFalse(self.folder.exists('Tovik.ini'))
        with open(per_user, 'rb') as f:
            self.assertEqual(f.read(), win_path(pack).encode() + b'\r\n')

if __name__ == '__main__':
    unittest.main()
