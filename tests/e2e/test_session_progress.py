"""The progress a screen-saving session keeps under Wine: two sessions (/s)
of a small pack, the first ended by a kill as a power cut would, each read
from the +text trace. The store in %APPDATA%\\Tovik\\progress holds the
first one's place (read with the build's tovik-pack info), and the second
session goes on with the round: no pair comes twice before every pair has
come once."""
import glob
import os
import re
import subprocess
import time
import unittest
import uuid

from harness import run_tool, wait_until
from packs import pack
from test_session import SessionCase

PAIRS = 6
WRITE_EVERY = 4  # the session hands its place to the store at the first pair and every four after


class SessionKeepsItsPlace(SessionCase):
    def setUp(self):
        super().setUp()
        # Strings of this run's own, so that the prefix's store holds no
        # place of this pack yet.
        self.token = uuid.uuid4().hex[:8]
        self.pairs = [('a%d %s' % (k, self.token), 'b%d %s' % (k, self.token)) for k in range(1, PAIRS + 1)]
        self.install(pack(self.pairs, min_times=(2, 2)))
        env = dict(os.environ, WINEDEBUG='-all')
        appdata = subprocess.run(['wine', 'cmd', '/c', 'echo', '%APPDATA%'], capture_output=True, text=True,
                                 env=env, timeout=60).stdout.strip()
        self.store = subprocess.run(['winepath', '-u', appdata + '\\Tovik\\progress'], capture_output=True,
                                    text=True, env=env, timeout=60).stdout.strip()
        before = set(glob.glob(os.path.join(self.store, '*.progress')))
        self.addCleanup(lambda: [os.remove(p) for p in set(glob.glob(os.path.join(self.store, '*.progress'))) - before])
        self.assertFalse(os.path.exists(os.path.join(self.store, 'remember')), 'remembering is on')

    def shown(self, run):
        """The pair numbers in the order their first string came."""
        numbers = []
        for text, _, _ in self.drawn(run):
            found = re.fullmatch(r'[ab](\d+) ' + self.token, text)
            if found and (not numbers or numbers[-1] != int(found.group(1))):
                numbers.append(int(found.group(1)))
        return numbers

    def stored_place(self):
        code, out, err = run_tool('info', self.folder.file('words.pac'))
        self.assertEqual(code, 0, err)
        found = re.search(rb'progress: (\d+) of %d pairs shown in this round' % PAIRS, out)
        self.assertIsNotNone(found, out)
        return int(found.group(1))

    def test_a_second_session_goes_on_with_the_round_the_first_one_left(self):
        self.assertEqual(self.stored_place(), 0)
        first = self.start_session()
        try:
            # The place is handed over with the fifth pair; a moment later the
            # session is killed, as a power cut would end it.
            wait_until(lambda: len(self.shown(first)) >= WRITE_EVERY + 1, 90, what='five pairs')
            time.sleep(0.5)
        finally:
            shown_first = self.shown(first)
            first.stop()
        place = self.stored_place()
        self.assertTrue(1 <= place <= len(shown_first), (place, shown_first))
        self.assertGreaterEqual(place, len(shown_first) - WRITE_EVERY + 1, 'at most the last few pairs are lost')
        self.assertEqual(len(set(shown_first[:place])), place, 'no pair twice in a round')
        self.assertTrue(glob.glob(os.path.join(self.store, '*.progress')), 'the store is in %APPDATA%')

        second = self.start_session()
        left = PAIRS - place
        try:
            wait_until(lambda: len(self.shown(second)) >= left + 1, 90, what='the rest of the round and one more')
        finally:
            shown_second = self.shown(second)
            second.stop()
        # The round goes on: the pairs it had not shown come first, each once.
        self.assertEqual(sorted(shown_first[:place] + shown_second[:left]), list(range(1, PAIRS + 1)),
                         (shown_first, place, shown_second))
        # Then a new round, whose first pair is stored too.
        self.assertGreaterEqual(self.stored_place(), 1)


if __name__ == '__main__':
    unittest.main()
