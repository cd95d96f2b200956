"""Runs the built X11 module (build/native/tovik) as a user or a daemon
would, each run on a virtual display of its own, and watches it from
outside: pixels read straight from the X server, screenshots with
ImageMagick, the messages it writes to stderr. Every process a test starts
is ended by the test, by its id."""
import collections
import glob
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get('TOVIK_SOURCE_DIR', os.path.join(HERE, '..', '..'))
BUILD_DIR = os.environ.get('TOVIK_BUILD_DIR', os.path.join(SOURCE_DIR, 'build', 'native'))
MODULE = os.path.join(BUILD_DIR, 'tovik')
SHARE = os.path.join(BUILD_DIR, 'share', 'tovik')
SCREENSHOTS = os.environ.get('TOVIK_SCREENSHOTS', os.path.join(BUILD_DIR, 'screenshots', 'x11'))
WIDTH, HEIGHT = 1024, 768
SCREEN_WIDTH, SCREEN_HEIGHT = WIDTH, HEIGHT

sys.path.insert(0, os.path.join(SOURCE_DIR, 'bench'))
sys.path.insert(0, os.path.join(SOURCE_DIR, 'tests', 'e2e'))
sys.path.insert(0, os.path.join(SOURCE_DIR, 'samples'))
import make_images  # noqa: E402  the bundled logo's design
import packs  # noqa: E402  pack files of any shape
import xscreen  # noqa: E402  pixels from the server

BLACK = (0, 0, 0)
# Debian's faketime package (scripts/install-deps.sh installs it).
FAKETIME_LIBRARY = (glob.glob('/usr/lib/*/faketime/libfaketime.so.1') or ['libfaketime.so.1'])[0]
ENDED_BY_SIGTERM = -signal.SIGTERM  # Popen's status of a process the signal ended


def _text_colours():
    """The session's text colours as the core holds them, printed by the
    build's test-tools/text_colors: a set of colours for each name."""
    out = subprocess.run([os.path.join(BUILD_DIR, 'test-tools', 'text_colors')], capture_output=True, text=True,
                         check=True, timeout=30).stdout
    table = collections.defaultdict(set)
    for line in out.splitlines():
        name, r, g, b = line.split()
        table[name].add((int(r), int(g), int(b)))
    return table


_COLOURS = _text_colours()
STRING1_COLOURS = _COLOURS['string1']
STRING2_COLOURS = _COLOURS['string2']
LABEL_COLOUR, = _COLOURS['label']
TITLE_COLOUR, = _COLOURS['title']


class VirtualDisplay:
    """Xvfb at 1024x768, 24-bit colour, 96 dpi; -ac lets other users draw."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '%dx%dx24' % (WIDTH, HEIGHT),
                                        '-dpi', '96', '-ac', '-nolisten', 'tcp'], pass_fds=(write,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.server.kill()
            raise RuntimeError('Xvfb did not start')
        self.name = ':' + number
        self.screen = xscreen.Screen(self.name)

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.name)
        env.pop('XSCREENSAVER_WINDOW', None)
        env.update(extra)
        return env

    def pixels(self, x=0, y=0, width=WIDTH, height=HEIGHT):
        return self.screen.region(x, y, width, height)

    def screenshot(self, name):
        os.makedirs(SCREENSHOTS, exist_ok=True)
        path = os.path.join(SCREENSHOTS, name + '.png')
        subprocess.run(['import', '-display', self.name, '-window', 'root', path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return path

    def close(self):
        self.screen.close()
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


class Module:
    """One run of tovik with the given arguments on a display."""

    def __init__(self, display, args, cwd=None, env=None, fast_title=False):
        """fast_title: the calendar clock runs ten times as fast (faketime;
        the monotonic clock, and with it the timers, keeps its pace), so
        that the title's 8 s take about one, for tests of what follows it."""
        self.log = tempfile.NamedTemporaryFile(prefix='tovik-x11-', suffix='.log', delete=False)
        env = dict(env or display.env())
        if fast_title:
            # Preloaded rather than through the faketime program, so that
            # SIGTERM reaches the module itself.
            env.update(LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME='+0 x10', FAKETIME_DONT_FAKE_MONOTONIC='1')
            # A sanitizer build's runtime would refuse to start behind the preload.
            env['ASAN_OPTIONS'] = ':'.join(filter(None, [env.get('ASAN_OPTIONS'), 'verify_asan_link_order=0']))
        self.process = subprocess.Popen([MODULE, *args], cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.log)
        self.started = time.monotonic()
        self.output = None  # what it wrote to stderr, once it has ended

    def stderr(self):
        if self.output is not None:
            return self.output
        with open(self.log.name, errors='replace') as f:
            return f.read()

    def running(self):
        return self.process.poll() is None

    def end(self, timeout=10):
        """SIGTERM, as a daemon ends its modules; the exit status (ENDED_BY_SIGTERM
        when the signal ended it, as the daemon expects)."""
        if self.running():
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None
        finally:
            self.output = self.stderr()
            self.log.close()
            os.unlink(self.log.name)


