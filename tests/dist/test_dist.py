"""The release files of `make dist` as a Windows user meets them, under Wine
in a fresh prefix (scripts/test.sh makes it): the portable zip unpacked and
started, the installer run silently, over an earlier install and through its
pages, the uninstaller, and the version information of everything shipped.
The expected contents come from the sources (the sample word lists and the
project's version), not from the script that builds the files."""
import csv
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import types
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
import harness  # noqa: E402

SOURCE_DIR = os.path.abspath(harness.SOURCE_DIR)
DIST_DIR = os.environ.get('TOVIK_DIST_DIR', os.path.join(SOURCE_DIR, 'dist'))
harness.SCREENSHOTS = os.path.join(SOURCE_DIR, 'build', 'dist', 'screenshots')
NATIVE_TOOL = os.path.join(SOURCE_DIR, 'build', 'native', 'tovik-pack')


def project_version():
    with open(os.path.join(SOURCE_DIR, 'CMakeLists.txt')) as f:
        return re.search(r'project\(\s*Tovik\s+VERSION\s+([0-9.]+)', f.read()).group(1)


VERSION = project_version()
ZIP = os.path.join(DIST_DIR, 'Tovik-%s-windows-x64.zip' % VERSION)
SETUP = os.path.join(DIST_DIR, 'Tovik-%s-setup.exe' % VERSION)
SETUP_TITLE = 'Tovik %s Setup' % VERSION
SAMPLE_PACK = 'english-french.pac'

DESKTOP_KEY = r'HKCU\Control Panel\Desktop'
UNINSTALL_KEY = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovik'
# Explorer's "Make a Tovik pack" on learners' files, per user.
ASSOCIATIONS_KEY = r'HKCU\Software\Classes\SystemFileAssociations'
VERB_KEY = ASSOCIATIONS_KEY + r'\%s\shell\Tovik.MakePack'
VERB_EXTENSIONS = ('.csv', '.tsv', '.txt', '.apkg')


def read_sample_list(name):
    """The header values and the rows of a sample word list: "#key:value"
    lines at the top, then tab-separated fields, quoted as in CSV."""
    with open(os.path.join(SOURCE_DIR, 'samples', name + '.txt'), encoding='utf-8-sig', newline='') as f:
        lines = f.read().splitlines(keepends=True)
    header = {}
    while lines and lines[0].startswith('#'):
        key, _, value = lines.pop(0)[1:].partition(':')
        header[key] = value.strip()
    return header, [row for row in csv.reader(lines, delimiter='\t') if row]


def sample_names():
    return sorted(os.path.basename(p)[:-4] for p in glob.glob(os.path.join(SOURCE_DIR, 'samples', '*.txt')))


def anki_sample_pictures():
    """The bitmaps of the pictures the sample Anki export shows, as the pack
    tool converts them: NAME.bmp for every <img src="NAME.ext">."""
    with open(os.path.join(SOURCE_DIR, 'samples', 'anki-deck', 'French.txt'), encoding='utf-8-sig') as f:
        sources = re.findall(r'<img src="+([^"]+)"', f.read())
    return {os.path.splitext(source)[0] + '.bmp' for source in sources}


def shipped_files():
    """What the zip holds and the installer installs: the program, its logo,
    the pack tool, a pack per sample word list with every picture the lists
    name, the pack of the sample Anki export with its converted pictures, the
    README and the licence."""
    names = {'Tovik.scr', 'Tovik.bmp', 'tovik-pack.exe', 'README.txt', 'LICENSE.txt', 'anki-french.pac'}
    names |= anki_sample_pictures()
    for name in sample_names():
        names.add(name + '.pac')
        for row in read_sample_list(name)[1]:
            if len(row) > 2 and row[2]:
                names.add(row[2] if row[2].lower().endswith('.bmp') else row[2] + '.bmp')
    return names


SAMPLE_TITLE = read_sample_list('english-french')[0]['title']


# ---- The prefix: paths and registry, read as a user's tools read them ----

