"""The learner's round under the real daemon: with a pack of six pictured
pairs, three activations of Debian's xscreensaver, each ended by the
daemon's SIGTERM on deactivation, go on through one round. What the module
drew is read off the screen (each pair's picture is a square of a colour of
its own) and checked against the progress store in ~/.local/state/tovik,
which the test reads as the module writes it and through `tovik-pack info`:
every pair is drawn once before any is drawn twice, each session starts
where the last one stopped, and a new round begins once the six are done.

Each session is deactivated as soon as its last pair is on the screen,
between the module's own writes (it writes at a session's first pair and
every four after): the daemon's SIGTERM makes it write where it stopped
before it ends, so the sessions together lose nothing. The daemon launches
no module as root: run as root, the test makes a plain user for itself, as
the daemon's other test does; run as a plain user, it runs the daemon as
itself. Either way the home folder is a throwaway one."""
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from module_harness import (BUILD_DIR, FAKETIME_LIBRARY, HEIGHT, LABEL_COLOUR, MODULE, SHARE, STRING1_COLOURS,
                            STRING2_COLOURS, TITLE_COLOUR, WIDTH, VirtualDisplay, make_images, packs, read_bmp,
                            wait_for)
from test_daemon import DAEMON, DaemonRun, module_pids
from test_progress import progress_files, read_progress

PAIRS = 6
PICTURE_SIZE = 64
# Rows of the screen read for the pictures: every PICTURE_SIZE // 4 pixels,
# so each picture crosses four of them whatever its place.
ROW_STEP = PICTURE_SIZE // 4
# A picture counts as drawn when all the pixels read of it are its colour
# (four rows of it): one half drawn is not yet a showing of its own.
PICTURE_PIXELS = 4 * PICTURE_SIZE


def picture_colours():
    """A colour of the session's table for each pair's picture, none of them
    a colour of the text or of the logo."""
    taken = set(STRING1_COLOURS) | set(STRING2_COLOURS) | {LABEL_COLOUR, TITLE_COLOUR}
    taken |= {p for row in read_bmp(os.path.join(SHARE, 'Tovik.bmp')) for p in row}
    free = [c for c in make_images.PALETTE if c not in taken and sum(c) > 150]
    step = len(free) // PAIRS
    return [free[k * step] for k in range(PAIRS)]


def shown_between(before, after):
    """The pairs a session showed from one stored place to a later one, as
    (position, order) pairs: the rest of the old round, then the new round's
    start when the round changed."""
    position, order = before
    new_position, new_order = after
    if new_order == order and new_position >= position:
        return order[position:new_position]
    return order[position:] + new_order[:new_position]


