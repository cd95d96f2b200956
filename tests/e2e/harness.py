"""Runs the real Tovik.scr under Wine as a user would, and watches it from
outside: message box texts from WINEDEBUG=+msgbox, drawn text from
WINEDEBUG=+text, windows and keys with xdotool, screenshots with ImageMagick.
The prefix and the display come from scripts/with-wine-env; every process a
test starts is ended by the test."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD_DIR = os.environ.get('TOVIK_BUILD_DIR', os.path.join(os.path.dirname(__file__), '..', '..', 'build', 'windows'))
SOURCE_DIR = os.environ.get('TOVIK_SOURCE_DIR', os.path.join(os.path.dirname(__file__), '..', '..'))
PROGRAM = os.path.join(BUILD_DIR, 'Tovik.scr')
TOOL = os.path.join(BUILD_DIR, 'tovik-pack.exe')
TEST_TOOLS = os.path.join(BUILD_DIR, 'test-tools')
SCREENSHOTS = os.environ.get('TOVIK_SCREENSHOTS', os.path.join(BUILD_DIR, 'screenshots'))
# Debian's faketime package (scripts/install-deps.sh installs it).
FAKETIME_LIBRARY = (glob.glob('/usr/lib/*/faketime/libfaketime.so.1') or ['libfaketime.so.1'])[0]


def win_path(path):
    """The path as a Windows program under Wine sees it (drive Z: is /)."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def decode_debugstr_w(text):
    """Undoes the escaping of Wine's debugstr_w for a wide string: \\n, \\r,
    \\t, \\" and \\\\, and four hex digits for every other character outside
    the printable ASCII range."""
    out, i = [], 0
    simple = {'n': '\n', 'r': '\r', 't': '\t', '\\': '\\', '"': '"'}
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            if text[i + 1] in simple:
                out.append(simple[text[i + 1]]); i += 2; continue
            if re.match(r'[0-9a-fA-F]{4}', text[i + 1:i + 5]):
                out.append(chr(int(text[i + 1:i + 5], 16))); i += 5; continue
        out.append(c)
        i += 1
    return ''.join(out)


def sample_pictures():
    """The folder of the sample pictures (the logo Tovik.bmp and the pair
    images), drawn once per build by samples/make_images.py."""
    folder = os.path.join(BUILD_DIR, 'sample-pictures')
    if not os.path.exists(os.path.join(folder, 'Tovik.bmp')):
        subprocess.run([sys.executable, os.path.join(SOURCE_DIR, 'samples', 'make_images.py'), folder], check=True)
    return folder


