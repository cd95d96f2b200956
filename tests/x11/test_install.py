"""make install's files: `cmake --install --strip` with DESTDIR and a prefix
puts the module in libexec/xscreensaver, its description in
share/xscreensaver/config, its entry for MATE in
share/applications/screensavers (valid, naming the installed module), its
manual page in share/man/man6, tovik-pack in bin and the logo and sample
packs in share/tovik; the binaries are stripped; the installed module finds
its bundled pack and logo from where it lies."""
import configparser
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from module_harness import BUILD_DIR, ENDED_BY_SIGTERM, TITLE_COLOUR, VirtualDisplay, dominant, ink_rows, lit, wait_for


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



if __name__ == '__main__':
    unittest.main()
