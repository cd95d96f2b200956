"""make install's files: `cmake --install` with DESTDIR and a prefix puts the
module in libexec/xscreensaver, its description in share/xscreensaver/config,
tovik-pack in bin and the logo and sample packs in share/tovik; the
installed module finds its bundled pack and logo from where it lies."""
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from module_harness import BUILD_DIR, TITLE_COLOUR, VirtualDisplay, dominant, ink_rows, lit, wait_for


class Install(unittest.TestCase):
    def setUp(self):
        self.destdir = tempfile.mkdtemp(prefix='tovik-install-')
        self.addCleanup(shutil.rmtree, self.destdir, True)

    def test_files_and_a_run_of_the_installed_module(self):
        subprocess.run(['cmake', '--install', BUILD_DIR, '--prefix', '/opt/tovik-test'], check=True,
                       env=dict(os.environ, DESTDIR=self.destdir), stdout=subprocess.DEVNULL)
        root = os.path.join(self.destdir, 'opt', 'tovik-test')
        module = os.path.join(root, 'libexec', 'xscreensaver', 'tovik')
        for path, executable in [(module, True), (os.path.join(root, 'bin', 'tovik-pack'), True),
                                 (os.path.join(root, 'share', 'xscreensaver', 'config', 'tovik.xml'), False),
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
        self.assertTrue(description.find('_description').text.strip())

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
        self.assertEqual(process.returncode, 0, errors)
        self.assertEqual(errors, b'')


if __name__ == '__main__':
    unittest.main()