def xdotool(*args, check=False, timeout=10):
    result = subprocess.run(['xdotool', *args], capture_output=True, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise RuntimeError('xdotool %s failed: %s' % (' '.join(args), result.stderr))
    return result.stdout.split()


def find_windows(title_regex):
    return xdotool('search', '--onlyvisible', '--name', title_regex)


def screenshot(name):
    """Saves the whole virtual screen as SCREENSHOTS/name.png; returns the path."""
    os.makedirs(SCREENSHOTS, exist_ok=True)
    path = os.path.join(SCREENSHOTS, name + '.png')
    subprocess.run(['import', '-window', 'root', path], check=True, capture_output=True, timeout=30)
    return path


def pixel(png, x, y):
    """The (r, g, b) of one pixel of a screenshot."""
    out = subprocess.run(['convert', png, '-format', '%%[fx:int(255*p{%d,%d}.r)],%%[fx:int(255*p{%d,%d}.g)],'
                          '%%[fx:int(255*p{%d,%d}.b)]' % (x, y, x, y, x, y), 'info:'],
                         capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split(','))


def run_tool(*args, cwd=None, timeout=60):
    """Runs tovik-pack.exe under Wine (a console program, to its end); returns
    (exit code, standard output, standard error) as bytes. Arguments reach it
    as UTF-8, so texts in any script do."""
    env = dict(os.environ, WINEDEBUG='-all', LANG='C.UTF-8', LC_ALL='C.UTF-8')
    result = subprocess.run(['wine', TOOL, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=timeout)
    return result.returncode, result.stdout, result.stderr


class Folder:
    """A fresh folder holding a copy of the program, as a user installs it."""

    def __init__(self, name='Tovik.scr'):
        self.path = tempfile.mkdtemp(prefix='tovik-e2e-')
        self.program = os.path.join(self.path, name)
        shutil.copy(PROGRAM, self.program)

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        mode = 'wb' if isinstance(data, bytes) else 'w'
        with open(self.file(name), mode, **({} if mode == 'wb' else {'newline': ''})) as f:
            f.write(data)
        return self.file(name)

    def read(self, name):
        with open(self.file(name), 'rb') as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.file(name))

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Run:
    """One start of the program with its arguments; stderr keeps Wine's traces."""

    def __init__(self, folder, *args, debug='+msgbox', faketime=None, caption=None, fast_title=False):
        """fast_title: the calendar clock runs ten times as fast (faketime;
        the monotonic clock, and with it the window timers, keeps its pace),
        so that the title's 8 s take about one, for tests of what follows it."""
        self.folder = folder
        self.caption = caption or os.path.splitext(os.path.basename(folder.program))[0]
        fd, self.log_path = tempfile.mkstemp(prefix='tovik-wine-', suffix='.log')
        self._log = os.fdopen(fd, 'w')
        env = dict(os.environ, WINEDEBUG=debug)
        if fast_title:
            env.update(LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME='+0 x10', FAKETIME_DONT_FAKE_MONOTONIC='1')
        command = ['wine', folder.program, *args]
        if faketime:
            command = ['faketime', faketime, *command]
        self.process = subprocess.Popen(command, cwd=folder.path, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self._log, env=env)
        self._answered = 0

    def log(self):
        with open(self.log_path, errors='replace') as f:
            return f.read()

    def messages(self):
        """Texts of every message box shown so far, in order."""
        return [decode_debugstr_w(m) for m in re.findall(r'trace:msgbox:MSGBOX_OnInit L"(.*)"\s*$', self.log(), re.M)]

    def wait_message(self, count=None, timeout=20):
        """Waits until message box number `count` (default: the next unanswered) is up; returns its text."""
        count = count or self._answered + 1
        deadline = time.time() + timeout
        while time.time() < deadline:
            shown = self.messages()
            if len(shown) >= count:
                return shown[count - 1]
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise AssertionError('message box %d did not appear; shown: %r' % (count, self.messages()))

    def box_windows(self):
        return find_windows('^%s$' % re.escape(self.caption))

    def answer(self, key='Return', timeout=10):
        """Presses a key in the message box that is up (Enter by default)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            boxes = self.box_windows()
            if boxes:
                window = boxes[-1]
                xdotool('windowfocus', '--sync', window, timeout=5)
                xdotool('key', key)
                self._answered += 1
                return
            time.sleep(0.1)
        raise AssertionError('no message box window titled %r' % self.caption)

    def wait_exit(self, timeout=20):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError('the program did not end within %s s; boxes: %r' % (timeout, self.messages()))

    def running(self):
        return self.process.poll() is None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self._log.close()
        if os.path.exists(self.log_path):
            os.remove(self.log_path)


class WineTestCase(unittest.TestCase):
    """Gives each test its own program folder and ends the runs it started."""

    program_name = 'Tovik.scr'

    def setUp(self):
        self.folder = Folder(self.program_name)
        self._runs = []

    def tearDown(self):
        for run in self._runs:
            run.stop()
        self.folder.remove()

    def start(self, *args, folder=None, **options):
        run = Run(folder or self.folder, *args, **options)
        self._runs.append(run)
        return run

    def run_to_end(self, *args, timeout=20, **options):
        """Runs the program, answering every box with Enter; returns the box texts."""
        run = self.start(*args, **options)
        deadline = time.time() + timeout
        answered = 0
        while run.running() and time.time() < deadline:
            if len(run.messages()) > answered and run.box_windows():
                run.answer()
                answered += 1
            elif dialogs := find_windows('^Settings for Tovik'):
                # A settings run: leave its dialog with Escape, which writes nothing.
                xdotool('windowfocus', '--sync', dialogs[-1], timeout=5)
                xdotool('key', 'Escape')
            time.sleep(0.2)
        run.wait_exit(max(1, deadline - time.time()))
        return run.messages()


# ---- Drawing, windows and the Wine prefix, for the session and preview tests ----

_TEXT_CALL = re.compile(r'trace:text:DrawTextExW L"(.*)", (-?\d+), '
                        r'\[\((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\)\] ([0-9a-fA-F]+)\s*$', re.M)

DT_WORDBREAK = 0x10
DT_CALCRECT = 0x400
DT_NOPREFIX = 0x800


def drawn_texts(log, measured=False):
    """(text, (left, top, right, bottom), flags) of every DrawText call in a
    WINEDEBUG=+text log, in order; measurements (DT_CALCRECT) only when asked."""
    calls = []
    for m in _TEXT_CALL.finditer(log):
        flags = int(m.group(7), 16)
        if bool(flags & DT_CALCRECT) != measured:
            continue
        rect = tuple(int(v) for v in m.group(3, 4, 5, 6))
        calls.append((decode_debugstr_w(m.group(1)), rect, flags))
    return calls


def wait_until(predicate, timeout=20, interval=0.1, what='the condition'):
    """Polls predicate until it returns something true; returns that."""
    deadline = time.time() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.time() > deadline:
            raise AssertionError('%s did not come within %s s' % (what, timeout))
        time.sleep(interval)


_X_CHILD = re.compile(r'^\s+(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((?:"([^"]*)" "([^"]*)")?\)\s+'
                      r'(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', re.M)


def x_windows():
    """Top-level X windows, the topmost first: (id, name, class, (x, y, width, height))."""
    out = subprocess.run(['xwininfo', '-root', '-children'], capture_output=True, text=True, timeout=10).stdout
    return [(int(m.group(1), 16), m.group(2) or '', m.group(3) or '',
             (int(m.group(7)), int(m.group(8)), int(m.group(5)), int(m.group(6))))
            for m in _X_CHILD.finditer(out)]


def wine_reg(*args):
    subprocess.run(['wine', 'reg', *args], capture_output=True, timeout=60)
    subprocess.run(['wineserver', '-w'], capture_output=True, timeout=60)


class UnmanagedWindows:
    """Wine's X11 driver not handing windows to a window manager. The virtual
    display has none, and a window left to one waits two seconds for it when
    it is hidden, so a program that ends takes two seconds longer than on a
    desktop. (Message boxes then show no contents: use it where no box is
    looked at.) Set around a group of tests, put back afterwards."""

    KEY = r'HKCU\Software\Wine\X11 Driver'

    def __enter__(self):
        wine_reg('add', self.KEY, '/v', 'Managed', '/d', 'N', '/f')
        return self

    def __exit__(self, *exc):
        wine_reg('delete', self.KEY, '/v', 'Managed', '/f')


_HISTOGRAM_LINE = re.compile(r'^\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)')


def colours(png, x, y, width, height):
    """How many pixels of each (r, g, b) a rectangle of a screenshot holds."""
    out = subprocess.run(['convert', png, '-crop', '%dx%d+%d+%d' % (width, height, x, y), '+repage',
                          '-format', '%c', 'histogram:info:-'], capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in out.splitlines():
        m = _HISTOGRAM_LINE.match(line)
        if m:
            counts[tuple(int(v) for v in m.group(2, 3, 4))] = int(m.group(1))
    return counts


def main_colour(png, x, y, width, height, ignore=((0, 0, 0),)):
    """The most frequent colour of a rectangle other than those ignored (black), or None."""
    counts = {c: n for c, n in colours(png, x, y, width, height).items() if c not in ignore}
    return max(counts, key=counts.get) if counts else None


class XServer:
    """An X server of the test's own (Xvfb, or Xephyr on another display),
    started on a free display number; stop() ends it by its process id."""

    def __init__(self, program, *args, display=None):
        read_end, write_end = os.pipe()
        env = dict(os.environ, **({'DISPLAY': display} if display else {}))
        self.process = subprocess.Popen([program, '-displayfd', str(write_end), '-nolisten', 'tcp', *args],
                                        pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError('%s did not start' % program)
        self.display = ':' + number

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)


def restart_wine(display=None):
    """Ends the prefix's wineserver (and with it every Wine process), so that
    the next Wine program starts afresh, on `display` when given."""
    subprocess.run(['wineserver', '-k'], capture_output=True, timeout=60)
    subprocess.run(['wineserver', '-w'], capture_output=True, timeout=60)
    if display:
        os.environ['DISPLAY'] = display
