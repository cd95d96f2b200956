"""Measurements of the X11 module (build/bench/tovik, the benchmarks' Release tree) on a virtual display
of its own, each printed with its bound:
  start-up  process start -> first title line on the screen, beside a minimal
            program that maps a window and draws a line through Pango as the
            module does (the median ratio of rounds running both); for comparison, the same program
            drawing its line with the server's font and with Xft
  running   CPU time of the module over 60 s of timed pairs after the title,
            as a share of one core, with a pack whose strings are Chinese,
            Japanese and Korean (drawn in fallback faces)
  hostile   the module's peak memory while it makes a pack of a deck of four
            PNGs whose text chunks claim 2 GB and of a list of 15 legal
            8000 x 8000 PNGs, above its peak on a pack, with 2 cores and all,
            against 512 MB; the 15 PNGs' also against 3 times their files
Run by scripts/bench.sh."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# The module and its baselines from the benchmarks' own Release tree.
os.environ.setdefault('TOVIK_BUILD_DIR', os.path.join(ROOT, 'build', 'bench'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'x11'))
from module_harness import BUILD_DIR, MODULE, VirtualDisplay, sample_folder  # noqa: E402
from session_bench import TICK, make_pack, report, failures  # noqa: E402

BASELINE = os.path.join(BUILD_DIR, 'bench', 'baseline_xlib')
BASELINE_XFT = os.path.join(BUILD_DIR, 'bench', 'baseline_xft')
BASELINE_PANGO = os.path.join(BUILD_DIR, 'bench', 'baseline_pango')
ROUNDS = int(os.environ.get('BENCH_ROUNDS', '41'))
CPU_SECONDS = int(os.environ.get('BENCH_CPU_SECONDS', '60'))
WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def first_line(display, command, cwd):
    """Seconds from the start of the command to the first pixel of a line of
    text (neither the white bare screen nor black) at the top-left corner.
    Leaves the process running."""
    display.screen.fill_root(WHITE)
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=display.env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    while display.screen.only_greys(0, 0, 240, 13, (0, 255)):
        if time.monotonic() - start > 30:
            process.kill()
            raise RuntimeError('no first line from %s' % command[0])
        time.sleep(0.0002)
    return process, time.monotonic() - start


def end(process):
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def start_up(display, folder, pack):
    """The module's start-up against the Pango baseline's, run next to each
    other in every round (each first in every other round), as the median
    of the rounds' ratios, so that a busy spell of the machine weighs on
    both; and the medians of the module, the Pango, Xlib and Xft baselines."""
    module, pango = [MODULE, '-root', '-pack', pack], [BASELINE_PANGO]
    times = {name: [] for name in ('module', 'pango', 'xlib', 'xft')}
    ratios = []

    def run(name, command):
        process, elapsed = first_line(display, command, folder)
        end(process)
        times[name].append(elapsed)
        return elapsed

    for round_ in range(ROUNDS):
        if round_ % 2 == 0:
            ratios.append(run('module', module) / run('pango', pango))
        else:
            pango_seconds = run('pango', pango)
            ratios.append(run('module', module) / pango_seconds)
        run('xlib', [BASELINE])
        run('xft', [BASELINE_XFT])
    medians = {name: statistics.median(seconds) for name, seconds in times.items()}
    return statistics.median(ratios), medians


def cpu_seconds(pid):
    """CPU seconds the process has used so far (user and system)."""
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def running_cost(display, folder, pack):
    process, _ = first_line(display, [MODULE, '-root', '-pack', pack], folder)
    time.sleep(9)  # the two title phases
    before = cpu_seconds(process.pid)
    time.sleep(CPU_SECONDS)
    used = cpu_seconds(process.pid) - before
    alive = process.poll() is None
    end(process)
    if not alive:
        raise RuntimeError('the module ended while it was measured')
    return used / CPU_SECONDS * 100


def pack_made(cache):
    """True once the module's cache holds a pack made whole (a folder of its
    own, no longer one being made)."""
    packs = os.path.join(cache, 'tovik')
    return os.path.isdir(packs) and any('.making' not in name for name in os.listdir(packs))


def peak_megabytes(display, folder, chosen, cores):
    """The module's peak resident size (MB) once it runs its session on what
    it was given, a learner's file made into a pack in a cache of its own
    first."""
    cache = tempfile.mkdtemp(prefix='cache-', dir=folder)
    env = dict(display.env(), XDG_CACHE_HOME=cache, TOVIK_TRACE_TICKS='1')
    process = subprocess.Popen(['taskset', '-c', cores, MODULE, '-root', '-pack', chosen], cwd=folder, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in process.stderr:  # ticks run while "Making a pack..." is shown, too
        if line.startswith('tovik: tick'):
            break
    else:
        raise RuntimeError('the module ended before its first tick on %s' % chosen)
    if not chosen.endswith('.pac'):
        deadline = time.monotonic() + 120
        while not pack_made(cache):
            if process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError('the module made no pack of %s' % chosen)
            time.sleep(0.05)
    with open('/proc/%d/status' % process.pid) as f:
        peak = next(int(line.split()[1]) for line in f if line.startswith('VmHWM:'))
    end(process)
    return peak / 1024


def hostile_inputs(folder):
    """The deck of text-chunk PNGs and the folder of 15 large PNGs, made by the tests' own makers."""
    sys.path[:0] = [os.path.join(ROOT, 'tests', 'support'), os.path.join(ROOT, 'tests', 'e2e')]
    import hostile_pictures as h
    from anki_packages import Note, apkg
    deck = os.path.join(folder, 'texts.apkg')
    apkg(deck, [Note('basic', ['w%d' % k, 'x <img src="p%d.png">' % k]) for k in range(4)], 'anki21',
         {'p%d.png' % k: h.text_bomb_png(kind) for k, kind in enumerate((b'tEXt', b'zTXt', b'iTXt', b'tEXt'))})
    large = os.path.join(folder, 'large')
    os.mkdir(large)
    return deck, h.write_large_png_list(large)


