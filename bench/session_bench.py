"""Whole-program measurements of Tovik.scr under Wine on a virtual display,
each printed with its bound:
  start-up      process start -> first paint of the session window, beside a
                minimal full-screen Win32 program (ratio); first paint -> title line
  running       CPU time over 60 s of timed pairs after the title, and during
                the title phases, in rounds that alternate with the baseline
                program idling in the same prefix: Tovik.scr's own plus its
                share of the wineserver, and the whole prefix beyond the
                baseline's, each process's part printed
  largest pack  32767 pairs against 2: session start-up, dialog start-up, peak memory
  progress      session start-up of the 32767-pair pack with its 32767-pair
                progress store against remembering turned off
  executable    the size of Tovik.scr
Run by scripts/bench.sh inside scripts/with-wine-env."""
import getpass
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import xscreen

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINDOWS = os.path.join(ROOT, 'build', 'windows')
NATIVE = os.path.join(ROOT, 'build', 'bench')  # the native Release tree of scripts/bench.sh
PROGRAM = os.path.join(WINDOWS, 'Tovik.scr')
BASELINE = os.path.join(WINDOWS, 'bench', 'baseline_fullscreen.exe')
TOOL = os.path.join(NATIVE, 'tovik-pack')
ROUNDS = int(os.environ.get('BENCH_ROUNDS', '9'))
# Start-ups take a fifth of a second a run: more rounds for the ratio with the tightest bound.
START_ROUNDS = int(os.environ.get('BENCH_START_ROUNDS', '21'))
CPU_SECONDS = int(os.environ.get('BENCH_CPU_SECONDS', '60'))
TICK = os.sysconf('SC_CLK_TCK')
WHITE, BLACK = (255, 255, 255), (0, 0, 0)

failures = []


def report(name, value, bound, unit=''):
    if value < 0:
        raise RuntimeError('%s came out negative (%f): the measurement is wrong' % (name, value))
    ok = value <= bound
    print('%-58s %10.3f%s  (bound %.3f%s)  %s' % (name, value, unit, bound, unit, 'ok' if ok else 'OVER'))
    sys.stdout.flush()
    if not ok:
        failures.append(name)


def win_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


# Strings of learners of Chinese, Japanese and Korean, which the session
# draws in fallback faces.
CJK_WORDS = ['\u592a\u9633\u4ece\u4e1c\u65b9\u5347\u8d77', '\u592a\u967d(\u305f\u3044\u3088\u3046)\u304c\u6607\u308b',
             '\ud574\uac00 \ub3d9\ucabd\uc5d0\uc11c \ub72c\ub2e4', '\u65e5\u672c(\u306b\u307b\u3093)']


def make_pack(folder, pairs, cjk=False):
    """A pack of `pairs` pairs with strings of 30 to 60 bytes, made by
    tovik-pack; with cjk, String #1s in Chinese, Japanese and Korean."""
    source = os.path.join(folder, 'words.txt')
    with open(source, 'w', encoding='utf-8') as f:
        f.write('#title:Benchmark pack\n#label1:English\n#label2:French\n')
        f.write('#min-time1:3\n#min-time2:5\n#iterations-a:2\n#iterations-b:1\n')
        for i in range(pairs):
            n = 30 + i % 31
            first = '%s %d' % (CJK_WORDS[i % len(CJK_WORDS)], i) if cjk else ('word %d ' % i).ljust(n, 'a')[:n]
            f.write(first + '\t' + ('mot %d ' % i).ljust(n, 'b')[:n] + '\n')
    pack = os.path.join(folder, 'words.pac')
    subprocess.run([TOOL, 'create', source, '-o', pack], check=True)
    return pack


def make_folder(pairs):
    folder = tempfile.mkdtemp(prefix='tovik-bench-')
    shutil.copy(PROGRAM, folder)
    subprocess.run([sys.executable, os.path.join(ROOT, 'samples', 'make_images.py'), folder], check=True)
    pack = make_pack(folder, pairs)
    with open(os.path.join(folder, 'Tovik.ini'), 'wb') as f:
        f.write(win_path(pack).encode() + b'\r\n')
    return folder, pack


def ancestors():
    """This process and those it was started from, which carry the prefix in
    their environment too but are no part of Wine."""
    pids, pid = set(), os.getpid()
    while pid > 1 and pid not in pids:
        pids.add(pid)
        with open('/proc/%d/stat' % pid) as f:
            pid = int(f.read().rsplit(')', 1)[1].split()[1])
    return pids


