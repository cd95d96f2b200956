"""The release files as an ordinary (non-administrator) Windows user meets
them, under Wine run by a plain user made for these tests (when the tests
run as root, as in CI; otherwise by the user running them): folders named in
scripts the ANSI code page lacks, a program folder the user cannot write,
Tovik.scr copied alone, d= as typed in a Command Prompt, a first run from a
fresh zip, and the installer into such folders. The user gets a prefix of
its own and a virtual display started with -ac so that it may draw on it;
the tests watch it from outside as the other release tests do."""
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import types
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
import harness  # noqa: E402
import test_dist as dist  # noqa: E402

CYRILLIC = '\u0417\u0430\u0441\u0442\u0430\u0432\u043a\u0438'  # Заставки
GREEK = '\u0396\u03c9\u03ae'                                    # Ζωή
GREEK_TITLE = dist.read_sample_list('greek-english')[0]['title']
SAMPLE_FIRST_STRINGS = {row[0] for row in dist.read_sample_list('english-french')[1]}


class User:
    """A plain user with a home, a Wine prefix and a virtual display of its own."""

    def __init__(self, name=None):
        """name: the account's name (any script: --badname lets useradd take
        it); a plain one of this run's own by default."""
        self.made = os.geteuid() == 0
        self.home = tempfile.mkdtemp(prefix='tovik-user-home-')
        if self.made:
            self.name = name or 'tovik-win-%d' % os.getpid()
            subprocess.run(['useradd', '--badname', '-M', '-d', self.home, '-s', '/bin/sh', self.name], check=True)
            entry = pwd.getpwnam(self.name)
            self.uid, self.gid = entry.pw_uid, entry.pw_gid
            os.chown(self.home, self.uid, self.gid)
        else:
            self.name = pwd.getpwuid(os.getuid()).pw_name
            self.uid, self.gid = os.getuid(), os.getgid()
        self.prefix = os.path.join(self.home, '.wine')
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-ac', '-screen', '0', '1024x768x24',
                                      '-nolisten', 'tcp', '-noreset'], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ':' + f.readline().strip()
        # The Liberation fonts stand in for the faces the program names, as in every prefix.
        self.wine('wineboot', '-i', timeout=180)
        reg = self.own_file('fonts.reg', 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
                            '"Times New Roman"="Liberation Serif"\r\n"Arial"="Liberation Sans"\r\n'
                            '"MS Sans Serif"="Liberation Sans"\r\n')
        self.wine('wine', 'regedit', reg)
        self.wine('wineserver', '-w')

    def env(self, debug='-all'):
        return {'DISPLAY': self.display, 'HOME': self.home, 'USER': self.name, 'LOGNAME': self.name,
                'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'LANG': 'C.UTF-8', 'WINEPREFIX': self.prefix,
                'WINEARCH': 'win64', 'WINEDEBUG': debug,
                'WINEDLLOVERRIDES': 'mscoree=;mshtml=;winemenubuilder.exe='}

    def command(self, *command, debug='-all'):
        env = ['env', '-i'] + ['%s=%s' % item for item in self.env(debug).items()]
        if self.made:
            return ['runuser', '-u', self.name, '--', *env, *command]
        return [*env, *command]

    def wine(self, *command, timeout=60, cwd=None):
        return subprocess.run(self.command(*command), capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL, cwd=cwd or self.home)

    def own(self, path):
        """Gives a path and everything under it to the user."""
        for top, folders, files in os.walk(path):
            for name in [top] + [os.path.join(top, n) for n in folders + files]:
                os.chown(name, self.uid, self.gid)

    def own_file(self, name, text):
        path = os.path.join(self.home, name)
        with open(path, 'w', newline='') as f:
            f.write(text)
        self.own(path)
        return path

    def folder(self, *parts):
        """A new folder of the user's under its home."""
        path = os.path.join(self.home, *parts)
        os.makedirs(path)
        top = os.path.join(self.home, parts[0])
        self.own(top)
        return path

    def windows(self, key):
        """A folder of the user's profile as Windows names it (%APPDATA%, say)."""
        return self.wine('wine', 'cmd', '/c', 'echo', '%' + key + '%').stdout.strip()

    def unix_path(self, windows_path):
        return self.wine('winepath', '-u', windows_path).stdout.strip()

    def reg_value(self, key, name):
        result = self.wine('wine', 'reg', 'query', key, '/v', name)
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if result.returncode == 0 and len(parts) >= 2 and parts[0].lower() == name.lower():
                return parts[2] if len(parts) > 2 else ''
        return None

    def close(self):
        self.wine('wineserver', '-k')
        self.xvfb.kill()
        self.xvfb.wait(timeout=10)
        if self.made:
            subprocess.run(['userdel', self.name], check=False)
        shutil.rmtree(self.home, ignore_errors=True)


