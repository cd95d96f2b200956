"""Bad input never ends the module and never crashes it: a pack that is
missing, cut short, incomplete or without pairs, a logo that does not load,
and a pair gone missing during the session each write their message on the
screen (a module has no message box), and the module keeps running without
drawing pairs until SIGTERM ends it: ticks of both timers come and go
(the module reports each with TOVIK_TRACE_TICKS) and nothing more is drawn."""
import os
import shutil
import unittest

from module_harness import (HEIGHT, TITLE_COLOUR, WIDTH, Module, VirtualDisplay, bounds, dominant, ink_rows, lit,
                            packs, sample_folder, wait_for)

ENTER_HINT = '\n\n(Press Enter to exit the interrupted screen-saving session.)'
PAIRS = [('the sun', 'le soleil'), ('the moon', 'la lune'), ('an apple', 'une pomme')]


class BadInput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay()
        cls.folder = sample_folder()
        sample = os.path.join(cls.folder, 'english-french.pac')
        with open(sample, 'rb') as f:
            whole = f.read()

        def write(name, data):
            path = os.path.join(cls.folder, name)
            with open(path, 'wb') as f:
                f.write(data)
            return path
        cls.cut = write('cut.pac', whole[:len(whole) // 2])
        cls.empty = write('empty.pac', b'')
        cls.no_pairs = write('no-pairs.pac', packs.pack([]))
        cls.incomplete = write('incomplete.pac', packs.pack(PAIRS, pair_count=5))
        # Pair 2 is named by the count but missing: found only when its turn comes.
        cls.gap = write('gap.pac', packs.pack({1: PAIRS[0], 3: PAIRS[2]}, pair_count=3, min_times=(0, 0)))
        cls.sample = sample

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def assert_message_shown(self, module, message, name):
        """The message stands centred on the screen, one band of ink per
        line, in the title colour, and the module goes on running."""
        expected = 'tovik: ' + message + '\n'
        wait_for(lambda: expected in module.stderr() or not module.running(), 15, what='the message')
        self.assertIn(expected, module.stderr())
        lines = [line for line in message.split('\n') if line]
        rows = wait_for(lambda: (lambda r: r if len(ink_rows(r)) == len(lines) else None)(self.display.pixels()), 5,
                        what='%d lines of text' % len(lines))
        self.display.screenshot('message-' + name)
        points = lit(rows)
        self.assertEqual(dominant(points), TITLE_COLOUR)
        left, top, right, bottom = bounds(points)
        self.assertLessEqual(abs((left + right) / 2 - WIDTH / 2), 8)
        self.assertLessEqual(abs((top + bottom) / 2 - HEIGHT / 2), 20)

        def ticks_since_message():
            after = module.stderr().split(expected, 1)[1]
            return after.count('tovik: tick 1\n') >= 1 and after.count('tovik: tick 2\n') >= 2
        wait_for(lambda: ticks_since_message() or not module.running(), 10, what='ticks after the message')
        self.assertTrue(module.running(), module.stderr())
        self.assertEqual(self.display.pixels(), rows, 'nothing else is drawn')

    def start(self, args, fast_title=False):
        return Module(self.display, args, cwd=self.folder, env=self.display.env(TOVIK_TRACE_TICKS='1'),
                      fast_title=fast_title)

    def run_case(self, name, args, message):
        with self.subTest(name):
            module = self.start(args)
            try:
                self.assert_message_shown(module, message, name)
            finally:
                status = module.end()
            self.assertEqual(status, 0, module.stderr())

    def test_packs_that_cannot_be_shown(self):
        missing = os.path.join(self.folder, 'missing.pac')
        cases = [
            ('missing', missing, 'You need to select a valid pack!' + ENTER_HINT),
            ('cut-short', self.cut, self.cut + '\nis defective!' + ENTER_HINT),
            ('empty-file', self.empty, self.empty + '\nis defective!' + ENTER_HINT),
            ('no-pairs', self.no_pairs, self.no_pairs + '\ncontains no pairs!' + ENTER_HINT),
            ('incomplete', self.incomplete, self.incomplete + '\nis incomplete!' + ENTER_HINT),
        ]
        for name, pack, message in cases:
            self.run_case(name, ['-root', '-pack', pack], message)

    def test_a_logo_that_does_not_load(self):
        logo = os.path.join(self.folder, 'english-french.pac')  # not a bitmap
        self.run_case('logo', ['-root', '-pack', self.sample, '-logo', logo], 'tovik could not load %s.' % logo)

    def test_a_pair_gone_missing_during_the_session(self):
        module = self.start(['-root', '-pack', self.gap], fast_title=True)  # the pairs come after the title
        try:
            self.assert_message_shown(module, self.gap + '\nis defective!' + ENTER_HINT, 'pair-missing')
        finally:
            status = module.end()
        self.assertEqual(status, 0, module.stderr())


if __name__ == '__main__':
    unittest.main()
