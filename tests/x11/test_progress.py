"""The module remembers the learner's round: started again and again, as a
daemon activates it, each run goes on where the last one stopped (ended by
SIGTERM at any point), kept in $XDG_STATE_HOME/tovik; -no-remember and the
tovik.remember resource turn that off. The progress file is read back as
the module writes it: a magic, the pack's key, the pair count, the last
position shown, the round's order, a check sum."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from module_harness import Module, VirtualDisplay, packs, wait_for

PAIRS = 40


def progress_files(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith('.progress')) if os.path.isdir(folder) else []


def read_progress(path):
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:8] == b'TOVIKPR1', data[:8]
    count, position = struct.unpack_from('<II', data, 16)
    order = list(struct.unpack_from('<%dH' % count, data, 24))
    return position, order


class Remembering(unittest.TestCase):
    def setUp(self):
        self.display = VirtualDisplay()
        self.folder = tempfile.mkdtemp(prefix='tovik-x11-progress-')
        self.state = os.path.join(self.folder, 'state')
        self.pack = os.path.join(self.folder, 'words.pac')
        # The fast mode: a pair a tick once the title is over.
        with open(self.pack, 'wb') as f:
            f.write(packs.pack([('one %d' % k, 'two %d' % k) for k in range(1, PAIRS + 1)], min_times=(0, 0)))

    def tearDown(self):
        self.display.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def activation(self, *args):
        """A run of the module, as the daemon starts it, with the title sped up."""
        return Module(self.display, ['-root', '-pack', self.pack, *args], cwd=self.folder,
                      env=self.display.env(XDG_STATE_HOME=self.state, TOVIK_TRACE_TICKS='1'), fast_title=True)

    def test_three_activations_go_on_through_one_round(self):
        places = []
        orders = []
        for run in range(3):
            before = places[-1] if places else 0
            module = self.activation()
            try:
                def moved():
                    files = progress_files(os.path.join(self.state, 'tovik'))
                    if not files:
                        return None
                    position, order = read_progress(os.path.join(self.state, 'tovik', files[0]))
                    return (position, order) if position >= before + 5 else None
                position, order = wait_for(moved, 30, what='the round to move on in run %d' % run)
            finally:
                self.assertNotEqual(module.end(), None, 'ended by SIGTERM')
            files = progress_files(os.path.join(self.state, 'tovik'))
            self.assertEqual(len(files), 1, files)
            position, order = read_progress(os.path.join(self.state, 'tovik', files[0]))
            places.append(position)
            orders.append(order)
        self.assertEqual(sorted(orders[0]), list(range(1, PAIRS + 1)))
        self.assertEqual(orders[1], orders[0], 'the same round goes on')
        self.assertEqual(orders[2], orders[0])
        self.assertTrue(places[0] < places[1] < places[2] <= PAIRS, places)

    def test_no_remember_and_the_resource_keep_nothing(self):
        # The last run remembers: it shows that the runs last long enough to write.
        for args, resource in ((['-no-remember'], None), ([], 'tovik.remember: false\n'), ([], None)):
            with self.subTest(args=args, resource=resource):
                if resource:
                    subprocess.run(['xrdb', '-merge'], input=resource, text=True, env=self.display.env(), check=True)
                module = self.activation(*args)
                try:
                    wait_for(lambda: module.stderr().count('tovik: tick 2\n') >= 60 or not module.running(), 30,
                             what='pairs shown')
                finally:
                    module.end()
                self.assertEqual(len(progress_files(os.path.join(self.state, 'tovik'))), 0 if args or resource else 1)
                if resource:
                    subprocess.run(['xrdb', '-remove'], env=self.display.env(), check=True)


if __name__ == '__main__':
    unittest.main()