def wine_pids():
    """Processes of this Wine prefix: the programs, the wineserver and Wine's
    services, all started with the prefix in their environment."""
    tag = b'WINEPREFIX=' + os.environ['WINEPREFIX'].encode()
    ours = ancestors()
    pids = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit() or int(entry) in ours:
            continue
        try:
            with open('/proc/%s/environ' % entry, 'rb') as f:
                env = f.read().split(b'\0')
        except OSError:
            continue
        if tag in env:
            pids.append(int(entry))
    return pids


def cpu_sample():
    """The CPU time of each process of the prefix so far, in seconds, keyed by
    its id and start time (so that a reused id is never taken for the same
    process), with its name. The scheduler's own count (nanoseconds) where
    the kernel keeps it, else the clock ticks of /proc/PID/stat."""
    sample = {}
    for pid in wine_pids():
        try:
            with open('/proc/%d/stat' % pid) as f:
                head, rest = f.read().rsplit(')', 1)
            fields = rest.split()
            try:
                with open('/proc/%d/schedstat' % pid) as f:
                    seconds = int(f.read().split()[0]) / 1e9
            except (OSError, ValueError, IndexError):
                seconds = (int(fields[11]) + int(fields[12])) / TICK
        except OSError:
            continue  # ended meanwhile
        sample[(pid, int(fields[19]))] = (seconds, head.split('(', 1)[1])
    return sample


def cpu_between(before, after):
    """CPU seconds by process name that the processes present in both samples
    spent between them. A process that started or ended between the samples
    is left out: its share cannot be told."""
    by_name = {}
    for key, (spent, name) in after.items():
        if key in before:
            by_name[name] = by_name.get(name, 0.0) + spent - before[key][0]
    if not any(name.startswith('wineserver') for name in by_name):
        raise RuntimeError('the wineserver is not among the processes sampled: %s' % sorted(by_name))
    return by_name


def wineserver(by_name):
    return sum(seconds for name, seconds in by_name.items() if name.startswith('wineserver'))