class UserRun(harness.Run):
    """harness.Run, started as the user in its prefix and display."""

    def __init__(self, user, program, *args, debug='+msgbox', cwd=None):
        self.folder = types.SimpleNamespace(program=program, path=cwd or os.path.dirname(program))
        self.caption = os.path.splitext(os.path.basename(program))[0]
        fd, self.log_path = tempfile.mkstemp(prefix='tovik-user-wine-', suffix='.log')
        self._log = os.fdopen(fd, 'w')
        # A session of its own, so that stopping the run ends the program, not only runuser.
        self.process = subprocess.Popen(user.command('wine', program, *args, debug=debug), cwd=self.folder.path,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._log,
                                        start_new_session=True)
        self._answered = 0

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=10)
        super().stop()


def z_path(path):
    return harness.win_path(path)


def short_line(content):
    return content.decode('ascii').rstrip('\r\n')


class UserTestCase(unittest.TestCase):
    """Tests run as a throwaway user on that user's display; each test's
    runs are stopped and the user's wineserver has ended before the next."""

    @classmethod
    def open_user(cls, *name):
        cls.user = User(*name)
        cls._display = os.environ.get('DISPLAY')
        os.environ['DISPLAY'] = cls.user.display  # xdotool and screenshots look at the user's display

    @classmethod
    def tearDownClass(cls):
        if cls._display is None:
            os.environ.pop('DISPLAY', None)
        else:
            os.environ['DISPLAY'] = cls._display
        cls.user.close()

    def setUp(self):
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.stop()
        self.user.wine('wineserver', '-w', timeout=60)


