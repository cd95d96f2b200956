"""make deb's package: lintian reports no error; it holds the module, its
description, MATE's entry, the manual pages, tovik-pack and the sample packs,
with Depends from dpkg-shlibdeps and the README's fonts recommended. In a
fresh Debian (the cached chroot of debian_chroot), `apt install ./tovik_*.deb`
pulls what it needs; the real XScreenSaver, installed beside it, runs the
installed module as a plain user from the README's lines and from a line the
settings program wrapped inside a quoted path; `apt purge` leaves no file of
the package behind."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

import debian_chroot
from module_harness import SOURCE_DIR, VirtualDisplay, ink_rows, wait_for
from test_daemon import DaemonRun, readme_xscreensaver_lines, wrapped_programs_line

_package = []


def package():
    """The package, made once per run by scripts/deb.sh."""
    if not _package:
        out = subprocess.run([os.path.join(SOURCE_DIR, 'scripts', 'deb.sh')], cwd=SOURCE_DIR, check=True,
                             capture_output=True, text=True, timeout=1800).stdout
        _package.append(os.path.join(SOURCE_DIR, out.split()[-1]))
    return _package[0]


def contents(deb):
    """The paths the package installs (files and folders, without the leading .)."""
    listing = subprocess.run(['dpkg-deb', '--fsys-tarfile', deb], check=True, capture_output=True).stdout
    names = subprocess.run(['tar', '-t'], input=listing, check=True, capture_output=True).stdout.decode()
    return [name[1:].rstrip('/') for name in names.splitlines() if name not in ('./', '')]


def readme_fonts():
    """The fonts the README names for the scripts on Linux."""
    with open(os.path.join(SOURCE_DIR, 'README.md')) as f:
        text = f.read()
    section = text[text.index('## Every script'):]
    linux = section[section.index('- **Linux**'):section.index('\n## ')]
    return re.findall(r'`(fonts-[a-z0-9-]+)`', linux)


@unittest.skipUnless(shutil.which('dpkg-deb') and shutil.which('lintian'), 'needs dpkg-dev and lintian')
class PackageFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = package()

    def test_named_by_version_and_lintian_reports_no_error(self):
        with open(os.path.join(SOURCE_DIR, 'CMakeLists.txt')) as f:
            version = re.search(r'project\(Tovik VERSION ([0-9.]+)', f.read()).group(1)
        self.assertEqual(os.path.basename(self.deb), 'tovik_%s_amd64.deb' % version)
        checked = subprocess.run(['lintian', '--fail-on', 'error', self.deb], capture_output=True, text=True,
                                 timeout=600)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertFalse([line for line in checked.stdout.splitlines() if line.startswith('E:')], checked.stdout)

    def test_files_and_fields(self):
        paths = contents(self.deb)
        for path in ['/usr/libexec/xscreensaver/tovik', '/usr/bin/tovik-pack',
                     '/usr/share/xscreensaver/config/tovik.xml', '/usr/share/applications/screensavers/tovik.desktop',
                     '/usr/share/man/man6/tovik.6.gz', '/usr/share/man/man1/tovik-pack.1.gz',
                     '/usr/share/tovik/Tovik.bmp', '/usr/share/tovik/english-french.pac',
                     '/usr/share/tovik/greek-english.pac', '/usr/share/doc/tovik/copyright',
                     '/usr/share/doc/tovik/changelog.gz']:
            self.assertIn(path, paths)
        # Nothing of the build's tests or benchmarks.
        self.assertFalse([p for p in paths if re.search(r'test|bench|gtest', os.path.basename(p))], paths)

        def field(name):
            return subprocess.run(['dpkg-deb', '-f', self.deb, name], check=True, capture_output=True,
                                  text=True).stdout.strip()
        depends = field('Depends')
        for library in ('libc6', 'libx11-6', 'libexpat1', 'libpango-1.0-0', 'libsqlite3-0', 'libstdc++6'):
            self.assertRegex(depends, r'(^|, )%s( \(|,|$)' % re.escape(library))
        recommends = re.split(r'[ ,|]+', field('Recommends'))
        fonts = readme_fonts()
        self.assertTrue(fonts)
        self.assertEqual(sorted(set(fonts)), sorted(set(recommends)))
        self.assertEqual(field('Suggests'), 'xscreensaver | mate-screensaver')


@unittest.skipUnless(debian_chroot.available(), 'needs root, debootstrap and unshare')
class InstalledWithApt(DaemonRun, unittest.TestCase):
    """One fresh system for the steps, which run in their order."""

    @classmethod
    def setUpClass(cls):
        cls.deb = package()
        cls.chroot = debian_chroot.Chroot()
        try:
            shutil.copy(cls.deb, cls.chroot.path('/root'))
            cls.chroot.shell('apt-get update -qq')
            cls.installed = cls.chroot.shell('cd /root && apt install -y ./%s' % os.path.basename(cls.deb),
                                             capture_output=True, text=True)
            cls.chroot.shell('apt install -y xscreensaver', capture_output=True)
            cls.user = 'tovik-user'
            cls.chroot.run('useradd', '-m', '-s', '/bin/sh', cls.user)
        except BaseException:
            cls.chroot.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.chroot.close()

    def setUp(self):
        with open(self.chroot.path('/etc/passwd')) as f:
            entry = next(line.split(':') for line in f if line.startswith(self.user + ':'))
        self.uid, self.gid = int(entry[2]), int(entry[3])
        self.home = self.chroot.path('/home/' + self.user)
        self.module = self.chroot.path('/usr/libexec/xscreensaver/tovik')
        self.folder = tempfile.mkdtemp(prefix='tovik-deb-')
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.display = VirtualDisplay()
        self.addCleanup(self.display.close)

    def as_user(self, *command, **kwargs):
        return self.chroot.command(*command, user=self.user, env={'DISPLAY': self.display.name})

    def title_of(self, pack):
        """The title lines of a pack as the installed module draws them on
        the root window, run directly (with the fonts of this system); the
        root is black again after."""
        module = subprocess.Popen(self.as_user('/usr/libexec/xscreensaver/tovik', '-root', '-pack', pack),
                                  start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return wait_for(lambda: (lambda rows: rows if len(ink_rows(rows)) == 3 else None)(
                self.display.pixels(0, 0, 400, 60)), 10, what='the title')
        finally:
            os.killpg(module.pid, signal.SIGTERM)
            module.wait(timeout=10)
            subprocess.run(['xsetroot', '-display', self.display.name, '-solid', 'black'], check=True, timeout=10)

    def test_1_installed_with_what_it_needs(self):
        status = self.chroot.run('dpkg-query', '-W', '-f', '${Status}', 'tovik', capture_output=True, text=True)
        self.assertEqual(status.stdout, 'install ok installed')
        linked = self.chroot.run('ldd', '/usr/libexec/xscreensaver/tovik', '/usr/bin/tovik-pack',
                                 capture_output=True, text=True).stdout
        self.assertNotIn('not found', linked)
        # tovik-pack is on the PATH, and the module answers -help as the README writes it.
        info = self.chroot.run('tovik-pack', 'info', '/usr/share/tovik/greek-english.pac', user=self.user,
                               capture_output=True, text=True)
        self.assertEqual(info.returncode, 0, info.stdout + info.stderr)
        usage = self.chroot.run('/usr/libexec/xscreensaver/tovik', '-help', user=self.user, capture_output=True,
                                text=True, check=False)
        self.assertIn('usage: tovik', usage.stdout + usage.stderr)

    def test_2_the_readme_lines_under_the_daemon(self):
        self.write_xscreensaver(readme_xscreensaver_lines(), quick=False)
        argv, _, ended = self.run_daemon('deb-daemon-readme')
        self.assertEqual(ended, ['normally'])
        self.assertIn(argv[1], ('-root', '--root'))

    def test_3_a_wrapped_path_under_the_daemon(self):
        packs = os.path.join(self.home, 'Documents', 'Language learning')
        os.makedirs(packs)
        pack = os.path.join(packs, 'French vocabulary 2026.pac')
        shutil.copy(self.chroot.path('/usr/share/tovik/greek-english.pac'), pack)
        for path in (os.path.dirname(packs), packs, pack):
            os.chown(path, self.uid, self.gid)
        self.write_xscreensaver(['mode:\tone', 'selected:\t0', wrapped_programs_line(
            'tovik', '~/Documents/Language learning/French vocabulary 2026.pac')])
        expected = self.title_of('/usr/share/tovik/greek-english.pac')
        argv, title, _ = self.run_daemon('deb-daemon-wrapped-pack')
        self.assertIn('\t', argv[3])
        self.assertEqual(title, expected, 'the pack of the wrapped path\'s title')

    def test_4_purge_leaves_no_file_behind(self):
        paths = contents(self.deb)
        self.chroot.shell('apt purge -y tovik', capture_output=True)
        status = self.chroot.run('dpkg-query', '-W', '-f', '${Status}', 'tovik', capture_output=True, text=True,
                                 check=False)
        self.assertNotIn('installed', status.stdout.replace('not-installed', ''))
        # Its files, and its own folders (those no other package shares).
        left = [p for p in paths if os.path.lexists(self.chroot.path(p)) and
                (not os.path.isdir(self.chroot.path(p)) or 'tovik' in p)]
        self.assertEqual(left, [])
        # Nothing named after it anywhere outside the user's home and /tmp.
        named = []
        for top in ('etc', 'usr', 'var', 'opt', 'root'):
            for folder, dirs, files in os.walk(self.chroot.path('/' + top)):
                named += [os.path.join(folder, n) for n in dirs + files if 'tovik' in n.lower()]
        named = [n for n in named if not n.startswith(self.chroot.path('/root/tovik_'))]
        self.assertEqual(named, [])


if __name__ == '__main__':
    unittest.main()