def peak_memory_kib(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmHWM:'):
                return int(line.split()[1])
    return 0


def end(process):
    subprocess.run(['xdotool', 'key', 'Escape'], capture_output=True)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def time_first_paint(screen, command, cwd, watch_title=False):
    """Seconds from start to the centre of the screen turning black (and, when
    asked, to the first lit pixel of the title line). Leaves the process running."""
    screen.fill_root(WHITE)
    start = time.monotonic()
    process = subprocess.Popen(['wine', *command], cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while screen.pixel(512, 384) != BLACK:
        if time.monotonic() - start > 60:
            raise RuntimeError('no first paint from %s' % command)
        time.sleep(0.001)
    painted = time.monotonic() - start
    title = None
    if watch_title:
        while title is None and time.monotonic() - start < 60:
            if not screen.only_greys(0, 0, 240, 13, (0,)):
                title = time.monotonic() - start - painted
            else:
                time.sleep(0.001)
    return process, painted, title


def title_after_paint(folder, title_text):
    """Milliseconds from the session window's first black fill to the drawing
    of the title line, from Wine's timestamped traces of the program's own
    GDI calls (no screen-reading latency on either side)."""
    handle, log = tempfile.mkstemp(prefix='tovik-bench-trace-', suffix='.log')
    with os.fdopen(handle, 'w') as err:
        env = dict(os.environ, WINEDEBUG='+timestamp,+bitblt,+text')
        process = subprocess.Popen(['wine', os.path.join(folder, 'Tovik.scr'), '/s'], cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=err, env=env)
        time.sleep(2.5)
        end(process)
    fill = title = None
    with open(log, errors='replace') as f:
        for line in f:
            stamp = line.split(':', 1)[0]
            if fill is None and 'NtGdiPatBlt' in line and '1024x768' in line and 'rop=f00021' in line:
                fill = float(stamp)
            elif fill is not None and 'DrawTextExW L"%s"' % title_text in line:
                title = float(stamp)
                break
    os.remove(log)
    if fill is None or title is None:
        raise RuntimeError('no fill or no title line in the trace')
    return (title - fill) * 1000


def alternating(first, second, rounds=ROUNDS):
    """Runs the two measurements next to each other in every round, each
    first in every other round, so that a busy spell of the machine weighs
    on both. Returns the median of the rounds' ratios first / second and the
    lists of what each returned (a number, or a tuple whose first item is
    the time compared)."""
    ratios, firsts, seconds = [], [], []
    for round_ in range(rounds):
        if round_ % 2 == 0:
            a = first()
            b = second()
        else:
            b = second()
            a = first()
        firsts.append(a)
        seconds.append(b)
        ratios.append((a[0] if isinstance(a, tuple) else a) / (b[0] if isinstance(b, tuple) else b))
    return statistics.median(ratios), firsts, seconds


def start_up(screen, folder):
    """The median ratio of Tovik.scr's first paint to the baseline's, the
    medians of both, and the slowest title line seen after the paint."""
    def tovik():
        process, painted, title = time_first_paint(screen, [os.path.join(folder, 'Tovik.scr'), '/s'], folder,
                                                   watch_title=True)
        end(process)
        return painted, title

    def baseline():
        process, painted, _ = time_first_paint(screen, [BASELINE], folder)
        end(process)
        return painted

    ratio, tovik_runs, baseline_runs = alternating(tovik, baseline, START_ROUNDS)
    return (ratio, statistics.median(painted for painted, _ in tovik_runs), statistics.median(baseline_runs),
            max(title for _, title in tovik_runs))


RUNNING_ROUNDS = int(os.environ.get('BENCH_RUNNING_ROUNDS', '4'))
TITLE_SECONDS = 8.5  # the two title phases of a session


def running_cost(screen, folder):
    """The session's CPU after its title, sampled in rounds that alternate with
    the baseline program idling in the same prefix for the same time, so
    that Wine's own services (its driver host, the wineserver), busy or quiet
    as the machine makes them, weigh the same on both sides. Returns, as %
    of one core and the median over the rounds: Tovik.scr's own time plus
    its share of the wineserver (the wineserver's time beyond the
    baseline's round), the whole prefix's time beyond the baseline's round,
    the same two figures during the title phases, and the mean time of each
    process on each side."""
    seconds = CPU_SECONDS / RUNNING_ROUNDS
    own, beyond, title_own, title_beyond = [], [], [], []
    sides = {'session': {}, 'baseline': {}}

    def measure(command, wait):
        process, _, _ = time_first_paint(screen, command, folder)
        time.sleep(0.5)
        first = cpu_sample()
        time.sleep(wait)
        second = cpu_sample()
        time.sleep(seconds)
        third = cpu_sample()
        end(process)
        return cpu_between(first, second), cpu_between(second, third)

    def add(side, by_name):
        for name, spent in by_name.items():
            sides[side][name] = sides[side].get(name, 0.0) + spent / seconds / RUNNING_ROUNDS * 100

    for _ in range(RUNNING_ROUNDS):
        title, pairs = measure([os.path.join(folder, 'Tovik.scr'), '/s'], TITLE_SECONDS)
        base_title, base = measure([BASELINE], TITLE_SECONDS)
        add('session', pairs)
        add('baseline', base)
        for spent, idle, span, mine, whole in ((pairs, base, seconds, own, beyond),
                                               (title, base_title, TITLE_SECONDS, title_own, title_beyond)):
            share = max(0.0, wineserver(spent) - wineserver(idle))
            mine.append((spent.get('Tovik.scr', 0.0) + share) / span * 100)
            # A difference below zero is the machine's noise: it counts as none.
            whole.append(max(0.0, sum(spent.values()) - sum(idle.values())) / span * 100)
    median = statistics.median
    return median(own), median(beyond), median(title_own), median(title_beyond), sides


def report_running(what, folder, screen, with_title):
    own, beyond, title_own, title_beyond, sides = running_cost(screen, folder)
    report('running: %s, Tovik.scr and its wineserver share, %% of a core' % what, own, 1.0, '%')
    report('running: %s, the prefix beyond the idle baseline, %% of a core' % what, beyond, 1.0, '%')
    if with_title:
        report('running: the title phases, Tovik.scr and its wineserver share', title_own, 5.0, '%')
        report('running: the title phases, the prefix beyond the idle baseline', title_beyond, 5.0, '%')
    names = sorted(set(sides['session']) | set(sides['baseline']))
    print('    (%% of a core, session / idle baseline, mean of %d alternating rounds of %.0f s: %s)'
          % (RUNNING_ROUNDS, CPU_SECONDS / RUNNING_ROUNDS,
             ', '.join('%s %.2f / %.2f' % (name, sides['session'].get(name, 0.0), sides['baseline'].get(name, 0.0))
                       for name in names)))


def session_memory(screen, folder):
    process, painted, _ = time_first_paint(screen, [os.path.join(folder, 'Tovik.scr'), '/s'], folder)
    time.sleep(2)
    kib = peak_memory_kib(process.pid)
    end(process)
    return painted, kib


def dialog_start(folder):
    start = time.monotonic()
    process = subprocess.Popen(['wine', os.path.join(folder, 'Tovik.scr')], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while True:
        found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^Settings for Tovik'],
                               capture_output=True, text=True).stdout.split()
        if found:
            shown = time.monotonic() - start
            break
        if time.monotonic() - start > 60:
            raise RuntimeError('the settings dialog did not show')
        time.sleep(0.01)
    subprocess.run(['xdotool', 'windowfocus', '--sync', found[-1]], capture_output=True)
    end(process)
    return shown


def progress_folder():
    """The prefix's %APPDATA%\\Tovik\\progress, where sessions keep their rounds."""
    prefix = os.environ.get('WINEPREFIX', os.path.expanduser('~/.wine'))
    return os.path.join(prefix, 'drive_c', 'users', getpass.getuser(), 'AppData', 'Roaming', 'Tovik', 'progress')


def set_remembering(on):
    folder = progress_folder()
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'remember'), 'w') as f:
        f.write('on\n' if on else 'off\n')