@unittest.skipUnless(DAEMON, 'needs the xscreensaver daemon (scripts/install-deps.sh installs it)')
class RoundUnderTheDaemon(DaemonRun, unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix='tovik-xsp-home-')
        self.addCleanup(shutil.rmtree, self.home, True)
        self.as_root = os.geteuid() == 0
        if self.as_root:
            self.user = 'tovik-xsp-%d' % os.getpid()
            subprocess.run(['useradd', '-M', '-d', self.home, '-s', '/bin/sh', self.user], check=True)
            self.addCleanup(subprocess.run, ['userdel', self.user], check=False)
        else:
            self.user = pwd.getpwuid(os.getuid()).pw_name
        entry = pwd.getpwnam(self.user)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        os.chown(self.home, self.uid, self.gid)

        # The build tree may lie where the test user cannot reach (a clone
        # under /root): the user runs a copy of the module and its data.
        programs = tempfile.mkdtemp(prefix='tovik-xsp-bin-')
        self.addCleanup(shutil.rmtree, programs, True)
        os.chmod(programs, 0o755)
        self.module = shutil.copy(MODULE, os.path.join(programs, 'tovik'))
        shutil.copytree(SHARE, os.path.join(programs, 'share', 'tovik'))

        # The pack, in the user's home: a whole pair (no first string alone)
        # every two seconds, Run A throughout, each with its picture above it.
        self.colours = picture_colours()
        self.pack = os.path.join(self.home, 'pictures.pac')
        with open(self.pack, 'wb') as f:
            f.write(packs.pack([('word %d' % k, 'mot %d' % k, 'p%d' % k) for k in range(1, PAIRS + 1)],
                               min_times=(0, 2), iterations=(1, 0)))
        for k, colour in enumerate(self.colours, 1):
            make_images.write_bmp8(os.path.join(self.home, 'p%d.bmp' % k),
                                   make_images.canvas(PICTURE_SIZE, PICTURE_SIZE, colour))
        subprocess.run(['chown', '-R', '%d:%d' % (self.uid, self.gid), self.home], check=True)

        self.folder = tempfile.mkdtemp(prefix='tovik-xsp-log-')
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.display = VirtualDisplay()
        self.addCleanup(self.display.close)

    def as_user(self, *command, **kwargs):
        if self.as_root:
            return super().as_user(*command, **kwargs)
        return ['env', '-i', 'DISPLAY=' + self.display.name, 'HOME=' + self.home, 'USER=' + self.user,
                'PATH=' + os.environ.get('PATH', '/usr/bin:/bin'), *command]

    def store(self):
        """The pack's stored (position, order), or None before the first write."""
        folder = os.path.join(self.home, '.local', 'state', 'tovik')
        files = progress_files(folder)
        self.assertLessEqual(len(files), 1, files)
        return read_progress(os.path.join(folder, files[0])) if files else None

    def picture_shown(self):
        """The pair whose picture is on the screen and where (its first
        pixels read), or None. The place tells one showing of a pair from
        the next: a new round may begin with the pair the last one ended on."""
        counts = [0] * PAIRS
        first = [None] * PAIRS
        index = {colour: k for k, colour in enumerate(self.colours)}
        for y in range(0, HEIGHT, ROW_STEP):
            for x, p in enumerate(self.display.pixels(0, y, WIDTH, 1)[0]):
                k = index.get(p)
                if k is not None:
                    counts[k] += 1
                    first[k] = first[k] or (x, y)
        drawn = [k for k, n in enumerate(counts) if n >= PICTURE_PIXELS]
        # Two when the next pair was drawn while the rows were read one by
        # one: the next look sees it alone.
        return (drawn[0] + 1, first[drawn[0]]) if len(drawn) == 1 else None

    def tool_progress(self):
        """The progress line `tovik-pack info` prints for the pack with the user's home."""
        out = subprocess.run(['env', '-i', 'HOME=' + self.home, os.path.join(BUILD_DIR, 'tovik-pack'), 'info',
                              self.pack], capture_output=True, text=True, check=True, timeout=30).stdout
        return re.search(r'^progress: (.*)$', out, re.M).group(1)

    def activate(self):
        """Asks the daemon to blank the screen until it has started the
        module, asking again every few seconds, and gives the module's pid.
        On a busy machine the daemon may refuse at first (xscreensaver-command
        fails) or start nothing while it settles after its own start; a
        daemon that never does leaves nothing of the module to test."""
        end = time.monotonic() + 40
        refused = ''
        while time.monotonic() < end:
            asked = self.command('-activate')
            if asked.returncode != 0:
                refused = asked.stdout + asked.stderr
                time.sleep(1)
                continue
            try:
                return wait_for(lambda: module_pids(self.uid, self.module), 8, what='the daemon to start tovik')[0]
            except AssertionError:
                pass
        with open(os.path.join(self.folder, 'daemon.log')) as f:
            raise unittest.SkipTest('the daemon started no tovik (-activate: %s):\n%s' % (refused, f.read()[-3000:]))

    def session(self, pairs, screenshot=None):
        """One activation until this many pairs have been drawn, then a
        deactivation while the last is up. The pairs drawn, the store's place
        at the start and after the end, and what `tovik-pack info` says
        after. screenshot: a name for the screen before the deactivation."""
        before = self.store() or (0, [])
        self.assertFalse(module_pids(self.uid, self.module), 'no module before the activation')
        pid = self.activate()
        self.started.append(pid)
        showings = []

        def look():
            shown = self.picture_shown()
            if shown and (not showings or showings[-1] != shown):
                showings.append(shown)
            return len(showings) >= pairs

        wait_for(look, 30, interval=0.05, what='the module to draw %d pairs' % pairs)
        if screenshot:
            self.display.screenshot(screenshot)
        self.assertEqual(self.command('-deactivate').returncode, 0)
        try:
            wait_for(lambda: pid not in module_pids(self.uid, self.module), 15, what='tovik to end on deactivation')
        except AssertionError:
            with open(os.path.join(self.folder, 'daemon.log')) as f:
                log = f.read()
            if not re.search(r'killing pid %d\b' % pid, log):
                # Now and then (about one run in fifty here) the daemon's
                # graphics process ends without signalling its module: the
                # module never heard of the end, and there is nothing of it
                # to test.
                os.kill(pid, signal.SIGKILL)
                raise unittest.SkipTest('the daemon never sent its SIGTERM to the module:\n' + log[-1500:])
            raise
        return [pair for pair, _ in showings], before, self.store(), self.tool_progress()

    def test_three_activations_go_on_through_one_round(self):
        fast_title = 'env LD_PRELOAD=%s FAKETIME="+0 x10" FAKETIME_DONT_FAKE_MONOTONIC=1' % FAKETIME_LIBRARY
        self.write_xscreensaver(['mode:\tone', 'selected:\t0',
                                 'programs:\t"Tovik" %s %s -root -pack ~/pictures.pac \\n' % (fast_title, self.module)])
        self.started = []
        log = open(os.path.join(self.folder, 'daemon.log'), 'w')
        daemon = subprocess.Popen(self.as_user('xscreensaver', '-no-splash', '-verbose'), stdout=log, stderr=log,
                                  start_new_session=True)
        try:
            wait_for(lambda: self.command('-version').returncode == 0, 30, interval=0.3, what='the daemon')
            # Two pairs (the second not written by the module's own count), the
            # round's next three, then its last and a new round's first two.
            sessions = [self.session(2), self.session(3), self.session(3, 'daemon-progress')]
        finally:
            self.command('-exit')
            try:
                daemon.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(daemon.pid, signal.SIGKILL)
                daemon.wait()
            log.close()

        drawn = [pair for pairs, _, _, _ in sessions for pair in pairs]
        self.assertEqual(sorted(drawn[:PAIRS]), list(range(1, PAIRS + 1)),
                         'every pair once before any twice: %s' % drawn)
        for number, (pairs, before, after, _) in enumerate(sessions, 1):
            self.assertEqual(pairs, shown_between(before, after), 'session %d drew what the store says' % number)
        (_, start, first, told1), (_, second_start, second, told2), (_, third_start, third, told3) = sessions
        self.assertEqual(start, (0, []), 'nothing stored before the first session')
        self.assertEqual((second_start, third_start), (first, second), 'each session starts where the last stopped')
        self.assertEqual(first[0], 2, "the daemon's SIGTERM wrote the place of the last pair drawn")
        self.assertEqual(second, (5, first[1]), 'the second session goes on with the same round')
        self.assertEqual(third[0], 2, 'the third ends the round and starts a new one')
        self.assertEqual(sorted(third[1]), list(range(1, PAIRS + 1)))
        self.assertEqual([told1, told2, told3], ['2 of 6 pairs shown in this round', '5 of 6 pairs shown in this round',
                                                 '2 of 6 pairs shown in this round'])

        with open(log.name) as f:
            text = f.read()
        for pid in self.started:
            self.assertIn('killing pid %d' % pid, text, 'the daemon ended each session')
        self.assertNotIn('crashed', text)
        self.assertNotIn('dumped core', text)
        self.assertNotIn('tovik: ', text, 'the module wrote nothing: no message, no X error')
        self.assertEqual(daemon.returncode, 0, text[-2000:])
        left = module_pids(self.uid, self.module)
        self.assertFalse(left, 'no module left running')
        if self.as_root:
            try:
                wait_for(lambda: not self.processes_of_user(), 10, what='every process of the user to end')
            except AssertionError:
                self.fail('left running: %s' % self.processes_of_user())

    def processes_of_user(self):
        """The command lines of the test user's processes."""
        found = []
        for entry in os.listdir('/proc'):
            try:
                if entry.isdigit() and os.stat('/proc/' + entry).st_uid == self.uid:
                    with open('/proc/%s/cmdline' % entry, 'rb') as f:
                        found.append(f.read().replace(b'\0', b' ').decode(errors='replace'))
            except OSError:
                continue
        return found


if __name__ == '__main__':
    unittest.main()
