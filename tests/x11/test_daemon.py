"""The module under the real daemon (Debian's xscreensaver) on a virtual
display: ~/.xscreensaver lists tovik, `xscreensaver-command -activate` starts
it in the daemon's window, it draws the title there, and `-deactivate` ends
it by SIGTERM, which the daemon's log counts as a normal end, with no X error
from the module. The ~/.xscreensaver is the one the README's steps make, and
one with a pack chosen as the settings program writes it (`-pack ~/...`, and
a long quoted path with blanks, wrapped inside the quotes as that program
wraps it). The run itself (DaemonRun) serves the package's test too. The
daemon launches no module as root, so it runs as a plain user made for the
test (and removed after it); the display is started with -ac so that this
user may draw on it."""
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from module_harness import MODULE, SHARE, SOURCE_DIR, Module, TITLE_COLOUR, VirtualDisplay, dominant, ink_rows, lit, sample_folder, wait_for

DAEMON = shutil.which('xscreensaver')


def readme_xscreensaver_lines():
    """The lines the README's Linux section says to put in ~/.xscreensaver."""
    with open(os.path.join(SOURCE_DIR, 'README.md')) as f:
        text = f.read()
    linux = text[text.index('## On Linux'):]
    block = re.search(r'```\n(\s*mode:.*?)```', linux, re.S).group(1)
    return [line.strip() for line in block.splitlines() if line.strip()]


def module_pids(uid, module):
    """The running tovik processes of a user: those whose program is the
    module's file (seen from here, also for a process in a chroot)."""
    pids = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            if os.stat('/proc/' + entry).st_uid != uid:
                continue
            # The file itself, not its name: a process in a chroot of
            # another mount namespace names it from that namespace's root.
            if os.path.samefile('/proc/%s/exe' % entry, module):
                pids.append(int(entry))
        except OSError:
            continue
    return pids


def wrapped_programs_line(command, pack):
    """The programs: entry as XScreenSaver's settings program writes a
    long one: the pack's path quoted, and the line wrapped at a blank inside
    it with tabs, a backslash and the next line's indent."""
    head, tail = pack.split(' ', 1)
    return ('programs:\t\t\t\t\t\t\t\t      \\\n'
            '  "Tovik"  %s -root -pack "%s\t\t\t\t\\\n  %s"\t    \\n\\\n' % (command, head, tail))


class DaemonRun:
    """Runs the daemon as a plain user on a virtual display; the user's home
    (self.home, self.uid), the display (self.display), a folder for the
    daemon's log (self.folder) and the module's file as seen from here
    (self.module) are the test's."""

    def write_xscreensaver(self, lines, quick=True):
        """A new ~/.xscreensaver of these lines; quick: without fading and the splash."""
        path = os.path.join(self.home, '.xscreensaver')
        with open(path, 'w') as f:
            if quick:
                f.write('lock:\tFalse\nfade:\tFalse\nunfade:\tFalse\nsplash:\tFalse\n')
            f.write(''.join(line + '\n' for line in lines))
        os.chown(path, self.uid, self.gid)

    def as_user(self, *command, **kwargs):
        env = ['env', '-i', 'DISPLAY=' + self.display.name, 'HOME=' + self.home, 'USER=' + self.user,
               'PATH=' + os.environ.get('PATH', '/usr/bin:/bin')]
        return ['runuser', '-u', self.user, '--', *env, *command]

    def command(self, *args):
        return subprocess.run(self.as_user('xscreensaver-command', *args), capture_output=True, text=True,
                              timeout=20)

    def run_daemon(self, screenshot):
        """Starts the daemon, has it start the module, and sees the title in
        its window; then ends the module through the daemon. The module's
        command line, the title and how the daemon logged the end (if it did
        before it exited)."""
        log = open(os.path.join(self.folder, 'daemon.log'), 'w')
        daemon = subprocess.Popen(self.as_user('xscreensaver', '-no-splash', '-verbose'), stdout=log, stderr=log,
                                  start_new_session=True)

        def stop_daemon():
            self.command('-exit')
            try:
                daemon.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(daemon.pid, signal.SIGKILL)
                daemon.wait()
            log.close()
        self.addCleanup(stop_daemon)

        wait_for(lambda: self.command('-version').returncode == 0, 30, interval=0.3, what='the daemon')
        self.assertFalse(module_pids(self.uid, self.module))
        self.assertEqual(self.command('-activate').returncode, 0)
        pid = wait_for(lambda: module_pids(self.uid, self.module), 20, what='the daemon to start tovik')[0]
        with open('/proc/%d/environ' % pid, 'rb') as f:
            self.assertIn(b'XSCREENSAVER_WINDOW=', f.read())
        with open('/proc/%d/cmdline' % pid, 'rb') as f:
            argv = [a.decode() for a in f.read().split(b'\0') if a]

        # The title lines in the daemon's window.
        title = wait_for(lambda: (lambda rows: rows if len(ink_rows(rows)) == 3 else None)(
            self.display.pixels(0, 0, 400, 60)), 15, what='the title under the daemon')
        self.assertEqual(dominant(lit(title)), TITLE_COLOUR)
        self.display.screenshot(screenshot)
        time.sleep(1)
        self.assertIn(pid, module_pids(self.uid, self.module))

        self.assertEqual(self.command('-deactivate').returncode, 0)
        wait_for(lambda: pid not in module_pids(self.uid, self.module), 15, what='tovik to end on deactivation')
        time.sleep(1)  # for the daemon to log the end, which it does when it waits for it before it exits
        with open(log.name) as f:
            text = f.read()
        self.assertIn('killing pid %d' % pid, text)
        ended = re.findall(r'child pid %d \([^)]*\) exited (\w+)' % pid, text)
        self.assertIn(ended, ([], ['normally']), 'the daemon counts the end as normal')
        self.assertNotIn('crashed', text)
        self.assertNotIn('dumped core', text)
        self.assertNotIn('tovik: ', text, 'the module wrote nothing: no message, no X error')
        return argv, title, ended

    def title_of(self, pack):
        """The title lines of a pack as the module draws them on the root
        window, run directly; the root is black again after."""
        module = Module(self.display, ['-root', '-pack', pack])
        try:
            return wait_for(lambda: (lambda rows: rows if len(ink_rows(rows)) == 3 else None)(
                self.display.pixels(0, 0, 400, 60)), 10, what='the title')
        finally:
            module.end()
            subprocess.run(['xsetroot', '-display', self.display.name, '-solid', 'black'], check=True, timeout=10)


