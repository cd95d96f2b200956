"""tovik-pack.exe in a console of its own, as Explorer starts it: a
double-click says what it does and waits for Enter; a Greek pack dropped on
it shows its info as Greek text, one whole line per console write (read from
Wine's +console trace of WriteConsoleW; screenshots under the build's
screenshots folder)."""
import os
import re
import subprocess
import tempfile
import unittest

from harness import (TOOL, WineTestCase, colours, decode_debugstr_w, screenshot, wait_until, win_path, x_windows,
                     xdotool)

_WRITE = re.compile(r'trace:console:WriteConsoleW \([0-9A-Fa-f]+,L"(.*)",\d+,[0-9A-Fa-f]+,[0-9A-Fa-f]+\)\s*$', re.M)


class ConsoleOfItsOwn(WineTestCase):
    program_name = 'tovik-pack.exe'

    def start_console(self, *args):
        """Starts the tool in a console of its own; returns the process of
        `start /wait`, which lasts as long as the tool."""
        fd, self.trace = tempfile.mkstemp(prefix='tovik-console-', suffix='.log')
        self.addCleanup(os.remove, self.trace)
        process = subprocess.Popen(['wine', 'start', '/wait', '/unix', TOOL, *args], cwd=self.folder.path,
                                   env=dict(os.environ, WINEDEBUG='trace+console'), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=fd)
        os.close(fd)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait(timeout=10)))
        return process

    def written(self):
        """Every text the tool wrote to its console, one entry per write."""
        with open(self.trace, errors='replace') as f:
            return [decode_debugstr_w(text) for text in _WRITE.findall(f.read())]

    def press_enter(self, process):
        window = wait_until(lambda: xdotool('search', '--name', 'tovik-pack'), 20, what='the console window')[-1]
        xdotool('windowfocus', '--sync', window, timeout=5)
        xdotool('key', 'Return')
        process.wait(timeout=20)

    def screenshot_of_text(self, name, lines):
        """A screenshot once the console shows about `lines` lines of text:
        light pixels on its dark, its scroll bar left out."""
        def shot():
            window = xdotool('search', '--name', 'tovik-pack')
            geometry = [w[3] for w in x_windows() if window and w[0] == int(window[-1])]
            if not geometry:
                return None
            x, y, width, height = geometry[0]
            path = screenshot(name)
            light = sum(n for c, n in colours(path, x, y, width - 24, height).items() if min(c) >= 150)
            return path if light >= 60 * lines else None
        return wait_until(shot, 30, interval=0.3, what='the console to show its text')

    def wait_prompt(self):
        return wait_until(lambda: 'Press Enter to close this window.\n' in self.written(), 30,
                          what='the prompt in the console')

    def test_a_double_click_says_what_it_does_and_waits_for_enter(self):
        process = self.start_console()
        self.wait_prompt()
        text = ''.join(self.written())
        self.assertIn('drag the file onto tovik-pack.exe', text)
        self.assertIn('"Make a Tovik pack"', text)
        self.assertIn('README', text)
        self.screenshot_of_text('tovik-pack-double-click', 15)
        self.assertIsNone(process.poll(), 'the console closed before Enter')
        self.press_enter(process)

    def test_a_greek_pack_shows_its_info_as_text(self):
        words = self.folder.write('words.txt', 'house\t\u03c3\u03c0\u03af\u03c4\u03b9\nword\t\u03bb\u03cc\u03b3\u03bf\u03c2\n')
        code = subprocess.run(['wine', TOOL, 'create', 'words.txt', '-o', 'greek.pac', '--title',
                               '\u039b\u03ad\u03be\u03b5\u03b9\u03c2', '--label1', 'English', '--label2',
                               '\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac'],
                              cwd=self.folder.path, env=dict(os.environ, WINEDEBUG='-all'),
                              stdin=subprocess.DEVNULL, capture_output=True).returncode
        self.assertEqual(code, 0)
        self.assertTrue(os.path.exists(words))
        process = self.start_console(win_path(self.folder.file('greek.pac')))
        self.wait_prompt()
        written = self.written()
        # Each line whole, in UTF-16: no character cut between two writes.
        self.assertIn('title: "\u039b\u03ad\u03be\u03b5\u03b9\u03c2" (wide)\n', written)
        self.assertIn('label2: "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac" (wide)\n', written)
        self.assertTrue(all(w.endswith('\n') for w in written), written)
        self.screenshot_of_text('tovik-pack-greek-info', 12)
        self.press_enter(process)


if __name__ == '__main__':
    unittest.main()
