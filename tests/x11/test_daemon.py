"""The module under the real daemon (Debian's xscreensaver) on a virtual
display: ~/.xscreensaver lists `tovik -root -pack ...`, `xscreensaver-command
-activate` starts it in the daemon's window, it draws the title there, and
`-deactivate` ends it. The daemon launches no module as root, so it runs as
a plain user made for the test (and removed after it); the display is
started with -ac so that this user may draw on it."""
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from module_harness import MODULE, SHARE, TITLE_COLOUR, VirtualDisplay, dominant, ink_rows, lit, sample_folder, wait_for

DAEMON = shutil.which('xscreensaver')


def module_pids(uid, module):
    """The running tovik processes of a user."""
    pids = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            if os.stat('/proc/' + entry).st_uid != uid:
                continue
            with open('/proc/%s/cmdline' % entry, 'rb') as f:
                argv = f.read().split(b'\0')
        except OSError:
            continue
        if argv and os.path.realpath(argv[0].decode(errors='replace')) == os.path.realpath(module):
            pids.append(int(entry))
    return pids


@unittest.skipUnless(DAEMON and os.geteuid() == 0, 'needs xscreensaver and root to make a test user')
class UnderTheDaemon(unittest.TestCase):
    def setUp(self):
        self.user = 'tovik-xss-%d' % os.getpid()
        self.home = tempfile.mkdtemp(prefix='tovik-xss-home-')
        subprocess.run(['useradd', '-M', '-d', self.home, '-s', '/bin/sh', self.user], check=True)
        self.addCleanup(subprocess.run, ['userdel', self.user], check=False)
        self.addCleanup(shutil.rmtree, self.home, True)
        entry = pwd.getpwnam(self.user)
        self.uid = entry.pw_uid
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
        with open(os.path.join(self.home, '.xscreensaver'), 'w') as f:
            f.write('timeout:\t0:30:00\nlock:\tFalse\nfade:\tFalse\nunfade:\tFalse\nsplash:\tFalse\n'
                    'mode:\tone\nselected:\t0\n'
                    'programs:\t"Tovik" %s -root -pack %s \\n\n'
                    % (self.module, os.path.join(self.folder, 'english-french.pac')))
        os.chown(os.path.join(self.home, '.xscreensaver'), entry.pw_uid, entry.pw_gid)

    def as_user(self, *command, **kwargs):
        env = ['env', '-i', 'DISPLAY=' + self.display.name, 'HOME=' + self.home, 'USER=' + self.user,
               'PATH=' + os.environ.get('PATH', '/usr/bin:/bin')]
        return ['runuser', '-u', self.user, '--', *env, *command]

    def command(self, *args):
        return subprocess.run(self.as_user('xscreensaver-command', *args), capture_output=True, text=True,
                              timeout=20)

    def test_activated_and_deactivated_by_the_daemon(self):
        log = open(os.path.join(self.folder, 'daemon.log'), 'w')
        daemon = subprocess.Popen(self.as_user(DAEMON, '-no-splash', '-verbose'), stdout=log, stderr=log,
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

        # The title lines in the daemon's window.
        title = wait_for(lambda: (lambda rows: rows if len(ink_rows(rows)) == 3 else None)(
            self.display.pixels(0, 0, 400, 60)), 15, what='the title under the daemon')
        self.assertEqual(dominant(lit(title)), TITLE_COLOUR)
        self.display.screenshot('daemon-title')
        time.sleep(1)
        self.assertIn(pid, module_pids(self.uid, self.module))

        self.assertEqual(self.command('-deactivate').returncode, 0)
        wait_for(lambda: pid not in module_pids(self.uid, self.module), 15, what='tovik to end on deactivation')
        with open(log.name) as f:
            text = f.read()
        self.assertIn('killing pid %d' % pid, text)
        self.assertNotIn('crashed', text)
        self.assertNotIn('dumped core', text)


if __name__ == '__main__':
    unittest.main()
