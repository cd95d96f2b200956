"""The preview as the host's display settings meet it: a host window made by
the test (tests/tools/preview_host.cpp), Tovik.scr /p with its handle, the
emblem centred on black in the host's client area, and the end of the
preview when the host's window goes. Wine does not show the drawing of a
child window whose parent belongs to another process, so what the preview
draws is read from WINEDEBUG=+bitblt: the black fill of the client area and
the 34 x 34 copy of the emblem."""
import os
import re
import subprocess
import unittest

from harness import TEST_TOOLS, WineTestCase, wait_until

EMBLEM = 34
_FILL = re.compile(r'trace:bitblt:NtGdiPatBlt dst \S+ log=(-?\d+),(-?\d+) (\d+)x(\d+) .*rop=f00021')
_COPY = re.compile(r'trace:bitblt:NtGdiStretchBlt src \S+ log=0,0 (\d+)x(\d+) .* dst \S+ log=(-?\d+),(-?\d+) '
                   r'(\d+)x(\d+) .*rop=cc0020')


def host_program():
    return os.path.join(TEST_TOOLS, 'preview_host.exe')


class Host:
    """A top-level window with a client area of the given size, in a process of its own."""

    def __init__(self, program, width, height):
        self.process = subprocess.Popen(['wine', program, str(width), str(height)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.handle, self.x, self.y = (int(v) for v in self.process.stdout.readline().split())

    def ask(self, command):
        self.process.stdin.write(command + '\n')
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def children(self):
        return int(self.ask('children'))

    def destroy_window(self):
        self.assert_reply(self.ask('destroy'), 'destroyed')

    @staticmethod
    def assert_reply(got, expected):
        if got != expected:
            raise AssertionError('host replied %r' % got)

    def end(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write('quit\n')
                self.process.stdin.flush()
                self.process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait(timeout=10)


class Preview(WineTestCase):
    @classmethod
    def setUpClass(cls):
        cls.host_program = host_program()

    def setUp(self):
        super().setUp()
        self.hosts = []

    def tearDown(self):
        for host in self.hosts:
            host.end()
        super().tearDown()

    def host(self, width, height):
        host = Host(self.host_program, width, height)
        self.hosts.append(host)
        return host

    @staticmethod
    def drawing(run):
        log = run.log()
        return ([tuple(int(v) for v in m.groups()) for m in _FILL.finditer(log)],
                [tuple(int(v) for v in m.groups()) for m in _COPY.finditer(log)])

    def test_the_emblem_centred_on_black_until_the_host_goes(self):
        # Client size, and where the emblem's corner goes: half the
        # difference, truncated toward zero.
        cases = [((152, 112), (59, 39)), ((101, 75), (33, 20)), ((35, 35), (0, 0)), ((33, 33), (0, 0)),
                 ((30, 30), (-2, -2)), ((34, 200), (0, 83))]
        for (width, height), corner in cases:
            with self.subTest(size=(width, height)):
                host = self.host(width, height)
                run = self.start('/p', str(host.handle), debug='+bitblt')
                fills, copies = wait_until(lambda: self.drawing(run)[1] and self.drawing(run), 20,
                                           what='the emblem')
                self.assertIn((0, 0, width, height), fills, 'the client area turns black first')
                self.assertEqual(copies[0], (EMBLEM, EMBLEM) + corner + (EMBLEM, EMBLEM))
                self.assertEqual(host.children(), 1, 'the preview is a child of the host window')
                self.assertTrue(run.running())
                host.destroy_window()
                run.wait_exit(10)
                self.assertEqual(run.messages(), [])
                host.end()

    def test_the_preview_ends_with_the_host_program(self):
        host = self.host(152, 112)
        run = self.start('/p', str(host.handle), debug='+bitblt')
        wait_until(lambda: self.drawing(run)[1], 20, what='the emblem')
        wait_until(lambda: host.children() == 1, 10, what='the preview window in the host')
        self.assertTrue(run.running())
        host.process.kill()
        host.process.wait(timeout=10)
        run.wait_exit(10)

    def test_a_handle_that_names_no_window_ends_the_run(self):
        for handle in ('0', '123456789', 'window'):
            with self.subTest(handle=handle):
                run = self.start('/p', handle)
                run.wait_exit(10)
                self.assertEqual(run.messages(), [])


if __name__ == '__main__':
    unittest.main()