def wine_output(*args, timeout=60):
    env = dict(os.environ, WINEDEBUG='-all')
    return subprocess.run(['wine', *args], capture_output=True, text=True, env=env, timeout=timeout,
                          stdin=subprocess.DEVNULL)


def unix_path(windows_path):
    return subprocess.run(['winepath', '-u', windows_path], capture_output=True, text=True, check=True,
                          env=dict(os.environ, WINEDEBUG='-all'), timeout=60).stdout.strip()


def install_dir():
    """%LOCALAPPDATA%\\Programs\\Tovik of the prefix's user, as (Windows path, Unix path)."""
    local = wine_output('cmd', '/c', 'echo', '%LOCALAPPDATA%').stdout.strip()
    assert local and '%' not in local, local
    windows = local + r'\Programs\Tovik'
    return windows, unix_path(windows)


def reg_value(key, name):
    """A registry value as `reg query` shows it, or None when there is none."""
    result = wine_output('reg', 'query', key, '/v', name)
    if result.returncode != 0:
        return None
    for line in result.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[0].lower() == name.lower():
            return parts[2] if len(parts) > 2 else ''
    return None


def reg_default(key):
    """A key's default value as `reg query /ve` shows it, or None."""
    result = wine_output('reg', 'query', key, '/ve')
    if result.returncode != 0:
        return None
    # The name column is "(Default)" in English, and may hold blanks in other languages.
    for line in result.stdout.splitlines():
        match = re.search(r'\s(REG_[A-Z_]+)(?:\s+(.*))?$', line.rstrip())
        if match:
            return match.group(2) or ''
    return None


def version_information(files, *tags):
    """The tags of each file's version information, as exiftool reads them."""
    out = subprocess.run(['exiftool', '-json', *('-' + tag for tag in tags), *files],
                         capture_output=True, text=True, check=True, timeout=60).stdout
    return json.loads(out)


def imported_functions(executable):
    """The functions an executable imports, by DLL (upper case), as objdump lists them."""
    dump = subprocess.run(['x86_64-w64-mingw32-objdump', '-p', executable],
                          capture_output=True, text=True, check=True, timeout=60).stdout
    imports, functions = {}, None
    for line in dump.splitlines():
        dll = re.match(r'\s*DLL Name: (\S+)', line)
        if dll:
            functions = imports.setdefault(dll.group(1).upper(), [])
        elif functions is not None and re.match(r'^\t[0-9a-f]+\t\s*\d+\s+\w+$', line):
            functions.append(line.split()[-1])
        elif not line.strip():
            functions = None
    return imports


def start_menu_folder():
    """The user's Start menu folder of Tovik, as (Windows path, Unix path)."""
    appdata = wine_output('cmd', '/c', 'echo', '%APPDATA%').stdout.strip()
    assert appdata and '%' not in appdata, appdata
    windows = appdata + r'\Microsoft\Windows\Start Menu\Programs\Tovik'
    return windows, unix_path(windows)


def reg_key_exists(key):
    return wine_output('reg', 'query', key).returncode == 0


def reg_set(key, name, value):
    wine_output('reg', 'add', key, '/v', name, '/d', value, '/f')


def reg_delete(key, name=None):
    wine_output('reg', 'delete', key, *(['/v', name] if name else []), '/f')


def is_short_path(path):
    """Every part of a Windows path fits 8.3 and holds no blank."""
    for part in path.split('\\')[1:]:
        stem, _, ext = part.partition('.')
        if not stem or len(stem) > 8 or len(ext) > 3 or '.' in ext or ' ' in part:
            return False
    return True


def run_installer(*args, folder=None, timeout=120):
    """Runs the installer to its end. A folder (a Windows path) is given as
    /D=, which has to come last and unquoted: through cmd, which keeps it so."""
    command = [SETUP, *args]
    if folder:
        command = ['cmd', '/c', ' '.join([harness.win_path(SETUP), *args, '/D=' + folder])]
    result = wine_output(*command, timeout=timeout)
    subprocess.run(['wineserver', '-w'], timeout=timeout)
    return result.returncode