@unittest.skipUnless(shutil.which('Xvfb') and shutil.which('wine'), 'needs Xvfb and Wine')
class OrdinaryUser(UserTestCase):
    @classmethod
    def setUpClass(cls):
        cls.open_user()
        # The release files, copied where the user can read them.
        cls.files = cls.user.folder('release')
        for path in (dist.ZIP, dist.SETUP):
            shutil.copy(path, cls.files)
        cls.user.own(cls.files)
        cls.zip = os.path.join(cls.files, os.path.basename(dist.ZIP))
        cls.setup = os.path.join(cls.files, os.path.basename(dist.SETUP))

    def start(self, program, *args, **options):
        run = UserRun(self.user, program, *args, **options)
        self.runs.append(run)
        return run

    def unzip(self, *parts):
        folder = self.user.folder(*parts)
        with zipfile.ZipFile(self.zip) as archive:
            archive.extractall(folder)
        self.user.own(folder)
        return folder

    def session_draws(self, program, texts, timeout=40):
        """Starts a session and waits until it has drawn one of the texts; returns the run."""
        run = self.start(program, '/s', debug='+text,+msgbox')
        harness.wait_until(lambda: any(t in texts for t, _, _ in harness.drawn_texts(run.log())) or
                           run.messages(), timeout=timeout, what='one of %r drawn' % sorted(texts)[:3])
        self.assertEqual(run.messages(), [])
        return run

    def default_pack(self, program, argument, cwd=None):
        """A d= run to its end: the text of the one box it shows."""
        run = self.start(program, argument, cwd=cwd)
        text = run.wait_message()

        def answered():  # Enter again, should the first key reach the box before it has the focus
            if run.running():
                run.answer()
            try:
                run.process.wait(timeout=3)
                return True
            except subprocess.TimeoutExpired:
                return False
        harness.wait_until(answered, timeout=30, interval=0, what='the box answered')
        run.wait_exit()
        return text

    def assert_ini_names(self, ini, pack):
        with open(ini, 'rb') as f:
            line = short_line(f.read())
        self.assertTrue(os.path.samefile(self.user.unix_path(line), pack), (line, pack))

    def settings_dialog(self, program, name):
        """Opens the settings dialog, screenshots it and its About box, and
        closes both; returns the texts the About box drew."""
        run = self.start(program, '/c', debug='+text,+msgbox')
        window = harness.wait_until(lambda: harness.find_windows('^Settings for Tovik'), timeout=30,
                                    what='the settings dialog')[-1]
        self.assertEqual(run.messages(), [])
        time.sleep(0.5)
        harness.screenshot('user-settings-' + name)
        before = len(harness.drawn_texts(run.log()))
        harness.xdotool('windowfocus', '--sync', window, timeout=5)
        # The system menu's last item, after Wine's own, is the About command.
        harness.xdotool('key', 'alt+space', 'Up', 'Return')
        about = harness.wait_until(lambda: harness.find_windows('^About Tovik$'), timeout=20,
                                   what='the About box')[-1]
        time.sleep(0.5)
        harness.screenshot('user-about-' + name)
        texts = [t for t, _, _ in harness.drawn_texts(run.log())[before:]]
        harness.xdotool('windowfocus', '--sync', about, timeout=5)
        harness.xdotool('key', 'Escape')
        harness.wait_until(lambda: not harness.find_windows('^About Tovik$'), timeout=10, what='the box closed')
        harness.xdotool('windowfocus', '--sync', window, timeout=5)
        harness.xdotool('key', 'Escape')
        run.wait_exit()
        return texts

    # ---- The portable zip ----

    def test_zip_in_folders_named_in_other_scripts(self):
        """A first run from a fresh zip shows the sample pack; Configure, d=
        and a session with pictures work in a Cyrillic and a Greek folder."""
        for script in (CYRILLIC, GREEK):
            with self.subTest(folder=script):
                folder = self.unzip('Documents', script, 'Tovik')
                program = os.path.join(folder, 'Tovik.scr')
                sample = os.path.join(folder, dist.SAMPLE_PACK)
                # Test: the first run records the sample pack beside it, by a
                # path the code page can spell, and shows it with its pictures.
                self.session_draws(program, {dist.SAMPLE_TITLE}).stop()
                self.assert_ini_names(os.path.join(folder, 'Tovik.ini'), sample)
                self.session_draws(program, SAMPLE_FIRST_STRINGS, timeout=60).stop()

                texts = self.settings_dialog(program, 'cyrillic' if script == CYRILLIC else 'greek')
                self.assertIn('Version ' + dist.VERSION, texts)

                greek = os.path.join(folder, 'greek-english.pac')
                text = self.default_pack(program, 'd=' + z_path(greek))
                self.assertEqual(text, 'You have just set\n\n     greek-english.pac     \n\nas the default Tovik pack.')
                self.assert_ini_names(os.path.join(folder, 'Tovik.ini'), greek)
                self.session_draws(program, {GREEK_TITLE}).stop()

    def test_default_pack_as_typed_in_a_command_prompt(self):
        folder = self.unzip('typed')
        program = os.path.join(folder, 'Tovik.scr')
        ini = os.path.join(folder, 'Tovik.ini')
        with open(os.path.join(folder, 'words.csv'), 'w') as f:
            f.write('the sun,le soleil\n')
        self.user.own(folder)
        # A bare name, in the pack's folder: recorded with its folder.
        self.assertEqual(self.default_pack(program, 'd=greek-english.pac', cwd=folder),
                         'You have just set\n\n     greek-english.pac     \n\nas the default Tovik pack.')
        self.assert_ini_names(ini, os.path.join(folder, 'greek-english.pac'))
        with open(ini, 'rb') as f:
            recorded = f.read()
        # Started from elsewhere, as Windows starts it.
        self.session_draws(program, {GREEK_TITLE}).stop()
        with open(os.path.join(folder, 'notes.dat'), 'wb') as f:
            f.write(b'\0\1\2 not words')
        self.user.own(folder)
        for argument, message in (
                ('d=missing.pac', 'Tovik.scr could not find\n\n     missing.pac     \n\n'
                                  'The default Tovik pack is unchanged.'),
                ('d=notes.dat', z_path(os.path.join(folder, 'notes.dat')) + '\nis not a word list: it holds NUL '
                                'bytes and is not UTF-16 text (is it a program\'s own file?); no pack was written')):
            with self.subTest(argument=argument):
                self.assertEqual(self.default_pack(program, argument, cwd=folder), message)
                with open(ini, 'rb') as f:
                    self.assertEqual(f.read(), recorded)
        # A word list is made into its pack, as the settings dialog makes it, and set.
        self.assertEqual(self.default_pack(program, 'd=words.csv', cwd=folder),
                         'You have just set\n\n     words.pac     \n\nas the default Tovik pack.')
        self.assert_ini_names(ini, os.path.join(folder, 'words.pac'))

    def test_program_alone_in_an_empty_folder(self):
        """Tovik.scr copied alone: its built-in logo, and the placeholder until a pack is chosen."""
        packs = self.unzip('packs')
        alone = self.user.folder('alone')
        program = os.path.join(alone, 'Tovik.scr')
        shutil.copy(os.path.join(packs, 'Tovik.scr'), program)
        self.user.own(alone)
        self.default_pack(program, 'd=' + z_path(os.path.join(packs, dist.SAMPLE_PACK)))
        self.assertEqual(sorted(os.listdir(alone)), ['Tovik.ini', 'Tovik.scr'])
        # The title, then the logo and the pairs: no "could not load Tovik.bmp".
        self.session_draws(program, SAMPLE_FIRST_STRINGS, timeout=60).stop()

    def test_a_program_folder_the_user_cannot_write(self):
        """Settings per user in %APPDATA%\\Tovik\\Tovik.ini, made and used."""
        folder = tempfile.mkdtemp(prefix='tovik-readonly-')
        self.addCleanup(shutil.rmtree, folder, True)
        with zipfile.ZipFile(self.zip) as archive:
            archive.extractall(folder)
        os.chmod(folder, 0o555)
        if self.user.made:
            os.chmod(folder, 0o755)  # root's folder: readable, not writable, by the user
        elif os.access(folder, os.W_OK):
            self.skipTest('this user can write a folder of mode 555')
        program = os.path.join(folder, 'Tovik.scr')
        per_user = self.user.unix_path(self.user.windows('APPDATA') + '\\Tovik\\Tovik.ini')
        self.session_draws(program, {dist.SAMPLE_TITLE}).stop()
        self.assertFalse(os.path.exists(os.path.join(folder, 'Tovik.ini')))
        self.assert_ini_names(per_user, os.path.join(folder, dist.SAMPLE_PACK))

        texts = self.settings_dialog(program, 'read-only-folder')
        settings = [t for t in texts if t.startswith('Settings: ')]
        self.assertTrue(settings and settings[0].lower().endswith('\\tovik\\tovik.ini'), texts)

        greek = os.path.join(folder, 'greek-english.pac')
        self.default_pack(program, 'd=' + z_path(greek))
        self.assert_ini_names(per_user, greek)
        self.session_draws(program, {GREEK_TITLE}).stop()

    # ---- The installer ----

    def install(self, folder=None):
        command = [self.setup, '/S']
        if folder:
            command = ['cmd', '/c', ' '.join([z_path(self.setup), '/S', '/D=' + folder])]
        result = subprocess.run(self.user.command('wine', *command), capture_output=True, timeout=180,
                                stdin=subprocess.DEVNULL, cwd=self.user.home)
        self.user.wine('wineserver', '-w', timeout=120)
        return result.returncode

    def registry(self):
        return {name: self.user.reg_value(key, name) for key, name in (
            (dist.DESKTOP_KEY, 'SCRNSAVE.EXE'), (dist.DESKTOP_KEY, 'ScreenSaveActive'),
            (dist.UNINSTALL_KEY, 'InstallLocation'), (dist.UNINSTALL_KEY, 'UninstallString'))}

    def test_installer_into_a_greek_folder_a_locked_one_and_over_a_choice(self):
        greek = self.user.folder('Programs', GREEK)
        target = os.path.join(greek, 'Tovik')
        self.assertEqual(self.install(z_path(target)), 0)
        saver = self.user.reg_value(dist.DESKTOP_KEY, 'SCRNSAVE.EXE')
        self.assertTrue(saver and os.path.samefile(self.user.unix_path(saver), os.path.join(target, 'Tovik.scr')),
                        saver)
        self.assert_ini_names(os.path.join(target, 'Tovik.ini'), os.path.join(target, dist.SAMPLE_PACK))
        self.session_draws(self.user.unix_path(saver), {dist.SAMPLE_TITLE}).stop()

        # A folder the user cannot write: refused before anything is written.
        locked = tempfile.mkdtemp(prefix='tovik-locked-')
        self.addCleanup(shutil.rmtree, locked, True)
        os.chmod(locked, 0o755 if self.user.made else 0o555)
        before = self.registry()
        self.assertNotEqual(self.install(z_path(os.path.join(locked, 'Tovik'))), 0)
        self.assertEqual(os.listdir(locked), [])
        self.assertEqual(self.registry(), before)

        # Another screen saver chosen since: an update keeps it.
        other = r'C:\windows\system32\other.scr'
        self.user.wine('wine', 'reg', 'add', dist.DESKTOP_KEY, '/v', 'SCRNSAVE.EXE', '/d', other, '/f')
        self.assertEqual(self.install(z_path(target)), 0)
        self.assertEqual(self.user.reg_value(dist.DESKTOP_KEY, 'SCRNSAVE.EXE'), other)

        # The registered command, run as Windows runs it (reg shows the letters
        # its console lacks as "?", so the command is compared, then built).
        windows_target = z_path(target)
        expected = '"%s\\Uninstall.exe" /S _?=%s' % (windows_target, windows_target)
        self.assertEqual(self.user.reg_value(dist.UNINSTALL_KEY, 'QuietUninstallString'),
                         re.sub(r'[^\x00-\x7f]', '?', expected))
        self.user.wine('wine', os.path.join(target, 'Uninstall.exe'), '/S', '_?=' + windows_target, timeout=120)
        self.assertIsNone(self.user.reg_value(dist.UNINSTALL_KEY, 'InstallLocation'))
        self.user.wine('wineserver', '-w', timeout=120)
        self.assertFalse(os.path.exists(target))
        self.assertEqual(self.user.reg_value(dist.DESKTOP_KEY, 'SCRNSAVE.EXE'), other)


if __name__ == '__main__':
    unittest.main()
