"""What every screen-saver module does: -help prints the usage and exits 0,
a bad option exits 1 with the usage; -geometry places a window of its own;
the tovik.pack resource names the pack; ~ in -pack is the user's home; and
SIGTERM, SIGINT and SIGHUP end it within a second whatever it is doing, even
while it is stuck opening a file, by the signal itself (as the daemon
counts a normal end)."""
import os
import shutil
import signal
import subprocess
import time
import unittest

from module_harness import (MODULE, TITLE_COLOUR, Module, PlainWindow, VirtualDisplay, dominant, ink_rows, lit, sample_folder,
                            wait_for)


def title_shown(display, x=0, y=0):
    rows = display.pixels(x, y, 400, 60)
    return rows if len(ink_rows(rows)) == 3 else None


class Conventions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay()
        cls.folder = sample_folder()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_help_and_bad_options(self):
        for option in ('-help', '--help'):
            done = subprocess.run([MODULE, option], capture_output=True, text=True, timeout=10,
                                  env=self.display.env())
            self.assertEqual(done.returncode, 0, option)
            self.assertTrue(done.stdout.startswith('usage: tovik'), done.stdout)
            self.assertEqual(done.stderr, '')
        done = subprocess.run([MODULE, '-speed', '3'], capture_output=True, text=True, timeout=10,
                              env=self.display.env())
        self.assertEqual(done.returncode, 1)
        self.assertIn('tovik: unknown option -speed', done.stderr)
        self.assertIn('usage: tovik', done.stderr)

    def test_geometry_display_and_the_options_daemons_pass(self):
        env = self.display.env()
        env.pop('DISPLAY')
        module = Module(self.display, ['-display', self.display.name, '-geometry', '500x300+40+60', '-install',
                                       '-visual', 'default', '-fps', '-pack', 'english-french.pac'],
                        cwd=self.folder, env=env)
        try:
            wait_for(lambda: title_shown(self.display, 40, 60), 10, what='the title in the placed window')
            info = subprocess.run(['xwininfo', '-display', self.display.name, '-name', 'Tovik'],
                                  capture_output=True, text=True, timeout=10).stdout
            self.assertIn('Absolute upper-left X:  40', info)
            self.assertIn('Absolute upper-left Y:  60', info)
            self.assertIn('Width: 500', info)
            self.assertIn('Height: 300', info)
        finally:
            status = module.end()
        self.assertEqual(status, -signal.SIGTERM, module.stderr())
        self.assertEqual(module.stderr(), '')

    def title_of(self, args, env):
        """The title lines a run draws on the root window, which is blackened
        first: the last run's drawing stays there after it ends."""
        subprocess.run(['xsetroot', '-display', self.display.name, '-solid', 'black'], check=True, timeout=10)
        self.assertFalse(lit(self.display.pixels(0, 0, 400, 60)))
        module = Module(self.display, args, env=env)
        try:
            title = wait_for(lambda: title_shown(self.display), 10, what='the title')
            self.assertEqual(dominant(lit(title)), TITLE_COLOUR)
            time.sleep(0.3)
            self.assertEqual(module.stderr(), '')
            return title
        finally:
            module.end()

    def test_pack_from_a_resource_and_from_home(self):
        home = os.path.join(self.folder, 'home')
        os.makedirs(os.path.join(home, 'packs'), exist_ok=True)
        greek = os.path.join(home, 'packs', 'greek-english.pac')
        shutil.copy(os.path.join(self.folder, 'greek-english.pac'), greek)
        env = self.display.env(HOME=home, XDG_CONFIG_HOME='')
        greek_title = self.title_of(['-root', '-pack', greek], env)
        self.assertNotEqual(greek_title, self.title_of(['-root', '-pack', os.path.join(self.folder, 'english-french.pac')],
                                                       env))
        self.assertEqual(self.title_of(['-root', '-pack', '~/packs/greek-english.pac'], env), greek_title)
        subprocess.run(['xrdb', '-display', self.display.name, '-nocpp', '-merge'],
                       input='tovik.pack: ~/packs/greek-english.pac\n', text=True, check=True, timeout=10)
        try:
            self.assertEqual(self.title_of(['-root'], env), greek_title)
        finally:
            subprocess.run(['xrdb', '-display', self.display.name, '-remove'], check=False, timeout=10)

    def test_the_window_destroyed_under_it(self):
        # As a daemon does when it ends the screen saver: the module ends by
        # itself, and says nothing (no X error for its window's picture).
        window = PlainWindow(self.display, 0, 0, 800, 600)
        module = Module(self.display, ['-window-id', str(window.id), '-pack', 'english-french.pac'], cwd=self.folder)
        try:
            wait_for(lambda: title_shown(self.display), 10, what='the title')
            window.close()
            status = module.process.wait(timeout=5)
        finally:
            module.end()
        self.assertEqual(status, 0)
        self.assertEqual(module.stderr(), '')

    def test_end_signals_while_stuck_opening_the_logo(self):
        fifo = os.path.join(self.folder, 'fifo.bmp')
        os.mkfifo(fifo)
        try:
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(sig.name):
                    module = Module(self.display, ['-root', '-pack', 'english-french.pac', '-logo', fifo],
                                    cwd=self.folder)
                    try:
                        wait_for(lambda: title_shown(self.display), 10, what='the title')
                        time.sleep(0.5)  # the logo is being read now
                        sent = time.monotonic()
                        module.process.send_signal(sig)
                        status = module.process.wait(timeout=5)
                        self.assertLess(time.monotonic() - sent, 1.0)
                        self.assertEqual(status, -sig)
                    finally:
                        module.end()
        finally:
            os.unlink(fifo)


if __name__ == '__main__':
    unittest.main()
