"""A fresh Debian bookworm (debootstrap's minbase) in a folder of its own, for
the tests that try what a user does on a new machine: the README's steps, the
package installed with apt. The base system is made once and kept as a
tarball in the cache folder (made anew after a week); each test unpacks a
copy and removes it after. Downloaded packages are kept in the cache too, so
that a second run fetches nothing it has. Each command runs in a mount
namespace of its own, with /proc, /dev and the package cache mounted in the
copy; the mounts go when the command ends, so nothing is left mounted."""
import fcntl
import os
import shutil
import subprocess
import tempfile
import time

CACHE = os.environ.get('TOVIK_CHROOT_CACHE', '/var/cache/tovik-chroot')
SUITE = 'bookworm'
MIRROR = 'http://deb.debian.org/debian'
BASE = os.path.join(CACHE, SUITE + '-minbase.tar')
ARCHIVES = os.path.join(CACHE, 'archives')
MAX_AGE = 7 * 24 * 3600


def available():
    """Whether a chroot can be made here: root, debootstrap and unshare."""
    return os.geteuid() == 0 and bool(shutil.which('debootstrap')) and bool(shutil.which('unshare'))


def _make_base():
    work = tempfile.mkdtemp(prefix='tovik-debootstrap-', dir=CACHE)
    try:
        subprocess.run(['debootstrap', '--variant=minbase', SUITE, work, MIRROR], check=True,
                       stdout=subprocess.DEVNULL, timeout=1800)
        # No service starts from a package's scripts, and apt keeps what it
        # downloads (its `apt` front end deletes it by default).
        policy = os.path.join(work, 'usr', 'sbin', 'policy-rc.d')
        with open(policy, 'w') as f:
            f.write('#!/bin/sh\nexit 101\n')
        os.chmod(policy, 0o755)
        with open(os.path.join(work, 'etc', 'apt', 'apt.conf.d', '90keep-downloads'), 'w') as f:
            f.write('Binary::apt::APT::Keep-Downloaded-Packages "true";\nAPT::Keep-Downloaded-Packages "true";\n')
        os.chmod(work, 0o755)
        subprocess.run(['tar', '-C', work, '-cf', BASE + '.new', '.'], check=True, timeout=600)
        os.replace(BASE + '.new', BASE)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def base_tarball():
    """The cached base system, made (under a lock) when missing or old."""
    os.makedirs(ARCHIVES, exist_ok=True)
    with open(os.path.join(CACHE, 'lock'), 'w') as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(BASE) or time.time() - os.path.getmtime(BASE) > MAX_AGE:
            _make_base()
    return BASE


class Chroot:
    """A copy of the base system; close() removes it."""

    def __init__(self):
        base = base_tarball()
        self.root = tempfile.mkdtemp(prefix='tovik-chroot-')
        subprocess.run(['tar', '-C', self.root, '-xf', base], check=True, timeout=600)
        os.chmod(self.root, 0o755)  # the system's /, which everyone enters
        shutil.copy('/etc/resolv.conf', os.path.join(self.root, 'etc', 'resolv.conf'))

    def path(self, inside):
        """The host's path of a path inside."""
        return os.path.join(self.root, inside.lstrip('/'))

    def command(self, *command, user=None, env=None):
        """The host's command line that runs a command inside, as root or
        as a user, with a clean environment (PATH, HOME, and env)."""
        inner = ['env', '-i', 'PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin',
                 'LANG=C.UTF-8', 'DEBIAN_FRONTEND=noninteractive']
        inner += ['%s=%s' % item for item in (env or {}).items()]
        if user:
            inner = ['runuser', '-u', user, '--'] + inner + ['HOME=/home/' + user, 'USER=' + user]
        else:
            inner += ['HOME=/root']
        mount = ('set -e; r="$1"; shift; mount -t proc proc "$r/proc"; mount --rbind /dev "$r/dev"; '
                 'mount --bind "$0" "$r/var/cache/apt/archives"; exec chroot "$r" "$@"')
        return ['unshare', '--mount', '--propagation', 'private', '--', 'sh', '-c', mount, ARCHIVES, self.root,
                *inner, *command]

    def run(self, *command, user=None, env=None, check=True, timeout=1800, **kwargs):
        """Runs a command inside and waits for it. Commands as root (apt
        among them) run one at a time across chroots, for apt's lock on
        the shared package cache."""
        if user:
            return subprocess.run(self.command(*command, user=user, env=env), check=check, timeout=timeout, **kwargs)
        with open(os.path.join(CACHE, 'archives.lock'), 'w') as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            return subprocess.run(self.command(*command, user=user, env=env), check=check, timeout=timeout, **kwargs)

    def shell(self, script, **kwargs):
        """A line of shell, as root, as a user types it at a root prompt."""
        return self.run('sh', '-ec', script, **kwargs)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)