def progress_start_up(screen, folder):
    """The median ratio of the pack's session's first paint with its progress
    stored to that with remembering off, both medians and the store's size."""
    set_remembering(True)
    before = set(os.listdir(progress_folder()))
    # One session runs to its first pair, which stores the round's place.
    process, _, _ = time_first_paint(screen, [os.path.join(folder, 'Tovik.scr'), '/s'], folder)
    start = time.monotonic()
    while set(os.listdir(progress_folder())) == before and time.monotonic() - start < 30:
        time.sleep(0.2)
    end(process)
    stored = [name for name in set(os.listdir(progress_folder())) - before if name.endswith('.progress')]
    if not stored:
        raise RuntimeError('the session stored no progress')
    size = os.path.getsize(os.path.join(progress_folder(), stored[0]))
    def session(on):
        set_remembering(on)
        process, painted, _ = time_first_paint(screen, [os.path.join(folder, 'Tovik.scr'), '/s'], folder)
        end(process)
        return painted

    ratio, remembering, off = alternating(lambda: session(True), lambda: session(False), START_ROUNDS)
    set_remembering(True)
    return ratio, statistics.median(remembering), statistics.median(off), size


def main():
    screen = xscreen.Screen()
    # Warm Wine up once so that neither side pays for the first start of the prefix.
    small, _ = make_folder(2)
    large, large_pack = make_folder(32767)
    process, _, _ = time_first_paint(screen, [BASELINE], small)
    end(process)

    ratio, tovik, baseline, title = start_up(screen, small)
    report('start-up: first paint, Tovik.scr / baseline program', ratio, 1.1, 'x')
    print('    (the median ratio of %d rounds, each running both; medians: Tovik.scr %.3f s, baseline %.3f s;'
          ' title line seen on screen %.1f ms after it, slowest run)' % (START_ROUNDS, tovik, baseline, title * 1000))
    drawn = max(title_after_paint(small, 'Benchmark pack') for _ in range(ROUNDS))
    report('start-up: title line drawn after the first paint (slowest run)', drawn, 350, ' ms')

    report_running('%d s of timed pairs' % CPU_SECONDS, small, screen, True)
    cjk, _ = make_folder(2)
    make_pack(cjk, 200, cjk=True)  # over the folder's pack, which Tovik.ini names
    report_running('%d s of CJK pairs (fallback faces)' % CPU_SECONDS, cjk, screen, False)
    shutil.rmtree(cjk, ignore_errors=True)

    ratio, large_runs, small_runs = alternating(lambda: session_memory(screen, large),
                                                lambda: session_memory(screen, small))
    report('largest pack: session start-up, 32767 pairs / 2 pairs', ratio, 1.5, 'x')
    small_kib, large_kib = [kib for _, kib in small_runs], [kib for _, kib in large_runs]
    growth = (max(large_kib) - max(small_kib)) * 1024 / os.path.getsize(large_pack)
    report('largest pack: session peak memory growth / pack size', growth, 3.0, 'x')
    print('    (peak %d KiB with 2 pairs, %d KiB with 32767 pairs; pack %d bytes)'
          % (max(small_kib), max(large_kib), os.path.getsize(large_pack)))

    ratio, remembering, off, size = progress_start_up(screen, large)
    report('progress: session start-up, 32767-pair store / remembering off', ratio, 1.05, 'x')
    print('    (%.3f s with the store of %d bytes, %.3f s without)' % (remembering, size, off))

    ratio, _, _ = alternating(lambda: dialog_start(large), lambda: dialog_start(small))
    report('largest pack: settings dialog shown, 32767 pairs / 2 pairs', ratio, 1.5, 'x')

    report('executable: size of Tovik.scr', os.path.getsize(PROGRAM) / 1e6, 4.0, ' MB')

    shutil.rmtree(small, ignore_errors=True)
    shutil.rmtree(large, ignore_errors=True)
    screen.close()
    if failures:
        print('over the bound: ' + ', '.join(failures))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