def main():
    display = VirtualDisplay()
    folder = sample_folder()
    try:
        pack = make_pack(folder, 200)
        # One start of each first, so that none pays for cold caches.
        for command in ([BASELINE_PANGO], [BASELINE], [BASELINE_XFT], [MODULE, '-root', '-pack', pack]):
            process, _ = first_line(display, command, folder)
            end(process)
        ratio, medians = start_up(display, folder, pack)
        module, pango, baseline, xft = (medians[name] for name in ('module', 'pango', 'xlib', 'xft'))
        report('module start-up: first title line, tovik / minimal Pango program', ratio, 1.2, 'x')
        print('    (the median ratio of %d rounds, each running both; medians: tovik %.1f ms, Pango baseline %.1f ms;'
              ' the baseline with its line in the server\'s font %.1f ms, tovik %.2fx it; in Xft %.1f ms, tovik %.2fx'
              ' it)' % (ROUNDS, module * 1000, pango * 1000, baseline * 1000, module / baseline, xft * 1000,
                        module / xft))
        cjk = make_pack(folder, 200, cjk=True)
        report('module running: CPU over %d s of CJK pairs, %% of one core' % CPU_SECONDS,
               running_cost(display, folder, cjk), 0.5, '%')
        deck, large = hostile_inputs(folder)
        large_bytes = sum(os.path.getsize(os.path.join(os.path.dirname(large), name))
                          for name in os.listdir(os.path.dirname(large)))
        all_cores = '0-%d' % (os.cpu_count() - 1)
        for cores in ('0,1', all_cores):
            own = peak_megabytes(display, folder, pack, cores)
            for name, chosen in (('a deck of text-chunk PNGs', deck), ('15 legal 8000 x 8000 PNGs', large)):
                above = peak_megabytes(display, folder, chosen, cores) - own
                report('module making a pack of %s (cores %s): peak above its own, MB' % (name, cores),
                       above, 512, ' MB')
                if chosen == large:
                    report('module making a pack of %s (cores %s): peak above its own / the input' % (name, cores),
                           above * 1024 * 1024 / large_bytes, 3.0, 'x')
    finally:
        display.close()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