def uninstall(timeout=60):
    """Runs the registered quiet uninstall command, which returns once the
    uninstall is done: its registry key is gone at once. The uninstaller's own
    file goes right after it ends, which wineserver -w waits for."""
    command = reg_value(UNINSTALL_KEY, 'QuietUninstallString')
    match = re.fullmatch(r'"([^"]+)"\s*(.*)', command or '')
    assert match, 'no quiet uninstall command: %r' % command
    wine_output(match.group(1), *match.group(2).split(), timeout=timeout)
    assert not reg_key_exists(UNINSTALL_KEY), 'the uninstall command returned before its end'
    subprocess.run(['wineserver', '-w'], timeout=timeout)


class Session:
    """`PROGRAM /s` from a folder, with its drawing calls traced; ended by the caller."""

    def __init__(self, program, folder):
        self.run = harness.Run(types.SimpleNamespace(program=program, path=folder), '/s', debug='+text,+msgbox')

    def wait_drawn(self, text, timeout=30):
        try:
            return harness.wait_until(
                lambda: any(drawn == text for drawn, _, _ in harness.drawn_texts(self.run.log())),
                timeout=timeout, what='%r drawn by the session' % text)
        except AssertionError as error:
            status = self.run.process.poll()
            raise AssertionError('%s; the session %s; its messages %r; the end of its trace:\n%s' % (
                error, 'is running' if status is None else 'ended with %s' % status, self.run.messages(),
                self.run.log()[-2000:])) from None

    def stop(self):
        self.run.stop()


class DistTestCase(unittest.TestCase):
    def setUp(self):
        for path in (ZIP, SETUP):
            self.assertTrue(os.path.isfile(path), '%s is missing: run make dist' % path)
        self._temp = []

    def tearDown(self):
        for path in self._temp:
            shutil.rmtree(path, ignore_errors=True)

    def temp_folder(self):
        path = tempfile.mkdtemp(prefix='tovik-dist-')
        self._temp.append(path)
        return path

    def unpack_zip(self):
        folder = self.temp_folder()
        with zipfile.ZipFile(ZIP) as archive:
            archive.extractall(folder)
        return folder

    def assert_session_shows_sample(self, program, folder):
        session = Session(program, folder)
        try:
            session.wait_drawn(SAMPLE_TITLE)
        finally:
            session.stop()


class PortableZip(DistTestCase):
    def test_holds_exactly_the_shipped_files_in_one_folder(self):
        with zipfile.ZipFile(ZIP) as archive:
            names = archive.namelist()
            readme = archive.read('README.txt')
            licence = archive.read('LICENSE.txt')
        self.assertEqual(sorted(names), sorted(shipped_files()))
        for name, text in (('README.txt', readme), ('LICENSE.txt', licence)):
            with self.subTest(name=name):
                self.assertIn(b'\r\n', text)
                self.assertNotRegex(text, rb'[^\r]\n', 'a line ending without CR')
        self.assertIn(b'MIT License', licence)
        self.assertIn(('Tovik %s' % VERSION).encode(), readme)

    def test_unpacked_program_shows_the_sample_pack(self):
        folder = self.unpack_zip()
        program = os.path.join(folder, 'Tovik.scr')
        pack = harness.win_path(os.path.join(folder, SAMPLE_PACK))
        # The user's way of choosing a pack without the dialog: Tovik.scr d=PACK.
        chooser = harness.Run(types.SimpleNamespace(program=program, path=folder), 'd=' + pack)
        try:
            chooser.wait_message()
            chooser.answer()
            chooser.wait_exit()
        finally:
            chooser.stop()
        with open(os.path.join(folder, 'Tovik.ini'), 'rb') as f:
            self.assertEqual(f.read(), pack.encode() + b'\r\n')
        self.assert_session_shows_sample(program, folder)


