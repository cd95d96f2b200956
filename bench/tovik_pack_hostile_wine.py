"""tovik-pack.exe under Wine on each hostile picture of
tests/support/hostile_pictures.py, alone in a word list: the CPU time create
takes (its Wine processes, the wineserver apart) above that of
`tovik-pack.exe --help`, against the 2 seconds a picture may take, as the
native build's figures in tovik_pack_hostile_bench.cpp; then its peak memory
above that of `--help` making a pack of 15 legal 8000 x 8000 PNGs, against
512 MB. Run by scripts/bench.sh inside scripts/with-wine-env."""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(ROOT, 'build', 'windows', 'tovik-pack.exe')
MOST_SECONDS = 2.0
MOST_MEGABYTES = 512

sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))
import hostile_pictures  # noqa: E402


def cpu_of(args, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(['wine', TOOL] + args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    folder = tempfile.mkdtemp(prefix='tovik-pack-hostile-wine-')
    failed = False
    try:
        cpu_of(['--help'], folder)  # Wine's first start in the prefix is slower
        own = min(cpu_of(['--help'], folder) for _ in range(3))
        print('each hostile picture alone in a list, CPU of tovik-pack.exe create above its own %.2f s:' % own)
        for name, data, _ in hostile_pictures.HOSTILE:
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)
            with open(os.path.join(folder, 'words.txt'), 'w') as f:
                f.write('w\tx\t%s\n' % name)
            seconds = cpu_of(['create', 'words.txt', '-o', 'words.pac'], folder) - own
            over = seconds > MOST_SECONDS
            failed |= over
            print('  %-66s %7.3f (bound %.3f)%s' % (name + ': CPU seconds', max(seconds, 0), MOST_SECONDS,
                                                    '  OVER' if over else ''))
            os.unlink(os.path.join(folder, name))
        # The largest peak of any child so far is --help's: the next one is create's.
        own = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
        hostile_pictures.write_large_png_list(folder)
        cpu_of(['create', 'words.txt', '-o', 'large.pac'], folder)
        above = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024 - own
        over = above > MOST_MEGABYTES
        failed |= over
        print('  %-66s %7.1f (bound %d)%s' % ('15 legal 8000 x 8000 PNGs: memory above --help\'s, MB', above,
                                               MOST_MEGABYTES, '  OVER' if over else ''))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