@unittest.skipUnless(DAEMON and os.geteuid() == 0, 'needs xscreensaver and root to make a test user')
class UnderTheDaemon(DaemonRun, unittest.TestCase):
    def setUp(self):
        self.user = 'tovik-xss-%d' % os.getpid()
        self.home = tempfile.mkdtemp(prefix='tovik-xss-home-')
        subprocess.run(['useradd', '-M', '-d', self.home, '-s', '/bin/sh', self.user], check=True)
        self.addCleanup(subprocess.run, ['userdel', self.user], check=False)
        self.addCleanup(shutil.rmtree, self.home, True)
        entry = pwd.getpwnam(self.user)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        os.chown(self.home, entry.pw_uid, entry.pw_gid)

        self.folder = sample_folder()
        self.addCleanup(shutil.rmtree, self.folder, True)
        # The build tree may lie where the test user cannot reach (a clone
        # under /root): the user runs a copy of the module and its data.
        programs = tempfile.mkdtemp(prefix='tovik-xss-bin-')
        self.addCleanup(shutil.rmtree, programs, True)
        os.chmod(programs, 0o755)
        self.module = shutil.copy(MODULE, os.path.join(programs, 'tovik'))
        shutil.copytree(SHARE, os.path.join(programs, 'share', 'tovik'))
        self.display = VirtualDisplay()
        self.addCleanup(self.display.close)

    def test_activated_and_deactivated_by_the_daemon(self):
        self.write_xscreensaver(['mode:\tone', 'selected:\t0', 'programs:\t"Tovik" %s -root -pack %s \\n'
                                 % (self.module, os.path.join(self.folder, 'english-french.pac'))])
        self.run_daemon('daemon-title')

    def test_a_pack_chosen_as_the_settings_program_writes_it(self):
        # The settings program writes the file chooser's choice with ~ for the home folder.
        packs = os.path.join(self.home, 'packs')
        os.makedirs(packs)
        shutil.copy(os.path.join(self.folder, 'greek-english.pac'), packs)
        self.write_xscreensaver(['mode:\tone', 'selected:\t0',
                                 'programs:\t"Tovik" %s -root -pack ~/packs/greek-english.pac \\n' % self.module])
        expected = self.title_of(os.path.join(packs, 'greek-english.pac'))
        argv, title, _ = self.run_daemon('daemon-home-pack')
        self.assertEqual(argv[2:], ['-pack', '~/packs/greek-english.pac'])
        self.assertEqual(title, expected, 'the Greek pack\'s title')

    def test_a_wrapped_path_with_blanks_as_the_settings_program_writes_it(self):
        # A long path with blanks: the settings program wraps the line inside
        # the quotes, and the daemon passes the tabs and the indent on.
        packs = os.path.join(self.home, 'Documents', 'Language learning')
        os.makedirs(packs)
        pack = os.path.join(packs, 'French vocabulary 2026.pac')
        shutil.copy(os.path.join(self.folder, 'greek-english.pac'), pack)
        self.write_xscreensaver(['mode:\tone', 'selected:\t0',
                                 wrapped_programs_line(self.module, '~/Documents/Language learning/French vocabulary 2026.pac')])
        expected = self.title_of(pack)
        argv, title, _ = self.run_daemon('daemon-wrapped-pack')
        self.assertEqual(argv[2], '-pack')
        self.assertRegex(argv[3], r'^~/Documents/Language\t+[ \\\n]*learning/French vocabulary 2026\.pac$')
        self.assertEqual(title, expected, 'the pack of the wrapped path\'s title')

    def test_the_readme_steps_from_a_fresh_file(self):
        # The README's lines, with the module's full path as it says for a
        # module not installed under /usr (the tests run the built one).
        lines = readme_xscreensaver_lines()
        self.assertEqual([line.split(':')[0] for line in lines], ['mode', 'selected', 'programs'])
        lines = [re.sub(r'(?<=") +tovik ', ' %s ' % self.module, line) for line in lines]
        self.assertIn(self.module, lines[2])
        self.write_xscreensaver(lines, quick=False)
        argv, _, ended = self.run_daemon('daemon-readme')
        self.assertEqual(ended, ['normally'])  # logged as the daemon fades back, which this file leaves on
        self.assertEqual(len(argv), 2)
        self.assertIn(argv[1], ('-root', '--root'))  # the daemon writes options with two dashes

if __name__ == '__main__':
    unittest.main()