def wait_for(predicate, timeout, interval=0.05, what='the condition'):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError('timed out waiting for %s' % what)


def lit(rows):
    """The (x, y, colour) of every pixel that is not black."""
    return [(x, y, p) for y, row in enumerate(rows) for x, p in enumerate(row) if p != BLACK]


def bounds(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def ink_rows(rows):
    """The runs of consecutive rows holding any lit pixel, as (first, last)."""
    runs = []
    for y, row in enumerate(rows):
        if any(p != BLACK for p in row):
            if runs and runs[-1][1] == y - 1:
                runs[-1][1] = y
            else:
                runs.append([y, y])
    return [tuple(r) for r in runs]


def dominant(points, leave_out=()):
    """The most frequent colour among the points, apart from those left out."""
    counts = collections.Counter(p for _, _, p in points if p not in leave_out)
    return counts.most_common(1)[0][0] if counts else None


def read_bmp(path):
    """The pixels of an uncompressed 8- or 24-bit BMP file, top row first."""
    with open(path, 'rb') as f:
        data = f.read()
    offset, = struct.unpack_from('<I', data, 10)
    _, width, height, _, bits = struct.unpack_from('<IiiHH', data, 14)
    colours, = struct.unpack_from('<I', data, 46)
    table = []
    if bits == 8:
        base = 14 + 40
        table = [(data[base + 4 * i + 2], data[base + 4 * i + 1], data[base + 4 * i]) for i in range(colours or 256)]
    stride = (width * bits // 8 + 3) // 4 * 4
    rows = []
    for j in range(abs(height)):
        start = offset + j * stride
        if bits == 8:
            row = [table[data[start + i]] for i in range(width)]
        else:
            row = [(data[start + 3 * i + 2], data[start + 3 * i + 1], data[start + 3 * i]) for i in range(width)]
        rows.append(row)
    return rows[::-1] if height > 0 else rows


def sample_folder():
    """A copy of the bundled logo and sample packs with their pictures."""
    folder = tempfile.mkdtemp(prefix='tovik-x11-')
    for name in os.listdir(SHARE):
        shutil.copy(os.path.join(SHARE, name), folder)
    os.chmod(folder, 0o755)
    return folder


class PlainWindow:
    """A bare window of the given size and place, as a settings program's
    preview pane gives a module: made on a connection of its own, which
    holds it until close()."""

    def __init__(self, display, x, y, width, height):
        import ctypes
        self._x11 = x11 = xscreen.X11  # XOpenDisplay and XDefaultRootWindow declared there
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._display = x11.XOpenDisplay(display.name.encode())
        root = x11.XDefaultRootWindow(self._display)
        self.id = x11.XCreateSimpleWindow(self._display, root, x, y, width, height, 0, 0, 0)
        x11.XMapWindow(self._display, self.id)
        x11.XSync(self._display, 0)

    def close(self):
        self._x11.XCloseDisplay(self._display)