class VersionInformation(DistTestCase):
    def test_executables_installer_and_file_names_agree(self):
        folder = self.unpack_zip()
        files = [os.path.join(folder, 'Tovik.scr'), os.path.join(folder, 'tovik-pack.exe'), SETUP]
        four_part = '.'.join((VERSION.split('.') + ['0'] * 4)[:4])
        for info in version_information(files, 'FileVersion', 'ProductVersion', 'FileVersionNumber',
                                        'ProductVersionNumber', 'ProductName'):
            with self.subTest(file=os.path.basename(info['SourceFile'])):
                self.assertEqual(str(info.get('FileVersion')), VERSION)
                self.assertEqual(str(info.get('ProductVersion')), VERSION)
                self.assertEqual(info.get('FileVersionNumber'), four_part)
                self.assertEqual(info.get('ProductVersionNumber'), four_part)
                self.assertEqual(info.get('ProductName'), 'Tovik')


    def test_only_what_a_first_paint_needs_loads_with_the_programs(self):
        """The other system libraries load on first use; Uniscribe comes from
        usp10.dll, as every Windows the programs run on has it (only the
        gdi32.dll of Windows 10 and later exports it too)."""
        folder = self.unpack_zip()
        for name in ('Tovik.scr', 'tovik-pack.exe'):
            with self.subTest(file=name):
                imports = imported_functions(os.path.join(folder, name))
                self.assertLessEqual(set(imports), {'ADVAPI32.DLL', 'GDI32.DLL', 'KERNEL32.DLL', 'MSVCRT.DLL',
                                                    'USER32.DLL'})
                self.assertEqual([f for f in imports.get('GDI32.DLL', []) if f.startswith('Script')], [])

    def test_manifest_asks_for_themed_controls_and_system_dpi_awareness(self):
        """The manifest as Windows reads it from Tovik.scr's resources."""
        folder = self.unpack_zip()
        dump = subprocess.run(['x86_64-w64-mingw32-objdump', '-s', '-j', '.rsrc', os.path.join(folder, 'Tovik.scr')],
                              capture_output=True, text=True, check=True, timeout=60).stdout
        data = bytearray()
        for line in dump.splitlines():
            m = re.match(r'^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})', line)
            if m:
                data += bytes.fromhex(m.group(1).replace(' ', ''))
        manifest = re.search(rb'<assembly.*?</assembly>', bytes(data), re.S)
        self.assertTrue(manifest, 'no manifest among the resources')
        text = manifest.group(0).decode()
        self.assertRegex(text, r'<assemblyIdentity[^>]*name="Microsoft\.Windows\.Common-Controls"[^>]*'
                               r'version="6\.0\.0\.0"[^>]*publicKeyToken="6595b64144ccf1df"')
        self.assertRegex(text, r'<dpiAware[^>]*>true</dpiAware>')
        self.assertRegex(text, r'<dpiAwareness[^>]*>system</dpiAwareness>')
        self.assertRegex(text, r'<requestedExecutionLevel level="asInvoker"')


