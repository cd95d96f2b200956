"""make install's files: `cmake --install --strip` with DESTDIR and a prefix
puts the module in libexec/xscreensaver, its description in
share/xscreensaver/config, its entry for MATE in
share/applications/screensavers (valid, naming the installed module), its
manual page in share/man/man6, tovik-pack in bin and the logo and sample
packs in share/tovik; the binaries are stripped; the installed module finds
its bundled pack and logo from where it lies. And the README's steps for an
install from the source, run as written in a fresh Debian (the cached chroot
of debian_chroot): its package line, then `make install`, which builds only
what it installs."""
import configparser
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import debian_chroot
from module_harness import BUILD_DIR, SOURCE_DIR, ENDED_BY_SIGTERM, TITLE_COLOUR, VirtualDisplay, dominant, ink_rows, lit, wait_for


class Install(unittest.TestCase):
    def setUp(self):
        self.destdir = tempfile.mkdtemp(prefix='tovik-install-')
        self.addCleanup(shutil.rmtree, self.destdir, True)

    def test_files_and_a_run_of_the_installed_module(self):
        subprocess.run(['cmake', '--install', BUILD_DIR, '--prefix', '/opt/tovik-test', '--strip'], check=True,
                       env=dict(os.environ, DESTDIR=self.destdir), stdout=subprocess.DEVNULL)
        root = os.path.join(self.destdir, 'opt', 'tovik-test')
        module = os.path.join(root, 'libexec', 'xscreensaver', 'tovik')
        entry = os.path.join(root, 'share', 'applications', 'screensavers', 'tovik.desktop')
        for path, executable in [(module, True), (os.path.join(root, 'bin', 'tovik-pack'), True),
                                 (os.path.join(root, 'share', 'xscreensaver', 'config', 'tovik.xml'), False),
                                 (os.path.join(root, 'share', 'man', 'man1', 'tovik-pack.1'), False),
                                 (entry, False), (os.path.join(root, 'share', 'man', 'man6', 'tovik.6'), False),
                                 (os.path.join(root, 'share', 'tovik', 'Tovik.bmp'), False),
                                 (os.path.join(root, 'share', 'tovik', 'english-french.pac'), False),
                                 (os.path.join(root, 'share', 'tovik', 'greek-english.pac'), False),
                                 (os.path.join(root, 'share', 'tovik', 'sun.bmp'), False)]:
            self.assertTrue(os.path.isfile(path), path)
            self.assertEqual(os.access(path, os.X_OK), executable, path)

        # The description the daemon's settings read: its name, and a file chooser for -pack.
        description = ElementTree.parse(os.path.join(root, 'share', 'xscreensaver', 'config', 'tovik.xml')).getroot()
        self.assertEqual((description.tag, description.get('name'), description.get('_label')),
                         ('screensaver', 'tovik', 'Tovik'))
        self.assertEqual(description.find('command').get('arg'), '-root')
        self.assertIn('-pack %', [f.get('arg') for f in description.findall('file')])
        # Its text ends, as other modules' do, with who wrote it and the year.
        self.assertRegex(description.find('_description').text.strip(), r'\n\nWritten by [^\n]+; \d{4}\.$')

        # Stripped: no symbol table left.
        for binary in (module, os.path.join(root, 'bin', 'tovik-pack')):
            sections = subprocess.run(['objdump', '-h', binary], capture_output=True, text=True, check=True).stdout
            self.assertNotIn('.symtab', sections, binary)
            self.assertNotIn('.debug_info', sections, binary)

        # MATE's entry: valid, and it runs the installed module on the window it is given.
        checked = subprocess.run(['desktop-file-validate', entry], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotIn('error', checked.stdout + checked.stderr)
        desktop = configparser.ConfigParser(interpolation=None)
        desktop.optionxform = str
        desktop.read(entry)
        fields = desktop['Desktop Entry']
        self.assertEqual(fields['Exec'], '/opt/tovik-test/libexec/xscreensaver/tovik -root')
        self.assertEqual(fields['TryExec'], '/opt/tovik-test/libexec/xscreensaver/tovik')
        self.assertEqual(fields['Categories'], 'Screensaver;')

        # The manual page reads as one.
        page = subprocess.run(['man', '-l', os.path.join(root, 'share', 'man', 'man6', 'tovik.6')],
                              capture_output=True, text=True, env=dict(os.environ, MANWIDTH='80'))
        self.assertEqual(page.returncode, 0, page.stderr)
        self.assertIn('-window-id', page.stdout)

        # No -pack, no settings file: the installed sample pack and logo.
        display = VirtualDisplay()
        home = tempfile.mkdtemp(prefix='tovik-home-')
        process = subprocess.Popen([module, '-root'], env=display.env(HOME=home, XDG_CONFIG_HOME=''),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            title = wait_for(lambda: (lambda rows: rows if len(ink_rows(rows)) == 3 else None)(
                display.pixels(0, 0, 400, 60)), 10, what='the sample pack\'s title')
            self.assertEqual(dominant(lit(title)), TITLE_COLOUR)
            self.assertIsNone(process.poll())
        finally:
            process.terminate()
            _, errors = process.communicate(timeout=10)
            display.close()
            shutil.rmtree(home, ignore_errors=True)
        self.assertEqual(process.returncode, ENDED_BY_SIGTERM, errors)
        self.assertEqual(errors, b'')


def readme_source_steps():
    """The lines of the README's block that installs from the source."""
    with open(os.path.join(SOURCE_DIR, 'README.md')) as f:
        text = f.read()
    linux = text[text.index('## On Linux'):text.index('\n## ', text.index('## On Linux') + 1)]
    blocks = re.findall(r'```sh\n(.*?)```', linux, re.S)
    block = next(b for b in blocks if 'make install' in b)
    return [line.strip() for line in block.splitlines() if line.strip()]


@unittest.skipUnless(debian_chroot.available(), 'needs root, debootstrap and unshare')
class ReadmeStepsOnAFreshDebian(unittest.TestCase):
    def test_the_readme_lines_install_from_the_source(self):
        steps = readme_source_steps()
        self.assertEqual(steps[-1], 'make install')
        chroot = debian_chroot.Chroot()
        self.addCleanup(chroot.close)
        # The work tree as a clone has it (tracked and new files, none ignored).
        files = subprocess.run(['git', '-C', SOURCE_DIR, 'ls-files', '-z', '--cached', '--others',
                                '--exclude-standard'], check=True, capture_output=True).stdout
        files = b'\0'.join(f for f in files.split(b'\0') if f and os.path.isfile(os.path.join(SOURCE_DIR, f.decode())))
        tree = chroot.path('/root/tovik')
        os.makedirs(tree)
        packed = subprocess.run(['tar', '-C', SOURCE_DIR, '--null', '-T', '-', '-cf', '-'], input=files,
                                check=True, capture_output=True).stdout
        subprocess.run(['tar', '-C', tree, '-xf', '-'], input=packed, check=True)
        chroot.shell('apt-get update -qq')
        for step in steps:
            done = chroot.shell('cd /root/tovik && ' + step, capture_output=True, text=True, check=False)
            self.assertEqual(done.returncode, 0, '%s\n%s%s' % (step, done.stdout[-3000:], done.stderr[-3000:]))

        for path in ['/usr/libexec/xscreensaver/tovik', '/usr/bin/tovik-pack', '/usr/share/xscreensaver/config/tovik.xml',
                     '/usr/share/applications/screensavers/tovik.desktop', '/usr/share/man/man6/tovik.6',
                     '/usr/share/man/man1/tovik-pack.1', '/usr/share/tovik/Tovik.bmp',
                     '/usr/share/tovik/english-french.pac']:
            self.assertTrue(os.path.isfile(chroot.path(path)), path)
        # Only what is installed was built: no GoogleTest, no test programs.
        built = []
        for folder, _, names in os.walk(os.path.join(tree, 'build')):
            built += [os.path.join(folder, n) for n in names]
        self.assertFalse([p for p in built if re.search(r'googletest|gtest|_test$|/bench/', p)])
        usage = chroot.run('/usr/libexec/xscreensaver/tovik', '-help', capture_output=True, text=True, check=False)
        self.assertIn('usage: tovik', usage.stdout + usage.stderr)
        info = chroot.run('tovik-pack', 'info', '/usr/share/tovik/english-french.pac', capture_output=True, text=True,
                          check=False)
        self.assertEqual(info.returncode, 0, info.stdout + info.stderr)


if __name__ == '__main__':
    unittest.main()
