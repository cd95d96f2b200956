"""Bad input never ends the module and never crashes it: a pack that is
missing, a folder, cut short, incomplete or without pairs, a settings file
that cannot be read, and a pair gone missing during the session each write
their message on the screen (a module has no message box), and the module
keeps running without drawing pairs until SIGTERM ends it: ticks of both
timers come and go (the module reports each with TOVIK_TRACE_TICKS) and
nothing more is drawn. The Enter hint of the session's messages shows only in
the module's own window, where Enter reaches it."""
import os
import shutil
import subprocess
import unittest

from module_harness import (ENDED_BY_SIGTERM, HEIGHT, TITLE_COLOUR, WIDTH, Module, VirtualDisplay, bounds, dominant,
                            ink_rows, lit, packs, sample_folder, wait_for)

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

    def start(self, args, fast_title=False, **env):
        return Module(self.display, args, cwd=self.folder, env=self.display.env(TOVIK_TRACE_TICKS='1', **env),
                      fast_title=fast_title)

    def run_case(self, name, args, message, **env):
        with self.subTest(name):
            module = self.start(args, **env)
            try:
                self.assert_message_shown(module, message, name)
            finally:
                status = module.end()
                # The root keeps the last drawing: black again, so that the
                # next case's wait cannot take this message for its own.
                subprocess.run(['xsetroot', '-display', self.display.name, '-solid', 'black'], check=True, timeout=10)
            self.assertEqual(status, ENDED_BY_SIGTERM, module.stderr())

    def test_packs_that_cannot_be_shown(self):
        missing = os.path.join(self.folder, 'missing.pac')
        select = 'You need to select a valid pack!\n\n'
        cases = [
            ('missing', missing, select + missing + '\ndoes not exist.'),
            ('folder', self.folder, select + self.folder + '\nis a folder, not a file.'),
            ('cut-short', self.cut, self.cut + '\nis defective!'),
            ('empty-file', self.empty, self.empty + '\nis defective!'),
            ('no-pairs', self.no_pairs, self.no_pairs + '\ncontains no pairs!'),
            ('incomplete', self.incomplete, self.incomplete + '\nis incomplete!'),
        ]
        for name, pack, message in cases:
            self.run_case(name, ['-root', '-pack', pack], message)
        # In its own window, where Enter ends it, the hint comes too.
        self.run_case('missing-own-window', ['-pack', missing], select + missing + '\ndoes not exist.' + ENTER_HINT)

    def test_a_settings_file_that_cannot_be_read(self):
        config = os.path.join(self.folder, 'config')
        conf = os.path.join(config, 'tovik', 'tovik.conf')
        os.makedirs(conf)
        try:
            self.run_case('settings-folder', ['-root'], 'The settings file\n%s\nis a folder, not a file.' % conf,
                          XDG_CONFIG_HOME=config)
        finally:
            shutil.rmtree(config)

    def test_a_pair_gone_missing_during_the_session(self):
        module = self.start(['-root', '-pack', self.gap], fast_title=True)  # the pairs come after the title
        try:
            self.assert_message_shown(module, self.gap + '\nis defective!', 'pair-missing')
        finally:
            status = module.end()
        self.assertEqual(status, ENDED_BY_SIGTERM, module.stderr())


if __name__ == '__main__':
    unittest.main()