class Installer(DistTestCase):
    def setUp(self):
        super().setUp()
        self.windows_dir, self.dir = install_dir()

    def tearDown(self):
        if reg_key_exists(UNINSTALL_KEY):
            uninstall()
        reg_delete(DESKTOP_KEY, 'SCRNSAVE.EXE')
        shutil.rmtree(self.dir, ignore_errors=True)
        super().tearDown()

    def installed(self, name):
        return os.path.join(self.dir, name)

    def read_installed(self, name):
        with open(self.installed(name), 'rb') as f:
            return f.read()

    def assert_installed(self):
        self.assertEqual(sorted(os.listdir(self.dir)),
                         sorted(shipped_files() | {'Tovik.ini', 'Uninstall.exe', 'Tovik.files'}))
        saver = reg_value(DESKTOP_KEY, 'SCRNSAVE.EXE')
        self.assertTrue(saver and is_short_path(saver), 'SCRNSAVE.EXE is %r, not a short path' % saver)
        self.assertTrue(os.path.samefile(unix_path(saver), self.installed('Tovik.scr')), saver)
        self.assertEqual(reg_value(DESKTOP_KEY, 'ScreenSaveActive'), '1')
        self.assertEqual(reg_value(UNINSTALL_KEY, 'DisplayName'), 'Tovik')
        self.assertEqual(reg_value(UNINSTALL_KEY, 'DisplayVersion'), VERSION)
        self.assertEqual(reg_value(UNINSTALL_KEY, 'InstallLocation').lower(), self.windows_dir.lower())
        # Run in place, so that the command returns once the uninstall is done.
        self.assertEqual(reg_value(UNINSTALL_KEY, 'UninstallString').lower(),
                         ('"%s\\Uninstall.exe" _?=%s' % (self.windows_dir, self.windows_dir)).lower())
        return saver

    def assert_sample_recorded(self):
        sample = (self.windows_dir + '\\' + SAMPLE_PACK).encode()
        self.assertEqual(self.read_installed('Tovik.ini').lower(), sample.lower() + b'\r\n')

    def test_silent_install_reinstall_and_uninstall(self):
        self.assertEqual(run_installer('/S'), 0)
        saver = self.assert_installed()
        self.assert_sample_recorded()
        # The uninstaller's version information names it, not the installer.
        (uninstaller,) = version_information([self.installed('Uninstall.exe')], 'FileDescription',
                                             'OriginalFileName', 'ProductVersion')
        self.assertEqual(uninstaller.get('FileDescription'), 'Tovik flashcard screen saver uninstaller')
        self.assertEqual(uninstaller.get('OriginalFileName'), 'Uninstall.exe')
        self.assertEqual(str(uninstaller.get('ProductVersion')), VERSION)
        # Started the way the system starts the screen saver: its registered path.
        self.assert_session_shows_sample(saver, self.temp_folder())

        # The user chooses a pack of their own elsewhere and changes the
        # sample pack's preferences; an install over this one keeps both, and
        # the uninstall leaves the changed sample pack, which is theirs now.
        documents = self.temp_folder()
        own_pack = os.path.join(documents, 'mine.pac')
        shutil.copy(self.installed('greek-english.pac'), own_pack)
        chosen = harness.win_path(own_pack).encode() + b'\r\n'
        with open(self.installed('Tovik.ini'), 'wb') as f:
            f.write(chosen)
        subprocess.run([NATIVE_TOOL, 'set', self.installed(SAMPLE_PACK), '--min-time1', '9'], check=True,
                       capture_output=True, timeout=60)
        edited = self.read_installed(SAMPLE_PACK)
        os.remove(self.installed('README.txt'))
        self.assertEqual(run_installer('/S'), 0)
        self.assert_installed()
        self.assertEqual(self.read_installed('Tovik.ini'), chosen)
        self.assertEqual(self.read_installed(SAMPLE_PACK), edited)

        uninstall()
        self.assertEqual(os.listdir(self.dir), [SAMPLE_PACK])
        self.assertEqual(self.read_installed(SAMPLE_PACK), edited)
        self.assertIsNone(reg_value(DESKTOP_KEY, 'SCRNSAVE.EXE'))
        self.assertFalse(reg_key_exists(UNINSTALL_KEY))
        self.assertTrue(os.path.exists(own_pack))

    def test_start_menu_entries_and_the_explorer_verb_come_and_go(self):
        self.assertEqual(run_installer('/S'), 0)
        windows_programs, programs = start_menu_folder()
        self.assertEqual(sorted(os.listdir(programs)),
                         ['Make a Tovik pack.lnk', 'Tovik README.lnk', 'Tovik settings.lnk'])
        # Each shortcut names its target (and the settings its switch).
        for shortcut, target, arguments in (('Tovik settings.lnk', 'Tovik.scr', '/c'),
                                            ('Make a Tovik pack.lnk', 'tovik-pack.exe', ''),
                                            ('Tovik README.lnk', 'README.txt', '')):
            with open(os.path.join(programs, shortcut), 'rb') as f:
                link = f.read()
            self.assertTrue(link.startswith(b'L\0\0\0'), shortcut)
            texts = link.decode('utf-16-le', 'replace') + link.decode('latin-1')
            self.assertIn(target, texts, shortcut)
            if arguments:
                self.assertIn(arguments, texts, shortcut)
        tool = '"%s\\tovik-pack.exe" "%%1"' % self.windows_dir
        for extension in VERB_EXTENSIONS:
            key = VERB_KEY % extension
            name = reg_default(key)
            if name != 'Make a Tovik pack':
                self.fail('%s: the verb is named %r; the file associations hold:\n%s' % (
                    extension, name, wine_output('reg', 'query', ASSOCIATIONS_KEY, '/s').stdout))
            self.assertEqual(reg_default(key + r'\command').lower(), tool.lower(), extension)
        # Another program's verb on the same files stays.
        other_verb = ASSOCIATIONS_KEY + r'\.txt\shell\Other'
        reg_set(other_verb, 'Name', 'other')

        uninstall()
        self.assertFalse(os.path.exists(programs), 'the Start menu folder is gone')
        for extension in VERB_EXTENSIONS:
            self.assertFalse(reg_key_exists(VERB_KEY % extension), extension)
        self.assertEqual(reg_value(other_verb, 'Name'), 'other')
        reg_delete(other_verb)

    def test_an_update_keeps_the_screen_saver_chosen_since(self):
        self.assertEqual(run_installer('/S'), 0)
        for saver, active in ((r'C:\windows\system32\other.scr', '1'), (None, '0')):
            with self.subTest(saver=saver):
                if saver:
                    reg_set(DESKTOP_KEY, 'SCRNSAVE.EXE', saver)
                else:
                    reg_delete(DESKTOP_KEY, 'SCRNSAVE.EXE')
                reg_set(DESKTOP_KEY, 'ScreenSaveActive', active)
                self.assertEqual(run_installer('/S'), 0)
                self.assertEqual(reg_value(DESKTOP_KEY, 'SCRNSAVE.EXE'), saver)
                self.assertEqual(reg_value(DESKTOP_KEY, 'ScreenSaveActive'), active)
                self.assertTrue(os.path.exists(self.installed('Tovik.scr')))

    def test_a_folder_of_other_files_gets_a_tovik_folder_and_keeps_them(self):
        """/D= a folder that already holds files: the user's files, even those
        with the names of shipped ones, are never written, and the uninstall
        after it leaves every one of them."""
        parent = self.temp_folder()
        own = {'sun.bmp': b'my own sun', 'moon.bmp': b'my own moon', SAMPLE_PACK: b'my own pack',
               'notes.txt': b'notes'}
        for name, data in own.items():
            with open(os.path.join(parent, name), 'wb') as f:
                f.write(data)
        self.windows_dir = harness.win_path(parent) + '\\Tovik'
        self.dir = os.path.join(parent, 'Tovik')
        self.assertEqual(run_installer('/S', folder=harness.win_path(parent)), 0)
        self.assert_installed()
        self.assert_sample_recorded()
        uninstall()
        self.assertEqual(sorted(os.listdir(parent)), sorted(own))
        for name, data in own.items():
            with open(os.path.join(parent, name), 'rb') as f:
                self.assertEqual(f.read(), data, name)

    def test_names_windows_cannot_keep_are_refused(self):
        parent = harness.win_path(self.temp_folder())
        for name in ('NUL', 'nul.txt', 'COM1', 'Saver.', 'Saver ', 'dots...', 'a:b', 'a*b', 'LPT9 .x'):
            with self.subTest(name=name):
                self.assertNotEqual(run_installer('/S', folder=parent + '\\' + name + '\\Tovik'), 0)
                self.assertFalse(reg_key_exists(UNINSTALL_KEY))
                self.assertIsNone(reg_value(DESKTOP_KEY, 'SCRNSAVE.EXE'))
        self.assertEqual(os.listdir(unix_path(parent)), [])

    def test_a_folder_with_blanks_is_named_by_its_short_path(self):
        self.windows_dir = r'C:\My Saver Apps\Tovik'
        self.dir = unix_path(self.windows_dir)
        self.assertEqual(run_installer('/S', folder=self.windows_dir), 0)
        saver = self.assert_installed()
        self.assert_sample_recorded()
        self.assert_session_shows_sample(saver, self.temp_folder())
        uninstall()
        self.assertFalse(os.path.exists(self.dir))
        self.assertIsNone(reg_value(DESKTOP_KEY, 'SCRNSAVE.EXE'))

    def test_uninstall_leaves_another_screen_saver_and_the_users_files(self):
        self.assertEqual(run_installer('/S'), 0)
        other = r'C:\windows\system32\other.scr'
        reg_set(DESKTOP_KEY, 'SCRNSAVE.EXE', other)
        with open(self.installed('mine.pac'), 'wb') as f:
            f.write(b'a pack of my own')
        with open(self.installed('sun.bmp'), 'wb') as f:
            f.write(b'a sun of my own in place of the shipped one')
        uninstall()
        self.assertEqual(reg_value(DESKTOP_KEY, 'SCRNSAVE.EXE'), other)
        self.assertEqual(sorted(os.listdir(self.dir)), ['mine.pac', 'sun.bmp'])

    def test_pages_of_an_interactive_install(self):
        """Next, I Agree, Install, Finish (which opens the screen saver
        settings) with the keyboard, each page seen by its heading; a
        screenshot of each goes to build/dist/screenshots/."""
        log = tempfile.mktemp(prefix='tovik-setup-', suffix='.log')
        with open(log, 'w') as err:
            setup = subprocess.Popen(['wine', SETUP], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=err, env=dict(os.environ, WINEDEBUG='+text'))
        drawn_count = 0

        def wait_page(heading, last):
            """The page's heading and the last of its texts that Wine traces."""
            nonlocal drawn_count

            def shown():
                with open(log, errors='replace') as f:
                    texts = [t for t, _, _ in harness.drawn_texts(f.read())]
                return heading in texts[drawn_count:] and last in texts[drawn_count:] and texts
            texts = harness.wait_until(shown, timeout=30, what='the page %r' % heading)
            drawn_count = len(texts)

        def screenshot_settled(name):
            """A screenshot once two in a row show the same: the controls
            drawn without a trace (the welcome page's text) are in."""
            previous = []

            def settled():
                shot = harness.screenshot(name)
                counts = harness.colours(shot, 0, 0, 1024, 768)
                same = previous and previous[-1] == counts
                previous.append(counts)
                return same
            harness.wait_until(settled, timeout=10, interval=0.2, what='the page %s to settle' % name)

        try:
            pages = [('Tovik %s' % VERSION, 'Tovik %s' % VERSION, 'welcome'),
                     ('License Agreement', 'If you accept the terms of the agreement, click I Agree to continue. '
                      'You must accept the agreement to install Tovik %s.' % VERSION, 'licence'),
                     ('Choose Install Location', 'Destination Folder', 'folder'),
                     ('Completing %s' % SETUP_TITLE, 'Show the README', 'finish')]
            for heading, last, name in pages:
                wait_page(heading, last)
                screenshot_settled('setup-' + name)
                window = harness.find_windows('^%s' % re.escape(SETUP_TITLE))[-1]
                harness.xdotool('windowfocus', '--sync', window, timeout=5)
                harness.xdotool('key', 'Return')
            setup.wait(timeout=30)
        finally:
            if setup.poll() is None:
                setup.kill()
                setup.wait(timeout=10)
            os.remove(log)
        self.assert_installed()
        self.assert_sample_recorded()


if __name__ == '__main__':
    unittest.main()
